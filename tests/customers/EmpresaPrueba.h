#pragma once
// A company database with a few SAT catalogue rows, and permission flags the
// tests set by hand; shared by the customer and article tests.

#include "platform/ui/MessageBox.h"
#include "shell/main/Permisos.h"
#include "support/TestDb.h"

#include <QHash>

namespace nuv::test {

class PermisosPrueba : public shell::FuentePermisos {
public:
    void cargar() override { ++cargas; }
    int valor(const QString& flag) const override { return flags.value(flag); }
    QString usuario() const override { return QStringLiteral("CAPTURISTA"); }
    QHash<QString, int> flags;
    int cargas = 0;
};

class EmpresaPrueba : public ::testing::Test {
protected:
    void SetUp() override;
    db::Db& db() { return t->db(); }
    void ins(const QString& sql, const QVariantList& p);
    std::unique_ptr<TestDatabase> t;
    ui::ScopedRecordingMessages mensajes;
    PermisosPrueba permisos;
};

} // namespace nuv::test
