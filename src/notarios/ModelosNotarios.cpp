/*
 * Keeps what the user enters for the notary complement, the construction services complement and
 * the notary's own record, checks it and stores it. Each model is loaded with cargar, its public
 * fields are then edited, and aceptar or guardar checks them in order and stops at the first
 * failure. An Aviso carries the message and the control concerned; nothing returned means success.
 * Both complements are stored as temporary rows under a folio and the user. That folio lives
 * outside the models and is taken once, at the first save.
 */
#include "notarios/ModelosNotarios.h"

#include "notarios/CatalogosNotarios.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"

namespace nuv::notarios {

namespace {

const QString kNUVCFDI = QStringLiteral("NUVCFDI");
const QString kCatTipo = QStringLiteral("CAT_TIPOINMUEBLE");
const QString kCatEntidades = QStringLiteral("CAT_ENTIDADESFEDERATIVAS");
const QString kCatPais = QStringLiteral("CAT_PAIS");

// The last field tells the two kinds apart: true here, for a check that failed, and false in
// noticia, which names no control. Both return an optional so that a check can return them
// directly.
std::optional<Aviso> aviso(const QString& campo, const QString& mensaje, const QString& titulo = kNUVCFDI)
{
    return Aviso{campo, mensaje, titulo, true};
}

std::optional<Aviso> noticia(const QString& mensaje, const QString& titulo)
{
    return Aviso{QString(), mensaje, titulo, false};
}

bool vacio(const QString& t)
{
    return t.trimmed().isEmpty();
}

// A whole number from 1 up to the complement's limit (its column is an integer).
bool enteroHasta(const QString& t, qint64 maximo)
{
    // Text such as "12.5" or a number too long for 64 bits leaves ok false. Leading zeros do no
    // harm: "007" is read as 7.
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    return ok && v > 0 && v <= maximo;
}

// The complement's limits: NumInstrumentoNotarial 1 to 999999, NumNotaria 1 to 999.
constexpr qint64 kMaxInstrumento = 999999;
constexpr qint64 kMaxNotaria = 999;
const QString kMsgNumInstrumento =
    QStringLiteral("El campo Num. Instrumento Notarial debe ser un número entero entre 1 y 999999.");
const QString kMsgNumNotaria = QStringLiteral("El campo Num. Notaria debe ser un número entero entre 1 y 999.");

// Works on its own copy, so what the user typed is not altered. The list names each text to trim;
// a field left out of it would be stored with its blanks.
InmuebleNotarios recortado(InmuebleNotarios i)
{
    for (QString* t : {&i.tipoInmueble, &i.calle, &i.noExterior, &i.noInterior, &i.colonia, &i.localidad, &i.referencia,
                       &i.municipio, &i.codigoPostal, &i.estado, &i.pais})
        *t = text::vbTrim(*t);
    return i;
}

PersonaNotarios recortada(PersonaNotarios p)
{
    for (QString* t : {&p.nombre, &p.apellidoPaterno, &p.apellidoMaterno, &p.rfc, &p.curp})
        *t = text::vbTrim(*t);
    return p;
}

// A value longer than its column is refused rather than cut.
std::optional<Aviso> largo(const QString& campo, const QString& valor, int maximo, const QString& nombre,
                           const QString& titulo = kNUVCFDI)
{
    // Measures the text as given, so a caller that stores trimmed text must pass it trimmed. A
    // value exactly as long as the limit is accepted.
    if (valor.size() > maximo)
        return aviso(campo, QStringLiteral("El campo %1 admite hasta %2 caracteres.").arg(nombre).arg(maximo), titulo);
    return std::nullopt;
}

} // namespace

// Reads the first row only; ModeloDatosNotario::aceptar keeps the table at one row by deleting
// before it inserts.
std::optional<NotarioEmpresa> LeerDatosNotario(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT CURP, NUMNOTARIA, ENTIDADFEDERATIVA, ADSCRIPCION FROM DATOSNOTARIO"));
    if (!q.next())
        return std::nullopt;
    return NotarioEmpresa{text::vbTrim(q.text(QStringLiteral("CURP"))), text::vbTrim(q.text(QStringLiteral("NUMNOTARIA"))),
                          text::vbTrim(q.text(QStringLiteral("ENTIDADFEDERATIVA"))), text::vbTrim(q.text(QStringLiteral("ADSCRIPCION")))};
}

// ---------------------------------------------------------------- notarios

ModeloNotariosPublicos::ModeloNotariosPublicos(db::Db& db, QString usuario) : m_db(db), m_usuario(usuario.trimmed())
{
    // A buyer may be a company with or without co-ownership.
    m_adquiriente.personaMoralHabilitada = true;
}

// Defaults go in first and temporary rows, if there are any, go over them. The order matters: a
// stored heading replaces the whole of encabezado, the date and the notary's data included.
void ModeloNotariosPublicos::cargar(const QDate& hoy)
{
    tiposInmueble = DescripcionesTipoInmueble(m_db);
    entidades = DescripcionesEntidadFederativa(m_db);
    paises = DescripcionesPaisNotarios(m_db, &paisPreseleccionado);
    // -1 means the catalogue has no entry to preselect, and at() must not be called with it.
    if (paisPreseleccionado >= 0)
        inmueble.pais = paises.at(paisPreseleccionado);
    encabezado.fechaInstNotarial = hoy;
    if (const auto n = LeerDatosNotario(m_db)) {
        encabezado.curp = n->curp;
        encabezado.numNotaria = n->numNotaria;
        encabezado.entidadFederativa = n->entidadFederativa;
        encabezado.adscripcion = n->adscripcion;
    }
    // Zero means that no temporary folio has been taken, so there is nothing to read back.
    if (FolioTempNotarios() == 0)
        return;
    const DatosNotarios d = LeerTempNotarios(m_db, {FolioTempNotarios(), m_usuario});
    if (d.encabezado) {
        encabezado = *d.encabezado;
        // Goes through the setter so that the enabled flags and the percentage of each entry agree
        // with the stored box. It runs before the lists are filled: on a fresh model the check for
        // more than one party finds empty lists and the stored value stands.
        copropiedad(Partes::Enajenantes, encabezado.copropiedadEnajenante);
        copropiedad(Partes::Adquirientes, encabezado.copropiedadAdquiriente);
    }
    m_inmuebles = d.inmuebles;
    m_enajenantes = d.enajenantes;
    m_adquirientes = d.adquirientes;
}

bool ModeloNotariosPublicos::copropiedad(Partes p) const
{
    return p == Partes::Enajenantes ? encabezado.copropiedadEnajenante : encabezado.copropiedadAdquiriente;
}

// Sets the box and all that depends on it. The box cannot be cleared while the list holds more
// than one party: with two sellers it stays marked and a notice is returned, so the caller has to
// show the box again as copropiedad(p) gives it.
std::optional<Aviso> ModeloNotariosPublicos::copropiedad(Partes p, bool marcada)
{
    const bool vendedores = p == Partes::Enajenantes;
    bool& caja = vendedores ? encabezado.copropiedadEnajenante : encabezado.copropiedadAdquiriente;
    EntradaPersona& e = entrada(p);
    std::optional<Aviso> r;
    if (!marcada && partes(p).size() > 1) {
        r = noticia(vendedores ? QStringLiteral("Ya se ha ingresado más de un Enajenante.")
                               : QStringLiteral("Ya se ha ingresado más de un Adquiriente."),
                    QStringLiteral("Mensaje"));
        // Put back to true instead of returning at once, so the lines below still set the
        // dependent flags to match.
        marcada = true;
    }
    caja = marcada;
    e.porcentajeHabilitado = marcada;
    // A percentage has a meaning only among co-owners, so none is left behind in a disabled field.
    if (!marcada)
        e.persona.porcentaje = Decimal();
    // The buyers' "Persona Moral" stays available whatever the box says.
    if (vendedores) {
        e.personaMoralHabilitada = marcada;
        if (!marcada)
            e.personaMoral = false;
    } else {
        e.personaMoralHabilitada = true;
    }
    return r;
}

std::optional<Aviso> ModeloNotariosPublicos::catalogo(const QString& tabla, QString& texto, const QString& campo,
                                                      const QString& mensaje)
{
    // The null text means not found and leaves the user's text untouched.
    const QString d = DescripcionEnCatalogo(m_db, tabla, texto);
    if (d.isNull())
        return aviso(campo, mensaje);
    // The catalogue's own spelling: the writers find the key by it.
    texto = d;
    return std::nullopt;
}

// Adds the property being entered, or writes it over the row under edit, and then clears the
// entry. On a failed check the list, the mode and the edited row stay as they were, so the user
// can correct the entry and try again.
std::optional<Aviso> ModeloNotariosPublicos::agregarInmueble()
{
    InmuebleNotarios& i = inmueble;
    // The order of this table decides which control is reported first when several are empty.
    const struct {
        const QString& valor;
        const char* campo;
        const char* nombre;
    } requeridos[] = {{i.tipoInmueble, "txtTipoInmueble", "Tipo Inmueble"}, {i.calle, "txtCalle", "Calle"},
                      {i.municipio, "txtMunicipio", "Municipio"},         {i.estado, "txtEstado", "Estado"},
                      {i.pais, "txtPais", "Pais"},                        {i.codigoPostal, "txtCodigoPostal", "Codigo Postal"}};
    for (const auto& r : requeridos)
        if (vacio(r.valor))
            return aviso(QString::fromLatin1(r.campo),
                         QStringLiteral("El campo %1 es requerido.").arg(QString::fromLatin1(r.nombre)));
    // The catalogue checks also rewrite the entry: a country typed "mexico" takes the accent and
    // capitals of its catalogue row. They must therefore run before the row is copied. A field
    // already matched keeps its new spelling even if a later one fails.
    if (auto a = catalogo(kCatTipo, i.tipoInmueble, QStringLiteral("txtTipoInmueble"),
                          QStringLiteral("El campo Tipo Inmueble no es válido.")))
        return a;
    if (auto a = catalogo(kCatEntidades, i.estado, QStringLiteral("txtEstado"), QStringLiteral("El campo Estado no es válido.")))
        return a;
    if (auto a = catalogo(kCatPais, i.pais, QStringLiteral("txtPais"), QStringLiteral("El campo Pais no es válido.")))
        return a;
    const InmuebleNotarios fila = recortado(i);
    // Mode 0 appends; modificarInmueble sets 2, which replaces the remembered row.
    if (m_modoInmueble == 0)
        m_inmuebles.append(fila);
    else if (m_renglonInmueble >= 0 && m_renglonInmueble < m_inmuebles.size())
        m_inmuebles[m_renglonInmueble] = fila;
    m_modoInmueble = 0;
    limpiarInmueble();
    return std::nullopt;
}

// The row is copied into the entry and stays in the list unchanged until agregarInmueble writes
// over it, so leaving the edit unfinished loses nothing.
void ModeloNotariosPublicos::modificarInmueble(int fila)
{
    if (fila < 0 || fila >= m_inmuebles.size())
        return;
    inmueble = m_inmuebles.at(fila);
    m_renglonInmueble = fila;
    m_modoInmueble = 2;
}

std::optional<Aviso> ModeloNotariosPublicos::eliminarInmueble(int fila)
{
    // Taken before the removal: with one row, deleting it leaves none and the notice is due; with
    // two rows it is not.
    const bool ultimo = m_inmuebles.size() <= 1;
    if (fila >= 0 && fila < m_inmuebles.size())
        m_inmuebles.removeAt(fila);
    // Removing a row shifts those after it, so an edit in progress could end on the wrong one; it
    // is dropped.
    m_modoInmueble = 0;
    limpiarInmueble();
    if (ultimo)
        return noticia(QStringLiteral("No existen Inmuebles"), QStringLiteral("NUVFAC"));
    return std::nullopt;
}

void ModeloNotariosPublicos::limpiarInmueble()
{
    // The country carries over to the next property.
    const QString pais = inmueble.pais;
    inmueble = InmuebleNotarios();
    inmueble.pais = pais;
}

// The enabled flags are left alone, because they follow the co-ownership box and not the party
// being entered.
void ModeloNotariosPublicos::limpiarParte(Partes p)
{
    EntradaPersona& e = entrada(p);
    e.persona = PersonaNotarios();
    e.personaMoral = false;
}

// Checks the party being entered and appends it or replaces the row under edit, for sellers and
// buyers alike. Any refusal returns before the list or the mode is touched, and the entry stays
// filled in.
std::optional<Aviso> ModeloNotariosPublicos::agregarParte(Partes p)
{
    const bool vendedores = p == Partes::Enajenantes;
    const QString quien = vendedores ? QStringLiteral("Enajenante") : QStringLiteral("Adquiriente");
    EntradaPersona& e = entrada(p);
    const PersonaNotarios& x = e.persona;
    // A company may lack surname and CURP: a seller only within co-ownership.
    const bool sinApellidoNiCurp = vendedores ? (copropiedad(p) && e.personaMoral) : e.personaMoral;
    // Control names are put together from a prefix and the kind of party: "txtRfc" and
    // "Enajenante" give "txtRfcEnajenante". Renaming a control in a window breaks this link
    // without a compile error.
    const auto campo = [&](const char* prefijo) { return QString::fromLatin1(prefijo) + quien; };
    if (vacio(x.nombre))
        return aviso(campo("txtNombre"), QStringLiteral("El campo Nombre %1 es requerido.").arg(quien));
    if (vacio(x.apellidoPaterno) && !sinApellidoNiCurp)
        return aviso(campo("txtApellidoPat"), QStringLiteral("El campo Apellido Paterno %1 es requerido.").arg(quien));
    if (vacio(x.rfc))
        return aviso(campo("txtRfc"), QStringLiteral("El campo RFC %1 es requerido.").arg(quien));
    // Only the length is looked at: an RFC has 12 characters for a company and 13 for a person.
    // Either is accepted whatever the company flag says.
    const qsizetype largoRfc = x.rfc.trimmed().size();
    if (largoRfc != 12 && largoRfc != 13)
        return aviso(campo("txtRfc"), QStringLiteral("El campo RFC %1 no es correcto.").arg(quien));
    if (vacio(x.curp) && !sinApellidoNiCurp)
        return aviso(campo("txtCurp"), QStringLiteral("El campo CURP %1 es requerido.").arg(quien));
    // Both ends are allowed, 0 and 100 included. Without co-ownership the percentage is not
    // checked, since it is stored as zero further down.
    if (copropiedad(p) && (x.porcentaje < Decimal(0) || x.porcentaje > Decimal(100)))
        return aviso(campo("tdbPorcentaje"), QStringLiteral("El campo Porcentaje %1 debe estar entre 0 y 100.").arg(quien));

    QList<PersonaNotarios>& lista = vendedores ? m_enajenantes : m_adquirientes;
    // A reference, so that setting it to 0 at the end resets the mode of the right list.
    int& modo = vendedores ? m_modoEnajenante : m_modoAdquiriente;
    const int renglon = vendedores ? m_renglonEnajenante : m_renglonAdquiriente;
    // A copy is needed: x refers to the entry itself, which limpiarParte empties below.
    PersonaNotarios fila = recortada(x);
    if (!copropiedad(p))
        fila.porcentaje = Decimal();
    // The limit of one party applies only to adding; replacing a row does not lengthen the list
    // and so passes without it.
    if (modo == 0) {
        // A list that holds one party takes no second without co-ownership.
        if (lista.size() == 1 && !copropiedad(p))
            return noticia(QStringLiteral("No puede agregar más de un %1 si no está seleccionada la opción Copropiedad o "
                                          "Sociedad Conyugal.")
                               .arg(quien),
                           QStringLiteral("Mensaje"));
        lista.append(fila);
    } else if (renglon >= 0 && renglon < lista.size()) {
        lista[renglon] = fila;
    }
    limpiarParte(p);
    modo = 0;
    return std::nullopt;
}

// Brings a row back into the entry for editing; agregarParte then writes over the row remembered
// here. A row number outside the list changes nothing.
void ModeloNotariosPublicos::modificarParte(Partes p, int fila)
{
    const bool vendedores = p == Partes::Enajenantes;
    const QList<PersonaNotarios>& lista = partes(p);
    if (fila < 0 || fila >= lista.size())
        return;
    EntradaPersona& e = entrada(p);
    e.persona = lista.at(fila);
    // The company flag belongs to the entry and not to the stored party, so it is deduced from a
    // missing surname or CURP. For sellers this needs co-ownership, the same condition under which
    // agregarParte accepts such a row.
    if ((e.persona.apellidoPaterno.isEmpty() || e.persona.curp.isEmpty()) && (!vendedores || copropiedad(p)))
        e.personaMoral = true;
    (vendedores ? m_renglonEnajenante : m_renglonAdquiriente) = fila;
    (vendedores ? m_modoEnajenante : m_modoAdquiriente) = 2;
}

std::optional<Aviso> ModeloNotariosPublicos::eliminarParte(Partes p, int fila)
{
    const bool vendedores = p == Partes::Enajenantes;
    QList<PersonaNotarios>& lista = vendedores ? m_enajenantes : m_adquirientes;
    // Counted before the removal, as for properties: a list of one ends empty and the notice is
    // returned.
    const bool ultimo = lista.size() <= 1;
    if (fila >= 0 && fila < lista.size())
        lista.removeAt(fila);
    (vendedores ? m_modoEnajenante : m_modoAdquiriente) = 0;
    limpiarParte(p);
    if (ultimo)
        return noticia(vendedores ? QStringLiteral("No existen Enajenantes") : QStringLiteral("No existen Adquirientes"),
                       QStringLiteral("NUVFAC"));
    return std::nullopt;
}

// Checks the heading and then asks for at least one property, one seller and one buyer before
// anything is written. The rows themselves are not checked again, having passed when they were
// added.
std::optional<Aviso> ModeloNotariosPublicos::aceptar()
{
    EncabezadoNotarios& e = encabezado;
    if (vacio(e.version))
        return aviso(QStringLiteral("txtVersion"), QStringLiteral("El campo Version es requerido."));
    if (vacio(e.numInstrumentoNotarial))
        return aviso(QStringLiteral("txtNumInstNotarial"), QStringLiteral("El campo Num. Instrumento Notarial es requerido."));
    // The integer columns would refuse the row after the checks passed.
    if (!enteroHasta(e.numInstrumentoNotarial, kMaxInstrumento))
        return aviso(QStringLiteral("txtNumInstNotarial"), kMsgNumInstrumento);
    if (vacio(e.curp))
        return aviso(QStringLiteral("txtCURP"), QStringLiteral("El campo CURP del Notario es requerido."));
    if (vacio(e.numNotaria))
        return aviso(QStringLiteral("txtNumNotaria"), QStringLiteral("El campo Num. Notaria es requerido."));
    if (!enteroHasta(e.numNotaria, kMaxNotaria))
        return aviso(QStringLiteral("txtNumNotaria"), kMsgNumNotaria);
    if (vacio(e.entidadFederativa))
        return aviso(QStringLiteral("txtEntidadFederativa"), QStringLiteral("El campo Entidad Federativa es requerido."));
    // e refers to encabezado, so the catalogue's spelling replaces the typed one in the heading
    // that is stored.
    if (auto a = catalogo(kCatEntidades, e.entidadFederativa, QStringLiteral("txtEntidadFederativa"),
                          QStringLiteral("El campo Entidad Federativa no es válido.")))
        return a;
    if (m_inmuebles.isEmpty())
        return aviso(QStringLiteral("txtTipoInmueble"), QStringLiteral("No se han insertado partidas de Inmuebles."));
    if (m_enajenantes.isEmpty())
        return aviso(QStringLiteral("txtNombreEnajenante"), QStringLiteral("No se han insertado partidas de Enajenantes."));
    if (m_adquirientes.isEmpty())
        return aviso(QStringLiteral("txtNombreAdquiriente"), QStringLiteral("No se han insertado partidas de Adquirientes."));

    QString error;
    // The folio is taken once and kept even if the save below fails, so a second attempt, or a
    // later change, writes under the same number. A result of 0 means that none could be taken.
    if (FolioTempNotarios() == 0) {
        const qint64 folio = SiguienteFolioTempNotarios(m_db, m_usuario, &error);
        if (folio == 0)
            return aviso(QString(), QStringLiteral("No se pudieron guardar los datos del complemento: ") + error);
        FolioTempNotarios() = folio;
    }
    DatosNotarios d;
    d.encabezado = e;
    d.inmuebles = m_inmuebles;
    d.enajenantes = m_enajenantes;
    d.adquirientes = m_adquirientes;
    // The rows accepted before go in the same transaction.
    if (!GuardarTempNotarios(m_db, {FolioTempNotarios(), m_usuario}, d, &error))
        return aviso(QString(), QStringLiteral("No se pudieron guardar los datos del complemento: ") + error);
    return std::nullopt;
}

// ---------------------------------------------------- construction services

ModeloSPConstruccion::ModeloSPConstruccion(db::Db& db, QString usuario) : m_db(db), m_usuario(usuario.trimmed()) {}

// Starts from blank data at each load; rows saved before under the temporary folio are not read
// back here.
void ModeloSPConstruccion::cargar()
{
    estados = DescripcionesEntidadFederativa(m_db);
    datos = DatosSPConstruccion();
}

// Required fields come first, then lengths, then the save. Nothing is written unless all the
// checks pass, and the texts are stored as typed, without trimming.
std::optional<Aviso> ModeloSPConstruccion::guardar()
{
    DatosSPConstruccion& d = datos;
    const auto requerido = [](const QString& valor, const char* control) -> std::optional<Aviso> {
        if (!vacio(valor))
            return std::nullopt;
        // The name shown is the control's name without its three-letter prefix: "txtNumPerLicoAut"
        // is reported as "NumPerLicoAut". A control with a prefix of another length would give a
        // wrong name.
        const QString nombre = QString::fromLatin1(control).mid(3);
        return aviso(QString::fromLatin1(control), QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
                     QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + QStringLiteral(")"));
    };
    // The pairs hold pointers so that the texts are not copied into the temporary list. Their
    // order is the order in which empty fields are reported.
    for (const auto& [valor, control] : {std::pair{&d.version, "txtVersion"}, std::pair{&d.numPerLicoAut, "txtNumPerLicoAut"},
                                         std::pair{&d.calle, "txtImbDireccion"}, std::pair{&d.municipio, "TxtImbMunicipio"}})
        if (auto a = requerido(*valor, control))
            return a;
    // Has its own wording, so it does not go through requerido; it stands between the others to
    // keep the order of the report.
    if (vacio(d.estado))
        return aviso(QStringLiteral("TxtImbEstado"), QStringLiteral("El Estado es requerido."));
    if (auto a = requerido(d.codigoPostal, "TxtImbCodigoPostal"))
        return a;
    // Optional fields appear only here, since they may be empty but not too long. An outside
    // number of 56 characters is refused with a limit of 55, and one of 55 passes.
    const struct {
        const QString& valor;
        const char* control;
        int maximo;
    } largos[] = {{d.version, "txtVersion", 5},        {d.numPerLicoAut, "txtNumPerLicoAut", 50},
                  {d.calle, "txtImbDireccion", 150},   {d.noExterior, "TxtImbNumExt", 55},
                  {d.noInterior, "TxtImbNumInt", 30},  {d.colonia, "txtImbColonia", 100},
                  {d.localidad, "TxtImbLocalidad", 100}, {d.referencia, "TxtImbRef", 100},
                  {d.municipio, "TxtImbMunicipio", 100}, {d.estado, "TxtImbEstado", 100},
                  {d.codigoPostal, "TxtImbCodigoPostal", 50}};
    for (const auto& l : largos)
        if (auto a = largo(QString::fromLatin1(l.control), l.valor, l.maximo, QString::fromLatin1(l.control).mid(3)))
            return a;

    QString error;
    // As with the notary complement, the folio is taken at the first save and used again by the
    // later ones.
    if (FolioTempSPConstruccion() == 0) {
        const qint64 folio = SiguienteFolioTempSPConstruccion(m_db, m_usuario, &error);
        if (folio == 0)
            return aviso(QString(), QStringLiteral("No se pudieron guardar los datos del complemento: ") + error);
        FolioTempSPConstruccion() = folio;
    }
    if (!StageSPConstruccion(m_db, {FolioTempSPConstruccion(), m_usuario}, d, &error))
        return aviso(QString(), QStringLiteral("No se pudieron guardar los datos del complemento: ") + error);
    return std::nullopt;
}

// ------------------------------------------------------------- notary data

ModeloDatosNotario::ModeloDatosNotario(db::Db& db) : m_db(db) {}

void ModeloDatosNotario::cargar()
{
    entidades = DescripcionesEntidadFederativa(m_db);
    // Without a stored record the four fields keep what they hold.
    if (const auto n = LeerDatosNotario(m_db)) {
        curp = n->curp;
        numNotaria = n->numNotaria;
        entidadFederativa = n->entidadFederativa;
        adscripcion = n->adscripcion;
    }
}

// Replaces the notary's record after checking it. The catalogue test here does no folding of
// accents or case of its own, unlike the one for the complement's heading.
std::optional<Aviso> ModeloDatosNotario::aceptar()
{
    if (vacio(curp))
        return aviso(QStringLiteral("txtCURP"), QStringLiteral("El campo CURP del Notario es requerido."));
    if (vacio(numNotaria))
        return aviso(QStringLiteral("txtNumNotaria"), QStringLiteral("El campo Num. Notaria es requerido."));
    // Any whole number its integer column holds; zero and negatives too.
    bool entero = false;
    // Only the flag matters here; the value is converted again for the INSERT. A number beyond 32
    // bits, such as 3000000000, is refused.
    numNotaria.trimmed().toInt(&entero);
    if (!entero)
        return aviso(QStringLiteral("txtNumNotaria"), QStringLiteral("El campo Num. Notaria debe ser un número entero."));
    if (vacio(entidadFederativa))
        return aviso(QStringLiteral("txtEntidadFederativa"), QStringLiteral("El campo Entidad Federativa es requerido."));
    // The database's own equality decides; the text is stored as typed.
    const QString entidad = entidadFederativa.trimmed();
    db::Query q = m_db.query(QStringLiteral("SELECT * FROM CAT_ENTIDADESFEDERATIVAS WHERE DESCRIPCION = ?"), {entidad});
    const bool existe = q.next();
    // Lets go of the SELECT before the transaction below begins.
    q = db::Query();
    if (!existe)
        return aviso(QStringLiteral("txtEntidadFederativa"), QStringLiteral("El campo Entidad Federativa no es válido."));
    // Measured after trimming, because the trimmed text is what gets stored.
    if (auto a = largo(QStringLiteral("txtCURP"), curp.trimmed(), 50, QStringLiteral("CURP")))
        return a;
    if (auto a = largo(QStringLiteral("txtAdscripcion"), adscripcion.trimmed(), 300, QStringLiteral("Adscripción")))
        return a;

    // The old record stays unless the new one is written.
    db::Transaction t(m_db);
    // The chain stops at the first step that fails, so commit is reached only when both the DELETE
    // and the INSERT went through. Deleting without a condition is what keeps the table at a
    // single record.
    const bool ok = t.ok() && m_db.exec(QStringLiteral("DELETE FROM DATOSNOTARIO")) &&
                    m_db.exec(QStringLiteral("INSERT INTO DATOSNOTARIO (CURP, NUMNOTARIA, ENTIDADFEDERATIVA, ADSCRIPCION) "
                                             "VALUES (?, ?, ?, ?)"),
                              {curp.trimmed(), numNotaria.trimmed().toInt(), entidad, adscripcion.trimmed()}) &&
                    t.commit();
    if (!ok)
        return aviso(QString(), QStringLiteral("No se pudieron guardar los datos del notario: ") + m_db.lastError());
    return std::nullopt;
}

} // namespace nuv::notarios
