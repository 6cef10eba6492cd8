#pragma once
// Logic of the series and certificate editor: adds, changes or deletes one
// series of the record. Messages go through nuv::ui::messages(); the window
// only mirrors the fields and colours/focuses the field a check names.
#include "signing/ValidacionCertificado.h"
#include "signing/db/RegistroSeries.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace nuv::signing {

inline const QString kMsgSinSucursal = QStringLiteral("Necesita primero dar de Alta una Sucursal");
inline const QString kMsgUbicacionInvalida = QStringLiteral("Especifique una úbicacion valida");
inline const QString kTituloUbicacion = QStringLiteral("NUVFAC (validando úbicacion)");
inline const QString kTituloValidaSerie = QStringLiteral("NUVCFDI (validando folios)");

class EditorSerie {
public:
    enum class Accion { Agregar = 1, Modificar = 2, Borrar = 3 };
    // Fields the checks can point at.
    enum class Campo { Ninguno, Serie, Ubicacion, Llave, Certificado, ArchiCerti, Contrasena };

    struct Campos {
        QString sucursal;
        QString tipoDocumento; // text of the type box
        QString serie;
        QString ubicacion;
        QString llave;
        QString archiCerti;
        QString certificado;
        QString contrasena;
    };

    // Checks whether a certificate file is the taxpayer's SAT seal
    // certificate; replaceable in tests.
    using ValidadorCertificado = std::function<ResultadoValidacion(const QString &ruta, const QString &nombre,
                                                                   const QString &rfc)>;

    EditorSerie(RegistroSeries &registro, Accion accion, const QString &serie = {});

    static QString titulo(Accion accion);
    Accion accion() const { return m_accion; }

    // Opening sequence: branches, the first series' certificate set, type
    // "Facturas", then the series' own row in modes 2 and 3. False when there
    // is no branch (the message has been shown).
    bool cargar();

    const QStringList &sucursales() const { return m_sucursales; }
    Campos &campos() { return m_campos; }
    const Campos &campos() const { return m_campos; }
    QString tipoElegido() const { return m_tipo; }

    // The type box's text: one of the offered types becomes the chosen type.
    void elegirTipo(const QString &texto);
    void elegirLlave(const QString &rutaCompleta);
    // Validates the certificate against the issuer's VARSIS data; fills the
    // certificate number and file name only when it passes.
    bool elegirCertificado(const QString &rutaCompleta);
    void setValidadorCertificado(ValidadorCertificado v) { m_validador = std::move(v); }

    // The save of the mode. True when the window may close; otherwise
    // campoConError() names the field to colour and focus (if any).
    bool guardar();
    Campo campoConError() const { return m_campoError; }
    // The fields the last save's checks passed, in order: the window clears
    // their marks and leaves the others' as they were.
    const QList<Campo> &camposRevisados() const { return m_revisados; }

    // Certificate number of a certificate file (its serial read as character codes).
    static QString NumeroCertificado(const QString &rutaCer);

private:
    bool validaInformacion();
    bool requerido(const QString &valor, Campo campo, const QString &nombre);
    SerieCsd filaDeCampos() const;
    // True when copying the file would change the data folder's file of that name.
    bool reemplazaArchivo(const QString &origen) const;

    RegistroSeries &m_registro;
    Accion m_accion;
    QString m_serie;
    QStringList m_sucursales;
    Campos m_campos;
    QString m_tipo;
    QString m_rutaLlaveElegida;
    QString m_rutaCerElegido;
    Campo m_campoError = Campo::Ninguno;
    QList<Campo> m_revisados;
    ValidadorCertificado m_validador;
};

} // namespace nuv::signing
