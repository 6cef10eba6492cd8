#include "cfdi40/Detallista40.h"

#include "cfdi40/EstructuraDetallista.h"
#include "platform/db/Db.h"
#include "platform/xml/Dom.h"

#include <QRegularExpression>

namespace nuv::cfdi40 {

namespace {

class NodoDetallista final : public NodoComplemento {
public:
    NodoDetallista(QByteArray marcado, QStringList campos) : m_marcado(std::move(marcado)), m_campos(std::move(campos)) {}
    EspacioNombres espacio() const override { return kEspacioDetallista; }
    int tabsDelComplemento() const override { return 2; }
    bool blancoTrasComplemento() const override { return true; }
    // The stored first line carries the declaration.
    bool declaraSuEspacio() const override { return true; }
    void emitir(Salida &s) const override
    {
        // Each stored line after one tab, as it was captured.
        s.sangria(1);
        s.marcado(m_marcado);
        for (const QString &c : m_campos)
            s.campoCadena(c);
    }

private:
    QByteArray m_marcado;
    QStringList m_campos;
};

} // namespace

std::shared_ptr<const NodoComplemento> NodoDetallista40(const QStringList &lineas, QString *error)
{
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    QStringList partes;
    for (const QString &l : lineas)
        for (const QString &p : l.split(finDeLinea))
            if (!p.trimmed().isEmpty())
                partes << p.trimmed();
    auto falla = [&](const QString &por) {
        if (error)
            *error = QStringLiteral("El complemento detallista guardado no se puede usar: %1").arg(por);
        return nullptr;
    };
    if (partes.isEmpty())
        return falla(QStringLiteral("no tiene líneas."));

    // Parsed inside a wrapper that declares the prefix, so that the stored
    // lines must form exactly one detallista element and nothing else.
    const QString envuelto = QStringLiteral("<w xmlns:detallista=\"%1\">%2</w>").arg(kEspacioDetallista.uri, partes.join(u'\n'));
    QString e;
    const xml::Document doc = xml::Document::parse(envuelto.toUtf8(), &e);
    if (doc.isNull())
        return falla(e);
    const xml::Node raiz = doc.root();
    const QList<xml::Node> hijos = raiz.childElements();
    if (hijos.size() != 1 || hijos[0].localName() != u"detallista" || hijos[0].namespaceUri() != kEspacioDetallista.uri ||
        raiz.text().trimmed() != hijos[0].text().trimmed())
        return falla(QStringLiteral("no es un solo elemento detallista:detallista."));
    const xml::Node d = hijos[0];
    // An element the SAT would reject is refused here, before any seal.
    const QStringList defectos = RevisarEstructuraDetallista(d);
    if (!defectos.isEmpty())
        return falla(defectos.join(u' '));

    // The fields of the SAT's detallista transform, in its order: a required
    // one always adds its separator, an optional one only when present.
    const xml::Namespaces ns{{QStringLiteral("detallista"), kEspacioDetallista.uri}};
    QStringList campos;
    auto requerido = [&](const QString &ruta) {
        const xml::Node n = d.selectNode(ruta, ns);
        campos << (n ? n.text() : QString());
    };
    auto cadaUno = [&](const QString &ruta) {
        for (const xml::Node &n : d.selectNodes(ruta, ns))
            campos << n.text();
    };
    requerido(QStringLiteral("@documentStructureVersion"));
    cadaUno(QStringLiteral("detallista:orderIdentification/detallista:referenceIdentification"));
    if (const xml::Node n = d.selectNode(QStringLiteral("detallista:orderIdentification/detallista:ReferenceDate"), ns))
        campos << n.text();
    requerido(QStringLiteral("detallista:buyer/detallista:gln"));
    requerido(QStringLiteral("detallista:seller/detallista:gln"));
    requerido(QStringLiteral("detallista:seller/detallista:alternatePartyIdentification"));
    requerido(QStringLiteral("detallista:totalAmount/detallista:Amount"));
    cadaUno(QStringLiteral("detallista:TotalAllowanceCharge/detallista:specialServicesType"));
    cadaUno(QStringLiteral("detallista:TotalAllowanceCharge/detallista:Amount"));

    return std::make_shared<NodoDetallista>(lineas.join(QStringLiteral("\r\n\t")).toUtf8(), campos);
}

std::shared_ptr<const NodoComplemento> CargarDetallista40(db::Db &db, const QString &serie, qint32 folio, QString *error)
{
    // Databases without receiver addenda have no table for them. Once seen,
    // the table is not probed again until this connection's schema moves on.
    thread_local quint64 vista = 0;
    if (vista != db.schemaEpoch()) {
        if (!db.tableExists(QStringLiteral("ADDENDA")))
            return nullptr;
        vista = db.schemaEpoch();
    }
    // The LIVERPOOL rows are the complement; any other name is an addenda and
    // closes the final file instead.
    db::Query q = db.query(QStringLiteral("SELECT VALORCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? "
                                          "AND NOMBREADDENDA = 'LIVERPOOL' ORDER BY PARTIDA"),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = QStringLiteral("No se pudieron leer las addendas del documento %1%2: %3").arg(serie, QString::number(folio), q.error());
        return nullptr;
    }
    QStringList lineas;
    while (q.next())
        lineas << q.text("VALORCAMPO");
    if (lineas.isEmpty())
        return nullptr;
    return NodoDetallista40(lineas, error);
}

} // namespace nuv::cfdi40
