#pragma once
// Writes a new Word document (docx) holding one table: the first row added is the title row,
// which repeats on every page. Rows are written as they are added.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>
#include <memory>

namespace zel::office {

class DocxTableWriter {
public:
    explicit DocxTableWriter(int columns);
    ~DocxTableWriter();

    // A row of cell texts; missing cells stay empty, extra ones are dropped. Line breaks in a
    // text are kept as line breaks in its cell.
    void addRow(const QStringList& cells);
    // Writes the document (atomically); throws OfficeError naming the file.
    void save(const QString& path);

private:
    void writeCellText(const QString& text);

    int columns_;
    int rows_ = 0;
    QByteArray body_;
    std::unique_ptr<QXmlStreamWriter> xml_;
};

} // namespace zel::office
