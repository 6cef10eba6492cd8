#include "platform/ui/Traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace nuv::ui {

bool instalaTraduccionQt()
{
    static QTranslator* traductor = nullptr;
    if (traductor)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    // Spanish whatever the system's language: every other text of the program is.
    if (!t->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Spanish translation (qtbase_es.qm) is not installed");
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traductor = t;
    return true;
}

} // namespace nuv::ui
