/*
 * Runs a modal catalogue search: a query built from the chosen column, the condition and the typed
 * text fills a read-only grid, and accepting copies one key back to the caller's widget. The
 * caller sets CATALOGO, Target and the Parameter fields before exec(), which reloads the lists and
 * runs the first search through Form_Load. Typing and list choices then lead to Buscar, directly
 * or through the m_pausa timer, while m_cargado holds them back until loading is over. Accepting
 * and closing both end in done(), which drops the filters, so they must be set again for each
 * opening.
 */
#include "cartaporte/SelectorCatalogoDialogo.h"

#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

namespace nuv::cartaporte {

frmSeleccionCatalogoCP::frmSeleccionCatalogoCP(db::Db &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSeleccionCatalogoCP"));
    setWindowTitle(QStringLiteral("Selección Catálogo Complemento Carta Porte"));
    setModal(true);
    resize(620, 460);

    Label1 = new QLabel(this);
    CmbBuscarPor = new QComboBox(this);
    CmbBuscarPor->setObjectName(QStringLiteral("CmbBuscarPor"));
    CmbCondiciones = new QComboBox(this);
    CmbCondiciones->setObjectName(QStringLiteral("CmbCondiciones"));
    CmbCondiciones->addItems(TextosCondicionBusqueda());
    TxtValor = new QLineEdit(this);
    TxtValor->setObjectName(QStringLiteral("TxtValor"));
    DataGrid = new QTableView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));

    auto *rejilla = new QGridLayout(this);
    rejilla->addWidget(Label1, 0, 0, 1, 4);
    rejilla->addWidget(new QLabel(QStringLiteral("Buscar Por:"), this), 1, 0);
    rejilla->addWidget(CmbBuscarPor, 1, 1);
    rejilla->addWidget(CmbCondiciones, 1, 2);
    rejilla->addWidget(TxtValor, 1, 3);
    rejilla->addWidget(DataGrid, 2, 0, 1, 4);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCerrar);
    rejilla->addLayout(botones, 3, 0, 1, 4);

    m_model = new QSqlQueryModel(this);
    DataGrid->setModel(m_model);

    m_pausa = new QTimer(this);
    m_pausa->setSingleShot(true);
    m_pausa->setInterval(kPausaEscrituraMs);
    connect(m_pausa, &QTimer::timeout, this, &frmSeleccionCatalogoCP::Buscar);
    connect(TxtValor, &QLineEdit::textChanged, this, &frmSeleccionCatalogoCP::TxtValor_Change);
    // A new column or condition searches at once, but only once loaded:
    // filling the lists while loading must not run queries.
    const auto alElegir = [this] {
        if (m_cargado)
            Buscar();
    };
    // Qt emits activated for a user's choice only, so the clear() and setCurrentIndex() calls in
    // Form_Load do not reach this handler.
    connect(CmbBuscarPor, &QComboBox::activated, this, alElegir);
    connect(CmbCondiciones, &QComboBox::activated, this, alElegir);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmSeleccionCatalogoCP::cmdAceptar_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &frmSeleccionCatalogoCP::cmdCerrar_Click);
    connect(DataGrid, &QTableView::doubleClicked, this, [this] { cmdAceptar_Click(); });
}

frmSeleccionCatalogoCP::~frmSeleccionCatalogoCP() = default;

FiltrosCatalogoCP frmSeleccionCatalogoCP::filtros() const
{
    // Filled by position: the order here must follow the order of the fields in FiltrosCatalogoCP.
    return {ParameterTipoTransporte, ParameterPais, ParameterEstado, ParameterCodigoPostal};
}

void frmSeleccionCatalogoCP::Form_Load()
{
    m_cargado = false;
    // When no catalogue is found c is null: the label ends without a title, the column list stays
    // empty and Buscar only clears the grid.
    const CatalogoCP *c = CatalogoCartaPorte(CATALOGO);
    Label1->setText(QStringLiteral("Seleccionar valor del catálogo ") + (c ? c->titulo : QString()));
    CmbCondiciones->setCurrentIndex(0);
    CmbBuscarPor->clear();
    if (c)
        for (const auto &col : c->columnas)
            CmbBuscarPor->addItem(col.titulo);
    CmbBuscarPor->setCurrentIndex(CmbBuscarPor->count() > 0 ? 0 : -1);
    {
        const QSignalBlocker b(TxtValor);
        TxtValor->clear();
    }
    m_cargado = true;
    Buscar();
}

