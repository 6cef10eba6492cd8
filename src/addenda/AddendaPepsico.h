#pragma once
// PEPSICO: RequestCFD with the document's UUID, what the user types and one
// Concepto per line of the stored document.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

class QTableView;
class QSpinBox;

namespace nuv::addenda {

struct DatosPepsico {
    QString uuid, version, idPedido, nombreAddenda;
    int tipoDoc = 0, idProveedor = 0, idRecepcion = 0;
};
QString ValidarPepsico(const DatosPepsico &d);

struct ConceptoPepsico {
    QString articulo, descripcion, unidad;
    text::Decimal cantidad, precio, importe;
};
// The document's lines in line order.
bool LeerConceptosPepsico(db::Db &db, const DocumentoEncontrado &doc, QList<ConceptoPepsico> *conceptos, QString *error);
// The stamped UUID of the found document.
QString UuidDocumento(db::Db &db, const DocumentoEncontrado &doc);

QStringList TitulosPepsico();
QStringList FilaPepsico(const ConceptoPepsico &c);
QStringList LineasPepsico(const DatosPepsico &d, const QList<ConceptoPepsico> &conceptos);

class frmAddendaPepsico : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaPepsico(db::Db &db, QWidget *parent = nullptr);

    QLineEdit *txtUUID, *txtVersion, *txtIdPedido, *txtnombreaddenda;
    QSpinBox *TDBNTipoDoc, *TDBNIDProveedor, *TDBNIDRecepcion;
    QTableView *MSFGfactura;
    RejillaAddenda *rejilla() const { return m_rejilla; }
    DatosPepsico datos() const;

protected:
    void documentoEncontrado() override;
    // A stamped document without lines is found; a cancelled one is not.
    bool busquedaPideLinea() const override { return false; }
    bool busquedaSoloVigente() const override { return true; }
    // Reads the lines again for the store; a read error stops it.
    QString validar() const override;
    QStringList lineas() const override { return LineasPepsico(datos(), m_conceptos); }
    QString mensajeExito() const override { return MensajeAlmacenada(QStringLiteral("Pepsico")); }

private:
    RejillaAddenda *m_rejilla;
    mutable QList<ConceptoPepsico> m_conceptos;
};

} // namespace nuv::addenda
