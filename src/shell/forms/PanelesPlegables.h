#pragma once
// The folding panels of the capture windows: scrolled pages whose blocks and
// panels sit where the window was designed, and the set of a window's panels
// that fold and unfold by the button of their title rows.

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QObject;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace nuv::forms {

// A scrolled page of a window whose blocks and folding panels sit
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

// The folding panels of a window, on one page or more: each folds and
// unfolds at its button and its check box, and after each change its page
// ends below the last block given for it.
class PanelesPlegables {
public:
    struct Panel {
        const char *nombre; // the frame's object name
        PaginaPaneles *pagina;
        QPushButton *boton; // the title row's fold button
        QWidget *marco, *cuerpo;
        int top, alto;      // twips: its place and unfolded height
        QStringList mueve;  // the panels below it that move with it
        int plegado = 495;  // its title row's height
    };
    // Each panel folded at its place, its button 255 twips square; a click
    // on the button calls `pulsado` with the panel's name.
    void agrega(std::initializer_list<Panel> paneles, QObject *contexto,
                const std::function<void(const QString &)> &pulsado);
    // The page ends below `ultimo` from now on and after each change.
    void terminaEn(PaginaPaneles *pagina, const QString &ultimo);
    // Unfolds or folds a panel; its page ends again below its last block.
    void pon(const QString &nombre, bool desplegado);
    bool tiene(const QString &nombre) const { return m_paginaDe.contains(nombre); }
    bool desplegado(const QString &nombre) const;
    PaginaPaneles *pagina(const QString &nombre) const { return m_paginaDe.value(nombre); }

private:
    QHash<QString, PaginaPaneles *> m_paginaDe;
    QHash<PaginaPaneles *, QString> m_ultimo;
};

// The panels and blocks of a page painted white over its light frame.
void PintaBlanco(std::initializer_list<QWidget *> bloques);

} // namespace nuv::forms
