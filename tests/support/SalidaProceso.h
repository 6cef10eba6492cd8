#pragma once
// What an outside tool (pdftotext, zbarimg...) prints, empty when it fails
// to finish within a minute.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace nuv::test {

inline QString salida(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the QR code on one page of a PDF file (rendered beside it as
// `png` + ".png"); empty when none reads.
inline QString QrDePagina(const QString &pdf, int pagina, const QString &png)
{
    const QString n = QString::number(pagina);
    salida(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                       QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, png});
    return salida(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png + QStringLiteral(".png")}).trimmed();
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
