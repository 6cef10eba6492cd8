#pragma once
// Import workbooks written by the tests, in both formats: .xlsx through the
// program's writer and .xls (BIFF8 in a compound file) by a small writer of
// our own, since nothing on this system writes that format.

#include "platform/excel/WorkbookWriter.h"
#include "support/TestPaths.h"

#include <QMap>

namespace nuv::test {

using FilaLibro = QMap<QString, excel::Cell>;

struct HojaLibro {
    QString nombre;
    QStringList columnas;
    QList<FilaLibro> filas;
};

bool EscribirXls(const QString &ruta, const std::vector<excel::SheetData> &hojas, QString *error);
// The sheets with the header amounts (SUBTOTAL, DESCUENTO, TOTAL and the tax
// totals) of every document filled in from its lines and taxes, as a user's
// workbook carries them; a cell a row already gives is kept.
QList<HojaLibro> ConTotales(QList<HojaLibro> hojas);
// By extension: .xls or .xlsx; the header amounts as ConTotales fills them.
bool EscribirLibro(const QString &ruta, const QList<HojaLibro> &hojas, QString *error);

// The document sheet's columns, and one line with sensible values for
// series "A" of the test company (receiver URE180429TM6, IVA 16 %).
QStringList ColumnasDocumento();
FilaLibro LineaFactura(qint64 folio, const QString &serie = QStringLiteral("A"), int partida = 1);
// A transferred 16 % IVA of the line with that CONTROL.
FilaLibro IvaLinea(qint64 folio, const QString &serie, const QString &control, const QString &base);

// A copy of the row with some cells changed.
FilaLibro con(FilaLibro f, std::initializer_list<std::pair<const char *, excel::Cell>> cambios);
// A written file's bytes (empty when it cannot be read).
} // namespace nuv::test
