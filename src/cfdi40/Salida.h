#pragma once
// One walk over a document feeds two outputs: the XML file and the cadena
// original. Every renderer (the document and each complement) writes through
// this interface, so the two texts always carry the same values in the same
// order.

#include "platform/xml/Writer.h"

#include <QString>
#include <QStringView>

namespace nuv::cfdi40 {

// XPath normalize-space(): what the SAT transform does to every value.
QString normalizarEspacios(QStringView texto);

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

    void opcional(QStringView nombre, const QString &valor)
    {
        if (!valor.isEmpty())
            atributo(nombre, valor);
    }
};

class SalidaXml final : public Salida {
public:
    SalidaXml();
    void abrir(QStringView elemento) override { m_w.startElement(elemento); }
    void atributo(QStringView nombre, const QString &valor) override { m_w.attribute(nombre, valor); }
    void atributoXml(QStringView nombre, const QString &valor) override { m_w.attribute(nombre, valor); }
    void campoCadena(const QString &) override {}
    void cerrar() override { m_w.endElement(); }
    void marcado(const QByteArray &xml) override { m_w.raw(xml); }
    // UTF-8 with byte-order mark, CR LF line ends.
    QByteArray terminar(QString *error = nullptr);

private:
    xml::Writer m_w;
};

class SalidaCadena final : public Salida {
public:
    SalidaCadena() : m_c(QStringLiteral("|")) {}
    void abrir(QStringView) override {}
    void atributo(QStringView, const QString &valor) override { campoCadena(valor); }
    void atributoXml(QStringView, const QString &) override {}
    void campoCadena(const QString &valor) override;
    void cerrar() override {}
    // "||" ... "||"
    QString terminar() const { return m_c + QStringLiteral("||"); }

private:
    QString m_c;
};

} // namespace nuv::cfdi40
