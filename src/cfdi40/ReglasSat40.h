#pragma once
// The SAT's validation rules that a PAC applies before it stamps (the
// "validaciones adicionales" of Anexo 20 and the error matrices of CFDI 4.0,
// Pagos 2.0, Comercio Exterior 2.0 and Retenciones 2.0), checked on the
// document exactly as it is about to be written: the same walk that writes
// the file builds a tree of its elements, and each rule reads the values as
// the file will carry them. Every generation seals through here, so capture,
// import and regeneration refuse the same documents with the same messages.

#include "cfdi40/Comprobante40.h"
#include "cfdi40/Salida.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

// One element as written: qualified name and attribute values as text.
struct ElementoDoc {
    QString nombre; // "cfdi:Concepto"
    QList<std::pair<QString, QString>> atributos;
    QList<ElementoDoc> hijos;

    QStringView local() const;
    QStringView prefijo() const;
    const QString *atributo(QStringView nombre) const; // nullptr: not written
    QString valor(QStringView nombre) const { const QString *v = atributo(nombre); return v ? *v : QString(); }
    bool tiene(QStringView nombre) const { return atributo(nombre) != nullptr; }
    QList<const ElementoDoc *> hijosLlamados(QStringView local) const;
    const ElementoDoc *hijo(QStringView local) const;
    // Descendants down a chain of local names.
    QList<const ElementoDoc *> ruta(std::initializer_list<QStringView> locales) const;
};

} // namespace nuv::cfdi40

// Its names and lists move as their pointers do.
Q_DECLARE_TYPEINFO(nuv::cfdi40::ElementoDoc, Q_RELOCATABLE_TYPE);

namespace nuv::cfdi40 {

// The tree a render walk writes (addenda left out: the SAT does not read them).
ElementoDoc ArbolDeSalida(const std::function<void(Salida &)> &renderizar);
ElementoDoc ArbolComprobante40(const Comprobante40 &c);

// Catalogue values the rules need that the company database keeps.
class CatalogosReglas {
public:
    virtual ~CatalogosReglas() = default;
    // c_Moneda's decimals; nullopt when the currency is not listed.
    virtual std::optional<int> decimalesMoneda(const QString &moneda) const = 0;
    // The unit (UMT) of a tariff fraction; nullopt when the fraction is not listed.
    virtual std::optional<QString> unidadFraccion(const QString &fraccion) const = 0;
};

// The company database's catalogues (CAT_MONEDA, CAT_FRACCIONARANCELARIA),
// each value read once.
std::unique_ptr<CatalogosReglas> CatalogosReglasDeBase(db::Db &db);

struct Incumplimiento {
    QString regla;   // the SAT's code ("CFDI40119") or a descriptive one
    QString mensaje; // what is wrong, with the values, in the user's words
};

// Rules of a complement's node, checked with the document (registered by
// the module that writes the complement).
using ReglasComplemento40 =
    std::function<void(const ElementoDoc &comprobante, const ElementoDoc &complemento, const CatalogosReglas *catalogos,
                       QList<Incumplimiento> &fallas)>;
// local: the complement element's local name ("CartaPorte").
void RegistrarReglasComplemento40(const QString &local, ReglasComplemento40 reglas);

// A CFDI 4.0 (payments and foreign trade included). catalogos may be null:
// the rules that need it are then left to the PAC.
QList<Incumplimiento> RevisarReglasSat40(const ElementoDoc &comprobante, const CatalogosReglas *catalogos);
QList<Incumplimiento> RevisarReglasSat40(const Comprobante40 &c, const CatalogosReglas *catalogos);
// The same, the walk that makes the tree also giving both texts of the
// document (GenerarTextos40, *error on a writer fault).
// `tambien`, when given, is fed the same walk.
QList<Incumplimiento> RevisarReglasSat40(const Comprobante40 &c, const CatalogosReglas *catalogos, TextosDocumento *textos,
                                         QString *error, Salida *tambien = nullptr);
// A withholding receipt 2.0 (retenciones:Retenciones).
QList<Incumplimiento> RevisarReglasRetenciones20(const ElementoDoc &retenciones);

// "message [code]" per finding.
QStringList MensajesReglas(const QList<Incumplimiento> &fallas);

// The rule table: code and the rule in the user's words.
struct ReglaSat {
    const char *codigo;
    const char *texto;
};
const QList<ReglaSat> &TablaReglasSat();

} // namespace nuv::cfdi40
