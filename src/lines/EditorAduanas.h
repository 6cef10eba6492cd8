#pragma once
// The customs rows (pedimentos) of the line being edited: date, office,
// patent and number, added, changed and removed one at a time. Plain logic;
// the line dialog shows it on its "Información Aduana" tab.
// Office and patent are taken as typed or picked; the line's acceptance
// finds the office's key for the full pedimento number.

#include "shell/core/HoraMexico.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "lines/LineaDocumento.h"
#include "platform/db/Db.h"

#include <functional>

namespace nuv::lines {

using catalogs40::ListaCombo;

class EditorAduanas {
public:
    explicit EditorAduanas(db::Db& db) : m_db(db) {}

    // The office and patent lists; no rows.
    bool carga(QString* error = nullptr);

    QDate fecha = shell::HoyMexico();
    ListaCombo aduana;  // office descriptions
    ListaCombo patente; // patents (all, or the picked office's)
    QString numPedimento; // at most 7 characters

    // A pick in the office list: the patents of that office replace the list.
    bool eligeAduana(int indice, QString* error = nullptr);

    QList<AduanaLinea> filas;
    QList<int> eliminados; // PARTIDA of staged rows removed
    int VAduana = 0;       // 0: "Agregar" appends; 2: it rewrites partidaDetA
    int partidaDetA = -1;  // 0-based
    QString articulo;
    std::function<QString()> tipoDocumento;

    // "Agregar" (add or store the change); false after a refusal. The office,
    // patent and number are emptied in every case but the global invoice's.
    bool agregar();
    void modificar(int fila);
    void eliminar(int fila);
    void LimpiarCamposAduana();
    void ponFilas(const QList<AduanaLinea>& nuevas);
    void vacia();    // new line: no rows; removals stay
    void reinicia(); // new load

    // "0000" for a numeric patent, the text as typed otherwise.
    static QString formatoPatente(const QString& texto);

private:
    db::Db& m_db;
};

} // namespace nuv::lines
