#pragma once
// Small rules of the record form's input aids and window commands (QtCore): the range check of a
// range-checked edit, the input methods the desktop's IBus lists, a picture's height at a width.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace zel::form {

// The minimum and maximum of an edit in the range-check list (three lines per edit: name,
// minimum, maximum), as the dictionary gives them; none when the edit has no range check.
struct ValueRange {
    QString minimum;
    QString maximum;
};
std::optional<ValueRange> RangeOfEdit(const QStringList& rangeCheckList, const QString& editName);

// The message for the edit's text, or empty when the text passes: an empty text passes; a text
// that is not a number, or one outside minimum..maximum (both included), gets
// "输入值非法!其范围为:<minimum>至<maximum>".
QString CheckValueRange(const QString& text, const ValueRange& range);

// One input method of IBus: the engine's name (what "ibus engine <name>" takes) and its
// description.
struct InputEngine {
    QString name;
    QString description;
    bool operator==(const InputEngine&) const = default;
};
// The engines of the output of "ibus list-engine": indented lines "<name> - <description>" under
// "language: ..." headings; other lines (and a name starting with "-", which the command would
// take for an option) are skipped. Each name once, in the order listed.
QList<InputEngine> ParseIbusEngineList(const QByteArray& output);

// What "统计" runs: the wizard over the window's caption when the application has statistics
// fields; else, after the question (when it is answered Yes), over every field of the table, the
// wizard taking the text for a table (its directSource).
struct StatisticsCall {
    QString question; // empty: nothing is asked
    QString text;     // what the wizard counts
    bool directSource = false;
};
StatisticsCall DecideStatistics(bool hasCountFields, const QString& caption, const QString& table);

// The height that keeps a picture's aspect at the given width; the current height for a picture
// without width or height.
int KeepPictureAspect(int width, const QSize& natural, int currentHeight);

} // namespace zel::form
