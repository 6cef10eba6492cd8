#pragma once
#include "platform/excel/Workbook.h"
#include "platform/excel/WorkbookWriter.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace nuv::excel::test {

using Parts = std::vector<std::pair<QString, QByteArray>>;

// Writes a zip archive of the given parts (deflated). False on failure.
bool writeZip(const QString& path, const Parts& parts);
// Parts of a zip archive, in archive order.
Parts readZip(const QString& path);

// A package with one sheet "Hoja1" whose <sheetData> content is sheetData;
// optional sharedStrings.xml <si> items and styles.xml body. workbookPr is
// inserted into workbook.xml as is.
Parts minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems = {},
                  const QByteArray& stylesBody = {}, const QByteArray& workbookPr = {});

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace nuv::excel::test
