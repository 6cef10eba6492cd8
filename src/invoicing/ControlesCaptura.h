#pragma once
#include <QStringList>
// What the invoice and the payment receipt capture windows build alike: their
// boxes and grids, the header fields in rows of their scrolled page (whose
// folding panels are shell/forms' PanelesPlegables) and the receiver's boxes
// (the customer lists, completion while typing, the address by postal code,
// the generic RFC options and emptying them).

#include "catalogs40/ConsultaCatalogos40.h"
#include "shell/forms/PanelesPlegables.h"

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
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
