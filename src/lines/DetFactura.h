#pragma once
// What the invoice-line dialog does, without its widgets: the line being
// composed (LineaDocumento) with its tax and customs editors, the article
// list and pick, the history look-up, the amount arithmetic, the acceptance
// checks and the hand-over to the document (EntradaPartida.h).

#include "lines/EditorAduanas.h"
#include "lines/EditorImpuestos.h"
#include "lines/EntradaPartida.h"

namespace nuv::lines {

// A row of the dialog's article list.
struct ArticuloLista {
    QString articulo;
    QString descripcion;
    Decimal precio;
    QString unidad;
    int gravado = 0;
    Decimal pgravado;
    QString descripDescuento;      // what a pick puts in the box ("Descuento:" is its hint)
    QString descripDescuentoLista; // what the list shows
    Decimal pdescuento;
    QString claveProdServ;
    QString claveUnidad;
    qint64 id = 0;
    QString objetoImp;
};

class DetFactura {
public:
    DetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento);

    // The load: pickers, editors, and (adding to a global invoice) the
    // global defaults; ObjetoImp "02" unless the document is a transfer.
    bool Form_Load(int modoOperacion, QString* error = nullptr);

    int ModoOperacion = 1; // 1 add, 2 modify
    int partidasel = 0;    // 1-based line being modified
    LineaDocumento linea;  // the line's fields (its taxes and customs rows live in the editors)
    ListaCombo objetoImp;  // "key - description" entries
    EditorImpuestos impuestos;
    EditorAduanas aduanas;

    // ----- article list
    QList<ArticuloLista> articulos;
    // The articles whose column ("Articulo" or "Descripcion") matches the text
    // at the position ("Buscar al Inicio", "Buscar en Medio", "Buscar al
    // Final"); then the line is cleared (unless limpia is false).
    bool buscaArticulos(const QString& columna, const QString& posicion, const QString& texto,
                        QString* error = nullptr, bool limpia = true);
    // Every article, by code (column 0) or description (column 1).
    bool listaArticulos(int columna, QString* error = nullptr);
    // Takes article fila (0-based) and its default taxes.
    bool tomaArticulo(int fila, QString* error = nullptr);
    // Leaving the article field: description, price, unit and ObjetoImp of
    // an earlier invoice line with that code.
    bool historialArticulo(QString* error = nullptr);

    // Quantity, price, discount or a percentage changed.
    void CalcularValores();
    void LimpiarPartida();
    // Opens line `renglon` of the document for a change.
    bool abreParaModificar(int renglon, QString* error = nullptr);
    // The line with the editors' rows.
    LineaDocumento lineaCompleta() const;

    // "Agregar a Factura": checks, then the hand-over. After an added line
    // (or the total limit) the dialog is cleared for the next one.
    enum class Campo { Ninguno, Unidad, Descripcion, Cantidad, Precio, ClaveProdServ, ClaveUnidad, ObjetoImp };
    ResultadoEntrada aceptar(QString* error = nullptr);
    Campo campoConError() const { return m_campoError; }
    // The fields whose check passed in the last aceptar(), in check order.
    const QList<Campo>& camposValidos() const { return m_validos; }

    QString tipoDocumento() const { return m_documento.tipoDocumento; }
    QString claveObjetoImp() const;

private:
    void limpiaTrasAgregar();
    bool requerido(const QString& texto, Campo campo, const QString& nombre);
    void falla(Campo campo, const QString& mensaje, const QString& titulo, bool critico = false);

    db::Db& m_db;
    QString m_usuario;
    PartidasDocumento& m_documento;
    Campo m_campoError = Campo::Ninguno;
    QList<Campo> m_validos;
};

} // namespace nuv::lines

namespace nuv::lines {
// Key filter of the unit: capitals, digits, '-', '.' and the space, while
// the trimmed text has fewer than 10 characters; Enter and Backspace pass.
qint16 SoloLetras(qint16 codigo, const QString& textoActual);
} // namespace nuv::lines