void frmSeleccionCatalogoCP::TxtValor_Change()
{
    if (!m_cargado)
        return;
    // start() restarts a running timer, so keys typed at 0, 100 and 200 ms lead to a single search
    // at 450 ms.
    if (CATALOGO == kCatColonia)
        m_pausa->start();
    else
        Buscar();
}

void frmSeleccionCatalogoCP::Buscar()
{
    // This search replaces a pending one. Stopping the timer also tells cmdAceptar_Click that the
    // grid already matches the text.
    m_pausa->stop();
    const CatalogoCP *c = CatalogoCartaPorte(CATALOGO);
    // An empty list reports index -1, which becomes 0 here. The condition's list position is cast
    // straight to CondicionBusqueda, so the order of TextosCondicionBusqueda() must match the
    // enum's values.
    const auto consulta = ConsultaCatalogo(CATALOGO, filtros(), qMax(0, CmbBuscarPor->currentIndex()),
                                           CondicionBusqueda(qMax(0, CmbCondiciones->currentIndex())), TxtValor->text());
    if (!c || consulta.sql.isEmpty()) {
        m_model->clear();
        return;
    }
    QSqlQuery q(m_db.handle());
    // QSqlQueryModel moves back and forth through its rows and does not accept a forward-only
    // query.
    q.setForwardOnly(false);
    bool ok = q.prepare(consulta.sql);
    for (const QVariant &p : consulta.parametros)
        q.addBindValue(p);
    ok = ok && q.exec();
    if (!ok) {
        // A missing catalogue or a lost connection: say so and stay open.
        const QString texto = q.lastError().text();
        m_model->clear();
        ui::messages().error(texto);
        return;
    }
    // The headings must come after this call: the model refuses a heading for a column that its
    // current query does not have.
    m_model->setQuery(std::move(q));
    // Headings set here: the engines fold column aliases differently.
    for (int i = 0; i < c->columnas.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, c->columnas[i].titulo);
    AjustarColumnasGrid();
    if (m_model->rowCount() > 0)
        DataGrid->setCurrentIndex(m_model->index(0, 0));
}

void frmSeleccionCatalogoCP::AjustarColumnasGrid()
{
    static const int anchos[] = {110, 380, 200};
    for (int i = 0; i < m_model->columnCount() && i < 3; ++i)
        DataGrid->setColumnWidth(i, anchos[i]);
}

void frmSeleccionCatalogoCP::cmdAceptar_Click()
{
    if (m_pausa->isActive())
        Buscar(); // the list accepted is the one for the text typed
    while (m_model->canFetchMore())
        m_model->fetchMore();
    // Target is a QPointer, so it reads null once its widget is destroyed. With no rows or no
    // target nothing is written, yet the dialog still closes as accepted.
    if (m_model->rowCount() > 0 && Target) {
        const QModelIndex actual = DataGrid->currentIndex();
        // Without a current row the first one is taken. Column 0 of the query is the key that goes
        // to the caller.
        const int fila = actual.isValid() ? actual.row() : 0;
        const QString clave = m_model->data(m_model->index(fila, 0)).toString();
        // An editable combo takes the key as text even if it is not in its list. A fixed combo
        // changes only when the key is one of its items.
        if (auto *combo = qobject_cast<QComboBox *>(Target.data())) {
            if (combo->isEditable())
                combo->setEditText(clave);
            else if (const int i = combo->findText(clave); i >= 0)
                combo->setCurrentIndex(i);
        } else if (auto *caja = qobject_cast<QLineEdit *>(Target.data())) {
            caja->setText(clave);
        }
    }
    accept();
}

void frmSeleccionCatalogoCP::cmdCerrar_Click()
{
    reject();
}

int frmSeleccionCatalogoCP::exec()
{
    Form_Load();
    return QDialog::exec();
}

void frmSeleccionCatalogoCP::done(int r)
{
    // A search still waiting must not run after the window has closed.
    m_pausa->stop();
    // A filter belongs to one opening only.
    ParameterTipoTransporte.clear();
    ParameterPais.clear();
    ParameterEstado.clear();
    ParameterCodigoPostal.clear();
    m_cargado = false;
    QDialog::done(r);
}

} // namespace nuv::cartaporte
