/*
 * Writes a grid of texts as a one-sheet xlsx file with libxlsxwriter. The title takes the first
 * sheet row, so each grid row lands one row lower. The cell formats are made once and shared by
 * the cells. Errors of the single writes are collected, not thrown at once, because workbook_close
 * must still run to write the file and free the workbook; after that the first error is thrown and
 * the file removed.
 */
#include "library/output/WeekPlanWorkbook.h"

#include "platform/office/OfficeError.h"

#include <QFile>
#include <xlsxwriter.h>

using namespace zel;

namespace zel {

namespace {

// The grid column of Saturday and of Sunday.
constexpr int WeekPlanSaturdayColumn = 6;
constexpr int WeekPlanSundayColumn = 7;
// The most characters a cell holds.
constexpr int WeekPlanCellMax = 32767;

lxw_format* weekPlanCellFormat(lxw_workbook* book, lxw_color_t color)
{
    lxw_format* f = workbook_add_format(book);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
    format_set_border(f, LXW_BORDER_THIN);
    // Black is what a cell shows anyway, so the plain format sets no font colour.
    if (color != LXW_COLOR_BLACK)
        format_set_font_color(f, color);
    return f;
}

} // namespace

void WriteWeekPlanWorkbook(const QString& path, const QString& title, const QList<QStringList>& cells)
{
    // The byte array has a name so that its bytes stay alive while the C library reads the
    // pointer.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        throw office::OfficeError(QStringLiteral("文件“%1”不能写入。").arg(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, "sheet1");
    lxw_format* plain = weekPlanCellFormat(book, LXW_COLOR_BLACK);
    lxw_format* blue = weekPlanCellFormat(book, LXW_COLOR_BLUE);
    lxw_format* red = weekPlanCellFormat(book, LXW_COLOR_RED);
    lxw_format* heading = workbook_add_format(book);
    format_set_font_size(heading, 18);
    format_set_bold(heading);
    format_set_font_color(heading, LXW_COLOR_BLACK);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);

    int columns = 0;
    for (const QStringList& row : cells)
        columns = std::max(columns, int(row.size()));
    lxw_error error = LXW_NO_ERROR;
    // Holds on to the first error; later results, good or bad, do not replace it.
    auto keep = [&error](lxw_error e) {
        if (error == LXW_NO_ERROR)
            error = e;
    };
    const QByteArray titleText = title.toUtf8();
    // libxlsxwriter refuses to merge a single cell, so a grid of one column or none gets its title
    // as an ordinary cell.
    if (columns > 1)
        keep(worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(columns - 1), titleText.constData(), heading));
    else
        keep(worksheet_write_string(sheet, 0, 0, titleText.constData(), heading));
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            lxw_format* f = plain;
            if (r == 0 && c == WeekPlanSaturdayColumn)
                f = blue;
            else if (r == 0 && c == WeekPlanSundayColumn)
                f = red;
            // A row shorter than the widest one is filled up with empty texts, so the frame stays
            // rectangular.
            const QString text = c < cells[r].size() ? cells[r][c].trimmed() : QString();
            const lxw_row_t row = lxw_row_t(r + 1);
            if (text.isEmpty()) {
                // A blank cell written with a format keeps its border; leaving it out would tear a
                // gap in the frame.
                keep(worksheet_write_blank(sheet, row, lxw_col_t(c), f));
            } else {
                // The cut counts characters and so comes before the conversion to UTF-8. A longer
                // text would make the write fail, and with it the whole file.
                const QByteArray utf8 = text.left(WeekPlanCellMax).toUtf8();
                keep(worksheet_write_string(sheet, row, lxw_col_t(c), utf8.constData(), f));
            }
        }
    }
    worksheet_set_column(sheet, 0, 0, 10, nullptr);
    worksheet_set_column(sheet, 1, 7, 20, nullptr);
    // This frees the workbook with its sheet and formats, also on failure, so none of them may be
    // used below.
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(path);
        throw office::OfficeError(
            QStringLiteral("文件“%1”写入失败：%2").arg(path, QString::fromUtf8(lxw_strerror(error))));
    }
}

} // namespace zel
