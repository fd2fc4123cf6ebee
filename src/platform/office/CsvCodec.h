#pragma once
// Comma-separated text as the system's CSV files hold it: GBK, lines ended by CR LF, a value
// quoted when it holds a comma, a quote, a line break or blanks at either end, and a quote
// inside a quoted value doubled.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zel::office {

// The value as it is written into a line: quoted when it has to be, or when forceQuotes is set.
QString csvField(const QString& value, bool forceQuotes = false);
// The values joined by "," (each through csvField), without a line end.
QString csvLine(const QStringList& values);
// Appends csvField(value, forceQuotes) to the line.
void appendCsvField(QString& line, const QString& value, bool forceQuotes = false);

// The text of a number as zel::text::floatToStr gives it, made without it for the values most
// tables hold (at most four decimals, below 10^13); empty for any other value, which the caller
// then formats with floatToStr.
QString quickFloatText(double value);

// Reads records from decoded CSV text. A quoted value may span lines and holds doubled quotes
// as one quote; text after its closing quote up to the next "," is dropped. An unquoted value
// is trimmed. An empty line is a record without values.
class CsvReader {
public:
    explicit CsvReader(const QString& text);

    bool atEnd() const { return pos_ >= text_.size(); }
    // The next record's values; quoted() tells, per value, whether it was quoted.
    QStringList readRecord();
    const QList<bool>& quoted() const { return quoted_; }

private:
    QString text_;
    qsizetype pos_ = 0;
    QList<bool> quoted_;
};

// GBK bytes of a CSV text; *exact tells whether GBK could hold every character.
QByteArray encodeCsv(const QString& text, bool* exact = nullptr);
// Text of GBK bytes.
QString decodeCsv(const QByteArray& bytes);

} // namespace zel::office
