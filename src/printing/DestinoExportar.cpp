/*
 * Exports a report to a file in one of six formats, with a window to choose the options. The
 * position in the format list ties everything together: it picks the option page, the file name
 * entry and the branch of aceptar. The window builds its pages at once; pressing OK copies the
 * controls into the model by object name, and the model then works out path and options and calls
 * the matching writer. Success closes the window, an error keeps it open. A second, independent
 * window shows the accepted image sizes.
 */
#include "printing/DestinoExportar.h"

#include "platform/text/Decimal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nuv::printing {

// The combo box index becomes formato directly, so the order must match the Formato constants and
// the order in which the window builds its pages.
QStringList DestinoExportar::formatos()
{
    return {QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("Portable Document Format (PDF)"), QStringLiteral("HTML"),
            QStringLiteral("Microsoft Excel Worksheet (XLS)"), QStringLiteral("Tagged Image Format (TIF)"), QStringLiteral("Text")};
}

QString DestinoExportar::filtro(int formato)
{
    switch (formato) {
    case FormatoRTF: return QStringLiteral("Rich Text Format (*.rtf *.RTF)");
    case FormatoPDF: return QStringLiteral("Portable Document Format (*.pdf *.PDF)");
    case FormatoXLS: return QStringLiteral("Microsoft Excel Document (*.xlsx *.XLSX)");
    case FormatoTIF: return QStringLiteral("Tagged Image Format (*.tif *.TIF)");
    case FormatoTexto: return QStringLiteral("Documento de Texto (*.txt *.TXT)");
    default: return {};
    }
}

QStringList DestinoExportar::versionesAcrobat()
{
    return {QStringLiteral("0 - Acrobat 2.1"), QStringLiteral("1 - Acrobat 3.x"), QStringLiteral("2 - Acrobat 4.x")};
}

// Has to stay in step with calidadJpgValor, which computes the number from the position and does
// not read these texts.
QStringList DestinoExportar::calidadesJpg()
{
    return {QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100")};
}

QStringList DestinoExportar::versionesHtml()
{
    return {QStringLiteral("0 - HTML 3.2"), QStringLiteral("1 - Dynamic HTML")};
}

QStringList DestinoExportar::formatosToc()
{
    return {QStringLiteral("0 - None"), QStringLiteral("1 - Simple HTML"), QStringLiteral("2 - Dynamic HTML"), QStringLiteral("3 - XML")};
}

QStringList DestinoExportar::versionesXls()
{
    return {QStringLiteral("2.x"), QStringLiteral("3.x"), QStringLiteral("4.x"), QStringLiteral("5.x"), QStringLiteral("7.x"),
            QStringLiteral("8.x")};
}

// Scans back for the last dot and stops at a path separator, so a dot in a folder name is not
// taken for an extension: C:\v1.2\factura with pdf gives C:\v1.2\factura.pdf when addIfMissing is
// set, and a.b.rtf gives a.b.pdf. The dot found is kept, so extension is passed without one. An
// empty name with addIfMissing becomes a bare .pdf.
QString DestinoExportar::ChangeFileExtension(const QString& fileName, const QString& extension, bool addIfMissing)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == QLatin1Char('.'))
            return fileName.left(i + 1) + extension;
        if (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            break;
    }
    return addIfMissing ? fileName + QLatin1Char('.') + extension : fileName;
}

