/*
 * Reads the table of contents of a PostgreSQL custom-format dump, tests its SQL against a few
 * narrow statement forms, moves it to another schema and writes it out again. LeeArchivoRespaldoPg
 * fills the ArchivoRespaldoPg that the other archive functions share, and EscribeArchivoRespaldoPg
 * needs the same source device, since it copies the data blocks from there. The Revisa functions
 * answer with an empty string to accept and with a reason to refuse. RevisaEsquemaCargado puts the
 * same expression rules to a schema that is already in the server, together with questions to its
 * catalogs.
 */
#include "shell/main/RespaldoPg.h"

#include "platform/db/Db.h"

#include <QIODevice>
#include <QSet>
#include <QStringDecoder>

#include <climits>

namespace nuv::shell {

QString EntradaRespaldoPg::descripcion() const
{
    // The dash keeps the three fields in place when there is no schema: a TABLE "clientes" in
    // schema "a1" gives "TABLE a1 clientes", and a DATABASE entry "x" gives "DATABASE - x".
    return QStringList{tipo, esquema.isEmpty() ? QStringLiteral("-") : esquema, etiqueta}.join(QLatin1Char(' '));
}

// ------------------------------------------------------------ the file

namespace {

// pg_dump's custom format (archive versions 1.13 to 1.16): a header, then the
// entries, then the data blocks they point at. Integers are a sign byte and
// `tamEntero` bytes, least significant first; texts an integer length (-1:
// NULL) and the bytes. Anything pg_restore would read differently from us
// (a NUL inside a text, an integer past 31 bits) refuses the file.
class Lectura {
public:
    // Keeps a reference and reads from the device's current position, so the device must outlive
    // the reader and must not be moved between two reads of one sequence.
    explicit Lectura(QIODevice& f) : m_f(f) {}

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    qint64 posicion() const { return m_f.pos(); }
    // The first error is the one kept. After it byte() returns 0 without touching the device, so
    // callers can read a run of fields and test ok() once at the end.
    void falla(const QString& e)
    {
        if (m_error.isEmpty())
            m_error = e;
    }

    int byte()
    {
        char c = 0;
        if (!ok() || !m_f.getChar(&c)) {
            falla(QStringLiteral("the file ends inside its table of contents"));
            return 0;
        }
        // Going through unsigned char makes byte 0xFF 255 and not -1; the shifts and range tests
        // in entero() and desplazamiento() count on values from 0 to 255.
        return static_cast<unsigned char>(c);
    }

    // With tamEntero 4, the bytes 01 05 00 00 00 read as -5: a sign byte of 1, then 5 with its
    // least significant byte first. After a failure the result is 0, so a real zero is told apart
    // by ok().
    int entero()
    {
        const int signo = byte();
        qint64 valor = 0;
        for (int i = 0; i < tamEntero; ++i) {
            const int b = byte();
            // The fourth byte must stay below 0x80 and later ones must be zero, which limits the
            // magnitude to 2147483647. Both signs of it fit an int, so the conversion at the end
            // loses nothing.
            if (b != 0 && (i >= 4 || (i == 3 && b >= 0x80)))
                falla(QStringLiteral("an integer out of range"));
            // The shift stops at 24 bits. Bytes after the fourth are either zero, adding nothing,
            // or have already failed the read.
            valor |= qint64(b) << (8 * qMin(i, 3));
        }
        if (signo > 1)
            falla(QStringLiteral("an integer with a bad sign"));
        return ok() ? int(signo ? -valor : valor) : 0;
    }

    // A negative length gives a null string and a zero length an empty one that is not null. The
    // difference matters: a null ends the dependency list, and escribeTexto() writes the two
    // differently.
    QString texto()
    {
        const int largo = entero();
        if (!ok() || largo < 0)
            return {};
        // Compared with the bytes left in the file before reading, so a wrong length is refused
        // without asking for a buffer of that size.
        if (largo > kLargoMaximo || largo > m_f.size() - m_f.pos()) {
            falla(QStringLiteral("a text longer than the file"));
            return {};
        }
        const QByteArray b = m_f.read(largo);
        if (b.size() != largo) {
            falla(QStringLiteral("the file ends inside its table of contents"));
            return {};
        }
        if (b.contains('\0')) {
            falla(QStringLiteral("a text with a NUL byte"));
            return {};
        }
        // Stateless makes a multi-byte character cut off at the end of the text an error;
        // otherwise the decoder would hold it back for a next call that never comes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8.decode(b);
        if (utf8.hasError()) {
            falla(QStringLiteral("a text that is not UTF-8"));
            return {};
        }
        // Spelled out so that a text of length zero comes back non-null whatever the decoder
        // returns for no bytes.
        return largo == 0 ? QStringLiteral("") : s;
    }

    // Reads a state byte and then `tam` bytes, least significant first and with no sign byte:
    // after the state, 00 10 and six zero bytes give 4096.
    qint64 desplazamiento(int tam, int* estado)
    {
        *estado = byte();
        // State 2 carries a usable position and 3 says there is no data block. State 1 passes
        // here, but LeeArchivoRespaldoPg refuses it for an entry that has data.
        if (*estado < 1 || *estado > 3)
            falla(QStringLiteral("a bad data position"));
        quint64 v = 0;
        for (int i = 0; i < tam; ++i) {
            const int b = byte();
            // From the ninth byte on only zeros are accepted, and the eighth must stay below 0x80,
            // so the result fits a qint64 without turning negative.
            if (i >= 8 || (i == 7 && b >= 0x80)) {
                if (b != 0)
                    falla(QStringLiteral("a data position out of range"));
                continue;
            }
            v |= quint64(b) << (8 * i);
        }
        return qint64(v);
    }

