#pragma once
#include <QHash>
#include <QStringList>
// What the invoice and the payment receipt capture windows build alike: their
// boxes and grids, the folding panels and the receiver's boxes (the customer
// lists, completion while typing, the address by postal code, the generic
// RFC options and emptying them).

#include "catalogs40/ConsultaCatalogos40.h"

#include <QComboBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

inline const QString kRfcGenericoNacional = QStringLiteral("XAXX010101000");
inline const QString kRfcGenericoExtranjero = QStringLiteral("XEXX010101000");

// A named list box; typed text never becomes an entry of its list.
QComboBox *CajaLista(QWidget *padre, const char *nombre, bool editable = true);
QLineEdit *CajaTexto(QWidget *padre, const char *nombre);
QPushButton *BotonCaptura(QWidget *padre, const char *nombre, const QString &texto);
// A read-only grid chosen by whole rows, one at a time, tall enough for its
// heading and `filasVisibles` rows even inside a scrolled tab.
QTableWidget *GridCaptura(QWidget *padre, const char *nombre, const QStringList &titulos, int filasVisibles = 4);
// The same height and columns for a grid of a Designer form, which holds
// its headings and its read-only, whole-row choice.
void AjustaGridCaptura(QTableWidget *g, int filasVisibles = 4);

// A scrolled page of the capture window whose blocks and folding panels sit
// where the window was designed, in twips (15 to a pixel). A folded panel is
// its title row alone (495 twips unless told); unfolding one moves the panels
// listed for it down by its unfolded height less its folded one, and folding
// moves them back. The page's moving frame, `ancho` across, ends `fin` twips
// below its last block; its bar runs from 0 to that height less 5000 (no
// less than 0), one unit a twip, and the frame's top follows the bar.
class PaginaPaneles {
public:
    explicit PaginaPaneles(QWidget *movil, int ancho = 10335, int fin = 495) : m_movil(movil), m_ancho(ancho), m_fin(fin) {}
    static int pixeles(int twips) { return (twips + 7) / 15; }
    // The page's scroll area, taken from its tab into a plain page of the
    // same tab: the viewport at `fondo` (twips from the tab's page, below
    // its tabs), borderless, the moving frame at `left` in it and the bar
    // `barra` at `lugar` in it; the wheel over the page turns the bar.
    void monta(QTabWidget *tabs, QScrollArea *fondo, const char *barra, QRect fondoTwips, QRect lugar, int left);
    // The moving frame's left in its viewport and the bar that scrolls it.
    void barra(QScrollBar *b, int left);
    QScrollBar *barra() const { return m_barra; }
    // A block taken out of the page's layout and placed at its design geometry.
    void coloca(QWidget *w, int left, int top, int width, int height);
    // A panel, folded, at its design place: its frame, the body its title row
    // folds and unfolds, its unfolded height and the panels it moves.
    void panel(const QString &nombre, QWidget *marco, QWidget *cuerpo, int top, int alto, const QStringList &mueve,
               int plegado = 495);
    void pon(const QString &nombre, bool desplegado);
    bool desplegado(const QString &nombre) const;
    // The height the panel takes at its next unfolding.
    void altoDesplegado(const QString &nombre, int alto);
    // The page ends `fin` twips below the bottom of `ultimo`; the bar's
    // maximum follows.
    void ajusta(const QString &ultimo);
    int alto() const { return m_alto; } // twips
    QRect twips(const QString &bloque) const { return m_twips.value(bloque); }

private:
    struct Panel {
        QWidget *marco, *cuerpo;
        int alto, plegado;
        QStringList mueve;
    };
    void pinta(const QString &bloque);

    QWidget *m_movil;
    QScrollBar *m_barra = nullptr;
    int m_ancho, m_fin;
    int m_left = 0, m_alto = 0;
    QHash<QString, Panel> m_paneles;
    QHash<QString, QWidget *> m_bloques;
    QHash<QString, QRect> m_twips; // each block's geometry in twips
};

// The fields of `filas` (a grid inside `contenedor`'s layout) placed in rows
// 420 twips apart from 120, a grid column at left[c] and ancho[c] across,
// each field its own height; the container's layout goes.
void ColocaEnFilas(QWidget *contenedor, QGridLayout *filas, const QList<int> &left, const QList<int> &ancho);

// Fills a box from a catalogue reader (db, list, filter). `sinEleccion`
// leaves it with no entry chosen and no text; otherwise the reader's choice stays.
template <typename Lector>
void LlenaCatalogo(db::Db &db, QComboBox *c, Lector lector, bool sinEleccion)
{
    catalogs40::ListaCombo l;
    lector(db, l, nullptr);
    if (sinEleccion) {
        l.indice = -1;
        l.texto.clear();
    }
    catalogs40::CopiaACombo(l, c);
    if (sinEleccion) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

// A folding panel: a framed title row with its fold button over a body that
// starts folded. The title moves into the frame (a label is named after the
// frame: "lblFrame..."); "(opcional)" follows it when asked. The window
// places the frame and decides what the button does.
struct PanelPlegable {
    QFrame *marco;
    QPushButton *boton;
    QWidget *contenido;
};
PanelPlegable CreaPanelPlegable(QWidget *padre, const char *nombre, QWidget *titulo, const char *boton,
                                bool opcional = false);

// The receiver's boxes of a capture window.
struct CajasReceptor {
    QComboBox *rfc, *nombre;
    QLineEdit *direccion, *codigoPostal, *correo, *numCtaPag;
    QComboBox *colonia, *ciudad, *estado, *delegacion, *pais;
    QRadioButton *nacional, *extranjero;
};

// Every customer into the RFC and name lists, each entry carrying the
// customer's id; neither box shows a choice afterwards. Without
// `conClientes` both lists are only emptied.
void LlenaListasClientes(db::Db &db, QComboBox *rfc, QComboBox *nombre, bool conClientes = true);
// Empties the receiver's boxes.
void BorraReceptor(const CajasReceptor &c);
// The state, municipality, locality and neighbourhood lists of the postal
// code, first entries shown; false (boxes untouched) for an unknown code.
// Only for a Mexican receiver, unless cualquierPais.
bool DireccionPorCodigoPostal(db::Db &db, const CajasReceptor &c, const QString &cp, bool cualquierPais = false);
// The generic options write their RFC into the box.
void ConectaRfcGenerico(const CajasReceptor &c, QObject *contexto);
// An RFC that is neither generic one leaves neither option marked.
void QuitaRfcGenerico(const CajasReceptor &c);

// Every change of the RFC or the name box (typed or set by code) completes
// the text from the box's list; the one after Backspace or Delete does not
// (the removed part would come back), and emptying a box calls `vaciado`,
// which empties the receiver. Given `llenar`, the box's list also follows
// the typing: Enter closes it and runs `llenar` for a text that is not blank,
// any other key (a refused one too) opens it.
class CompletadoReceptor : public QObject {
public:
    CompletadoReceptor(QComboBox *rfc, QComboBox *nombre, std::function<void()> vaciado, QObject *parent,
                       std::function<void(QComboBox *)> llenar = {});

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QComboBox *cajaDe(QObject *o) const;
    void editado(QComboBox *c);

    QComboBox *m_rfc, *m_nombre;
    std::function<void()> m_vaciado;
    std::function<void(QComboBox *)> m_llenar;
    bool m_borrando = false;
    bool m_reenviando = false;
};

} // namespace nuv::invoicing
