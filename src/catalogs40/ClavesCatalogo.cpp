#include "catalogs40/ClavesCatalogo.h"

#include <QComboBox>
#include <QLineEdit>

namespace nuv::catalogs40 {

namespace {

struct Catalogo {
    const char* tabla;
    const char* clave;
    const char* descripcion; // nullptr: matched by key only
};

// Indexed by CatalogoSat; the identifiers reach SQL only from this list.
constexpr Catalogo kCatalogos[] = {
    {"CAT_FORMAPAGO", "C_FORMAPAGO", "DESCRIPCION"},
    {"CAT_METODOPAGO", "C_METODOPAGO", "DESCRIPCION"},
    {"CAT_MONEDA", "C_MONEDA", "DESCRIPCION"},
    {"CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV", "DESCRIPCION"},
    {"CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD", "NOMBRE"},
    {"CAT_TIPODECOMPROBANTE", "C_TIPODECOMPROBANTE", "DESCRIPCION"},
    {"CAT_USOCFDI", "C_USOCFDI", "DESCRIPCION"},
    {"CAT_TIPORELACION", "C_TIPORELACION", "DESCRIPCION"},
    {"CAT_PAIS", "C_PAIS", "DESCRIPCION"},
    {"CAT_CODIGOPOSTAL", "C_CODIGOPOSTAL", nullptr},
    {"CAT_REGIMENFISCAL", "C_REGIMENFISCAL", "DESCRIPCION"},
    {"CAT_OBJETOIMP", "C_OBJETOIMP", "DESCRIPCION"},
    {"CAT_PERIODICIDAD", "C_PERIODICIDAD", "DESCRIPCION"},
    {"CAT_MESES", "C_MESES", "DESCRIPCION"},
    {"CAT_IMPUESTO", "C_IMPUESTO", "DESCRIPCION"},
};

// Key part (before the first separator) and description part (after the
// last one) of an entry, both trimmed; an entry without the separator is its
// own key and description.
std::pair<QString, QString> partes(const QString& entrada, const QString& separador)
{
    if (separador.isEmpty() || !entrada.contains(separador))
        return {entrada.trimmed(), entrada.trimmed()};
    const int primero = int(entrada.indexOf(separador));
    const int ultimo = int(entrada.lastIndexOf(separador));
    return {entrada.left(primero).trimmed(), entrada.mid(ultimo + separador.size()).trimmed()};
}

bool falla(const db::Query& q, QString* error)
{
    if (q.ok())
        return false;
    if (error)
        *error = q.error();
    return true;
}

} // namespace

QString ExtraeClaveTexto(const QString& texto, const QString& separador, short modo)
{
    if (texto.isEmpty())
        return {};
    if (modo == kModoSeparador)
        return partes(texto, separador).first;
    if (modo > 0)
        return texto.size() >= modo ? texto.left(modo) : QString();
    return {};
}

QString ExtraeClaveCombo(const ListaCombo& combo, const QString& separador, short modo)
{
    return ExtraeClaveTexto(combo.texto, separador, modo);
}

QString ExtraeClaveCombo(const QComboBox* combo, const QString& separador, short modo)
{
    return combo ? ExtraeClaveTexto(combo->currentText(), separador, modo) : QString();
}

bool SeleccionaClaveCombo(ListaCombo& combo, const QString& clave, const QString& separador, short modo)
{
    if (modo != kModoSeparador)
        return false;
    for (int i = 0; i < combo.cuenta(); ++i) {
        const QString& entrada = combo.lista[i];
        if (entrada.isEmpty())
            continue;
        const auto [parteClave, parteDescripcion] = partes(entrada, separador);
        if (parteClave == clave || parteDescripcion == clave) {
            combo.selecciona(i);
            return true;
        }
    }
    return false;
}

bool SeleccionaClaveCombo(QComboBox* combo, const QString& clave, const QString& separador, short modo)
{
    if (!combo)
        return false;
    ListaCombo modelo = LeeDeCombo(combo);
    if (!SeleccionaClaveCombo(modelo, clave, separador, modo))
        return false;
    // Through the widget's own index, so its handlers run as on a user's pick.
    combo->setCurrentIndex(modelo.indice);
    return true;
}

void AsignaTextoCombo(ListaCombo& combo, const QString& texto, bool soloLista)
{
    if (combo.cuenta() == 0)
        return;
    if (soloLista) {
        const int i = int(combo.lista.indexOf(texto));
        if (i >= 0)
            combo.selecciona(i);
        return;
    }
    combo.texto = texto;
    combo.indice = int(combo.lista.indexOf(texto));
}

void AsignaTextoCombo(QComboBox* combo, const QString& texto)
{
    if (!combo || combo->count() == 0)
        return;
    if (!combo->isEditable()) {
        const int i = combo->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            combo->setCurrentIndex(i);
        return;
    }
    combo->setEditText(texto);
}

QString ObtenerClaveCatalogo(db::Db& db, const QString& valor, int catalogo, QString* error)
{
    if (catalogo < 0 || catalogo >= int(std::size(kCatalogos)))
        return {};
    const Catalogo& c = kCatalogos[catalogo];
    // The exact key first: one look-up serves most calls.
    {
        db::Query q = db.query(QStringLiteral("SELECT %1 AS CLAVE FROM %2 WHERE %1 = ?")
                                   .arg(QString::fromLatin1(c.clave), QString::fromLatin1(c.tabla)),
                               {valor});
        if (falla(q, error))
            return {};
        if (q.next())
            return q.text(QStringLiteral("CLAVE"));
    }
    if (!c.descripcion && db::Dialect::normalizedKey(valor) == valor)
        return {}; // nothing more to learn from a long key-only table
    return BuscadorClaves(db, catalogo).clave(valor, error);
}

QString BuscadorClaves::clave(const QString& valor, QString* error)
{
    if (m_catalogo < 0 || m_catalogo >= int(std::size(kCatalogos)))
        return {};
    if (!m_leido) {
        // Then the key without regard to case and the description without
        // regard to case or accents, compared in C++ so both engines agree.
        const Catalogo& c = kCatalogos[m_catalogo];
        const QString sql = c.descripcion
            ? QStringLiteral("SELECT %1 AS CLAVE, %3 AS DESCRIPCION FROM %2 ORDER BY %1")
                  .arg(QString::fromLatin1(c.clave), QString::fromLatin1(c.tabla), QString::fromLatin1(c.descripcion))
            : QStringLiteral("SELECT %1 AS CLAVE FROM %2 ORDER BY %1").arg(QString::fromLatin1(c.clave), QString::fromLatin1(c.tabla));
        db::Query q = m_db.query(sql);
        if (falla(q, error))
            return {};
        // The first row in key order wins, as in the one-value look-up.
        auto agrega = [this](const QString& llave, const QString& k) {
            if (!m_normalizadas.contains(llave))
                m_normalizadas.insert(llave, k);
        };
        while (q.next()) {
            if (q.isNull(QStringLiteral("CLAVE")))
                continue;
            const QString k = q.text(QStringLiteral("CLAVE"));
            m_claves.insert(k);
            agrega(db::Dialect::normalizedKey(k), k);
            if (c.descripcion && !q.isNull(QStringLiteral("DESCRIPCION")))
                agrega(db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION"))), k);
        }
        m_leido = true;
    }
    if (m_claves.contains(valor))
        return valor;
    return m_normalizadas.value(db::Dialect::normalizedKey(valor));
}

bool ExisteClaveCatalogo(db::Db& db, const QString& valor, int catalogo, QString* error)
{
    return !ObtenerClaveCatalogo(db, valor, catalogo, error).isEmpty();
}

} // namespace nuv::catalogs40
