#pragma once
// One walk over a document feeds two outputs: the XML file and the cadena
// original. Every renderer (the document and each complement) writes through
// this interface, so the two texts always carry the same values in the same
// order.

#include "platform/text/Decimal.h"
#include "platform/xml/Utf8Buffer.h"
#include "platform/xml/Writer.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nuv::cfdi40 {

// XPath normalize-space(): what the SAT transform does to every value.
QString normalizarEspacios(QStringView texto);
// The same; a text already so is handed back as it is, without a copy.
QString normalizarEspacios(const QString &texto);
// Nothing is left of the value once written: the characters XML cannot
// carry are dropped and the schema collapses what remains.
bool vacioEnElXml(const QString &texto);

// The element or attribute name a walk writes, kept once for the process: a
// document names the same few dozen elements and attributes again and again,
// mostly from the same literals, so a name handed out again is the same
// characters, never copied nor counted.
QString nombreEscrito(QStringView nombre);

// Exactly `cifras` ASCII digits, as a pattern "^[0-9]{n}$" accepts them
// (which also lets one final line feed through).
bool soloCifras(QStringView texto, qsizetype cifras);

class Salida {
public:
    virtual ~Salida() = default;
    virtual void abrir(QStringView elemento) = 0;
    // An attribute that the cadena carries too.
    virtual void atributo(QStringView nombre, const QString &valor) = 0;
    // XML only: namespaces, Sello, Certificado, totals the cadena places elsewhere.
    virtual void atributoXml(QStringView nombre, const QString &valor) = 0;
    // Cadena only: a field whose XML attribute was written earlier.
    virtual void campoCadena(const QString &valor) = 0;
    virtual void cerrar() = 0;
    // Markup already formed (a complement stored as captured): XML only.
    virtual void marcado(const QByteArray &) {}
    // XML only: the tabs of the next line (and a blank after them), for a
    // node whose layout fixes them.
    virtual void sangria(int, bool = false) {}
    // XML only: the open start tag ends in " >", for a node whose layout fixes it.
    virtual void blancoAlCerrar() {}
    // XML only: one blank more after the open start tag's name.
    virtual void blancoTrasNombre() {}
    // XML only, for a node whose layout fixes it: the open start tag goes on
    // in a new line (the next attribute starts it)...
    virtual void lineaEnEtiqueta() {}
    // ...or ends with ">" alone on a line, the end tag on another.
    virtual void cierreEnLinea() {}
    // XML only, for a node whose layout fixes it: the next line runs on in
    // the current one...
    virtual void enLaMismaLinea() {}
    // ...and the element now open keeps its end tag, also with no child.
    virtual void conCierre() {}
    // ...has one blank after its start and end tags...
    virtual void blancoTrasEtiquetas() {}
    // The next attribute's value follows its "=" after one blank.
    virtual void blancoTrasIgual() {}
    // ...or an empty line before its end tag.
    virtual void lineaVaciaAlCerrar() {}

    // The document's seal: XML only. An output that writes the XML before
    // the seal exists keeps its place (SalidaDoble).
    virtual void sello(QStringView nombre, const QString &valor) { atributoXml(nombre, valor); }

    // Numbers with a fixed count of decimals (rounded half away from zero),
    // as atributo(), atributoXml() and campoCadena() would take their text.
    virtual void numero(QStringView nombre, const text::Decimal &valor, int decimales)
    {
        atributo(nombre, valor.toString(decimales));
    }
    virtual void numeroXml(QStringView nombre, const text::Decimal &valor, int decimales)
    {
        atributoXml(nombre, valor.toString(decimales));
    }
    virtual void numeroCadena(const text::Decimal &valor, int decimales) { campoCadena(valor.toString(decimales)); }
    // numero() with the text already formed (valor.toChars(…, decimales)),
    // for an output fed by another that formed it: no number is formatted
    // twice in one walk.
    virtual void numeroEscrito(QStringView nombre, const text::Decimal &valor, int decimales, QByteArrayView)
    {
        numero(nombre, valor, decimales);
    }

    void opcional(QStringView nombre, const QString &valor)
    {
        if (!valor.isEmpty())
            atributo(nombre, valor);
    }
    // An attribute whose schema type keeps blanks: blanks alone are a value.
    virtual void atributoEnBlanco(QStringView nombre, const QString &valor) { atributo(nombre, valor); }
    void opcionalEnBlanco(QStringView nombre, const QString &valor)
    {
        if (!valor.isEmpty())
            atributoEnBlanco(nombre, valor);
    }
};

// The cadena as UTF-8, built field by field: each value as the SAT
// transform reads it from the XML (characters XML cannot carry gone,
// blanks collapsed).
class CadenaUtf8 {
public:
    explicit CadenaUtf8(qsizetype estimado = 1024);
    void campo(QStringView valor);
    // A value that needs no clean-up (a formatted number).
    void campoListo(QByteArrayView valor);
    void numero(const text::Decimal &valor, int decimales);
    // "||" ... "||"
    QByteArray terminar() const { return m_c.bytes("||"); }
    // The same, handed over without a copy: nothing is left.
    QByteArray tomar() { return m_c.take("||"); }

private:
    xml::Utf8Buffer m_c;
};

