/*
 * Rewrites SQL Server schema statements as text for SQLite or PostgreSQL, using regular
 * expressions rather than a full SQL parser. translateDdl first strips the syntax neither engine
 * needs, then picks a branch by statement form: CREATE TABLE, ALTER TABLE ADD, ALTER COLUMN, or a
 * plain cleanup for the rest. Column definitions go through translateColumn, which asks the
 * dialect object for the type, the identity clause and the default timestamp. Both columnType
 * versions rely on lowerType to take a type apart. No connection is opened and nothing is
 * executed; the only state kept between calls is the compiled static patterns. normalizedKey
 * stands apart from this and builds comparison keys for text.
 */
#include "platform/db/Dialect.h"

#include <QRegularExpression>

#include <functional>

namespace nuv::db {

namespace {

// Splits the body of a column list on commas that are not inside parentheses.
QStringList splitTopLevel(const QString& body)
{
    // Pieces come back trimmed and in source order. An empty piece between two commas is kept,
    // while an empty tail is dropped, so a trailing comma adds nothing.
    QStringList parts;
    int depth = 0;
    QString cur;
    for (QChar c : body) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // The depth test keeps a type such as numeric(18,6) whole: its comma is met at depth 1 and
        // copied into the piece.
        if (c == QLatin1Char(',') && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        parts << cur.trimmed();
    return parts;
}

// Brackets must go before the owner prefix, because "[dbo].[Item]" has to become "dbo.Item" before
// the second pattern can reduce it to "Item". It also turns ON [PRIMARY] into ON PRIMARY, the form
// the patterns in translateDdl look for.
QString stripBrackets(QString s)
{
    static const QRegularExpression br(QStringLiteral("\\[([^\\]]*)\\]"));
    s.replace(br, QStringLiteral("\\1"));
    // "dbo." owner prefixes mean nothing here.
    static const QRegularExpression dbo(QStringLiteral("\\bdbo\\."), QRegularExpression::CaseInsensitiveOption);
    s.replace(dbo, QString());
    return s;
}

// A letter or digit straight after the word rejects the match, so a column called CheckedBy is not
// taken for a CHECK constraint. The end of the text counts as a word end.
bool startsWithWord(const QString& s, const char* word)
{
    const QString w = QString::fromLatin1(word);
    return s.startsWith(w, Qt::CaseInsensitive)
        && (s.size() == w.size() || !s.at(w.size()).isLetterOrNumber());
}

} // namespace

// Decomposition splits an accented letter into its base letter and a combining mark, and dropping
// the marks leaves the bare letter. Runs of white space then shrink to one blank and the ends are
// trimmed: "  Café  crème " gives "CAFE CREME". Keys already stored were built by these steps, so
// a change here stops them matching new ones until they are recomputed.
QString Dialect::normalizedKey(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c.toUpper();
    }
    return out.simplified();
}

// Translates "NAME type [IDENTITY(1,1)] [NOT NULL] [DEFAULT x] [PRIMARY KEY]".
static QString translateColumn(const Dialect& d, const QString& def,
                               const std::function<QString(const QString&)>& identity,
                               const QString& defaultNow)
{
    // Splits a definition into name, type with its optional size, and everything after. "Price
    // numeric(18,6) NOT NULL" gives "Price", "numeric(18,6)" and " NOT NULL". Only the last part
    // is edited by the patterns below, so a column name cannot be damaged by them.
    static const QRegularExpression colRe(
        QStringLiteral("^(\\w+)\\s+(\\w+(?:\\s*\\(\\s*(?:\\d+|max)\\s*(?:,\\s*\\d+\\s*)?\\))?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = colRe.match(def.trimmed());
    // Text that does not look like a name followed by a type is passed through untouched.
    if (!m.hasMatch())
        return def;
    const QString name = m.captured(1);
    const QString type = m.captured(2);
    QString rest = m.captured(3);

    static const QRegularExpression identRe(QStringLiteral("\\bIDENTITY\\s*(\\(\\s*\\d+\\s*,\\s*\\d+\\s*\\))?"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Has to be tested before the removal on the next line erases the evidence. The seed and
    // increment are discarded with the keyword.
    const bool isIdentity = identRe.match(rest).hasMatch();
    rest.remove(identRe);
    static const QRegularExpression collate(QStringLiteral("\\bCOLLATE\\s+\\w+"), QRegularExpression::CaseInsensitiveOption);
    rest.remove(collate);
    static const QRegularExpression clustered(QStringLiteral("\\b(NON)?CLUSTERED\\b"), QRegularExpression::CaseInsensitiveOption);
    rest.remove(clustered);
    // Accepts the call with or without surrounding parentheses. The replacement brings its own
    // where needed: SQLite takes an expression as a default only inside parentheses, which is why
    // defaultNow differs from now there.
    static const QRegularExpression getdate(QStringLiteral("DEFAULT\\s*\\(*\\s*getdate\\s*\\(\\s*\\)\\s*\\)*"),
                                            QRegularExpression::CaseInsensitiveOption);
    rest.replace(getdate, QStringLiteral("DEFAULT ") + defaultNow);
    // DEFAULT ((0)) → DEFAULT 0 ; DEFAULT ('x') → DEFAULT 'x'
    static const QRegularExpression defParen(QStringLiteral("DEFAULT\\s*\\(+\\s*('[^']*'|-?[\\d.]+)\\s*\\)+"),
                                             QRegularExpression::CaseInsensitiveOption);
    rest.replace(defParen, QStringLiteral("DEFAULT \\1"));
    // A named default constraint inline: "CONSTRAINT DF_x DEFAULT 0".
    static const QRegularExpression namedDef(QStringLiteral("\\bCONSTRAINT\\s+\\w+\\s+(?=DEFAULT)"),
                                             QRegularExpression::CaseInsensitiveOption);
    rest.remove(namedDef);

    // An identity column is already non-null on both engines. SQLite's identity clause also
    // contains PRIMARY KEY, so a second one must go, while PostgreSQL's does not and the written
    // one stays. "Id int IDENTITY(1,1) NOT NULL PRIMARY KEY" becomes "Id INTEGER PRIMARY KEY
    // AUTOINCREMENT" or "Id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY".
    if (isIdentity) {
        static const QRegularExpression notNull(QStringLiteral("\\bNOT\\s+NULL\\b"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression pk(QStringLiteral("\\bPRIMARY\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption);
        rest.remove(notNull);
        if (d.engine() == Engine::SQLite)
            rest.remove(pk);
        return (name + QLatin1Char(' ') + identity(type) + QLatin1Char(' ') + rest.simplified()).trimmed();
    }
    return (name + QLatin1Char(' ') + d.columnType(type) + QLatin1Char(' ') + rest.simplified()).trimmed();
}

// The order matters: brackets, final semicolons, filegroups and index options are removed first,
// since the branches below match on the cleaned text, some of them anchored to its start and end.
QString Dialect::translateDdl(const QString& input) const
{
    QString s = stripBrackets(input).trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    static const QRegularExpression onPrimary(QStringLiteral("\\)\\s*ON\\s+PRIMARY(\\s+TEXTIMAGE_ON\\s+PRIMARY)?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    s.replace(onPrimary, QStringLiteral(")"));
    // Must be gone before the CREATE TABLE branch looks for the last closing parenthesis, or the
    // one ending these options would be taken for the end of the column list.
    static const QRegularExpression withOpts(QStringLiteral("\\bWITH\\s*\\((PAD_INDEX|STATISTICS_NORECOMPUTE|IGNORE_DUP_KEY|ALLOW_ROW_LOCKS|ALLOW_PAGE_LOCKS|FILLFACTOR)[^)]*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    s.remove(withOpts);
    // Catches the filegroup where it is not at the end of the statement, for example after a key
    // constraint inside the column list.
    static const QRegularExpression onPrim2(QStringLiteral("\\bON\\s+PRIMARY\\b"), QRegularExpression::CaseInsensitiveOption);
    s.remove(onPrim2);
    static const QRegularExpression clustered(QStringLiteral("\\b(NON)?CLUSTERED\\b"), QRegularExpression::CaseInsensitiveOption);

    // identityClause is protected, so the free function translateColumn cannot call it; this
    // lambda, made inside a member, lends it access.
    auto identity = [this](const QString& t) { return identityClause(t); };
    const QString defNow = defaultNow();

    if (startsWithWord(s, "CREATE") && s.contains(QRegularExpression(QStringLiteral("^CREATE\\s+TABLE"), QRegularExpression::CaseInsensitiveOption))) {
        // The column list runs from the first opening to the last closing parenthesis. Without
        // such a pair the statement is returned with just the cleanup done so far.
        const int open = s.indexOf(QLatin1Char('('));
        const int close = s.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            return s;
        const QString head = s.left(open).simplified();
        QStringList out;
        const QStringList parts = splitTopLevel(s.mid(open + 1, close - open - 1));
        bool hasIdentityPk = false;
        for (const QString& p : parts) {
            // Table constraints have no type to translate, so they are told apart from columns by
            // their first word.
            if (startsWithWord(p, "CONSTRAINT") || startsWithWord(p, "PRIMARY") || startsWithWord(p, "UNIQUE")
                || startsWithWord(p, "FOREIGN") || startsWithWord(p, "CHECK")) {
                QString c = p;
                c.remove(clustered);
                // PostgreSQL accepts no sort direction in a key constraint. "CONSTRAINT PK_Item
                // PRIMARY KEY CLUSTERED (Id ASC)" ends up as "CONSTRAINT PK_Item PRIMARY KEY
                // (Id)".
                static const QRegularExpression ascDesc(QStringLiteral("\\s+(ASC|DESC)\\b"), QRegularExpression::CaseInsensitiveOption);
                c.remove(ascDesc);
                out << c.simplified();
            } else {
                QString col = translateColumn(*this, p, identity, defNow);
                // Depends on the exact upper-case word written by SqliteDialect::identityClause;
                // the two must change together.
                if (engine() == Engine::SQLite && col.contains(QLatin1String("AUTOINCREMENT")))
                    hasIdentityPk = true;
                out << col;
            }
        }
        if (hasIdentityPk) {
            // SQLite allows one primary key: the identity column keeps it.
            QStringList kept;
            // A second pass is needed because a key constraint may stand before the identity
            // column, and the flag is final only after the first loop.
            for (const QString& c : out) {
                if ((startsWithWord(c, "CONSTRAINT") && c.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                    || startsWithWord(c, "PRIMARY"))
                    continue;
                QString col = c;
                if (!col.contains(QLatin1String("AUTOINCREMENT")))
                    col.remove(QRegularExpression(QStringLiteral("\\bPRIMARY\\s+KEY\\b"), QRegularExpression::CaseInsensitiveOption));
                kept << col.simplified();
            }
            out = kept;
        }
        // For SQLite, "CREATE TABLE [dbo].[Item] ([Id] int IDENTITY(1,1) NOT NULL, [Price]
        // numeric(18,6), CONSTRAINT [PK_Item] PRIMARY KEY ([Id]))" comes out as "CREATE TABLE Item
        // (Id INTEGER PRIMARY KEY AUTOINCREMENT, Price NUMERIC(18,6))".
        return head + QStringLiteral(" (") + out.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // The lookahead is there so that "ALTER TABLE T ADD CONSTRAINT ..." is not read as adding a
    // column; it goes on to the final cleanup.
    static const QRegularExpression alterAdd(QStringLiteral("^ALTER\\s+TABLE\\s+(\\w+(?:\\.\\w+)?)\\s+ADD\\s+(?!CONSTRAINT)(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (auto m = alterAdd.match(s); m.hasMatch()) {
        // SQL Server adds several columns in one ADD; both engines take one per clause.
        QStringList cols;
        for (const QString& c : splitTopLevel(m.captured(2))) {
            QString cc = c;
            if (startsWithWord(cc, "COLUMN"))
                cc = cc.mid(6).trimmed();
            cols << QStringLiteral("ADD COLUMN ") + translateColumn(*this, cc, identity, defNow);
        }
        // SQLite adds one column per ALTER TABLE, so the result may hold several statements and
        // the caller must be ready to run them all. "ALTER TABLE T ADD A int, B bit" gives two
        // statements here, but on PostgreSQL a single one with two ADD COLUMN clauses.
        if (engine() == Engine::SQLite && cols.size() > 1) {
            QStringList stmts;
            for (const QString& c : cols)
                stmts << QStringLiteral("ALTER TABLE ") + m.captured(1) + QLatin1Char(' ') + c;
            return stmts.join(QStringLiteral(";\n"));
        }
        return QStringLiteral("ALTER TABLE ") + m.captured(1) + QLatin1Char(' ') + cols.join(QStringLiteral(", "));
    }

    static const QRegularExpression alterCol(QStringLiteral("^ALTER\\s+TABLE\\s+(\\w+(?:\\.\\w+)?)\\s+ALTER\\s+COLUMN\\s+(\\w+)\\s+(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (auto m = alterCol.match(s); m.hasMatch()) {
        QString rest = m.captured(3).trimmed();
        // Nullability is cut off the end so that only the type reaches columnType. When neither
        // NULL nor NOT NULL is written, nullClause stays empty.
        static const QRegularExpression nullity(QStringLiteral("\\s+(NOT\\s+)?NULL\\s*$"), QRegularExpression::CaseInsensitiveOption);
        const auto nm = nullity.match(rest);
        QString nullClause;
        if (nm.hasMatch()) {
            nullClause = nm.captured(1).isEmpty() ? QStringLiteral("DROP NOT NULL") : QStringLiteral("SET NOT NULL");
            rest = rest.left(nm.capturedStart());
        }
        // PostgreSQL changes type and nullability as separate actions, and USING supplies the cast
        // for conversions it will not make by itself. "Qty numeric(18,6) NOT NULL" yields "ALTER
        // COLUMN Qty TYPE NUMERIC(18,6) USING Qty::NUMERIC(18,6), ALTER COLUMN Qty SET NOT NULL".
        if (engine() == Engine::PostgreSQL) {
            QString out = QStringLiteral("ALTER TABLE ") + m.captured(1) + QStringLiteral(" ALTER COLUMN ") + m.captured(2)
                + QStringLiteral(" TYPE ") + columnType(rest) + QStringLiteral(" USING ") + m.captured(2) + QStringLiteral("::")
                + columnType(rest);
            if (!nullClause.isEmpty())
                out += QStringLiteral(", ALTER COLUMN ") + m.captured(2) + QLatin1Char(' ') + nullClause;
            return out;
        }
        // SQLite: handled by Db::alterColumn (table rebuild); keep a marker form.
        return QStringLiteral("ALTER TABLE ") + m.captured(1) + QStringLiteral(" ALTER COLUMN ") + m.captured(2)
            + QLatin1Char(' ') + columnType(rest);
    }

    // Other statements, such as CREATE INDEX and DROP TABLE, need little more than the cleanup
    // above: "CREATE NONCLUSTERED INDEX [IX_Item] ON [dbo].[Item] ([Name])" becomes "CREATE INDEX
    // IX_Item ON Item (Name)".
    s.remove(clustered);
    return s.simplified();
}

// Returns the bare type name in lower case and puts the numbers in len and scale: "Numeric(18,6)"
// gives "numeric", 18 and 6. A missing number is -1 and max is -2, so callers can test len > 0 for
// a real size. Text that does not fit the pattern comes back whole, with both at -1.
static QString lowerType(const QString& t, int* len, int* scale)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(t);
    *len = -1;
    *scale = -1;
    if (!m.hasMatch())
        return t.trimmed().toLower();
    if (!m.captured(2).isEmpty())
        *len = m.captured(2).compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? -2 : m.captured(2).toInt();
    if (!m.captured(3).isEmpty())
        *scale = m.captured(3).toInt();
    return m.captured(1).toLower();
}

QString SqliteDialect::columnType(const QString& t) const
{
    int len, scale;
    const QString b = lowerType(t, &len, &scale);
    if (b == QLatin1String("varchar") || b == QLatin1String("nvarchar") || b == QLatin1String("char") || b == QLatin1String("nchar"))
        return len > 0 ? QStringLiteral("VARCHAR(%1)").arg(len) : QStringLiteral("TEXT");
    if (b == QLatin1String("text") || b == QLatin1String("ntext") || b == QLatin1String("xml") || b == QLatin1String("uniqueidentifier"))
        return QStringLiteral("TEXT");
    if (b == QLatin1String("int") || b == QLatin1String("integer") || b == QLatin1String("smallint") || b == QLatin1String("tinyint")
        || b == QLatin1String("bigint") || b == QLatin1String("bit"))
        return QStringLiteral("INTEGER");
    // len is the precision here. A missing scale is -1 and is raised to 0, so numeric(18) becomes
    // NUMERIC(18,0).
    if (b == QLatin1String("numeric") || b == QLatin1String("decimal"))
        return len > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(len).arg(qMax(scale, 0)) : QStringLiteral("NUMERIC");
    if (b == QLatin1String("money") || b == QLatin1String("smallmoney"))
        return QStringLiteral("NUMERIC(19,4)");
    if (b == QLatin1String("float") || b == QLatin1String("real"))
        return QStringLiteral("REAL");
    if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime") || b == QLatin1String("datetime2"))
        return QStringLiteral("DATETIME");
    if (b == QLatin1String("date"))
        return QStringLiteral("DATE");
    if (b == QLatin1String("image") || b == QLatin1String("varbinary") || b == QLatin1String("binary"))
        return QStringLiteral("BLOB");
    // An unlisted type is passed on in upper case with its size, on the assumption that the engine
    // knows it.
    return t.trimmed().toUpper();
}

// SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the source
// type is ignored, even bigint; its integers hold 64 bits anyway.
QString SqliteDialect::identityClause(const QString&) const
{
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString PostgresDialect::columnType(const QString& t) const
{
    int len, scale;
    const QString b = lowerType(t, &len, &scale);
    if (b == QLatin1String("varchar") || b == QLatin1String("nvarchar"))
        return len > 0 ? QStringLiteral("VARCHAR(%1)").arg(len) : QStringLiteral("TEXT");
    if (b == QLatin1String("char") || b == QLatin1String("nchar"))
        // Fixed-width blank padding surprises comparisons; keep the width as a limit.
        return len > 0 ? QStringLiteral("VARCHAR(%1)").arg(len) : QStringLiteral("VARCHAR(1)");
    if (b == QLatin1String("text") || b == QLatin1String("ntext") || b == QLatin1String("xml"))
        return QStringLiteral("TEXT");
    // The text form of such an identifier, hyphens included, is 36 characters long.
    if (b == QLatin1String("uniqueidentifier"))
        return QStringLiteral("VARCHAR(36)");
    if (b == QLatin1String("int") || b == QLatin1String("integer"))
        return QStringLiteral("INTEGER");
    // bit is kept numeric rather than BOOLEAN so that defaults and comparisons with 0 and 1 still
    // work: PostgreSQL would refuse DEFAULT 1 on a boolean column.
    if (b == QLatin1String("smallint") || b == QLatin1String("tinyint") || b == QLatin1String("bit"))
        return QStringLiteral("SMALLINT");
    if (b == QLatin1String("bigint"))
        return QStringLiteral("BIGINT");
    if (b == QLatin1String("numeric") || b == QLatin1String("decimal"))
        return len > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(len).arg(qMax(scale, 0)) : QStringLiteral("NUMERIC");
    if (b == QLatin1String("money") || b == QLatin1String("smallmoney"))
        return QStringLiteral("NUMERIC(19,4)");
    if (b == QLatin1String("float"))
        return QStringLiteral("DOUBLE PRECISION");
    if (b == QLatin1String("real"))
        return QStringLiteral("REAL");
    // Zero fractional digits keep whole seconds, in line with the LOCALTIMESTAMP(0) used for
    // defaults.
    if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime") || b == QLatin1String("datetime2"))
        return QStringLiteral("TIMESTAMP(0)");
    if (b == QLatin1String("date"))
        return QStringLiteral("DATE");
    if (b == QLatin1String("image") || b == QLatin1String("varbinary") || b == QLatin1String("binary"))
        return QStringLiteral("BYTEA");
    return t.trimmed().toUpper();
}

// Identity columns are BIGINT or INTEGER, so smaller types are widened. BY DEFAULT lets an insert
// supply its own value, as when copying rows with their ids. No key is declared here, which is why
// translateDdl keeps the key constraints for this engine.
QString PostgresDialect::identityClause(const QString& type) const
{
    int len, scale;
    const QString b = lowerType(type, &len, &scale);
    const QString base = b == QLatin1String("bigint") ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    return base + QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
}

} // namespace nuv::db
