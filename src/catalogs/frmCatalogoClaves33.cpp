/*
 * Lets the user look up a product or unit key and writes the chosen one into a text box of the
 * form that asked for it. Mostrar() keeps a single window, notes the catalogue and the asking
 * form, and loads the full list when the window is new. Typing restarts a pause timer; when it
 * runs out, Buscar() has the query built and muestra() puts its rows in the grid. Accepting copies
 * the key of the current row and closes. CATALOGO picks the queries, the headers and the receiving
 * box, so it must be set before anything is loaded.
 */
#include "catalogs/frmCatalogoClaves33.h"

#include "platform/db/Search.h"
#include "platform/ui/Colocacion.h"
#include "shell/forms/Campos.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

namespace nuv::catalogs {

namespace {

// There are 1440 twips in an inch; at 96 pixels per inch that makes 15 per pixel. Divisions by it
// drop the remainder: 800 twips become 53 pixels.
constexpr int kTwipsPorPixel = 15;

// The QPointer turns null by itself when the window is destroyed, so a closed window is never
// reused.
QPointer<frmCatalogoClaves33>& unica()
{
    static QPointer<frmCatalogoClaves33> instance;
    return instance;
}

bool esProdServ(const QString& catalogo)
{
    return catalogo.toUpper() == QLatin1String("CLAVEPRODSERV");
}

bool esUnidad(const QString& catalogo)
{
    return catalogo.toUpper() == QLatin1String("CLAVEUNIDAD");
}

// Key first, description second: the headers and cmdAceptar_Click() rely on these positions. The
// texts end after the table name so that a WHERE can be appended.
const char* const kProdServ = "SELECT C_CLAVEPRODSERV AS ClaveProdServ, DESCRIPCION AS Descripcion FROM CAT_CLAVEPRODSERV";
const char* const kUnidad = "SELECT C_CLAVEUNIDAD AS ClaveUnidad, NOMBRE AS Nombre FROM CAT_CLAVEUNIDAD";

} // namespace

// An unknown catalogue gives an empty statement, which muestra() takes as nothing to do.
ConsultaClaves ConsultaCargaClaves(const QString& catalogo)
{
    if (esProdServ(catalogo))
        return {QString::fromLatin1(kProdServ), {}};
    if (esUnidad(catalogo))
        return {QString::fromLatin1(kUnidad), {}};
    return {};
}

// Builds the search without running it. By key, "4321" becomes the pattern "4321%"; by
// description, "cable" becomes "%cable%". UPPER on both sides makes the match ignore case.
ConsultaClaves ConsultaBuscaClaves(const QString& catalogo, ModoBusqueda modo, const QString& texto)
{
    const QString escaped = db::likeLiteral(texto);
    // Keys begin with the text; descriptions and names contain it.
    const auto busca = [&](const char* tabla, const char* columna, bool contiene, const QString& orden = {}) -> ConsultaClaves {
        // A condition that is never true empties the list but still returns both columns, so the
        // headers can be set as usual.
        if (!db::isSearchable(texto))
            return {QString::fromLatin1(tabla) + QStringLiteral(" WHERE 1 = 0"), {}};
        const QString patron = (contiene ? QStringLiteral("%") : QString()) + escaped + QLatin1Char('%');
        // The pattern travels as a bound value, so quotes in the typed text cannot end the SQL
        // string. The ordering has to come last, after the escape clause.
        return {QString::fromLatin1(tabla) + QStringLiteral(" WHERE UPPER(%1) LIKE UPPER(?)").arg(QLatin1String(columna)) +
                    db::kLikeEscape + orden,
                {patron}};
    };
    if (esProdServ(catalogo))
        return modo == ModoBusqueda::Clave ? busca(kProdServ, "C_CLAVEPRODSERV", false) : busca(kProdServ, "DESCRIPCION", true);
    if (esUnidad(catalogo))
        return modo == ModoBusqueda::Clave ? busca(kUnidad, "C_CLAVEUNIDAD", false)
                                           : busca(kUnidad, "NOMBRE", true, QStringLiteral(" ORDER BY NOMBRE"));
    return {};
}

// Builds the controls only; the rows wait for Form_Load(), because CATALOGO is not known yet.
frmCatalogoClaves33::frmCatalogoClaves33(db::Db& db, QWidget* parent) : QWidget(parent, Qt::Window), m_db(db)
{
    setObjectName(QStringLiteral("frmCatalogoClaves33"));
    setWindowTitle(QStringLiteral("Catálogo de Claves"));
    setAttribute(Qt::WA_DeleteOnClose);
    const auto place = [](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(left / kTwipsPorPixel, top / kTwipsPorPixel, width / kTwipsPorPixel, height / kTwipsPorPixel);
    };
    setFixedSize(7020 / kTwipsPorPixel, 6810 / kTwipsPorPixel);

    cmbBuscarPor = new QComboBox(this);
    cmbBuscarPor->setObjectName(QStringLiteral("cmbBuscarPor"));
    // A text box with its list: any text other than the description entry
    // searches by key; what is typed never joins the list.
    cmbBuscarPor->setEditable(true);
    cmbBuscarPor->setInsertPolicy(QComboBox::NoInsert);
    cmbBuscarPor->addItems({QStringLiteral("Buscar por Clave"), QStringLiteral("Buscar por Descripción")});
    cmbBuscarPor->setCurrentIndex(1);
    place(cmbBuscarPor, 90, 105, 2145, 315);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 2280, 105, 4575, 285);
    // This system's font runs wider than the design's: the mode box grows to
    // show its entries whole and the search box gives it the room.
    cmbBuscarPor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // right() is x + width - 1, hence the + 1 below. With a hint of 170 pixels the mode box ends
    // at 175, the search box starts at 179 and, ending at 456 as before, is 278 wide.
    if (cmbBuscarPor->sizeHint().width() > cmbBuscarPor->width()) {
        const int fin = Text1->geometry().right();
        cmbBuscarPor->resize(cmbBuscarPor->sizeHint().width(), cmbBuscarPor->height());
        const int desde = qMax(Text1->x(), cmbBuscarPor->geometry().right() + 4);
        Text1->setGeometry(desde, Text1->y(), fin - desde + 1, Text1->height());
    }
    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    place(DataGrid1, 30, 480, 6945, 5505);
    cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    place(cmdAceptar, 5040, 6120, 800, 600);
    cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));
    place(cmdCerrar, 6000, 6120, 800, 600);

    m_model = new QSqlQueryModel(this);
    DataGrid1->setModel(m_model);

    // Typing is searched once the user pauses, not at every keystroke.
    m_pausa = new QTimer(this);
    m_pausa->setSingleShot(true);
    m_pausa->setInterval(kPausaEscrituraMs);
    connect(m_pausa, &QTimer::timeout, this, &frmCatalogoClaves33::Buscar);
    connect(Text1, &QLineEdit::textChanged, this, &frmCatalogoClaves33::Text1_Change);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmCatalogoClaves33::cmdAceptar_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &frmCatalogoClaves33::cmdCerrar_Click);
    connect(DataGrid1, &QTableView::doubleClicked, this, [this] { cmdAceptar_Click(); });
}