class SalidaXml final : public Salida {
public:
    // estimado: bytes expected, reserved up front. blancoEnDeclaracion: the
    // declaration ends ' ?>' (the form of most files of this system) or '?>'.
    explicit SalidaXml(qsizetype estimado = 4096, bool blancoEnDeclaracion = true);
    void abrir(QStringView elemento) override { m_w.startElement(elemento); }
    void atributo(QStringView nombre, const QString &valor) override { m_w.attribute(nombre, valor); }
    void atributoXml(QStringView nombre, const QString &valor) override;
    void campoCadena(const QString &) override {}
    void cerrar() override { m_w.endElement(); }
    void marcado(const QByteArray &xml) override { m_w.raw(xml); }
    void sangria(int tabs, bool blanco = false) override { m_w.indentNext(tabs, blanco); }
    void blancoAlCerrar() override { m_w.blankBeforeClose(); }
    void blancoTrasNombre() override { m_w.blankAfterName(); }
    void lineaEnEtiqueta() override { m_w.lineInStartTag(); }
    void cierreEnLinea() override { m_w.closeOnOwnLine(); }
    void enLaMismaLinea() override { m_w.sameLineNext(); }
    void conCierre() override { m_w.keepEndTag(); }
    void blancoTrasEtiquetas() override { m_w.blankAfterTags(); }
    void blancoTrasIgual() override { m_w.blankAfterEqualsNext(); }
    void lineaVaciaAlCerrar() override { m_w.emptyLineBeforeEnd(); }
    void numero(QStringView nombre, const text::Decimal &valor, int decimales) override;
    void numeroXml(QStringView nombre, const text::Decimal &valor, int decimales) override
    {
        numero(nombre, valor, decimales);
    }
    void numeroCadena(const text::Decimal &, int) override {}
    void numeroEscrito(QStringView nombre, const text::Decimal &, int, QByteArrayView texto) override
    {
        atributoListo(nombre, texto);
    }
    // An attribute whose value is ready (a formatted number).
    void atributoListo(QStringView nombre, QByteArrayView valor) { m_w.attributeUtf8(nombre, valor); }
    // UTF-8 with byte-order mark, CR LF line ends. With `espacio`, the bytes
    // are handed over without a copy and with room for that many more.
    QByteArray terminar(QString *error = nullptr, qsizetype espacio = -1);

private:
    friend class SalidaDoble;
    xml::Writer m_w;
};

class SalidaCadena final : public Salida {
public:
    explicit SalidaCadena(qsizetype estimado = 1024) : m_c(estimado) {}
    void abrir(QStringView) override {}
    void atributo(QStringView, const QString &valor) override { m_c.campo(valor); }
    void atributoXml(QStringView, const QString &) override {}
    void campoCadena(const QString &valor) override { m_c.campo(valor); }
    void cerrar() override {}
    void sello(QStringView, const QString &) override {}
    void numero(QStringView, const text::Decimal &valor, int decimales) override { m_c.numero(valor, decimales); }
    void numeroXml(QStringView, const text::Decimal &, int) override {}
    void numeroCadena(const text::Decimal &valor, int decimales) override { m_c.numero(valor, decimales); }
    void numeroEscrito(QStringView, const text::Decimal &, int, QByteArrayView texto) override { m_c.campoListo(texto); }
    // "||" ... "||"
    QString terminar() const { return QString::fromUtf8(m_c.terminar()); }
    QByteArray terminarUtf8() const { return m_c.terminar(); }

private:
    CadenaUtf8 m_c;
};

// The two texts of one walk. The XML carries the seal given to the walk
// (none before sealing); ponerSello() writes the seal in its place.
struct TextosDocumento {
    QByteArray cadena; // UTF-8: the bytes the seal signs
    QByteArray xml;    // the file's bytes; empty on a writer fault
    qsizetype selloDesde = -1; // the Sello value's bytes in xml
    qsizetype selloLargo = 0;

    // False when the walk wrote no seal attribute.
    bool ponerSello(const QString &sello);
};

