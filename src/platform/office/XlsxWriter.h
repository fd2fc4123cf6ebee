#pragma once
// Writes a new Excel workbook (xlsx) with libxlsxwriter, row by row in constant memory, so that
// large exports need little memory. Rows of a sheet must be written in increasing order.
//
// The workbook is written to a temporary file beside the target, which replaces the target
// only when the whole workbook was written: a failure leaves an older file as it was.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zel::office {

class XlsxWriter {
public:
    // Throws OfficeError naming the file when it cannot be started (missing folder, a target
    // that is not writable).
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter(); // an unfinished workbook is discarded
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Adds a sheet and makes it the one written to. A name Excel refuses has its characters
    // []:*?/\ replaced by "_" and is cut to 31 characters; a name used before gets a number.
    void addSheet(const QString& name);
    // The column (0-based) gets the text format "@", so that its cells keep long digit
    // strings as they are; call before writing rows.
    void setTextColumn(int column);
    void setColumnWidth(int column, double width);

    // Cells (0-based). A text longer than a cell can hold (32,767 characters) is cut to that
    // length and noted in warnings().
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double number);
    // A date (the time ignored) or a date and time, shown as yyyy-mm-dd [hh:mm:ss].
    void writeDateTime(int row, int column, const QDateTime& value, bool withTime);

    // Finishes the workbook and puts it in place; throws OfficeError naming the file.
    void close();
    QStringList warnings() const { return warnings_; }

private:
    void check(int error, int row, int column);

    QString path_;
    QString tempPath_;
    QByteArray tempDir_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    QStringList sheetNames_;
    std::vector<bool> textColumns_;
    bool isTextColumn(int column) const { return column < int(textColumns_.size()) && textColumns_[size_t(column)]; }
    QStringList warnings_;
    QByteArray utf8_; // reused for every text, so that writing a cell allocates nothing
};

} // namespace zel::office
