#pragma once
// What an outside tool (pdftotext, zbarimg...) prints, empty when it fails
// to finish within a minute.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace nuv::test {

inline QString salida(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The QR codes a phone reads on pages `primera`..`ultima` of a PDF file (all
// of them when `ultima` is 0), one text each, page by page. Each page is
// rendered at 200 dpi in grey, beside `imagen` as `imagen`-N.pgm, and removed
// once read: an uncompressed picture costs a tenth of a PNG to write. Only
// QR codes are looked for.
inline QStringList QrsDePaginas(const QString &pdf, const QString &imagen, int primera = 1, int ultima = 0)
{
    QStringList args{QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), QStringLiteral("-f"), QString::number(primera)};
    if (ultima > 0)
        args << QStringLiteral("-l") << QString::number(ultima);
    salida(QStringLiteral("pdftoppm"), args << pdf << imagen);
    // pdftoppm pads the page number to the width of the document's last one.
    const QFileInfo base(imagen);
    QStringList paginas = QDir(base.absolutePath()).entryList({base.fileName() + QStringLiteral("-*.pgm")}, QDir::Files, QDir::Name);
    std::sort(paginas.begin(), paginas.end(), [](const QString &a, const QString &b) {
        return a.section(u'-', -1).section(u'.', 0, 0).toInt() < b.section(u'-', -1).section(u'.', 0, 0).toInt();
    });
    QStringList codigos;
    for (const QString &p : paginas) {
        const QString archivo = base.absolutePath() + u'/' + p;
        codigos += salida(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                     QStringLiteral("-Sqrcode.enable"), archivo}).split(u'\n', Qt::SkipEmptyParts);
        QFile::remove(archivo);
    }
    return codigos;
}

// The text of the QR code on one page of a PDF file; empty when none reads.
inline QString QrDePagina(const QString &pdf, int pagina, const QString &imagen)
{
    return QrsDePaginas(pdf, imagen, pagina, pagina).join(u'\n').trimmed();
}

// The words a PDF prints over other words, one line each as the checker of
// printed pages lists them; empty when there are none.
inline QString Sobreimpresiones(const QString &checker, const QString &pdf)
{
    QProcess p;
    p.start(checker, {pdf});
    if (!p.waitForFinished(60000))
        return QStringLiteral("%1 did not finish").arg(checker);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return out.isEmpty() ? QStringLiteral("%1 failed: %2").arg(checker, QString::fromUtf8(p.readAllStandardError())) : out;
}

// The text of the first QR code found on the pages of a PDF file, page by
// page (the stamp block may come after the lines); empty when none reads.
inline QString QrDelDocumento(const QString &pdf, const QString &png)
{
    const int paginas = salida(QStringLiteral("pdfinfo"), {pdf})
                            .section(QStringLiteral("Pages:"), 1)
                            .section(u'\n', 0, 0)
                            .trimmed()
                            .toInt();
    QString qr;
    for (int p = 1; p <= paginas && qr.isEmpty(); ++p)
        qr = QrDePagina(pdf, p, png);
    return qr;
}

} // namespace nuv::test