    // Bytes of magnitude in an integer, not counting the sign byte. It must be set from the
    // archive's header before the first entero() or texto(), or every later field is read from the
    // wrong place.
    int tamEntero = 4;

private:
    // A ceiling of 256 MiB for one text, applied even when the file itself is longer.
    static constexpr int kLargoMaximo = 256 * 1024 * 1024;
    QIODevice& m_f;
    QString m_error;
};

} // namespace

std::optional<ArchivoRespaldoPg> LeeArchivoRespaldoPg(QIODevice& f, QString* error)
{
    auto falla = [&](const QString& e) -> std::optional<ArchivoRespaldoPg> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // Sequential devices are refused because the data blocks are looked up by position once the
    // table of contents has been read.
    if (!f.isOpen() || f.isSequential() || !f.seek(0))
        return falla(QStringLiteral("the file cannot be read"));
    if (f.read(5) != "PGDMP")
        return falla(QStringLiteral("not a PostgreSQL custom-format dump"));
    Lectura l(f);
    ArchivoRespaldoPg a;
    a.versionMayor = l.byte();
    a.versionMenor = l.byte();
    a.revision = l.byte();
    a.tamEntero = l.byte();
    a.tamPosicion = l.byte();
    const int formato = l.byte();
    if (!l.ok())
        return falla(l.error());
    // The version decides which fields exist further down, so one outside 1.13 to 1.16 is refused
    // before anything that depends on it is read.
    if (a.versionMayor != 1 || a.versionMenor < 13 || a.versionMenor > 16)
        return falla(QStringLiteral("dump version %1.%2 is not read here").arg(a.versionMayor).arg(a.versionMenor));
    // Eight is the widest integer accepted, which keeps the loop in entero() short. Positions may
    // take up to 16 bytes, though desplazamiento() wants zeros beyond the eighth.
    if (a.tamEntero < 1 || a.tamEntero > 8 || a.tamPosicion < 1 || a.tamPosicion > 16 || formato != 1)
        return falla(QStringLiteral("not a custom-format dump of this machine's kind"));
    l.tamEntero = a.tamEntero;
    // From 1.15 on this field is one byte; before that it is a full integer. The wrong choice
    // would shift the reading of everything after it.
    if (a.versionMenor >= 15)
        l.byte(); // compression method
    else
        l.entero(); // compression level
    // These values are not kept, but they have to be read: the texts that follow vary in length,
    // so the start of the entries cannot be calculated.
    for (int i = 0; i < 7; ++i)
        l.entero(); // when it was made
    for (int i = 0; i < 3; ++i)
        l.texto(); // database name, server and pg_dump versions
    // Taken before the entry count, so the count belongs to the part that EscribeArchivoRespaldoPg
    // replaces, and what lies before it is copied unchanged.
    a.inicioEntradas = l.posicion();
    const int cuantas = l.entero();
    if (!l.ok())
        return falla(l.error());
    // Ten million is the ceiling; a negative count is refused as well, where the loop below would
    // simply find no entries.
    if (cuantas < 0 || cuantas > 10000000)
        return falla(QStringLiteral("a table of contents of %1 entries").arg(cuantas));
    QSet<int> ids;
    // The fields are read in the archive's own order, which tablaDeContenido() repeats when
    // writing. A change in one of the two needs the same change in the other.
    for (int i = 0; i < cuantas && l.ok(); ++i) {
        EntradaRespaldoPg e;
        e.id = l.entero();
        e.conDatos = l.entero() != 0;
        e.tablaOid = l.texto();
        e.oid = l.texto();
        e.etiqueta = l.texto();
        e.tipo = l.texto();
        e.seccion = l.entero();
        e.definicion = l.texto();
        e.borrado = l.texto();
        e.copia = l.texto();
        e.esquema = l.texto();
        e.espacio = l.texto();
        e.metodo = l.texto();
        if (a.versionMenor >= 16)
            e.claseRelacion = l.entero();
        e.propietario = l.texto();
        e.conOids = l.texto();
        // A failed read also ends this loop, since texto() returns a null string once there is an
        // error.
        while (l.ok()) {
            const QString d = l.texto();
            if (d.isNull())
                break; // the list ends with a NULL
            e.dependencias << d;
        }
        e.posicionDatos = l.desplazamiento(a.tamPosicion, &e.estadoDatos);
        // Numbers must be positive and unique, because a data block names its entry by this number
        // alone and the check after the loop relies on the match.
        if (l.ok() && (e.id <= 0 || ids.contains(e.id)))
            l.falla(QStringLiteral("entry number %1 out of place").arg(e.id));
        // The field is a text and not a flag. A null one differs from "false" too, so it is
        // refused in the same way.
        if (l.ok() && e.conOids != QLatin1String("false"))
            l.falla(QStringLiteral("a table with OIDs"));
        ids.insert(e.id);
        a.entradas.append(std::move(e));
    }
    if (!l.ok())
        return falla(l.error());
    // First byte after the table of contents, and so the lowest position a data block can have.
    // EscribeArchivoRespaldoPg copies from here to the end of the file.
    a.finEntradas = l.posicion();
    // Each table's data must be a data block of that entry, where the entry
    // says it is: pg_restore would otherwise load whatever block it finds.
    for (const EntradaRespaldoPg& e : std::as_const(a.entradas)) {
        if (!e.conDatos)
            continue;
        // State 3 means that no block was written for this entry, so there is no position to
        // check.
        if (e.estadoDatos == 3)
            continue;
        // The order of the tests matters: the position is compared with the end of the table
        // first, and the device moves only when it is in range.
        if (e.estadoDatos != 2 || e.posicionDatos < a.finEntradas || !f.seek(e.posicionDatos))
            return falla(QStringLiteral("the data of %1 cannot be located").arg(e.descripcion()));
        // A separate reader starts with no error and the default integer width, so the archive's
        // width has to be set again before the number is read.
        Lectura b(f);
        b.tamEntero = a.tamEntero;
        // A block opens with a type byte, 1 for table data, and then the entry's number. The
        // block's contents are not read here.
        const int tipoBloque = b.byte();
        const int id = b.entero();
        if (!b.ok() || tipoBloque != 1 || id != e.id)
            return falla(QStringLiteral("the data of %1 is not a table's data").arg(e.descripcion()));
    }
    return a;
}

// ------------------------------------------------------------ the SQL

namespace {

// A token of pg_dump's SQL. Words are unquoted names and key words, folded
// to lower case; quoted names keep their text.
struct Pieza {
    // Citado is a name in double quotes and Cadena a text in single quotes. Keeping Citado apart
    // from Palabra stops a quoted "select" from passing as the key word.
    enum class Clase { Palabra, Citado, Numero, Cadena, Simbolo } clase;
    // Quoted text is stored without its outer quotes and with doubled ones reduced to one, so it
    // can be shorter than the stretch it covers in the SQL.
    QString texto;
    QString original; // as written, for messages
    // The range is half open and takes in the quotes, which lets reubica() replace a quoted name
    // whole.
    qsizetype inicio = 0, fin = 0; // where it lies in the text
};

// Splits the text into tokens, up to anything pg_dump never writes in these
// entries: comments, dollar quotes, escape strings, backslashes (a psql
// command such as \! is one), parameters or control characters; *motivo
// then says what it was, and the tokens before it are returned.
QList<Pieza> piezas(const QString& sql, QString* motivo)
{
    // `motivo` is written only on a fault, so the caller must pass an empty string and can tell a
    // complete reading from a cut one by looking at it.
    QList<Pieza> r;
    auto mal = [&](const QString& que) {
        *motivo = que;
        return r;
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Plain ASCII letters and the underscore only. An unquoted "año" yields the word "a" and then
    // stops at the ñ; within quotes it is accepted.
    auto palabra = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    static const QString operadores = QStringLiteral("+-*/<>=~!@#%^&|`?");
    while (i < n) {
        const QChar c = sql[i];
        if (c == u' ' || c == u'\n' || c == u'\t' || c == u'\r') {
            ++i;
        } else if (palabra(c)) {
            qsizetype j = i + 1;
            while (j < n && (palabra(sql[j]) || digito(sql[j])))
                ++j;
            // A single letter directly followed by a quote or by & opens a special literal, such
            // as E'...', X'...' or U&'...'. Read as a word and an ordinary string, it would mean
            // something else to the server.
            if (j < n && (sql[j] == u'\'' || sql[j] == u'&') && j - i == 1)
                return mal(QStringLiteral("una cadena especial ") + sql.mid(i, 2));
            r.append({Pieza::Clase::Palabra, sql.mid(i, j - i).toLower(), sql.mid(i, j - i), i, j});
            i = j;
        } else if (digito(c)) {
            qsizetype j = i;
            while (j < n && digito(sql[j]))
                ++j;
            // The point needs a digit behind it: "12.5" is one number, while "12." gives the
            // number 12 and a separate "." symbol.
            if (j + 1 < n && sql[j] == u'.' && digito(sql[j + 1])) {
                ++j;
                while (j < n && digito(sql[j]))
                    ++j;
            }
            // The exponent is taken only with digits behind it. "1e5" is one number; in "1e" the
            // letter is left over, and the next test refuses it.
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                if (k < n && digito(sql[k])) {
                    j = k;
                    while (j < n && digito(sql[j]))
                        ++j;
                }
            }
            if (j < n && palabra(sql[j]))
                return mal(QStringLiteral("un número mal formado"));
            r.append({Pieza::Clase::Numero, sql.mid(i, j - i), {}, i, j});
            i = j;
        } else if (c == u'"' || c == u'\'') {
            QString t;
            qsizetype j = i + 1;
            // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A single
            // one closes it, and reaching the end of the SQL first is a fault.
            for (;;) {
                if (j >= n)
                    return mal(QStringLiteral("un texto sin cerrar"));
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        t += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (sql[j].category() == QChar::Other_Control && sql[j] != u'\n' && sql[j] != u'\t' && sql[j] != u'\r')
                    return mal(QStringLiteral("caracteres de control"));
                t += sql[j++];
            }
            // An empty string in single quotes is valid SQL, but a name in double quotes needs at
            // least one character.
            if (c == u'"' && t.isEmpty())
                return mal(QStringLiteral("un nombre vacío"));
            r.append({c == u'"' ? Pieza::Clase::Citado : Pieza::Clase::Cadena, t, {}, i, j + 1});
            i = j + 1;
        } else if (c == u'(' || c == u')' || c == u',' || c == u';' || c == u'[' || c == u']' || c == u'.') {
            r.append({Pieza::Clase::Simbolo, QString(c), {}, i, i + 1});
            ++i;
        } else if (c == u':') {
            // Two colons are a cast and go out as one symbol. A single one is how psql introduces
            // a variable, so it ends the reading.
            if (i + 1 >= n || sql[i + 1] != u':')
                return mal(QStringLiteral("un parámetro"));
            r.append({Pieza::Clase::Simbolo, QStringLiteral("::"), {}, i, i + 2});
            i += 2;
        } else if (operadores.contains(c)) {
            if ((c == u'-' && i + 1 < n && sql[i + 1] == u'-') || (c == u'/' && i + 1 < n && sql[i + 1] == u'*'))
                return mal(QStringLiteral("un comentario"));
            // Neighbouring operator characters form one token, so "<>" and ">=" stay whole. The
            // comment test is repeated at each character to catch one that starts in mid-run, as
            // in "*--".
            qsizetype j = i;
            while (j < n && operadores.contains(sql[j])) {
                if ((sql[j] == u'-' && j + 1 < n && sql[j + 1] == u'-') ||
                    (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*'))
                    return mal(QStringLiteral("un comentario"));
                ++j;
            }
            r.append({Pieza::Clase::Simbolo, sql.mid(i, j - i), {}, i, j});
            i = j;
        } else if (c == u'\\') {
            // The message quotes the command up to the end of its line, at most 40 characters of
            // it.
            const qsizetype fin = sql.indexOf(u'\n', i);
            return mal(QStringLiteral("una orden de psql: ") + sql.mid(i, fin < 0 ? -1 : fin - i).left(40));
        } else if (c == u'$') {
            return mal(QStringLiteral("un texto entre $"));
        } else {
            return mal(QStringLiteral("el carácter ") + c);
        }
    }
    return r;
}

// The functions the program's own schema calls in its defaults, checks and
// indexes, and the SQL forms that read like calls but are none.
const QSet<QString>& funcionesPermitidas()
{
    // Names added here must be in lower case, because piezas() folds unquoted words before
    // expresion() looks them up.
    static const QSet<QString> f{QStringLiteral("now"), QStringLiteral("any"), QStringLiteral("all"),
                                 QStringLiteral("coalesce"), QStringLiteral("nullif")};
    return f;
}

// Key words that may stand before a parenthesis without calling anything.
const QSet<QString>& palabrasAntesDeParentesis()
{
    // Without this list "x IN (1, 2)" would be taken for a call to a function named "in". The time
    // words are here because they accept a precision, as in current_timestamp(3).
    static const QSet<QString> p{QStringLiteral("and"),     QStringLiteral("or"),      QStringLiteral("not"),
                                 QStringLiteral("in"),      QStringLiteral("is"),      QStringLiteral("case"),
                                 QStringLiteral("when"),    QStringLiteral("then"),    QStringLiteral("else"),
                                 QStringLiteral("between"), QStringLiteral("like"),    QStringLiteral("ilike"),
                                 QStringLiteral("escape"),  QStringLiteral("distinct"), QStringLiteral("from"),
                                 QStringLiteral("current_timestamp"), QStringLiteral("localtimestamp"),
                                 QStringLiteral("current_time"), QStringLiteral("localtime")};
    return p;
}

// The built-in type names pg_dump writes.
const QSet<QString>& palabrasDeTipo()
{
    // Types of several words are listed word by word, so "double precision" and "timestamp without
    // time zone" pass as runs of these. Their order within the run is not checked.
    static const QSet<QString> t{
        QStringLiteral("smallint"),  QStringLiteral("integer"),  QStringLiteral("bigint"),    QStringLiteral("numeric"),
        QStringLiteral("decimal"),   QStringLiteral("real"),     QStringLiteral("double"),    QStringLiteral("precision"),
        QStringLiteral("character"), QStringLiteral("varying"),  QStringLiteral("char"),      QStringLiteral("varchar"),
        QStringLiteral("text"),      QStringLiteral("bpchar"),   QStringLiteral("boolean"),   QStringLiteral("date"),
        QStringLiteral("time"),      QStringLiteral("timestamp"), QStringLiteral("without"),  QStringLiteral("with"),
        QStringLiteral("zone"),      QStringLiteral("bytea"),    QStringLiteral("regclass"),  QStringLiteral("interval"),
        QStringLiteral("uuid"),      QStringLiteral("bit")};
    return t;
}

// Reads one statement of a given form; the first fault wins.
class Sentencia {
public:
    // Two kinds of method move the cursor m_i. The toma ones try and leave no fault when they find
    // something else; pide, nombre, propio, numero and the like record a fault and return false,
    // so a form can chain them with || and leave at the first one.
    Sentencia(QList<Pieza> p, QString esquema) : m_p(std::move(p)), m_esquema(std::move(esquema)) {}

    const QString& motivo() const { return m_motivo; }
    bool ok() const { return m_motivo.isEmpty(); }
    bool fin() const { return m_i >= m_p.size(); }

    // Returns false so that a caller can report and leave in one step. The cursor is stored
    // together with the first reason, and primeraFalla() uses it to order that reason against the
    // one from piezas().
    bool mal(const QString& que)
    {
        if (m_motivo.isEmpty()) {
            m_motivo = que;
            m_falla = m_i;
        }
        return false;
    }
    // Where the first fault was found: past the last token when the text
    // ran out there.
    qsizetype falla() const { return m_falla; }
    qsizetype piezas() const { return m_p.size(); }
    // Shows up to four tokens from the cursor, words in the case they were written in; with no
    // tokens left it says "el final".
    QString cerca() const
    {
        QStringList t;
        for (qsizetype k = m_i; k < m_p.size() && t.size() < 4; ++k)
            t << (m_p[k].original.isEmpty() ? m_p[k].texto : m_p[k].original);
        return t.isEmpty() ? QStringLiteral("el final") : t.join(u' ');
    }
    bool esperado() { return mal(QStringLiteral("texto inesperado: ") + cerca()); }

    // Matches unquoted words alone, and `palabra` must be in lower case, since piezas() has
    // already folded the token.
    bool hay(const char* palabra) const
    {
        return m_i < m_p.size() && m_p[m_i].clase == Pieza::Clase::Palabra && m_p[m_i].texto == QLatin1String(palabra);
    }
    bool haySimbolo(const char* s, qsizetype adelante = 0) const
    {
        return m_i + adelante < m_p.size() && m_p[m_i + adelante].clase == Pieza::Clase::Simbolo &&
               m_p[m_i + adelante].texto == QLatin1String(s);
    }
    bool toma(const char* palabra)
    {
        if (!hay(palabra))
            return false;
        ++m_i;
        return true;
    }
    bool tomaSimbolo(const char* s)
    {
        if (!haySimbolo(s))
            return false;
        ++m_i;
        return true;
    }
    // The words must follow one another in this order. Those matched before a failure stay
    // consumed, so this is for places where no alternative remains to be tried.
    bool pide(std::initializer_list<const char*> palabras)
    {
        for (const char* p : palabras)
            if (!toma(p))
                return esperado();
        return ok();
    }
    bool pideSimbolo(const char* s) { return tomaSimbolo(s) || esperado(); }

    // A name: a word or a quoted name.
    bool nombre(QString* n = nullptr)
    {
        // Key words are accepted as names too, as this reader keeps no list of reserved words.
        if (m_i < m_p.size() && (m_p[m_i].clase == Pieza::Clase::Palabra || m_p[m_i].clase == Pieza::Clase::Citado)) {
            if (n)
                *n = m_p[m_i].texto;
            ++m_i;
            return true;
        }
        return esperado();
    }
    // "<schema>.<name>" in the restored schema.
    bool propio(QString* n = nullptr)
    {
        QString e;
        if (!nombre(&e) || !pideSimbolo(".") || !nombre(n))
            return false;
        // An unquoted name arrives folded and a quoted one as written: for schema "a1", A1.t is
        // accepted and "A1".t is refused.
        return e == m_esquema || mal(QStringLiteral("un objeto de otro esquema: ") + e);
    }
    bool numero()
    {
        tomaSimbolo("-");
        if (m_i < m_p.size() && m_p[m_i].clase == Pieza::Clase::Numero) {
            ++m_i;
            return true;
        }
        return esperado();
    }
    bool cadena(QString* t = nullptr)
    {
        if (m_i < m_p.size() && m_p[m_i].clase == Pieza::Clase::Cadena) {
            if (t)
                *t = m_p[m_i].texto;
            ++m_i;
            return true;
        }
        return esperado();
    }
    // "(name, name...)".
    bool nombres()
    {
        // Needs at least one name, so "()" is a fault.
        if (!pideSimbolo("("))
            return false;
        do {
            if (!nombre())
                return false;
        } while (tomaSimbolo(","));
        return pideSimbolo(")");
    }

    // A built-in type: its words, a length or precision, array marks.
    bool tipo()
    {
        // A length may follow whichever word it belongs to, so "character varying(20)" and
        // "timestamp(3) without time zone" both read through, as does "numeric(18,2)".
        int palabras = 0;
        while (m_i < m_p.size() && m_p[m_i].clase == Pieza::Clase::Palabra && palabrasDeTipo().contains(m_p[m_i].texto)) {
            ++m_i;
            ++palabras;
            if (haySimbolo("(")) {
                ++m_i;
                do {
                    if (!numero())
                        return false;
                } while (tomaSimbolo(","));
                if (!pideSimbolo(")"))
                    return false;
            }
        }
        if (palabras == 0)
            return mal(QStringLiteral("un tipo de datos que no es de PostgreSQL: ") + cerca());
        // Array marks must be empty: "text[]" passes, while in "text[3]" the bracket stays unread
        // for the caller.
        while (haySimbolo("[") && haySimbolo("]", 1))
            m_i += 2;
        return true;
    }

    // "nextval('<schema>.<sequence>'::regclass)", with its word read.
    bool siguienteValor()
    {
        // Expects the cursor on the parenthesis after nextval. The sequence is named inside a
        // string, out of propio()'s reach, so its schema is compared as text.
        QString secuencia;
        if (!pideSimbolo("(") || !cadena(&secuencia) || !pideSimbolo("::") || !pide({"regclass"}) || !pideSimbolo(")"))
            return false;
        return nombreCalificadoPropio(secuencia) ||
               mal(QStringLiteral("una secuencia de otro esquema: ") + secuencia);
    }
    // Wants the schema, one point and a remainder with no further point: for "a1", "a1.folio_seq"
    // passes, while "a1." and "a1.x.y" do not.
    bool nombreCalificadoPropio(const QString& texto) const
    {
        QString esquema = m_esquema;
        return texto.startsWith(esquema + u'.') && texto.size() > esquema.size() + 1 &&
               !texto.mid(esquema.size() + 1).contains(u'.');
    }

    // An expression up to a ',' or ')' outside parentheses, or one of the
    // given words. It may call only the functions the schema uses (nextval
    // only in a default), cast only to built-in types, and nothing else that
    // would run code: no operator of another schema, no subquery.
    bool expresion(bool enDefault, std::initializer_list<const char*> fin = {})
    {
        // Counts open parentheses and brackets. Separators and the stop words in `fin` end the
        // expression at level 0 alone, so the comma in "coalesce(a, b)" does not.
        int nivel = 0;
        const qsizetype inicio = m_i;
        while (!this->fin()) {
            const Pieza& p = m_p[m_i];
            if (nivel == 0) {
                if (p.clase == Pieza::Clase::Simbolo && (p.texto == u',' || p.texto == u')' || p.texto == u';'))
                    break;
                bool termina = false;
                // The stop word is left unread for the caller: in "DEFAULT 0 NOT NULL" the
                // expression is "0", and tabla() goes on from "not".
                for (const char* f : fin)
                    termina = termina || (p.clase == Pieza::Clase::Palabra && p.texto == QLatin1String(f));
                if (termina)
                    break;
            }
            if (p.clase == Pieza::Clase::Simbolo) {
                if (p.texto == u'(' || p.texto == u'[') {
                    ++nivel;
                } else if (p.texto == u')' || p.texto == u']') {
                    --nivel;
                } else if (p.texto == QLatin1String("::")) {
                    // What follows a cast must be a type that tipo() knows; a type qualified by a
                    // schema fails there.
                    ++m_i;
                    if (!tipo())
                        return false;
                    continue;
                } else if (p.texto == u'.' || p.texto == u';') {
                    return mal(QStringLiteral("un nombre calificado en una expresión: ") + cerca());
                }
                ++m_i;
                continue;
            }
            if (p.clase == Pieza::Clase::Palabra && (p.texto == QLatin1String("select") || p.texto == QLatin1String("operator")))
                return mal(QStringLiteral("una expresión con ") + p.texto.toUpper());
            // Qualified names are refused whether or not they are called; looking three tokens
            // ahead for a parenthesis just picks the wording of the message.
            if ((p.clase == Pieza::Clase::Palabra || p.clase == Pieza::Clase::Citado) && haySimbolo(".", 1)) {
                const bool llamada = m_i + 3 < m_p.size() && haySimbolo("(", 3);
                return mal((llamada ? QStringLiteral("una llamada a la función ")
                                    : QStringLiteral("un nombre calificado en una expresión: ")) +
                           p.texto + u'.' + (m_i + 2 < m_p.size() ? m_p[m_i + 2].texto : QString()));
            }
            if ((p.clase == Pieza::Clase::Palabra || p.clase == Pieza::Clase::Citado) && haySimbolo("(", 1)) {
                // Passed over before its argument is read, because siguienteValor() starts at the
                // parenthesis. Without enDefault, nextval falls through to the test below and is
                // refused, as it is not in the list.
                if (enDefault && p.clase == Pieza::Clase::Palabra && p.texto == QLatin1String("nextval")) {
                    ++m_i;
                    if (!siguienteValor())
                        return false;
                    continue;
                }
                // A quoted name before a parenthesis is refused even when its text is in the list,
                // since quoting can name a different function from the key word.
                if (p.clase != Pieza::Clase::Palabra ||
                    !(funcionesPermitidas().contains(p.texto) || palabrasAntesDeParentesis().contains(p.texto)))
                    return mal(QStringLiteral("una llamada a la función ") + p.texto);
            }
            ++m_i;
        }
        // Catches an expression with nothing in it and a text that ran out with parentheses still
        // open.
        if (nivel != 0 || m_i == inicio)
            return esperado();
        return true;
    }
    bool parentesis(bool enDefault = false)
    {
        // The expression ends at a comma on its own level, so "(a, b)" fails at the comma and one
        // pair of parentheses holds one expression.
        return pideSimbolo("(") && expresion(enDefault) && pideSimbolo(")");
    }

    bool terminada()
    {
        // The semicolon must be the last token. Anything behind it would be a second statement in
        // the same entry.
        if (!pideSimbolo(";"))
            return false;
        return fin() || mal(QStringLiteral("otra instrucción: ") + cerca());
    }

private:
    QList<Pieza> m_p;
    qsizetype m_i = 0;
    qsizetype m_falla = 0;
    QString m_esquema;
    QString m_motivo;
};

// The fault of a statement read as `forma` reads it: the first one in the
// text, what the tokens said or what was found where they stopped.
QString primeraFalla(const Sentencia& s, const QString& lexico)
{
    // The reason from piezas() counts when the form found no fault, or ran out of tokens where
    // they were cut. In "CREATE TABLE a1.t (x foo -- c" the form stops at token 7 of 8, on the
    // unknown type, and that reason wins; with "x integer" it stops at 8, and the comment is
    // reported.
    if (!lexico.isEmpty() && (s.ok() || s.falla() >= s.piezas()))
        return lexico;
    return s.motivo();
}

// CREATE TABLE <schema>.<name> (columns and checks);
void tabla(Sentencia& s)
{
    if (!s.pide({"create", "table"}) || !s.propio() || !s.pideSimbolo("("))
        return;
    // A table without columns, "()", is accepted.
    if (!s.tomaSimbolo(")")) {
        do {
            if (s.toma("constraint")) {
                if (!s.nombre() || !s.pide({"check"}) || !s.parentesis())
                    return;
                if (s.toma("no") && !s.pide({"inherit"}))
                    return;
                // In a do-while loop, continue goes to the condition, so the comma after the
                // constraint is still consumed before the next turn.
                continue;
            }
            if (!s.nombre() || !s.tipo())
                return;
            // Takes COLLATE, DEFAULT and NOT NULL in whatever order they come and leaves at the
            // first other word.
            for (;;) {
                if (s.toma("collate")) {
                    if (!s.nombre() || (s.tomaSimbolo(".") && !s.nombre()))
                        return;
                } else if (s.toma("default")) {
                    // "generated" ends the default but no branch here accepts it, so a computed
                    // column fails at the closing parenthesis of the list.
                    if (!s.expresion(true, {"not", "collate", "constraint", "generated"}))
                        return;
                } else if (s.toma("not")) {
                    if (!s.pide({"null"}))
                        return;
                } else {
                    break;
                }
            }
        } while (s.tomaSimbolo(","));
        if (!s.pideSimbolo(")"))
            return;
    }
    // Nothing may stand between the list and the semicolon, so INHERITS, PARTITION BY or WITH
    // clauses are refused.
    s.terminada();
}

// The options of a sequence, with or without its name first.
bool opcionesSecuencia(Sentencia& s)
{
    // Options may come in a different order or be missing altogether; the loop ends at the first
    // token that is not one of them.
    for (;;) {
        if (s.toma("as")) {
            if (!s.tipo())
                return false;
        } else if (s.toma("start")) {
            if (!s.pide({"with"}) || !s.numero())
                return false;
        } else if (s.toma("increment")) {
            if (!s.pide({"by"}) || !s.numero())
                return false;
        } else if (s.toma("no")) {
            if (!s.toma("minvalue") && !s.toma("maxvalue") && !s.toma("cycle"))
                return s.esperado();
        } else if (s.toma("minvalue") || s.toma("maxvalue") || s.toma("cache")) {
            if (!s.numero())
                return false;
        } else if (s.toma("cycle")) {
        } else {
            // The unknown token stays unread. secuencia() then asks for the ")" of an identity
            // column or the final ";", and that is where a foreign option becomes a fault.
            return s.ok();
        }
    }
}

// CREATE SEQUENCE ...; or an identity column's sequence.
void secuencia(Sentencia& s)
{
    // The first word chooses the form: CREATE SEQUENCE stands on its own, while an identity column
    // arrives as ALTER TABLE ... ADD GENERATED with the sequence's name and options in
    // parentheses.
    if (s.toma("create")) {
        if (!s.pide({"sequence"}) || !s.propio() || !opcionesSecuencia(s))
            return;
    } else {
        if (!s.pide({"alter", "table"}))
            return;
        // ONLY is optional, so the answer of toma() is deliberately not looked at.
        s.toma("only");
        if (!s.propio() || !s.pide({"alter", "column"}) || !s.nombre() || !s.pide({"add", "generated"}))
            return;
        if (!s.toma("always") && !s.pide({"by", "default"}))
            return;
        if (!s.pide({"as", "identity"}) || !s.pideSimbolo("(") || !s.pide({"sequence", "name"}) || !s.propio() ||
            !opcionesSecuencia(s) || !s.pideSimbolo(")"))
            return;
    }
    s.terminada();
}

// ALTER SEQUENCE <schema>.<seq> OWNED BY <schema>.<table>.<column>;
void duenoSecuencia(Sentencia& s)
{
    // The second propio() reads the table with its schema, and the column follows as a third part;
    // both objects must therefore lie in the restored schema.
    if (s.pide({"alter", "sequence"}) && s.propio() && s.pide({"owned", "by"}) && s.propio() && s.pideSimbolo(".") &&
        s.nombre())
        s.terminada();
}

// ALTER TABLE ONLY <schema>.<table> ALTER COLUMN <column> SET DEFAULT <expr>;
void valorPorOmision(Sentencia& s)
{
    if (!s.pide({"alter", "table"}))
        return;
    s.toma("only");
    // Passing true is what lets nextval appear here, the usual default of a numbered column.
    if (s.propio() && s.pide({"alter", "column"}) && s.nombre() && s.pide({"set", "default"}) && s.expresion(true))
        s.terminada();
}

// ON DELETE / ON UPDATE actions of a foreign key.
bool accionReferencia(Sentencia& s)
{
    if (s.toma("cascade") || s.toma("restrict"))
        return true;
    if (s.toma("no"))
        return s.pide({"action"});
    if (s.toma("set")) {
        if (!s.toma("null") && !s.pide({"default"}))
            return false;
        // PostgreSQL allows a column list after SET NULL and SET DEFAULT; it is read when present,
        // and the other actions take none.
        return !s.haySimbolo("(") || s.nombres();
    }
    return s.esperado();
}

// ALTER TABLE [ONLY] <schema>.<table> ADD CONSTRAINT <name> PRIMARY KEY |
// UNIQUE | CHECK | FOREIGN KEY ...;
void restriccion(Sentencia& s, bool foranea)
{
    // `foranea` comes from the entry's type, so a foreign key inside a plain CONSTRAINT entry ends
    // in the last branch and is refused, and so is a primary key inside an FK CONSTRAINT entry.
    if (!s.pide({"alter", "table"}))
        return;
    s.toma("only");
    if (!s.propio() || !s.pide({"add", "constraint"}) || !s.nombre())
        return;
    if (foranea) {
        if (!s.pide({"foreign", "key"}) || !s.nombres() || !s.pide({"references"}) || !s.propio() || !s.nombres())
            return;
        // The pattern for alternatives: toma() tries the first ones without complaint and the
        // closing pide() demands the last, so a fault is recorded only when none of them is there.
        if (s.toma("match") && !s.toma("full") && !s.pide({"simple"}))
            return;
        // ON DELETE and ON UPDATE may both appear, in either order.
        while (s.toma("on")) {
            if (!s.toma("delete") && !s.pide({"update"}))
                return;
            if (!accionReferencia(s))
                return;
        }
    } else if (s.toma("primary")) {
        if (!s.pide({"key"}) || !s.nombres())
            return;
    } else if (s.toma("unique")) {
        if (s.toma("nulls") && !s.pide({"not", "distinct"}))
            return;
        if (!s.nombres())
            return;
    } else if (s.toma("check")) {
        if (!s.parentesis())
            return;
    } else {
        s.esperado();
        return;
    }
    if (s.toma("include") && !s.nombres())
        return;
    // Reads trailing marks such as DEFERRABLE INITIALLY DEFERRED or NOT VALID until something else
    // appears, which terminada() must then find to be the semicolon.
    for (;;) {
        if (s.toma("deferrable")) {
            if (s.toma("initially") && !s.toma("deferred") && !s.pide({"immediate"}))
                return;
        } else if (s.toma("not")) {
            if (!s.toma("deferrable") && !s.pide({"valid"}))
                return;
        } else {
            break;
        }
    }
    s.terminada();
}

// CREATE [UNIQUE] INDEX <name> ON [ONLY] <schema>.<table> USING btree (...) [WHERE (...)];
void indice(Sentencia& s)
{
    if (!s.pide({"create"}))
        return;
    s.toma("unique");
    if (!s.pide({"index"}) || !s.nombre() || !s.pide({"on"}))
        return;
    s.toma("only");
    // Index methods other than btree are refused at this point.
    if (!s.propio() || !s.pide({"using", "btree"}) || !s.pideSimbolo("("))
        return;
    do {
        // A key is a column name or an expression in its own parentheses. A bare call such as
        // lower(x) is read as a column named "lower" and then refused at its parenthesis.
        if (s.haySimbolo("(")) {
            if (!s.parentesis())
                return;
        } else if (!s.nombre()) {
            return;
        }
        if (s.toma("collate") && (!s.nombre() || (s.tomaSimbolo(".") && !s.nombre())))
            return;
        // ASC and DESC exclude each other and may both be missing, so neither is demanded.
        if (!s.toma("asc"))
            s.toma("desc");
        if (s.toma("nulls") && !s.toma("first") && !s.pide({"last"}))
            return;
    } while (s.tomaSimbolo(","));
    if (!s.pideSimbolo(")"))
        return;
    if (s.toma("include") && !s.nombres())
        return;
    if (s.toma("where") && !s.parentesis())
        return;
    s.terminada();
}

// SELECT pg_catalog.setval('<schema>.<seq>', <n>, true|false);
void valorSecuencia(Sentencia& s)
{
    QString secuencia;
    // The one SELECT accepted in an entry other than SEARCHPATH: its function, its three arguments
    // and their order are fixed.
    if (!s.pide({"select", "pg_catalog"}) || !s.pideSimbolo(".") || !s.pide({"setval"}) || !s.pideSimbolo("(") ||
        !s.cadena(&secuencia) || !s.pideSimbolo(",") || !s.numero() || !s.pideSimbolo(","))
        return;
    if (!s.toma("true") && !s.pide({"false"}))
        return;
    if (!s.pideSimbolo(")"))
        return;
    // The name is inside a string, so propio() cannot test it; the schema is compared here once
    // the rest of the call has been read.
    if (!s.nombreCalificadoPropio(secuencia)) {
        s.mal(QStringLiteral("una secuencia de otro esquema: ") + secuencia);
        return;
    }
    s.terminada();
}

// COPY <schema>.<table> (columns) FROM stdin;
void copia(Sentencia& s)
{
    if (!s.pide({"copy"}) || !s.propio())
        return;
    // The column list is optional, but the source must be stdin: a file name or PROGRAM after FROM
    // is a fault.
    if (s.haySimbolo("(") && !s.nombres())
        return;
    if (s.pide({"from", "stdin"}))
        s.terminada();
}

// Splits the text, lets `forma` consume it and gives the earlier of the two faults; an empty
// string means the whole text had that form.
QString revisa(const QString& sql, const QString& esquema, void (*forma)(Sentencia&))
{
    QString lexico;
    Sentencia s(piezas(sql, &lexico), esquema);
    forma(s);
    return primeraFalla(s, lexico);
}

bool esTexto(const QString& t, const char* esperado) { return t == QLatin1String(esperado); }

} // namespace

bool EsEntradaDeBaseDeDatos(const EntradaRespaldoPg& e)
{
    // RevisaEntradaRespaldoPg passes the entries recognised here without reading their SQL, so
    // widening this test widens what goes unread. An entry with data never qualifies.
    if (e.conDatos)
        return false;
    if (e.tipo == QLatin1String("DATABASE") || e.tipo == QLatin1String("DATABASE PROPERTIES"))
        return true;
    // Comments, grants and security labels count when their label names a database: "DATABASE x"
    // does, "TABLE x" does not.
    return (e.tipo == QLatin1String("COMMENT") || e.tipo == QLatin1String("ACL") ||
            e.tipo == QLatin1String("SECURITY LABEL")) &&
           e.etiqueta.startsWith(QLatin1String("DATABASE "));
}

QString RevisaEntradaRespaldoPg(const EntradaRespaldoPg& e, const QString& esquema)
{
    // An empty answer accepts the entry. The order of the tests matters: settings and database
    // entries are dealt with first, because the schema comparison that follows would refuse them
    // for having no schema of their own.
    const QString& t = e.tipo;
    // The fixed settings pg_restore reads or repeats on its connection.
    if (t == QLatin1String("ENCODING"))
        return esTexto(e.definicion, "SET client_encoding = 'UTF8';\n") ? QString()
                                                                        : QStringLiteral("una codificación distinta de UTF-8");
    if (t == QLatin1String("STDSTRINGS"))
        return esTexto(e.definicion, "SET standard_conforming_strings = 'on';\n")
                   ? QString()
                   : QStringLiteral("textos con barras invertidas");
    if (t == QLatin1String("SEARCHPATH"))
        return esTexto(e.definicion, "SELECT pg_catalog.set_config('search_path', '', false);\n")
                   ? QString()
                   : QStringLiteral("otra instrucción: ") + e.definicion.left(60).simplified();
    if (EsEntradaDeBaseDeDatos(e))
        return {};

    // A SCHEMA entry may have this field empty, as its own name is in the label, which is compared
    // further down.
    if (e.esquema != esquema && !(t == QLatin1String("SCHEMA") && e.esquema.isEmpty()))
        return QStringLiteral("otro esquema");
    // An empty method is accepted for the entries that have none; a named one must be heap.
    if (!e.metodo.isEmpty() && e.metodo != QLatin1String("heap"))
        return QStringLiteral("el método de tabla ") + e.metodo;
    const bool datos = t == QLatin1String("TABLE DATA");
    // The two must agree in both directions: data on an entry that is not TABLE DATA is refused,
    // and so is TABLE DATA without data.
    if (e.conDatos != datos)
        return QStringLiteral("datos que no son de una tabla");
    if (!e.copia.isEmpty() && !datos)
        return QStringLiteral("otra instrucción: ") + e.copia.left(60).simplified();
    if (datos) {
        // The data goes through its COPY; without one pg_restore would run it as SQL.
        if (!e.definicion.isEmpty())
            return QStringLiteral("otra instrucción: ") + e.definicion.left(60).simplified();
        if (e.copia.isEmpty())
            return QStringLiteral("datos sin su instrucción COPY");
        // The COPY statement is read like the other SQL; the rows themselves are not looked at.
        return revisa(e.copia, esquema, copia);
    }
    // Compared literally with the name unquoted, so a schema whose name the dump had to quote does
    // not match.
    if (t == QLatin1String("SCHEMA"))
        return e.etiqueta == esquema && e.definicion == QStringLiteral("CREATE SCHEMA %1;\n").arg(esquema)
                   ? QString()
                   : QStringLiteral("otro esquema");
    // Lambdas without captures convert to the plain function pointer that revisa() takes, which is
    // how `foranea` gets fixed for each entry type.
    static const QList<std::pair<QString, void (*)(Sentencia&)>> formas{
        {QStringLiteral("TABLE"), tabla},
        {QStringLiteral("SEQUENCE"), secuencia},
        {QStringLiteral("SEQUENCE OWNED BY"), duenoSecuencia},
        {QStringLiteral("DEFAULT"), valorPorOmision},
        {QStringLiteral("CONSTRAINT"), [](Sentencia& s) { restriccion(s, false); }},
        {QStringLiteral("CHECK CONSTRAINT"), [](Sentencia& s) { restriccion(s, false); }},
        {QStringLiteral("FK CONSTRAINT"), [](Sentencia& s) { restriccion(s, true); }},
        {QStringLiteral("INDEX"), indice},
        {QStringLiteral("SEQUENCE SET"), valorSecuencia},
    };
    for (const auto& [tipo, forma] : formas)
        if (t == tipo)
            return revisa(e.definicion, esquema, forma);
    // A type missing from the table above ends here: views, functions and triggers, and also
    // comments or grants on a table.
    return kMotivoObjetoAjeno;
}

QString RevisaCabeceraRespaldoPg(const ArchivoRespaldoPg& a)
{
    // Each of the three settings must appear exactly once: none, two or a different text gives a
    // reason. The schema passed along is empty because these types are answered before it is used.
    for (const char* tipo : {"ENCODING", "STDSTRINGS", "SEARCHPATH"}) {
        int veces = 0;
        for (const EntradaRespaldoPg& e : a.entradas)
            if (e.tipo == QLatin1String(tipo)) {
                ++veces;
                if (const QString motivo = RevisaEntradaRespaldoPg(e, QString()); !motivo.isEmpty())
                    return QStringLiteral("la entrada %1 no es la que escribe pg_dump (%2)").arg(QLatin1String(tipo), motivo);
            }
        if (veces == 0)
            return QStringLiteral("falta la entrada %1 que escribe pg_dump").arg(QLatin1String(tipo));
        if (veces > 1)
            return QStringLiteral("la entrada %1 está repetida").arg(QLatin1String(tipo));
    }
    return {};
}

namespace {

// The SQL with the names of schema `de` that qualify an object, and the
// '<de>.' that starts the sequence's name given to nextval or setval, turned
// into `a` (a plain lower-case name); any other text stays as it is, being
// data. Replaced from the end so that each token's place holds.
QString reubica(const QString& sql, const QString& de, const QString& a)
{
    if (sql.isEmpty())
        return sql;
    QString lexico;
    // When piezas() stops early, names behind that point keep the old schema, so the text should
    // have passed RevisaEntradaRespaldoPg first.
    const QList<Pieza> p = piezas(sql, &lexico);
    QString r = sql;
    for (qsizetype k = p.size() - 1; k >= 0; --k) {
        const Pieza& t = p[k];
        // The point behind the name is what marks it as a qualifier. Moving "nuv" to "tmp1" turns
        // "COPY nuv.nuv (nuv) FROM stdin;" into "COPY tmp1.nuv (nuv) FROM stdin;".
        const bool nombre = (t.clase == Pieza::Clase::Palabra || t.clase == Pieza::Clase::Citado) && t.texto == de &&
                            k + 1 < p.size() && p[k + 1].clase == Pieza::Clase::Simbolo && p[k + 1].texto == u'.';
        // A quoted name is replaced together with its quotes. In a sequence's string the change
        // starts at inicio + 1, behind the opening quote, and the raw SQL is compared as well,
        // since a doubled quote would make it differ from the token.
        if (nombre)
            r.replace(t.inicio, t.fin - t.inicio, a);
        else if (t.clase == Pieza::Clase::Cadena && k >= 2 && p[k - 1].texto == u'(' &&
                 p[k - 1].clase == Pieza::Clase::Simbolo && p[k - 2].clase == Pieza::Clase::Palabra &&
                 (p[k - 2].texto == QLatin1String("nextval") || p[k - 2].texto == QLatin1String("setval")) &&
                 t.texto.startsWith(de + u'.') && sql.mid(t.inicio + 1, de.size()) == de)
            r.replace(t.inicio + 1, de.size(), a);
    }
    return r;
}

// The reverse of Lectura::entero(): a sign byte, then the magnitude from its least significant
// byte. With `tam` 4, -1 becomes 01 01 00 00 00.
void escribeEntero(QByteArray& o, qint64 v, int tam)
{
    o.append(char(v < 0 ? 1 : 0));
    const quint64 abs = quint64(v < 0 ? -v : v);
    // Beyond the eighth byte zeros are written, as a shift of 64 bits or more is undefined in C++.
    for (int i = 0; i < tam; ++i)
        o.append(char(i < 8 ? (abs >> (8 * i)) & 0xFF : 0));
}

void escribeTexto(QByteArray& o, const QString& t, int tam)
{
    // A null text goes out as length -1 and an empty one as length 0, the same distinction
    // Lectura::texto() makes when reading.
    if (t.isNull())
        return escribeEntero(o, -1, tam);
    const QByteArray b = t.toUtf8();
    // The length counts UTF-8 bytes and not characters: "ñ" is written with length 2.
    escribeEntero(o, b.size(), tam);
    o.append(b);
}

// Writes the fields in the order LeeArchivoRespaldoPg reads them. Positions have a fixed width, so
// the size of the result does not depend on `desplaza`.
QByteArray tablaDeContenido(const ArchivoRespaldoPg& a, qint64 desplaza)
{
    QByteArray o;
    const int n = a.tamEntero;
    escribeEntero(o, a.entradas.size(), n);
    for (const EntradaRespaldoPg& e : a.entradas) {
        escribeEntero(o, e.id, n);
        escribeEntero(o, e.conDatos ? 1 : 0, n);
        for (const QString* t : {&e.tablaOid, &e.oid, &e.etiqueta, &e.tipo})
            escribeTexto(o, *t, n);
        escribeEntero(o, e.seccion, n);
        for (const QString* t : {&e.definicion, &e.borrado, &e.copia, &e.esquema, &e.espacio, &e.metodo})
            escribeTexto(o, *t, n);
        if (a.versionMenor >= 16)
            escribeEntero(o, e.claseRelacion, n);
        escribeTexto(o, e.propietario, n);
        escribeTexto(o, e.conOids, n);
        for (const QString& d : e.dependencias)
            escribeTexto(o, d, n);
        // The null text that ends the dependency list; without it a reader would take the fields
        // behind it for more dependencies.
        escribeTexto(o, QString(), n);
        o.append(char(e.estadoDatos));
        // A block that exists moves along with the table's change in size; in the other states the
        // field points at nothing and is written back as read.
        const qint64 posicion = e.estadoDatos == 2 ? e.posicionDatos + desplaza : e.posicionDatos;
        for (int i = 0; i < a.tamPosicion; ++i)
            o.append(char(i < 8 ? (quint64(posicion) >> (8 * i)) & 0xFF : 0));
    }
    return o;
}

} // namespace

void ReubicaRespaldoPg(ArchivoRespaldoPg& a, const QString& de, const QString& nuevo)
{
    for (EntradaRespaldoPg& e : a.entradas) {
        // Their text must stay literally as pg_dump wrote it, and none of it names the restored
        // schema.
        if (e.tipo == QLatin1String("ENCODING") || e.tipo == QLatin1String("STDSTRINGS") ||
            e.tipo == QLatin1String("SEARCHPATH"))
            continue;
        e.definicion = reubica(e.definicion, de, nuevo);
        e.copia = reubica(e.copia, de, nuevo);
        e.borrado = reubica(e.borrado, de, nuevo);
        // The label is not touched. A SCHEMA entry also keeps the old name in its SQL, because
        // there no point follows it.
        if (e.esquema == de)
            e.esquema = nuevo;
    }
}

bool EscribeArchivoRespaldoPg(QIODevice& origen, const ArchivoRespaldoPg& a, QIODevice& destino, QString* error)
{
    auto falla = [&](const QString& e) {
        if (error)
            *error = e;
        return false;
    };
    // A first table is built just to measure it. If the old one took 1000 bytes and the new one
    // takes 1040, blocks move by 40, and one at 1200 is recorded at 1240. The second build, with
    // that shift, has the same length.
    const qint64 desplaza = tablaDeContenido(a, 0).size() - (a.finEntradas - a.inicioEntradas);
    if (!origen.seek(0))
        return falla(origen.errorString());
    // Copied as it was, from the signature up to the entry count, so the integer and position
    // widths in it still hold for the table that follows.
    const QByteArray cabecera = origen.read(a.inicioEntradas);
    if (cabecera.size() != a.inicioEntradas || !origen.seek(a.finEntradas))
        return falla(QStringLiteral("the archive cannot be read again"));
    if (destino.write(cabecera) != cabecera.size())
        return falla(destino.errorString());
    const QByteArray toc = tablaDeContenido(a, desplaza);
    if (destino.write(toc) != toc.size())
        return falla(destino.errorString());
    // The rest is copied in pieces of 1 MiB without being interpreted, so the blocks of an entry
    // taken out of `a` would still be in the output.
    for (;;) {
        const QByteArray bloque = origen.read(1 << 20);
        if (bloque.isEmpty())
            break;
        if (destino.write(bloque) != bloque.size())
            return falla(destino.errorString());
    }
    // An empty read means either the end or an error, and atEnd() tells which. After a failure
    // `destino` is left partly written, for the caller to discard.
    return origen.atEnd() || falla(origen.errorString());
}

QString RevisaExpresionRespaldoPg(const QString& expresiones, const QString& esquema, bool enDefault)
{
    QString lexico;
    Sentencia s(piezas(expresiones, &lexico), esquema);
    // Reads a list separated by commas, the form in which the server gives an index with several
    // expressions. The work is in the condition: one expression and its comma per turn.
    while (s.expresion(enDefault) && s.tomaSimbolo(","))
        ;
    // The loop also ends at a stray ")" or ";", which expresion() leaves unread without a fault,
    // so leftovers have to be reported here.
    if (s.ok() && !s.fin())
        s.esperado();
    return primeraFalla(s, lexico);
}

QString RevisaEsquemaCargado(db::Db& db, const QString& esquema, const QString& rol)
{
    // One row from one of these queries is enough to refuse, and its first column is the message.
    // Ordinary tables, sequences and indexes are allowed. The row types that PostgreSQL makes for
    // tables, and the arrays of those, are left out of the type query.
    static const char* const kAjenos[] = {
        "SELECT 'relación ' || c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = ? AND c.relkind NOT IN ('r', 'S', 'i')",
        "SELECT 'función ' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = ?",
        "SELECT 'disparador ' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND NOT t.tgisinternal",
        "SELECT 'regla ' || r.rulename FROM pg_rewrite r JOIN pg_class c ON c.oid = r.ev_class "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ?",
        "SELECT 'política ' || p.polname FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ?",
        "SELECT 'tipo ' || t.typname FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
        "WHERE n.nspname = ? AND t.typrelid = 0 AND NOT EXISTS (SELECT 1 FROM pg_type e WHERE e.oid = t.typelem AND e.typrelid <> 0)",
        "SELECT 'permiso sobre ' || c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = ? AND (c.relacl IS NOT NULL OR EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid "
        "AND a.attacl IS NOT NULL))",
        "SELECT 'permiso sobre el esquema ' || n.nspname FROM pg_namespace n WHERE n.nspname = ? AND n.nspacl IS NOT NULL",
        // The types of the company's columns: built-in numbers, texts, dates,
        // truth values and bytes; no column computed by the server.
        "SELECT CASE WHEN a.attgenerated <> '' THEN 'columna calculada ' || c.relname || '.' || a.attname ELSE 'columna ' "
        "|| c.relname || '.' || a.attname || ' de tipo ' || format_type(a.atttypid, a.atttypmod) END "
        "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_type t ON t.oid = a.atttypid WHERE n.nspname = ? AND c.relkind = 'r' AND a.attnum > 0 "
        "AND NOT a.attisdropped AND (a.attgenerated <> '' OR t.typnamespace <> 'pg_catalog'::regnamespace OR t.typname "
        "NOT IN ('int2', 'int4', 'int8', 'numeric', 'float4', 'float8', 'varchar', 'bpchar', 'text', 'bool', 'date', "
        "'time', 'timestamp', 'timestamptz', 'bytea', 'uuid'))",
    };
    for (const char* sql : kAjenos) {
        db::Query q = db.query(QString::fromUtf8(sql), {esquema});
        // A query that fails gives its error as the reason, so a question that could not be
        // answered counts as a refusal.
        if (!q.ok())
            return q.error();
        if (q.next())
            return q.value(0).toString();
    }
    // Looks for what `rol` owns in this database outside the schema: relations and types of the
    // schema, and the schema itself, are subtracted. The message names the catalog of the object,
    // for example pg_proc for a function.
    db::Query q = db.query(
        QStringLiteral("SELECT d.classid::regclass::text FROM pg_shdepend d JOIN pg_roles r ON r.oid = d.refobjid "
                       "WHERE r.rolname = ? AND d.deptype = 'o' AND d.dbid = (SELECT oid FROM pg_database WHERE datname = "
                       "current_database()) AND NOT (d.classid = 'pg_class'::regclass AND d.objid IN (SELECT c.oid FROM "
                       "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ?)) AND NOT (d.classid = "
                       "'pg_type'::regclass AND d.objid IN (SELECT t.oid FROM pg_type t JOIN pg_namespace n ON n.oid = "
                       "t.typnamespace WHERE n.nspname = ?)) AND NOT (d.classid = 'pg_namespace'::regclass AND d.objid = "
                       "(SELECT oid FROM pg_namespace WHERE nspname = ?))"),
        {rol, esquema, esquema, esquema});
    if (!q.ok())
        return q.error();
    if (q.next())
        return QStringLiteral("un objeto fuera del esquema (") + q.value(0).toString() + u')';
    // Expressions, as the server will evaluate them.
    static const char* const kExpresiones[] = {
        "SELECT c.relname || '.' || a.attname, pg_get_expr(d.adbin, d.adrelid), true FROM pg_attrdef d "
        "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum WHERE n.nspname = ?",
        "SELECT k.conname, pg_get_expr(k.conbin, k.conrelid), false FROM pg_constraint k "
        "JOIN pg_namespace n ON n.oid = k.connamespace WHERE n.nspname = ? AND k.conbin IS NOT NULL",
        "SELECT c.relname, pg_get_expr(i.indexprs, i.indrelid), false FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND i.indexprs IS NOT NULL",
        "SELECT c.relname, pg_get_expr(i.indpred, i.indrelid), false FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND i.indpred IS NOT NULL",
    };
    // Covers column defaults, constraint expressions, index expressions and index conditions. The
    // third column is true for defaults alone, and it becomes enDefault, so nextval is refused in
    // the other three.
    for (const char* sql : kExpresiones) {
        db::Query e = db.query(QString::fromLatin1(sql), {esquema});
        if (!e.ok())
            return e.error();
        while (e.next()) {
            // PostgreSQL prints a sequence without its schema when that schema is on the
            // connection's search_path. nextval would then be refused here, so the schema must not
            // be on that path.
            const QString motivo = RevisaExpresionRespaldoPg(e.value(1).toString(), esquema, e.value(2).toBool());
            if (!motivo.isEmpty())
                return e.value(0).toString() + QStringLiteral(": ") + motivo;
        }
    }
    return {};
}

} // namespace nuv::shell
