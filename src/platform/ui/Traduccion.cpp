#include "platform/ui/Traduccion.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

namespace nuv::ui {

QLocale localePrograma()
{
    return QLocale(QLocale::Spanish, QLocale::Mexico);
}

bool instalaTraduccionQt()
{
    static QTranslator* traductor = nullptr;
    if (traductor)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    const QString nombre = QStringLiteral("qtbase_es");
    if (!t->load(nombre, QStringLiteral(":/i18n")) && !t->load(nombre, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Spanish translation (qtbase_es.qm) is neither built in nor installed");
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traductor = t;
    return true;
}

namespace {

// A date box whose format no window chose shows the locale's short date
// with the whole year ("15/03/2025", not "15/03/25").
class AnioCompleto : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Polish)
            if (auto* d = qobject_cast<QDateTimeEdit*>(o))
                ajustaFormatoFecha(d);
        return QObject::eventFilter(o, e);
    }
};

} // namespace

void ajustaFormatoFecha(QDateTimeEdit* caja)
{
    const QLocale l = caja->locale();
    const QString corto = caja->displayedSections() & QDateTimeEdit::TimeSections_Mask
        ? l.dateTimeFormat(QLocale::ShortFormat)
        : l.dateFormat(QLocale::ShortFormat);
    if (caja->displayFormat() != corto || corto.contains(QLatin1String("yyyy")))
        return;
    QString completo = corto;
    completo.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    caja->setDisplayFormat(completo);
}

bool instalaIdioma()
{
    QLocale::setDefault(localePrograma());
    static QObject* filtro = nullptr;
    if (!filtro && qApp) {
        filtro = new AnioCompleto(qApp);
        qApp->installEventFilter(filtro);
    }
    return instalaTraduccionQt();
}

} // namespace nuv::ui
