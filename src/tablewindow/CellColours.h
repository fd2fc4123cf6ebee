#pragma once
// The background colours of the table window's rows, keyed on the application title: records
// under repair, open leave, vehicles out, files not returned, overdue loans, health conclusions,
// and the alternating colour of every other application.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// TColor values of the row colours.
inline constexpr qint64 RowColorGrey = 0x00A4A0A0;
inline constexpr qint64 RowColorYellow = 0x0000FFFF;
inline constexpr qint64 RowColorRed = 0x000000FF;
inline constexpr qint64 RowColorBlue = 0x00FF8000;
inline constexpr qint64 RowColorEven = 0x00F6F6F6;

struct RowColourInput {
    QString title; // the window's application
    // The value of a field of the drawn row; nothing when the dataset has no such field.
    std::function<std::optional<QVariant>(const QString& field)> value;
    int recordNumber = 0; // 1-based
    QDateTime now;
    // [设备管理] 使用情况: the equipment colour is on. Cleared when the dataset has no 使用情况.
    bool* equipmentCheck = nullptr;
};

// The TColor background of the row, or nothing for the grid's own colour.
std::optional<qint64> RowBackground(const RowColourInput& in);
