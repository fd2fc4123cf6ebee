#include "platform/office/CsvCodec.h"

#include "platform/text/GbkCodec.h"

namespace zel::office {

QString csvField(const QString& value, bool forceQuotes)
{
    const bool needsQuotes = forceQuotes || value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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
