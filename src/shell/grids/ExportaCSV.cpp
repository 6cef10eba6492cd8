#include "shell/grids/ExportaCSV.h"

#include "shell/core/HoraMexico.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlRecord>

namespace nuv::shell {

namespace {

DialogoGuardar& dialogo()
{
    static DialogoGuardar d;
    return d;
}

bool esNumero(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString lineaCsv(const QStringList& campos) { return campos.join(QLatin1Char(',')) + QStringLiteral("\r\n"); }

} // namespace

QString DuplicarComillas(const QString& texto)
{
    QString s = texto;
    return s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

QString TextoValorCSV(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    const auto tipo = QMetaType::Type(valor.typeId());
    if (tipo == QMetaType::QDateTime)
        return valor.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (tipo == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    QString s = tipo == QMetaType::QByteArray ? QString::fromUtf8(valor.toByteArray()) : valor.toString();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

bool EscribeCSV(const QString& ruta, const QStringList& encabezados,
                const std::function<bool(QVariantList& fila)>& siguiente, QString* error)
{
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        if (error)
            *error = archivo.errorString();
        return false;
    }
    archivo.write(lineaCsv(encabezados).toUtf8());
    QVariantList fila;
    while (siguiente(fila)) {
        QStringList valores;
        valores.reserve(fila.size());
        for (const QVariant& v : fila)
            valores << QLatin1Char('"') + DuplicarComillas(TextoValorCSV(v)) + QLatin1Char('"');
        archivo.write(lineaCsv(valores).toUtf8());
        fila.clear();
    }
    if (!archivo.commit()) {
        if (error)
            *error = archivo.errorString();
        return false;
    }
    return true;
}

bool ExportarCSV(const QString& ruta, db::Query& consulta, const QStringList& encabezados, QString* error)
{
    if (!consulta.ok()) {
        if (error)
            *error = consulta.error();
        return false;
    }
    const QSqlRecord registro = consulta.raw().record();
    const int n = registro.count();
    QStringList nombres = encabezados;
    for (int i = int(nombres.size()); i < n; ++i)
        nombres << registro.fieldName(i);
    return EscribeCSV(ruta, nombres, [&](QVariantList& fila) {
        if (!consulta.next())
            return false;
        for (int i = 0; i < n; ++i) {
            QVariant v = consulta.value(i);
            // Numbers (NUMERIC arrives as text) in their plain form: 1234.5, 0.16.
            if (!v.isNull() && esNumero(QMetaType::Type(registro.field(i).metaType().id()))) {
                bool ok = false;
                const text::Decimal d = text::Decimal::fromString(v.toString().trimmed(), &ok);
                if (ok)
                    v = d.normalized().toString();
            }
            fila << v;
        }
        return true;
    }, error);
}

QString PideArchivoGuardar(QWidget* padre, const QString& nombrePropuesto)
{
    if (dialogo())
        return dialogo()(padre, nombrePropuesto);
    return QFileDialog::getSaveFileName(padre, QString(), nombrePropuesto);
}

void setDialogoGuardar(DialogoGuardar d) { dialogo() = std::move(d); }

QString NombreExportacion(const QString& prefijo)
{
    return prefijo + QLatin1Char(' ') + shell::HoyMexico().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
}

} // namespace nuv::shell
