#pragma once
// The export destination window shared by every report viewer: format, file
// and the format's options, then the export of the shown report's pages.
// DestinoExportar holds the choices and does the work; FrmDestinoExportar is
// the window over it.

#include "platform/report/Document.h"
#include "platform/report/Export.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace nuv::printing {

enum FormatoExportacion { FormatoRTF = 0, FormatoPDF = 1, FormatoHTML = 2, FormatoXLS = 3, FormatoTIF = 4, FormatoTexto = 5 };

class DestinoExportar {
public:
    static QStringList formatos();
    // File-dialog filter of a format's browse button (Qt form).
    static QString filtro(int formato);
    static QStringList versionesAcrobat();
    static QStringList calidadesJpg();
    static QStringList versionesHtml();
    static QStringList formatosToc();
    static QStringList versionesXls();

    // Puts an extension on a file name: an existing one is replaced, a name
    // without one gets ".E" when addIfMissing is true. A dot inside a folder
    // name does not count.
    static QString ChangeFileExtension(const QString& fileName, const QString& extension, bool addIfMissing);
    // The number a text starts with (0 when none), rounded half to even.
    static int numeroInicial(const QString& text);
    // Message text of an error: the number (a blank before a non-negative
    // one), " - " and the description.
    static QString textoError(int numero, const QString& descripcion);

    // The shown report's pages; set by the viewer's Exportar tool.
    std::shared_ptr<const report::Document> Reporte;

    int formato = -1; // none chosen
    std::array<QString, 6> archivo;
    // PDF
    int versionAcrobat = 1;
    int calidadJpg = 2;
    QStringList fuentesNoIncorporadas; // in list order
    // HTML
    QString carpetaHtml;
    QString carpetaImagenes;
    QString tituloHtml;
    QString juegoCaracteres;
    int versionHtml = 1;
    int formatoToc = 0;
    bool unaSolaPagina = false, archivoMime = false, crearFrames = false, crearCss = false;
    // Excel
    int versionXls = 5;
    QString altoMinRenglon = QStringLiteral("128");
    QString anchoMinColumna = QStringLiteral("1011");
    QString espacioBorde = QStringLiteral("59");
    bool quitarEspacios = true, mostrarMargen = true, multiplesHojas = true, saltosPagina = true, limitesDobles = true,
         alturaAutomatica = true;
    // Text
    QString delimitador;
    bool unicode = false;
    bool quitarLineasVacias = false;

    // Values handed to the PDF and Excel filters.
    int calidadJpgValor() const;
    int versionXlsValor() const;
    QString fuentesNoIncorporadasTexto() const;
    // Name of the file the chosen format writes.
    QString archivoDestino() const;

    enum class Resultado { SinAccion, Exportado, Error };
    // "Aceptar": nothing when there are no pages, no format or no file name;
    // otherwise exports and reports the outcome.
    Resultado aceptar(QString* error = nullptr) const;
};

// The window. One instance serves every viewer; it is modeless.
class FrmDestinoExportar : public QDialog {
    Q_OBJECT
public:
    static FrmDestinoExportar* instancia();
    explicit FrmDestinoExportar(QWidget* parent = nullptr);

    DestinoExportar& modelo() { return m_modelo; }
    void seleccionarFormato(int index);
    // Reads the controls into the model, exports and closes; on error shows
    // the error box and stays open.
    void btnOK_Click();

private:
    void leerControles();
    void buscarArchivo(int index);
    QString guardarComo(const QString& titulo, const QString& filtro);

    DestinoExportar m_modelo;
    QComboBox* m_formato = nullptr;
    QStackedWidget* m_paneles = nullptr;
    std::array<QLineEdit*, 6> m_archivos{};
    static QPointer<FrmDestinoExportar> s_instancia;
};

// The image guide shown beside the company window's picture choosers; closes
// when it loses the focus.
class FrmFormatoImagenes : public QDialog {
    Q_OBJECT
public:
    explicit FrmFormatoImagenes(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace nuv::printing
