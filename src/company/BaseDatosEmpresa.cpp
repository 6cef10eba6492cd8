#include "company/BaseDatosEmpresa.h"

#include <QRegularExpression>

namespace nuv::company {

namespace {

// The company layout differs from the central one in a few column types.
QString conCambios(QString ddl, const QList<QPair<QString, QString>>& cambios)
{
    for (const auto& [de, a] : cambios) {
        Q_ASSERT_X(ddl.contains(de), "TablasBaseDatosEmpresa", qPrintable(de));
        ddl.replace(de, a);
    }
    return ddl;
}

QList<shell::TablaCentral> construye()
{
    static const QStringList orden{
        QStringLiteral("DATOSELECTRONICA"), QStringLiteral("VARSIS"),     QStringLiteral("REGISTROADDENDA"),
        QStringLiteral("OPCIONESENTREGA"),  QStringLiteral("DETFAC"),     QStringLiteral("DATOSADENDASOR"),
        QStringLiteral("NOTASCARGO"),       QStringLiteral("NOTASCRED"),  QStringLiteral("NOTASDESC"),
        QStringLiteral("FACTURAS"),         QStringLiteral("DETNCARGO"),  QStringLiteral("DETNDESC"),
        QStringLiteral("DETNCRED"),         QStringLiteral("DATOSADUANALES"), QStringLiteral("CADENAS"),
        QStringLiteral("NCRDEVOLUCION"),    QStringLiteral("APROBACION"), QStringLiteral("ADDENDA"),
        QStringLiteral("SUCURSALES"),       QStringLiteral("CLAFIEL"),    QStringLiteral("USUARIOS"),
        QStringLiteral("ARTICULOS"),        QStringLiteral("CLIENTES"),   QStringLiteral("EMPRESAS")};
    static const QStringList lineas{QStringLiteral("DETFAC"), QStringLiteral("DETNCARGO"), QStringLiteral("DETNDESC"),
                                    QStringLiteral("DETNCRED")};
    static const QStringList plazoEntero{QStringLiteral("NOTASCARGO"), QStringLiteral("NOTASCRED"),
                                         QStringLiteral("NOTASDESC"), QStringLiteral("FACTURAS"),
                                         QStringLiteral("NCRDEVOLUCION")};

    QList<shell::TablaCentral> tablas;
    for (const QString& nombre : orden) {
        const auto& centrales = shell::TablasBaseDatosCentral();
        const auto it = std::find_if(centrales.begin(), centrales.end(),
                                     [&](const shell::TablaCentral& t) { return t.nombre == nombre; });
        Q_ASSERT(it != centrales.end());
        QString ddl = it->ddl;
        if (lineas.contains(nombre)) {
            ddl = conCambios(ddl, {{QStringLiteral("CANTIDAD decimal(19, 6)"), QStringLiteral("CANTIDAD decimal(12, 4)")},
                                   {QStringLiteral("PRECIO decimal(19, 6)"), QStringLiteral("PRECIO money")},
                                   {QStringLiteral("DESCUENTOART decimal(19, 6)"), QStringLiteral("DESCUENTOART money")},
                                   {QStringLiteral("IMPORTE decimal(19, 6)"), QStringLiteral("IMPORTE money")}});
        } else if (plazoEntero.contains(nombre)) {
            ddl = conCambios(ddl, {{QStringLiteral("PLAZO varchar(200)"), QStringLiteral("PLAZO int")}});
        } else if (nombre == QLatin1String("CLIENTES")) {
            ddl = conCambios(ddl, {{QStringLiteral("[PLAZO] [varchar](200)"), QStringLiteral("[PLAZO] [int]")}});
        }
        tablas.append({nombre, ddl});
    }
    return tablas;
}

} // namespace

QString NombreBaseDatosEmpresa(int numero)
{
    return shell::kBaseDatosCentral + QString::number(numero);
}

std::optional<int> NumeroEmpresa(const QString& dbase)
{
    const QString d = dbase.trimmed().toUpper();
    if (!d.startsWith(shell::kBaseDatosCentral))
        return std::nullopt;
    const QString resto = d.mid(shell::kBaseDatosCentral.size());
    if (resto.isEmpty())
        return 0;
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    if (!digitos.match(resto).hasMatch())
        return std::nullopt;
    return resto.toInt();
}

const QList<shell::TablaCentral>& TablasBaseDatosEmpresa()
{
    static const QList<shell::TablaCentral> tablas = construye();
    return tablas;
}

QString MensajeBaseDatosExiste(const QString& nombre)
{
    return QStringLiteral("Ya existe una base de datos con el nombre %1 en el servidor; no se creó ni se modificó nada.")
        .arg(nombre);
}

ResultadoCreacion CrearBaseDatosEmpresa(db::Db& db, int numero, const QString& passwordAdministrador,
                                        const std::function<bool(db::Db&, QString& error)>& completar, QString* error)
{
    auto informa = [&](const QString& e) {
        if (error)
            *error = e;
    };
    if (numero < 1 || numero > kNumeroEmpresaMaximo) {
        informa(QStringLiteral("Número de empresa fuera de rango: %1").arg(numero));
        return ResultadoCreacion::Error;
    }
    const QString nombre = NombreBaseDatosEmpresa(numero);
    const QString anterior = db.currentDatabase();
    auto regresa = [&] {
        if (!anterior.isEmpty())
            db.use(anterior);
    };
    if (db.databaseExists(nombre)) {
        informa(MensajeBaseDatosExiste(nombre));
        return ResultadoCreacion::YaExiste;
    }
    auto falla = [&](const QString& e) {
        informa(e);
        if (db.inTransaction())
            db.rollback();
        regresa();
        db.dropDatabase(nombre);
        return ResultadoCreacion::Error;
    };
    if (!db.createDatabase(nombre) || !db.use(nombre))
        return falla(db.lastError());
    if (!db.begin(true))
        return falla(db.lastError());
    for (const shell::TablaCentral& t : TablasBaseDatosEmpresa()) {
        if (!db.execDdl(t.ddl))
            return falla(db.lastError());
    }
    // The first user comes after the company list table, as the layout has it.
    if (!shell::InsertaAdministradorCreacion(db, passwordAdministrador))
        return falla(db.lastError());
    if (completar) {
        QString e;
        if (!completar(db, e))
            return falla(e.isEmpty() ? db.lastError() : e);
    }
    if (!db.commit())
        return falla(db.lastError());
    regresa();
    return ResultadoCreacion::Creada;
}

std::optional<int> SiguienteNumeroEmpresa(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT DBASE FROM ") + db.centralTable(QStringLiteral("EMPRESAS")));
    if (!q.ok())
        return std::nullopt;
    int mayor = 0;
    while (q.next()) {
        if (const auto n = NumeroEmpresa(q.text(QStringLiteral("DBASE"))))
            mayor = std::max(mayor, *n);
    }
    return mayor + 1;
}

ResultadoAltaEmpresa RegistraEmpresaNueva(db::Db& db, const EmpresaNueva& empresa,
                                          const std::function<bool(db::Db&, bool* error)>& existe, int* numero,
                                          QString* mensaje, QString* detalle,
                                          const std::function<bool(PasoAltaEmpresa)>& interrupcion)
{
    auto paso = [&](PasoAltaEmpresa p) { return !interrupcion || interrupcion(p); };
    auto falla = [&](const QString& d, const QString& m = {}) {
        if (detalle)
            *detalle = d;
        if (mensaje)
            *mensaje = m;
        return ResultadoAltaEmpresa::Error;
    };
    if (numero)
        *numero = 0;
    const QString empresas = db.centralTable(QStringLiteral("EMPRESAS"));

    // Checking, numbering and listing are one locked unit, so that two
    // workstations never take the same number or list a taxpayer twice.
    int n = 0;
    QString base;
    {
        db::Transaction t(db, true);
        if (!t.ok())
            return falla(db.lastError());
        if (db.engine() == db::Engine::PostgreSQL
            && !db.exec(QStringLiteral("LOCK TABLE ") + empresas + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
            return falla(db.lastError());
        bool error = false;
        if (existe && existe(db, &error))
            return ResultadoAltaEmpresa::Duplicada;
        if (error)
            return falla(db.lastError());
        const std::optional<int> siguiente = SiguienteNumeroEmpresa(db);
        if (!siguiente)
            return falla(db.lastError());
        n = *siguiente;
        if (n > kNumeroEmpresaMaximo)
            return falla(QStringLiteral("company number %1").arg(n),
                         QStringLiteral("Ya no se pueden agregar contribuyentes: se alcanzó el número máximo de "
                                        "empresas (%1).")
                             .arg(kNumeroEmpresaMaximo));
        base = NombreBaseDatosEmpresa(n);
        if (db.databaseExists(base))
            return falla(base + QStringLiteral(" exists"), MensajeBaseDatosExiste(base));
        QStringList columnas{QStringLiteral("CONTRIBUYENTE"), QStringLiteral("RFC"), QStringLiteral("DBASE")};
        QVariantList valores{empresa.contribuyente, empresa.rfc, base};
        for (const auto& [columna, valor] : empresa.columnas) {
            columnas << columna;
            valores << valor;
        }
        if (!db.exec(db::insertStatement(empresas, columnas), valores)
            || !t.commit())
            return falla(db.lastError());
    }

    QString d;
    ResultadoCreacion r = ResultadoCreacion::Error;
    if (!paso(PasoAltaEmpresa::EmpresaListada)) {
        d = QStringLiteral("interrupted after listing the company");
    } else {
        r = CrearBaseDatosEmpresa(
            db, n, empresa.passwordAdministrador,
            [&](db::Db& nueva, QString& e) {
                if (!paso(PasoAltaEmpresa::BaseCreada)) {
                    e = QStringLiteral("interrupted after creating the database");
                    return false;
                }
                if (!InsertaEmisorInicial(nueva, empresa.emisor))
                    return false;
                if (!paso(PasoAltaEmpresa::EmisorEscrito)) {
                    e = QStringLiteral("interrupted after writing the issuer");
                    return false;
                }
                return true;
            },
            &d);
    }
    if (r == ResultadoCreacion::Creada) {
        if (numero)
            *numero = n;
        return ResultadoAltaEmpresa::Registrada;
    }

    // The company has no database: it leaves the list again.
    const bool retirada = db.exec(QStringLiteral("DELETE FROM ") + empresas
                                      + QStringLiteral(" WHERE DBASE = ? AND CONTRIBUYENTE = ?"),
                                  {base, empresa.contribuyente});
    QString m = r == ResultadoCreacion::YaExiste ? MensajeBaseDatosExiste(base) : QString();
    if (!retirada)
        m = QStringLiteral("No se pudo registrar al contribuyente y quedó en la lista de empresas con la base de "
                           "datos %1, que no existe. Retírelo de la lista antes de volver a intentarlo.")
                .arg(base);
    return falla(d + QStringLiteral("; ") + db.lastError(), m);
}

} // namespace nuv::company