int DestinoExportar::numeroInicial(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(m.captured(1), &ok);
    if (!ok)
        return 0;
    bool intOk = false;
    const qlonglong v = d.roundBankers(0).toString(0).toLongLong(&intOk);
    // The rounded value did not fit in 64 bits, so the sign alone picks the limit of int.
    if (!intOk)
        return d.isNegative() ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    // A value such as 3000000000 fits 64 bits but not int and is held at 2147483647.
    return int(std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A number that is not negative gets a blank where the minus sign would stand: 5 gives ' 5 - ' and
// -3 gives '-3 - ' before the description.
QString DestinoExportar::textoError(int numero, const QString& descripcion)
{
    return (numero >= 0 ? QStringLiteral(" ") : QString()) + QString::number(numero) + QStringLiteral(" - ") + descripcion;
}

// Position 2 gives (2 + 1) * 25 = 75. The clamp turns -1, a combo box without a choice, into 25
// and anything above 3 into 100.
int DestinoExportar::calidadJpgValor() const
{
    return (std::clamp(calidadJpg, 0, 3) + 1) * 25;
}

int DestinoExportar::versionXlsValor() const
{
    static const int versions[] = {2, 3, 4, 5, 7, 8};
    return versions[std::clamp(versionXls, 0, 5)];
}

QString DestinoExportar::fuentesNoIncorporadasTexto() const
{
    QString out;
    for (const QString& f : fuentesNoIncorporadas)
        out += f + QLatin1Char(';');
    return out;
}

// Gives the path the writer will use. The format's extension replaces one the user typed:
// informe.doc exported as RTF becomes informe.rtf. The range test must come before archivo is
// indexed.
QString DestinoExportar::archivoDestino() const
{
    if (formato < 0 || formato > 5)
        return {};
    const QString name = archivo[std::size_t(formato)];
    switch (formato) {
    case FormatoRTF: return ChangeFileExtension(name, QStringLiteral("rtf"), true);
    case FormatoPDF: return ChangeFileExtension(name, QStringLiteral("pdf"), true);
    case FormatoXLS: return ChangeFileExtension(name, QStringLiteral("xlsx"), true);
    case FormatoTIF: return ChangeFileExtension(name, QStringLiteral("tif"), true);
    case FormatoTexto: return ChangeFileExtension(name, QStringLiteral("txt"), true);
    case FormatoHTML: {
        // The file box holds the page's name prefix; the folder box, when
        // given, the folder it goes in.
        const QString file = ChangeFileExtension(name, QStringLiteral("html"), true);
        if (carpetaHtml.trimmed().isEmpty() || QFileInfo(file).isAbsolute())
            return file;
        // The folder button opens a save dialog, so the box may hold a path whose last part is no
        // folder. Then its parent is used: /datos/web/pagina and the file informe.html give
        // /datos/web/informe.html.
        const QFileInfo folder(carpetaHtml);
        return QDir(folder.isDir() ? folder.absoluteFilePath() : folder.absolutePath()).filePath(file);
    }
    default: return {};
    }
}

// Runs the export without changing the model. SinAccion means there was nothing to do: no report,
// no format or no file name. error is written only for Resultado::Error and may be null.
DestinoExportar::Resultado DestinoExportar::aceptar(QString* error) const
{
    // The order matters: the range of formato is tested before archivo is indexed. The raw name is
    // tested because archivoDestino would turn an empty one into a bare extension.
    if (!Reporte || formato < 0 || formato > 5 || archivo[std::size_t(formato)].isEmpty())
        return Resultado::SinAccion;
    const QString path = archivoDestino();
    report::ExportResult r;
    switch (formato) {
    case FormatoRTF: r = report::exportRtf(*Reporte, path); break;
    case FormatoPDF: {
        // Acrobat 2.1, 3.x and 4.x read PDF 1.1, 1.2 and 1.3. No font is
        // embedded by the file's own writer, so the fonts not to embed hold
        // already.
        report::PdfOptions o;
        o.settings.minorVersion = std::clamp(versionAcrobat, 0, 2) + 1;
        o.settings.jpegQuality = calidadJpgValor();
        r = report::exportPdf(*Reporte, path, o);
        break;
    }
    case FormatoHTML: {
        report::HtmlOptions o;
        o.title = tituloHtml;
        if (!juegoCaracteres.trimmed().isEmpty())
            o.charset = juegoCaracteres.trimmed();
        r = report::exportHtml(*Reporte, path, o);
        break;
    }
    case FormatoXLS: {
        report::XlsxOptions o;
        o.multiSheet = multiplesHojas;
        o.autoRowHeight = alturaAutomatica;
        // These three are free text from the window; one without a leading number counts as 0.
        o.minRowHeight = numeroInicial(altoMinRenglon);
        o.minColumnWidth = numeroInicial(anchoMinColumna);
        o.borderSpace = numeroInicial(espacioBorde);
        o.trimEmptySpace = quitarEspacios;
        o.showMarginSpace = mostrarMargen;
        o.pageBreaks = saltosPagina;
        o.doubleBoundaries = limitesDobles;
        r = report::exportXlsx(*Reporte, path, o);
        break;
    }
    case FormatoTIF: r = report::exportTiff(*Reporte, path); break;
    case FormatoTexto: {
        report::TextOptions o;
        o.delimiter = delimitador;
        o.unicode = unicode;
        o.suppressEmptyLines = quitarLineasVacias;
        r = report::exportText(*Reporte, path, o);
        break;
    }
    default: break;
    }
    if (r.ok)
        return Resultado::Exportado;
    if (error)
        *error = textoError(r.code, r.message);
    return Resultado::Error;
}

QPointer<FrmDestinoExportar> FrmDestinoExportar::s_instancia;

// While the window is open, a call returns the same one with the choices made so far; once it is
// closed and deleted, the QPointer is null and a new one is built. The window has no parent and
// deletes itself on closing, so callers must neither delete it nor keep the pointer.
FrmDestinoExportar* FrmDestinoExportar::instancia()
{
    if (!s_instancia)
        s_instancia = new FrmDestinoExportar();
    return s_instancia;
}

namespace {

// These helpers give each control the object name by which leerControles finds it later; the
// parent owns the control. A current of -1 leaves the box without a choice.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int current)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text, bool on)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

// Builds the pages up front, so leerControles can read all controls whichever format is chosen.
// They must be added in the order of the formats, since a page is found by its position.
FrmDestinoExportar::FrmDestinoExportar(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDestinoExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    setModal(false);

    auto* root = new QVBoxLayout(this);
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("picBanner"));
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::Base);
    auto* bl = new QVBoxLayout(banner);
    auto* title = new QLabel(QStringLiteral("Exportar el Reporte"), banner);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* subtitle = new QLabel(QStringLiteral("Seleccionar las opciones del archivo a exportar"), banner);
    subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    bl->addWidget(title);
    bl->addWidget(subtitle);
    root->addWidget(banner);

    auto* form = new QFormLayout();
    m_formato = combo(this, "cboExportFormat", DestinoExportar::formatos(), -1);
    form->addRow(QStringLiteral("&Formato Destino:"), m_formato);
    m_paneles = new QStackedWidget(this);
    m_paneles->setObjectName(QStringLiteral("picOptions"));
    // Page 0 is the blank one, which moves each format's page up by one: the format at position 1
    // has page 2.
    m_paneles->addWidget(new QWidget(m_paneles)); // nothing chosen yet
    form->addRow(QStringLiteral("&Opciones:"), m_paneles);
    root->addLayout(form);

    // Adds a page with the file name row and returns its layout, so that the caller can append
    // that format's options. It also fills m_archivos, whose entries leerControles dereferences,
    // so each format needs its call.
    auto filePanel = [this](int index, bool browse) {
        auto* panel = new QWidget(m_paneles);
        panel->setObjectName(QStringLiteral("picOptions_%1").arg(index));
        auto* f = new QFormLayout(panel);
        auto* row = new QHBoxLayout();
        m_archivos[std::size_t(index)] = edit(panel, "txtFilename");
        m_archivos[std::size_t(index)]->setObjectName(QStringLiteral("txtFilename_%1").arg(index));
        row->addWidget(m_archivos[std::size_t(index)]);
        if (browse) {
            auto* b = new QPushButton(QStringLiteral("..."), panel);
            b->setObjectName(QStringLiteral("btnBrowse_%1").arg(index));
            connect(b, &QPushButton::clicked, this, [this, index] { buscarArchivo(index); });
            row->addWidget(b);
        }
        f->addRow(index == FormatoHTML ? QStringLiteral("Prefijo  Archivo:") : QStringLiteral("Archivo:"), row);
        m_paneles->addWidget(panel);
        return f;
    };

    // The combo boxes and measures start from the model's defaults, but on OK the controls
    // overwrite the model, so what the window shows is what counts.
    const DestinoExportar& d = m_modelo;
    filePanel(FormatoRTF, true);

    QFormLayout* pdf = filePanel(FormatoPDF, true);
    pdf->addRow(QStringLiteral("Versión de Acrobat:"), combo(this, "cboAcrobatVersion", DestinoExportar::versionesAcrobat(), d.versionAcrobat));
    pdf->addRow(QStringLiteral("Calidad del JPG:"), combo(this, "cboPDFJPGQuality", DestinoExportar::calidadesJpg(), d.calidadJpg));
    auto* fonts = new QListWidget(this);
    fonts->setObjectName(QStringLiteral("lstPDFFonts"));
    fonts->setSelectionMode(QAbstractItemView::MultiSelection);
    fonts->addItems(QFontDatabase::families());
    pdf->addRow(QStringLiteral("Fuentes No Incorporadas:"), fonts);

    QFormLayout* html = filePanel(FormatoHTML, false);
    // Makes a text box with a button that fills it. The slot keeps e and dialogTitle as copies,
    // since this call's parameters and locals are gone when the button is pressed. A cancelled
    // dialog leaves the box as it was.
    auto folderRow = [this, html](const char* editName, const char* buttonName, const QString& label, const QString& dialogTitle) {
        auto* row = new QHBoxLayout();
        QLineEdit* e = edit(this, editName);
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QLatin1String(buttonName));
        connect(b, &QPushButton::clicked, this, [this, e, dialogTitle] {
            const QString p = guardarComo(dialogTitle, QString());
            if (!p.isEmpty())
                e->setText(p);
        });
        row->addWidget(e);
        row->addWidget(b);
        html->addRow(label, row);
    };
    folderRow("txtHTMLFolder", "btnHTMLFolder", QStringLiteral("Carpeta HTML:"), QStringLiteral("Seleccionar la carpeta de las páginas HTML"));
    folderRow("txtAuxFolder", "btnAuxFolder", QStringLiteral("Carpeta Imágenes:"), QStringLiteral("Seleccione la carpeta de imágenes de HTML"));
    html->addRow(QStringLiteral("Título:"), edit(this, "txtHTMLTitle"));
    html->addRow(QStringLiteral("Set de Caracteres:"), edit(this, "txtHTMLCharset"));
    html->addRow(QStringLiteral("Formato HTML:"), combo(this, "cboHTMLVersion", DestinoExportar::versionesHtml(), d.versionHtml));
    QComboBox* toc = combo(this, "cboTOCFormat", DestinoExportar::formatosToc(), d.formatoToc);
    toc->setToolTip(QStringLiteral("Formato de la Tabla de Contenido"));
    html->addRow(QStringLiteral("Formato TOC:"), toc);
    html->addRow(check(this, "chkSinglePage", QStringLiteral("Una Sola Página"), false));
    html->addRow(check(this, "chkMHTArchive", QStringLiteral("Crear Archivo MIME"), false));
    html->addRow(check(this, "chkCreateFrameset", QStringLiteral("Crear Frames"), false));
    html->addRow(check(this, "chkCreateCSS", QStringLiteral("Crear CSS"), false));

    QFormLayout* xls = filePanel(FormatoXLS, true);
    xls->addRow(QStringLiteral("Versión:"), combo(this, "cboXLSVersion", DestinoExportar::versionesXls(), d.versionXls));
    // The value stays text here; aceptar converts it with numeroInicial, so 15.5 is taken as 16.
    auto twips = [this, xls](const char* name, const QString& label, const QString& value) {
        auto* row = new QHBoxLayout();
        row->addWidget(edit(this, name, value));
        row->addWidget(new QLabel(QStringLiteral("Twips"), this));
        xls->addRow(label, row);
    };
    twips("txtXLSMinRowHeight", QStringLiteral("Altura Mín Renglón:"), d.altoMinRenglon);
    twips("txtXLSMinColumnWidth", QStringLiteral("Ancho Mín Columna:"), d.anchoMinColumna);
    twips("txtXLSBorderSpace", QStringLiteral("Espacio del Borde:"), d.espacioBorde);
    xls->addRow(check(this, "chkXLSTrimEmptySpace", QStringLiteral("Quitar Espacios Vacíos"), true));
    xls->addRow(check(this, "chkXLSShowMarginSpace", QStringLiteral("Mostrar Margen"), true));
    xls->addRow(check(this, "chkXLSMultisheet", QStringLiteral("Generar Múltiples Hojas"), true));
    xls->addRow(check(this, "chkXLSGenPageBreaks", QStringLiteral("Generar Saltos de Página"), true));
    xls->addRow(check(this, "chkXLSDoubleBoundaries", QStringLiteral("Límites Dobles"), true));
    xls->addRow(check(this, "chkXLSAutoRowHeight", QStringLiteral("Altura de Renglón Automática"), true));

    // This page has no options, yet it must stand here: without it the text page would move up and
    // show under the wrong format.
    filePanel(FormatoTIF, true);

    QFormLayout* txt = filePanel(FormatoTexto, true);
    txt->addRow(QStringLiteral("Delimitador de Texto:"), edit(this, "txtTXTTextDelimiter"));
    txt->addRow(check(this, "chkTXTUnicode", QStringLiteral("Unicode"), false));
    txt->addRow(check(this, "chkTXTSupressEmptyLines", QStringLiteral("Quitar Líneas Vacías"), false));

    connect(m_formato, &QComboBox::currentIndexChanged, this, &FrmDestinoExportar::seleccionarFormato);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FrmDestinoExportar::btnOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

// Serves both the combo box signal and direct calls. A direct call sets the combo box, whose
// signal calls this again with the same index; that second pass finds the box already in place and
// ends.
void FrmDestinoExportar::seleccionarFormato(int index)
{
    m_modelo.formato = index;
    // Position 3 shows page 4; -1 or any other number outside 0 to 5 shows the blank page 0.
    m_paneles->setCurrentIndex(index >= 0 && index <= 5 ? index + 1 : 0);
    if (m_formato->currentIndex() != index)
        m_formato->setCurrentIndex(index);
}

QString FrmDestinoExportar::guardarComo(const QString& titulo, const QString& filtro)
{
    return QFileDialog::getSaveFileName(this, titulo, QString(), filtro);
}

void FrmDestinoExportar::buscarArchivo(int index)
{
    const QString p = guardarComo(QString(), DestinoExportar::filtro(index));
    if (!p.isEmpty())
        m_archivos[std::size_t(index)]->setText(p);
}

// Copies the controls into the model. The lookups by name are dereferenced directly, so each name
// and control type must match what the constructor sets; a control renamed there has to be renamed
// here too.
void FrmDestinoExportar::leerControles()
{
    DestinoExportar& d = m_modelo;
    d.formato = m_formato->currentIndex();
    for (std::size_t i = 0; i < m_archivos.size(); ++i)
        d.archivo[i] = m_archivos[i]->text();
    auto comboIndex = [this](const char* n) { return findChild<QComboBox*>(QLatin1String(n))->currentIndex(); };
    auto text = [this](const char* n) { return findChild<QLineEdit*>(QLatin1String(n))->text(); };
    auto checked = [this](const char* n) { return findChild<QCheckBox*>(QLatin1String(n))->isChecked(); };
    d.versionAcrobat = comboIndex("cboAcrobatVersion");
    d.calidadJpg = comboIndex("cboPDFJPGQuality");
    // Emptied first because the window stays open after a failed export; a second OK would
    // otherwise list the fonts twice.
    d.fuentesNoIncorporadas.clear();
    auto* fonts = findChild<QListWidget*>(QStringLiteral("lstPDFFonts"));
    for (int i = 0; i < fonts->count(); ++i) {
        if (fonts->item(i)->isSelected())
            d.fuentesNoIncorporadas << fonts->item(i)->text();
    }
    d.carpetaHtml = text("txtHTMLFolder");
    d.carpetaImagenes = text("txtAuxFolder");
    d.tituloHtml = text("txtHTMLTitle");
    d.juegoCaracteres = text("txtHTMLCharset");
    d.versionHtml = comboIndex("cboHTMLVersion");
    d.formatoToc = comboIndex("cboTOCFormat");
    d.unaSolaPagina = checked("chkSinglePage");
    d.archivoMime = checked("chkMHTArchive");
    d.crearFrames = checked("chkCreateFrameset");
    d.crearCss = checked("chkCreateCSS");
    d.versionXls = comboIndex("cboXLSVersion");
    d.altoMinRenglon = text("txtXLSMinRowHeight");
    d.anchoMinColumna = text("txtXLSMinColumnWidth");
    d.espacioBorde = text("txtXLSBorderSpace");
    d.quitarEspacios = checked("chkXLSTrimEmptySpace");
    d.mostrarMargen = checked("chkXLSShowMarginSpace");
    d.multiplesHojas = checked("chkXLSMultisheet");
    d.saltosPagina = checked("chkXLSGenPageBreaks");
    d.limitesDobles = checked("chkXLSDoubleBoundaries");
    d.alturaAutomatica = checked("chkXLSAutoRowHeight");
    d.delimitador = text("txtTXTTextDelimiter");
    d.unicode = checked("chkTXTUnicode");
    d.quitarLineasVacias = checked("chkTXTSupressEmptyLines");
}

// Reads the controls first, because the model does not follow them while the user edits. With
// SinAccion the window stays open as it is.
void FrmDestinoExportar::btnOK_Click()
{
    leerControles();
    // Override cursors stack, so this one must be taken back before the message box appears, or
    // the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const auto r = m_modelo.aceptar(&error);
    QApplication::restoreOverrideCursor();
    if (r == DestinoExportar::Resultado::Exportado) {
        close();
    } else if (r == DestinoExportar::Resultado::Error) {
        // open() returns at once, so the box must outlive this function: it is allocated on the
        // heap and deletes itself on closing. The export window keeps its choices for another try.
        auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Error al Exportar el Documento"), error,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

FrmFormatoImagenes::FrmFormatoImagenes(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmFormatoImagenes"));
    setWindowTitle(QStringLiteral("Guía de Imagenes"));
    auto* lay = new QVBoxLayout(this);
    auto label = [this, lay](const QString& text, bool heading = false) {
        auto* l = new QLabel(text, this);
        if (heading) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        lay->addWidget(l);
    };
    auto sizes = [&](const QString& ancho, const QString& alto, const QString& maximo) {
        auto* grid = new QFormLayout();
        grid->addRow(QStringLiteral("Ancho:"), new QLabel(ancho, this));
        grid->addRow(QStringLiteral("Alto:"), new QLabel(alto, this));
        grid->addRow(QStringLiteral("Resolución:"), new QLabel(QStringLiteral("72 Pixeles/Pulgada"), this));
        grid->addRow(QStringLiteral("Tamaño Maximo:"), new QLabel(maximo, this));
        lay->addLayout(grid);
    };
    label(QStringLiteral("Los Formatos de Imagenes aceptadas son:"), true);
    label(QStringLiteral("JPG y Gif"));
    label(QStringLiteral("Dimensiones para la Imagen de Logotipo:"), true);
    label(QStringLiteral("Las Dimensiones para el Logotipo son:"));
    // The centimetres follow from 72 pixels per inch: 115 / 72 = 1.597 inches, times 2.54 is 4.06
    // cm. A changed pixel size needs its text worked out the same way.
    sizes(QStringLiteral("115 Pixeles (4.06cm)"), QStringLiteral("72 Pixeles (2.54cm)"), QStringLiteral("50 Kbytes"));
    label(QStringLiteral("Dimensiones para la Imagen de Promoción y para la imagen de  Cupones:"), true);
    label(QStringLiteral("Las Dimensiones para las imagenes de Promomociones y Cupones son:"));
    sizes(QStringLiteral("576 Pixeles (20.32cm)"), QStringLiteral("72 Pixeles (2.54cm)"), QStringLiteral("100 Kbytes"));
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cmdCerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::close);
    lay->addWidget(cerrar, 0, Qt::AlignRight);
}

// Makes the window behave like a popup: it closes as soon as it stops being the active window.
// isVisible() keeps a deactivation that arrives once the window is hidden from asking for a second
// close.
void FrmFormatoImagenes::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

} // namespace nuv::printing
