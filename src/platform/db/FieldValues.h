#pragma once
// Conversions between the values callers hand to fields (QVariant of any type) and the values
// the library stores: integers (Booleans as -1/0), doubles, texts (dates as "yyyy-mm-dd" or
// "yyyy-mm-dd hh:nn:ss", times as "hh:nn:ss") and bytes.

#include "platform/db/DbTypes.h"
#include "platform/db/RowStore.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace zel::db {

bool isIntegerType(FieldType t);
bool isFloatType(FieldType t);
bool isNumericType(FieldType t); // integers (Boolean included) and floats
bool isDateType(FieldType t);    // Date, Time, DateTime
bool isBlobType(FieldType t);    // Bytes, VarBytes, Blob, Graphic
bool isSizedText(FieldType t);   // String, FixedChar, WideString: texts of a declared size
RowStore::Kind storageKind(FieldType t);

// A date, a time or both, read from text: "yyyy-mm-dd", "yyyy/m/d", "yyyy.m.d", "m/d/yyyy",
// each optionally followed by " hh:nn[:ss[.zzz]]" (or "T" before the time), or a time alone.
struct DateTimeText {
    QDate date; // invalid for a time alone
    QTime time; // invalid for a date alone
};
std::optional<DateTimeText> parseDateTimeText(QStringView text);

// Milliseconds from 0001-01-01 for ordering dates; a time alone counts from 1899-12-30 (the
// day zero of the Delphi and OLE date) as Delphi does. Nothing for text that is no date.
std::optional<qint64> dateTimeKey(QStringView text);
std::optional<qint64> dateTimeKey(QByteArrayView utf8);

// The stored text of a date-time value for a field type.
QString storedDateText(const QDateTime& value, FieldType t);
QString storedDateText(QDate date, QTime time, FieldType t);

// The length of a text as the library counts it (SQLite's length()): characters, that is code
// points, a surrogate pair counting once. A text field's size is counted so.
qsizetype textLength(QStringView text);

// The message that a text is no date (no time, for a time field) of the named field:
// "字段 '出生日期' 的值 '2024-02-30' 不是有效的日期".
QString invalidDateMessage(FieldType t, const QString& text, const QString& fieldName);

// The value to store in a field of type t, or a DbError naming the field when the value
// cannot be converted. An empty text stores Null in a number or date field.
QVariant toStored(FieldType t, const QVariant& value, const QString& fieldName);

// The stored value as callers read it: bool for Boolean, qint64 for other integers, double,
// QDate / QDateTime / QTime for dates (the text itself when it is no date), QString, QByteArray.
QVariant fromStored(FieldType t, const QVariant& stored);

// The stored value as text (Field::asString): Booleans "True"/"False", numbers as FloatToStr,
// dates as stored.
QString storedToString(FieldType t, const QVariant& stored);

// Truth of a stored value: a non-zero number, or a text "True"/"Yes"/non-zero number.
bool storedTruth(const QVariant& stored);

} // namespace zel::db
