#pragma once
// The customer catalogue (CLIENTES): reading and searching the list, the
// editor's state and checks, the add/modify/delete statements, the CSV
// export and the copy of a picked customer into a capture window's receiver.
// The windows (frmGridClientes, frmClientes) only gather input and show.

#include "catalogs40/ConsultaCatalogos40.h"
#include "platform/db/Db.h"
#include "shell/grids/AyudasCatalogo.h"

#include <QList>
#include <QStringList>

namespace nuv::customers {

using catalogs40::ListaCombo;

struct Cliente {
    int id = 0;
    QString rfc, contribuyente, direccion, colonia, ciudad, estado, delegacion, cp, pais, plazo, correo,
        metodoPago, numCtaPag, nacionalidad, curp, numRegIdTrib, regimenFiscalReceptor;
};

// ---------------------------------------------------------------- list
enum class BuscarPor { Contribuyente, RFC };
inline const QStringList kEntradasBuscar = {QStringLiteral("Contribuyente"), QStringLiteral("RFC")};

// Every customer by number (a missing forma de pago or regime reads empty).
QList<Cliente> LeeClientes(db::Db& db, QString* error = nullptr);
// Customers whose column starts with the text (upper-cased as typed; "%" and
// "_" are wildcards, a quote is matched as itself).
QList<Cliente> BuscaClientes(db::Db& db, BuscarPor columna, const QString& texto, QString* error = nullptr);

// Headings and visible widths of the list's 18 columns.
const QList<shell::ColumnaGrid>& ColumnasGridClientes();
// The values of a row in the order of ColumnasGridClientes().
QStringList FilaGrid(const Cliente& c);

// ---------------------------------------------------------------- editor
enum class Accion { Agregar = 1, Modificar = 2, Eliminar = 3 };

// The editor's inputs and held keys. `anterior` is the earlier form of the
// window: plazo as free text, forma de pago as a description, no regime.
struct EditorCliente {
    Accion accion = Accion::Agregar;
    bool anterior = false;
    Cliente datos;                 // datos.pais starts as "MEXICO"
    int plazo = 0;                 // the numeric plazo box (live form)
    QString plazoTexto;            // the plazo text box (earlier form)
    ListaCombo formaPago;          // "key - description" (earlier: descriptions)
    ListaCombo regimen;            // "key - description"
    QString METODOPAGO;            // held forma de pago key
    QString RegimenFiscalReceptorC; // held regime key
    QStringList clavesFormaPago, descripcionesFormaPago; // arrMetodoPago
    QStringList clavesRegimen, descripcionesRegimen;     // arrRegFis
    bool nacional = false, extranjero = false;           // "Nacionalidad" frame
    bool genericoNacional = false, genericoExtranjero = false; // "RFC Genérico" frame

    EditorCliente() { datos.pais = QStringLiteral("MEXICO"); }
};

QString TituloEditor(Accion accion);

// The combos' lists (Form_Load). The earlier form lists descriptions only.
bool CargaCatalogosCliente(db::Db& db, EditorCliente& e, QString* error = nullptr);
// A user's pick in a combo holds the entry's key; typing holds nothing.
void EligeFormaPago(EditorCliente& e, int indice);
void EligeRegimen(EditorCliente& e, int indice);
// Shows the held keys in the combos (a stored description becomes its key).
void DespliegaCampos(EditorCliente& e);
// Fills the editor from a list row (modify and delete).
void CargaDesdeFila(EditorCliente& e, const Cliente& fila);

// "RFC Genérico" and the nationality options.
void EligeGenericoNacional(EditorCliente& e);
void EligeGenericoExtranjero(EditorCliente& e);
void SaleDeRFC(EditorCliente& e); // another RFC clears both generic options
void EligeNacional(EditorCliente& e);
void EligeExtranjero(EditorCliente& e);

// True when the RFC is malformed (12 characters for a company, 13 for a
// person, exact and case-sensitive sets); no message.
bool RFCMalformado(const QString& rfc);
inline const QString kMensajeRFC = QStringLiteral("Configuracíon del RFC no valida");
// A company's RFC (12 characters): it has no CURP.
bool EsRfcDeEmpresa(const QString& rfc);
// The account-number warning when leaving the box (1 to 3 characters).
bool CuentaCorta(const QString& cuenta);
inline const QString kMensajeCuenta = QStringLiteral("La longitud minima para esta campo es de 4 digitos");

// The outcome of "&Aceptar". `campo` names the control that failed (its
// message already shown) so the window can colour it and focus it.
struct ResultadoGuardar {
    enum Estado { Guardado, Invalido, SinPermiso, Cancelado, ErrorBaseDatos } estado = Guardado;
    QString campo;
    QStringList validos; // the boxes whose check passed before that, in check order
    QString error;
    bool ok() const { return estado == Guardado; }
};

// Checks, cleans the texts (written back into e.datos), tests the mode's
// permission, asks before a delete, and writes one statement.
ResultadoGuardar GuardaCliente(db::Db& db, EditorCliente& e, shell::FuentePermisos& permisos);

// ---------------------------------------------------------------- export
// The export's twenty columns, in the import's order.
const QStringList& ColumnasExportacionClientes();
// Writes the whole catalogue ordered by number; the country becomes its SAT
// key when a CAT_PAIS description matches it (case and accents ignored).
bool ExportaClientes(db::Db& db, const QString& ruta, QString* error = nullptr);

// ---------------------------------------------------------------- picker
// The receiver fields a capture window takes from a picked customer.
struct ReceptorCaptura {
    QString txtRFC, txtNombreCliente, txtCodigoPostal, txtDireccion, txtColonia, txtCiudad, txtEstado,
        txtDelegacion, txtPais, txtPlazo, txtCorreoElectronico, txtNumCtaPag;
};
// The payment receipt has no plazo (conPlazo false leaves it untouched).
void CopiaAReceptor(const Cliente& c, ReceptorCaptura& destino, bool conPlazo);

} // namespace nuv::customers
