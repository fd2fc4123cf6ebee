/*
 * Writes and reads comma-separated text and converts it to GBK bytes and back. On the way out
 * csvLine joins the fields that csvField builds through appendCsvField, which adds quotes where a
 * value needs them or the caller forces them. On the way in CsvReader moves pos_ forward through
 * its text, one record for each readRecord call, and notes in quoted_ which values stood in
 * quotes. quickFloatText stands apart: it formats simple numbers and returns an empty string for
 * those it does not cover.
 */
#include "platform/office/CsvCodec.h"

#include "platform/text/GbkCodec.h"

#include <cmath>

namespace zel::office {

namespace {

bool needsQuotes(const QString& value)
{
    if (value.isEmpty())
        return false;
    // The reader trims unquoted values, so outer blanks survive only inside quotes.
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

} // namespace

QString csvField(const QString& value, bool forceQuotes)
{
    QString out;
    appendCsvField(out, value, forceQuotes);
    return out;
}

void appendCsvField(QString& line, const QString& value, bool forceQuotes)
{
    if (!forceQuotes && !needsQuotes(value)) {
        line += value;
        return;
    }
    line += QLatin1Char('"');
    for (const QChar c : value) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

QString quickFloatText(double value)
{
    // Four decimals at most and well inside the 15 digits floatToStr shows: the digits are exact.
    if (!(value > -1e13 && value < 1e13))
        return {};
    const double scaled = value * 10000.0;
    const double rounded = std::nearbyint(scaled);
    // Accepts only a value that four decimals reproduce exactly: 12.05 gives 120500 and passes,
    // while a third gives 3333, and 0.3333 is a different number. NaN already failed the range
    // test above.
    if (rounded / 10000.0 != value)
        return {};
    qint64 units = qint64(rounded);
    if (units == 0)
        return QStringLiteral("0");
    const bool negative = units < 0;
    if (negative)
        units = -units;
    if (units < 1) // below 0.0001 floatToStr writes an exponent
        return {};
    char buffer[32];
    int n = 0;
    qint64 whole = units / 10000;
    int fraction = int(units % 10000);
    char digits[24];
    int d = 0;
    // The digits come out lowest first and are reversed below. The loop runs at least once, so 0.5
    // gets its leading 0.
    do {
        digits[d++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative)
        buffer[n++] = '-';
    while (d > 0)
        buffer[n++] = digits[--d];
    if (fraction != 0) {
        buffer[n++] = '.';
        int scale = 1000;
        // Ends with the last nonzero digit: for 12.05 the fraction 500 writes 0, then 5, and no
        // trailing zeros.
        while (fraction != 0) {
            buffer[n++] = char('0' + fraction / scale);
            fraction %= scale;
            scale /= 10;
        }
    }
    return QString::fromLatin1(buffer, n);
}

QString csvLine(const QStringList& values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += csvField(values[i]);
    }
    return line;
}

CsvReader::CsvReader(const QString& text) : text_(text) {}

QStringList CsvReader::readRecord()
{
    QStringList values;
    quoted_.clear();
    const qsizetype n = text_.size();
    auto atLineEnd = [&](qsizetype i) {
        return i >= n || text_[i] == QLatin1Char('\n') || text_[i] == QLatin1Char('\r');
    };
    auto skipLineEnd = [&]() {
        if (pos_ < n && text_[pos_] == QLatin1Char('\r'))
            ++pos_;
        if (pos_ < n && text_[pos_] == QLatin1Char('\n'))
            ++pos_;
    };
    // An empty line gives an empty list, and so does the end of the text.
    if (atLineEnd(pos_)) {
        skipLineEnd();
        return values;
    }
    while (true) {
        // Blanks before a value.
        while (pos_ < n && (text_[pos_] == QLatin1Char(' ') || text_[pos_] == QLatin1Char('\t')))
            ++pos_;
        QString value;
        bool wasQuoted = false;
        if (pos_ < n && text_[pos_] == QLatin1Char('"')) {
            wasQuoted = true;
            ++pos_;
            // Commas and line breaks belong to the value here; without a closing quote it runs to
            // the end of the text.
            while (pos_ < n) {
                if (text_[pos_] == QLatin1Char('"')) {
                    if (pos_ + 1 < n && text_[pos_ + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                value += text_[pos_++];
            }
            // Whatever follows the closing quote up to the separator is dropped.
            while (!atLineEnd(pos_) && text_[pos_] != QLatin1Char(','))
                ++pos_;
        } else {
            const qsizetype start = pos_;
            while (!atLineEnd(pos_) && text_[pos_] != QLatin1Char(','))
                ++pos_;
            value = text_.mid(start, pos_ - start).trimmed();
        }
        values << value;
        quoted_ << wasQuoted;
        // A comma always announces another value, so "a," gives two, the second empty.
        if (pos_ < n && text_[pos_] == QLatin1Char(',')) {
            ++pos_;
            continue;
        }
        skipLineEnd();
        return values;
    }
}

QByteArray encodeCsv(const QString& text, bool* exact)
{
    return zel::text::Gbk::encode(text, exact);
}

QString decodeCsv(const QByteArray& bytes)
{
    return zel::text::Gbk::decode(bytes);
}

} // namespace zel::office
