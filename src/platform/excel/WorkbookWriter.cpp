/*
 * Writes sheets of typed cells to an .xlsx file through libxlsxwriter. writeXlsx() builds the
 * workbook under a temporary name beside the target and renames it over the target only once it is
 * complete, so a write that fails leaves an existing file as it was. fill() adds the sheets and
 * cells and stops at the first refusal, leaving the reason in detail. The workbook is closed even
 * then, because closing is what frees it, and the temporary file is removed.
 */
#include "platform/excel/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nuv::excel {

namespace {

// Excel refuses longer texts in a cell.
constexpr qsizetype maxTextLength = 32767;

QString writeErrorText(const QString& path, const QString& detail)
{
    return QStringLiteral("No se pudo escribir el libro \"%1\": %2.").arg(QFileInfo(path).fileName(), detail);
}

// A workbook format with a row's font and alignment (and a number format).
lxw_format* addCellFormat(lxw_workbook* workbook, const CellFormat& f, const char* numberFormat)
{
    // The workbook owns the format and frees it when closed, so the pointer must not be freed here
    // or used after workbook_close(). A size of 0 or less and a negative color leave the library's
    // defaults.
    lxw_format* format = workbook_add_format(workbook);
    if (f.bold)
        format_set_bold(format);
    if (f.size > 0)
        format_set_font_size(format, f.size);
    if (f.color >= 0)
        format_set_font_color(format, f.color == 0 ? LXW_COLOR_BLACK : lxw_color_t(f.color)); // 0 is "automatic" there
    if (f.centerAcross)
        format_set_align(format, LXW_ALIGN_CENTER_ACROSS);
    if (numberFormat)
        format_set_num_format(format, numberFormat);
    return format;
}

// Fills the libxlsxwriter workbook; false with *detail on the first refusal.
bool fill(lxw_workbook* workbook, const std::vector<SheetData>& sheets, QString* detail)
{
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    // Pairs of plain and date formats already made, shared by all sheets of the workbook. A row
    // format seen again reuses its pair instead of adding duplicates to the file.
    std::vector<std::pair<CellFormat, std::pair<lxw_format*, lxw_format*>>> formats;

    for (const SheetData& data : sheets) {
        // Held in a local so that the pointer from constData() stays valid for both the validation
        // and the creation of the sheet.
        const QByteArray name = data.name.toUtf8();
        if (!data.name.isEmpty()) {
            // Validating first yields a reason to report, since workbook_add_worksheet() signals
            // failure only with null. An empty name skips this and is passed as null, which lets
            // the library choose a default name.
            const lxw_error rc = workbook_validate_sheet_name(workbook, name.constData());
            if (rc != LXW_NO_ERROR) {
                *detail = QStringLiteral("nombre de hoja \"%1\" no válido (%2)")
                              .arg(data.name, QString::fromUtf8(lxw_strerror(rc)));
                return false;
            }
        }
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, data.name.isEmpty() ? nullptr : name.constData());
        if (!sheet) {
            *detail = QStringLiteral("no se pudo crear la hoja \"%1\"").arg(data.name);
            return false;
        }
        // Indexes start at 0, so a sheet of exactly LXW_ROW_MAX rows still fits; the column test
        // below works the same way.
        if (data.rows.size() > LXW_ROW_MAX) {
            *detail = QStringLiteral("la hoja \"%1\" tiene más de %2 filas").arg(data.name).arg(LXW_ROW_MAX);
            return false;
        }
        // Rows must be written in increasing order: with constant_memory on, the library writes
        // out a row once a later one begins and refuses to go back to it.
        for (size_t r = 0; r < data.rows.size(); ++r) {
            const std::vector<Cell>& row = data.rows[r];
            lxw_format* rowFormat = nullptr;
            lxw_format* rowDateFormat = nullptr;
            // rowFormats may be shorter than rows; the rows past its end keep null formats and use
            // the shared date formats.
            if (r < data.rowFormats.size()) {
                // One pair of workbook formats per distinct row format.
                const CellFormat& wanted = data.rowFormats[r];
                auto it = std::find_if(formats.begin(), formats.end(), [&](const auto& f) { return f.first == wanted; });
                if (it == formats.end())
                    it = formats.insert(formats.end(), {wanted,
                                                        {addCellFormat(workbook, wanted, nullptr),
                                                         addCellFormat(workbook, wanted, "yyyy-mm-dd hh:mm:ss")}});
                rowFormat = it->second.first;
                rowDateFormat = it->second.second;
            }
            if (row.size() > LXW_COL_MAX) {
                *detail = QStringLiteral("la hoja \"%1\" tiene más de %2 columnas").arg(data.name).arg(LXW_COL_MAX);
                return false;
            }
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell& cell = row[c];
                const auto rr = lxw_row_t(r);
                const auto cc = lxw_col_t(c);
                lxw_error rc = LXW_NO_ERROR;
                switch (cell.type()) {
                case Cell::Type::Null:
                    // Nothing is written for a null cell, even in a row that has a format, but its
                    // position still counts, so later cells keep their columns.
                    break;
                case Cell::Type::Number:
                    rc = worksheet_write_number(sheet, rr, cc, cell.number(), rowFormat);
                    break;
                case Cell::Type::Bool:
                    rc = worksheet_write_boolean(sheet, rr, cc, cell.boolean() ? 1 : 0, rowFormat);
                    break;
                case Cell::Type::Date: {
                    // The serial is written unchanged and only the format differs: 45000 shows as
                    // 2023-03-15 and 45000.5 as 2023-03-15 12:00:00. A row with its own format
                    // shows the time even at midnight.
                    const bool hasTime = cell.dateTime().time() != QTime(0, 0);
                    rc = worksheet_write_number(sheet, rr, cc, cell.number(),
                                                rowDateFormat ? rowDateFormat : hasTime ? dateTimeFormat : dateFormat);
                    break;
                }
                case Cell::Type::Text:
                    // size() counts UTF-16 units, so a character outside the basic plane counts as
                    // two. Checking here lets the message name the row and the sheet.
                    if (cell.text().size() > maxTextLength) {
                        *detail = QStringLiteral("el texto de la fila %1 de la hoja \"%2\" excede %3 caracteres")
                                      .arg(r + 1)
                                      .arg(data.name)
                                      .arg(maxTextLength);
                        return false;
                    }
                    rc = worksheet_write_string(sheet, rr, cc, cell.text().toUtf8().constData(), rowFormat);
                    break;
                }
                if (rc != LXW_NO_ERROR) {
                    *detail = QString::fromUtf8(lxw_strerror(rc));
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool writeXlsx(const QString& path, const std::vector<SheetData>& sheets, QString* error, const WriteOptions& options)
{
    auto fail = [&](const QString& detail) {
        if (error)
            *error = writeErrorText(path, detail);
        return false;
    };
    const QFileInfo target(path);
    // Reserve a unique name beside the target so the rename stays on one file system.
    QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // The file must outlive this object, since it becomes the target. Every failure after this
    // point therefore has to remove it by hand.
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return fail(reserve.errorString());
    // The name is read after open(), which is what replaces the XXXXXX with unique characters.
    const QString tempPath = reserve.fileName();
    reserve.close();

    lxw_workbook_options lxwOptions{};
    // In this mode texts go into the sheet's own XML instead of a shared table, and memory use
    // stays low because finished rows are not kept.
    lxwOptions.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(tempPath).constData(), &lxwOptions);
    if (!workbook) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("no se pudo crear el libro"));
    }
    QString detail;
    // The result is stored rather than returned at once, so that workbook_close() runs on failure
    // too.
    const bool filled = fill(workbook, sheets, &detail);
    const lxw_error closed = workbook_close(workbook); // also frees the workbook
    // Closing can succeed after fill() has stopped midway, leaving a readable but partial
    // workbook, so both results are tested. The detail from fill() takes precedence because it is
    // the earlier cause.
    if (!filled || closed != LXW_NO_ERROR) {
        QFile::remove(tempPath);
        return fail(filled ? QString::fromUtf8(lxw_strerror(closed)) : detail);
    }

    // Same permissions as the file being replaced, else the usual ones for a
    // user's document.
    QFile::setPermissions(tempPath, target.exists() ? QFile::permissions(path)
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::ReadOther);
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        // The reason is taken before remove(), whose own system calls may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath);
        return fail(reason);
    }
    return true;
}

} // namespace nuv::excel
