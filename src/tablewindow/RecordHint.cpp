/*
 * Splits the text at its line breaks, wraps each paragraph with QTextLayout at the fixed width and
 * collects the resulting lines. Collecting stops one line past the limit; that extra line only
 * proves there is more and gives way to the dots.
 */
#include "tablewindow/RecordHint.h"

#include <QStringList>
#include <QTextLayout>

namespace {

constexpr int MemoWidth = 193;
constexpr int MaxLines = 60;

} // namespace

QString LimitHintLines(const QString& text, const QFont& font)
{
    QString t = text;
    // CR LF goes first; replacing lone CRs before it would turn each pair into two breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList paragraphs = t.split(QLatin1Char('\n'));
    // A line break at the end closes the last line; it does not start another one.
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();

    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& p : paragraphs) {
        if (lines.size() > MaxLines)
            break;
        if (p.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(p, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() <= MaxLines;
             line = layout.createLine()) {
            // The width decides where the line ends, so it is set before the length is read.
            line.setLineWidth(MemoWidth);
            lines << p.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    // Exactly 60 lines stay uncut; a 61st is dropped for the dots.
    if (lines.size() > MaxLines) {
        lines = lines.mid(0, MaxLines);
        lines << QStringLiteral("......");
    }
    return lines.join(QLatin1Char('\n'));
}