// Both texts in one walk.
class SalidaDoble final : public Salida {
public:
    SalidaDoble(qsizetype estimadoXml, qsizetype estimadoCadena) : m_x(estimadoXml), m_c(estimadoCadena) {}
    void abrir(QStringView elemento) override { m_x.abrir(elemento); }
    void atributo(QStringView nombre, const QString &valor) override
    {
        m_x.atributo(nombre, valor);
        m_c.campo(valor);
    }
    void atributoXml(QStringView nombre, const QString &valor) override { m_x.atributoXml(nombre, valor); }
    void campoCadena(const QString &valor) override { m_c.campo(valor); }
    void cerrar() override { m_x.cerrar(); }
    void marcado(const QByteArray &xml) override { m_x.marcado(xml); }
    void sangria(int tabs, bool blanco = false) override { m_x.sangria(tabs, blanco); }
    void blancoAlCerrar() override { m_x.blancoAlCerrar(); }
    void blancoTrasNombre() override { m_x.blancoTrasNombre(); }
    void lineaEnEtiqueta() override { m_x.lineaEnEtiqueta(); }
    void cierreEnLinea() override { m_x.cierreEnLinea(); }
    void enLaMismaLinea() override { m_x.enLaMismaLinea(); }
    void conCierre() override { m_x.conCierre(); }
    void blancoTrasEtiquetas() override { m_x.blancoTrasEtiquetas(); }
    void blancoTrasIgual() override { m_x.blancoTrasIgual(); }
    void lineaVaciaAlCerrar() override { m_x.lineaVaciaAlCerrar(); }
    void sello(QStringView nombre, const QString &valor) override;
    void numero(QStringView nombre, const text::Decimal &valor, int decimales) override;
    void numeroXml(QStringView nombre, const text::Decimal &valor, int decimales) override
    {
        m_x.numero(nombre, valor, decimales);
    }
    void numeroCadena(const text::Decimal &valor, int decimales) override { m_c.numero(valor, decimales); }
    void numeroEscrito(QStringView nombre, const text::Decimal &, int, QByteArrayView texto) override
    {
        m_x.atributoListo(nombre, texto);
        m_c.campoListo(texto);
    }
    // *error set when the XML could not be formed.
    TextosDocumento terminar(QString *error = nullptr);

private:
    SalidaXml m_x;
    CadenaUtf8 m_c;
    qsizetype m_selloDesde = -1;
    qsizetype m_selloLargo = 0;
};

// One walk into two outputs: every call goes to both, in order.
class SalidaEnDos final : public Salida {
public:
    SalidaEnDos(Salida &a, Salida &b) : m_a(a), m_b(b) {}
    void abrir(QStringView e) override
    {
        m_a.abrir(e);
        m_b.abrir(e);
    }
    void atributo(QStringView n, const QString &v) override
    {
        m_a.atributo(n, v);
        m_b.atributo(n, v);
    }
    void atributoXml(QStringView n, const QString &v) override
    {
        m_a.atributoXml(n, v);
        m_b.atributoXml(n, v);
    }
    void atributoEnBlanco(QStringView n, const QString &v) override
    {
        m_a.atributoEnBlanco(n, v);
        m_b.atributoEnBlanco(n, v);
    }
    void campoCadena(const QString &v) override
    {
        m_a.campoCadena(v);
        m_b.campoCadena(v);
    }
    void cerrar() override
    {
        m_a.cerrar();
        m_b.cerrar();
    }
    void marcado(const QByteArray &x) override
    {
        m_a.marcado(x);
        m_b.marcado(x);
    }
    void sangria(int tabs, bool blanco = false) override
    {
        m_a.sangria(tabs, blanco);
        m_b.sangria(tabs, blanco);
    }
    void blancoAlCerrar() override
    {
        m_a.blancoAlCerrar();
        m_b.blancoAlCerrar();
    }
    void blancoTrasNombre() override
    {
        m_a.blancoTrasNombre();
        m_b.blancoTrasNombre();
    }
    void lineaEnEtiqueta() override
    {
        m_a.lineaEnEtiqueta();
        m_b.lineaEnEtiqueta();
    }
    void cierreEnLinea() override
    {
        m_a.cierreEnLinea();
        m_b.cierreEnLinea();
    }
    void enLaMismaLinea() override
    {
        m_a.enLaMismaLinea();
        m_b.enLaMismaLinea();
    }
    void conCierre() override
    {
        m_a.conCierre();
        m_b.conCierre();
    }
    void blancoTrasEtiquetas() override
    {
        m_a.blancoTrasEtiquetas();
        m_b.blancoTrasEtiquetas();
    }
    void blancoTrasIgual() override
    {
        m_a.blancoTrasIgual();
        m_b.blancoTrasIgual();
    }
    void lineaVaciaAlCerrar() override
    {
        m_a.lineaVaciaAlCerrar();
        m_b.lineaVaciaAlCerrar();
    }
    void sello(QStringView n, const QString &v) override
    {
        m_a.sello(n, v);
        m_b.sello(n, v);
    }
    // The text formed once for both.
    void numero(QStringView n, const text::Decimal &v, int d) override
    {
        char texto[text::Decimal::MaxChars];
        const QByteArrayView t(texto, v.toChars(texto, d));
        m_a.numeroEscrito(n, v, d, t);
        m_b.numeroEscrito(n, v, d, t);
    }
    void numeroEscrito(QStringView n, const text::Decimal &v, int d, QByteArrayView t) override
    {
        m_a.numeroEscrito(n, v, d, t);
        m_b.numeroEscrito(n, v, d, t);
    }
    void numeroXml(QStringView n, const text::Decimal &v, int d) override
    {
        m_a.numeroXml(n, v, d);
        m_b.numeroXml(n, v, d);
    }
    void numeroCadena(const text::Decimal &v, int d) override
    {
        m_a.numeroCadena(v, d);
        m_b.numeroCadena(v, d);
    }

private:
    Salida &m_a;
    Salida &m_b;
};

} // namespace nuv::cfdi40
