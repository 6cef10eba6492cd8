// The invoice window's receiver: the customer looked up by RFC or name,
// picked from the customer list, and its boxes emptied.

#include "invoicing/frmFacturar.h"

#include "catalogs40/ClavesCatalogo.h"
#include "customers/frmGridClientes.h"
#include "platform/ui/Subventana.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QVariantList>

namespace nuv::invoicing {

void frmFacturar::LlenarCampos(const QString &columna, const QString &valor)
{
    if (valor.trimmed().isEmpty())
        return;
    const bool porRfc = columna == QLatin1String("RFC");
    // An entry chosen from the list names exactly its customer, also when
    // several share the RFC or the name.
    QComboBox *caja = porRfc ? txtRFC : txtNombreCliente;
    const int i = caja->currentIndex();
    const bool entrada = i >= 0 && caja->itemText(i).trimmed() == valor.trimmed() && caja->itemData(i).isValid();
    // Column names come from the two callers, never from input.
    QString sql = QStringLiteral("SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, "
                                 "PAIS, PLAZO, CORREO, NUMCTAPAG, REGIMENFISCALRECEPTOR "
                                 "FROM CLIENTES WHERE %1=?")
                      .arg(porRfc ? QStringLiteral("RFC") : QStringLiteral("CONTRIBUYENTE"));
    QVariantList parametros{valor.trimmed()};
    if (entrada) {
        sql += QStringLiteral(" AND ID=?");
        parametros << caja->itemData(i);
    }
    db::Query q = m_db.query(sql + QStringLiteral(" ORDER BY ID"), parametros);
    // Every row fills the receiver in turn: with several matches and no entry
    // chosen, the last one stands (and a term box emptied by the first row
    // takes the next row's term).
    QList<QHash<QString, QString>> filas;
    while (q.next()) {
        QHash<QString, QString> fila;
        for (const char *c : {"RFC", "CONTRIBUYENTE", "DIRECCION", "COLONIA", "CIUDAD", "ESTADO", "DELEGACION", "CP", "PAIS",
                              "PLAZO", "CORREO", "NUMCTAPAG", "REGIMENFISCALRECEPTOR"})
            fila[QString::fromLatin1(c)] = q.text(QString::fromLatin1(c));
        filas << fila;
    }
    for (const QHash<QString, QString> &fila : std::as_const(filas))
        llenarConFila(fila, porRfc);
}

void frmFacturar::llenarConFila(const QHash<QString, QString> &fila, bool porRfc)
{
    txtRFC->setEditText(fila[QStringLiteral("RFC")]);
    txtNombreCliente->setEditText(fila[QStringLiteral("CONTRIBUYENTE")]);
    txtCodigoPostal->setText(fila[QStringLiteral("CP")]);
    txtDireccion->setText(fila[QStringLiteral("DIRECCION")]);
    txtColonia->setEditText(fila[QStringLiteral("COLONIA")]);
    txtCiudad->setEditText(fila[QStringLiteral("CIUDAD")]);
    txtEstado->setEditText(fila[QStringLiteral("ESTADO")]);
    txtDelegacion->setEditText(fila[QStringLiteral("DELEGACION")]);
    paisDelCliente(fila[QStringLiteral("PAIS")]);
    // An empty term box starts at 0; one that holds a term takes the customer's.
    txtPlazo->setText(txtPlazo->text().isEmpty() ? QStringLiteral("0") : fila[QStringLiteral("PLAZO")]);
    txtCorreoElectronico->setText(fila[QStringLiteral("CORREO")]);
    txtNumCtaPag->setText(fila[QStringLiteral("NUMCTAPAG")]);
    if (porRfc)
        return;
    // By name the customer's stored regime comes too (none stored: an empty
    // regime); choosing its entry runs the regime's cascade.
    const QString regimen = fila[QStringLiteral("REGIMENFISCALRECEPTOR")];
    txtRegimenFiscalReceptor->setCurrentIndex(-1);
    txtRegimenFiscalReceptor->setEditText(regimen);
    if (!regimen.trimmed().isEmpty() && catalogs40::SeleccionaClaveCombo(txtRegimenFiscalReceptor, regimen.trimmed()))
        regimenElegido();
}

void frmFacturar::paisDelCliente(const QString &pais)
{
    // The stored country as it stands; it names a list entry only when it
    // is that entry's text. Fiscal residence and tax number are the user's.
    const int i = txtPais->findText(pais, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        txtPais->setCurrentIndex(i);
    else
        txtPais->setEditText(pais);
}

CajasReceptor frmFacturar::cajasReceptor() const
{
    return {txtRFC,      txtNombreCliente, txtDireccion, txtCodigoPostal, txtCorreoElectronico, txtNumCtaPag, txtColonia,
            txtCiudad,   txtEstado,        txtDelegacion, txtPais,        optNacional,          optExtranjero};
}

void frmFacturar::BorrarReceptor()
{
    BorraReceptor(cajasReceptor());
    if (!txtPlazo->text().isEmpty())
        txtPlazo->setText(QStringLiteral("0"));
}

customers::frmGridClientes *frmFacturar::buscarCliente()
{
    auto *g = new customers::frmGridClientes(m_db, shell::permisosSistema(), customers::frmGridClientes::kAccionElegir);
    g->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmFacturar> captura(this);
    g->alElegir = [captura](const customers::Cliente &c) {
        if (!captura)
            return;
        customers::ReceptorCaptura r;
        customers::CopiaAReceptor(c, r, true);
        captura->txtRFC->setEditText(r.txtRFC);
        captura->txtNombreCliente->setEditText(r.txtNombreCliente);
        captura->txtCodigoPostal->setText(r.txtCodigoPostal);
        captura->txtDireccion->setText(r.txtDireccion);
        captura->txtColonia->setEditText(r.txtColonia);
        captura->txtCiudad->setEditText(r.txtCiudad);
        captura->txtEstado->setEditText(r.txtEstado);
        captura->txtDelegacion->setEditText(r.txtDelegacion);
        captura->paisDelCliente(r.txtPais);
        captura->txtPlazo->setText(r.txtPlazo);
        captura->txtCorreoElectronico->setText(r.txtCorreoElectronico);
        captura->txtNumCtaPag->setText(r.txtNumCtaPag);
    };
    if (QMdiArea *area = areaMdi())
        ui::abreSubventana(area, g);
    else
        g->show();
    return g;
}

} // namespace nuv::invoicing