frmCatalogoClaves33::~frmCatalogoClaves33() = default;

frmCatalogoClaves33* frmCatalogoClaves33::instancia()
{
    return unica().data();
}

// A window already open keeps the connection it was created with; db is used only for a new one.
frmCatalogoClaves33* frmCatalogoClaves33::Mostrar(db::Db& db, const QString& catalogo, QWidget* formulario)
{
    QPointer<frmCatalogoClaves33>& w = unica();
    const bool nueva = !w;
    if (nueva)
        w = new frmCatalogoClaves33(db);
    // An open window keeps its list until the next search.
    w->CATALOGO = catalogo;
    w->FORMULARIO = formulario;
    // Runs after CATALOGO is set, since the first query depends on it.
    if (nueva)
        w->Form_Load();
    w->show();
    w->raise();
    return w;
}

void frmCatalogoClaves33::Form_Load()
{
    ui::colocaEnEsquina(this);
    LlenarGrid();
}

void frmCatalogoClaves33::LlenarGrid()
{
    muestra(ConsultaCargaClaves(CATALOGO));
}

void frmCatalogoClaves33::muestra(const ConsultaClaves& consulta)
{
    if (consulta.sql.isEmpty())
        return;
    QSqlQuery q(m_db.handle());
    q.prepare(consulta.sql);
    for (const QVariant& p : consulta.params)
        q.addBindValue(p);
    // The values were bound in the order of the question marks. The model then takes the query
    // over by move and reads its rows from it.
    q.exec();
    m_model->setQuery(std::move(q));
    // Headers are set here: engines fold unquoted aliases differently.
    m_model->setHeaderData(0, Qt::Horizontal, QStringLiteral("Clave"));
    m_model->setHeaderData(1, Qt::Horizontal, esProdServ(CATALOGO) ? QStringLiteral("Descripción") : QStringLiteral("Nombre"));
    FormatoGrid();
    // Selecting the first row lets the user accept at once after a search.
    if (m_model->rowCount() > 0)
        DataGrid1->setCurrentIndex(m_model->index(0, 0));
}

void frmCatalogoClaves33::FormatoGrid()
{
    forms::anchosTwips(DataGrid1, {1500, 4800});
}

void frmCatalogoClaves33::Text1_Change()
{
    // start() on a running timer begins the wait again, so a word typed without pausing causes one
    // search.
    m_pausa->start();
}

void frmCatalogoClaves33::Buscar()
{
    // Stops a pending wait when called from cmdAceptar_Click(), so the same text is not searched
    // twice.
    m_pausa->stop();
    const ModoBusqueda modo = cmbBuscarPor->currentText() == QStringLiteral("Buscar por Descripción")
        ? ModoBusqueda::Descripcion
        : ModoBusqueda::Clave;
    muestra(ConsultaBuscaClaves(CATALOGO, modo, Text1->text()));
}

// A search still pending runs first and moves the selection to its first row, which is then the
// one accepted. With no rows, or no asking form, the window just closes.
void frmCatalogoClaves33::cmdAceptar_Click()
{
    if (m_pausa->isActive())
        Buscar(); // the list the user sees must match the text typed
    if (m_model->rowCount() > 0 && FORMULARIO) {
        const QModelIndex current = DataGrid1->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const QString clave = m_model->data(m_model->index(row, 0)).toString();
        // The receiving box is found by object name in the asking form; if a form names it
        // otherwise, nothing is written.
        const char* receptor = esProdServ(CATALOGO) ? "txtClaveProdServ" : esUnidad(CATALOGO) ? "txtClaveUnidad" : nullptr;
        if (receptor) {
            if (auto* box = FORMULARIO->findChild<QLineEdit*>(QLatin1String(receptor)))
                box->setText(clave);
        }
    }
    // Closing deletes the window through WA_DeleteOnClose, later from the event loop, so this
    // method can still finish.
    close();
}

void frmCatalogoClaves33::cmdCerrar_Click()
{
    close();
}

} // namespace nuv::catalogs
