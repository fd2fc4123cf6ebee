/*
 * Gives typed, textual and file access to one column of a dataset, while the values themselves
 * stay in the dataset. Reads start from stored(), which asks the dataset for the raw value or, for
 * a calculated field, runs the getText handler; the functions of FieldValues.h then convert it.
 * Writes go the other way: setValue() brings the value into stored form and passes it to the
 * dataset. The methods that take a position read the stored value of that row directly, and hold a
 * peek object when a handler has to run. An invalid QVariant means Null throughout.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValues.h"
#include "platform/text/DelphiFormat.h"

#include <QFile>
#include <QSaveFile>

namespace zel::db {

Field::Field(DataSet* dataSet, const ColumnInfo& info, int column)
    : dataSet_(dataSet), column_(column), name_(info.name), type_(info.type), size_(info.size),
      originTable_(info.table), originColumn_(info.sourceColumn)
{
    // A column whose type is not known is treated as text from here on, so setValue() stores a
    // text into it unchanged.
    if (type_ == FieldType::Unknown)
        type_ = FieldType::String;
}

Field::Field(DataSet* dataSet, const QString& name, FieldType type, std::function<QString(Field&)> handler)
    : getText(std::move(handler)), dataSet_(dataSet), name_(name), type_(type), calculated_(true), readOnly_(true)
{}

bool Field::isBlob() const
{
    // Memos count as blobs here although they hold text. Code that must tell bytes from text asks
    // isBlobType(), as loadFromFile() does.
    return isBlobType(type_) || type_ == FieldType::Memo || type_ == FieldType::FmtMemo;
}

QVariant Field::stored() const
{
    if (calculated_) {
        if (!getText || !dataSet_->hasCurrentRecord())
            return {};
        // The handler receives this same field, so it must not call its value() or asString():
        // both come back here and would recurse without end. Its text is a valid QVariant even
        // when empty, so isNull() is false on a current record.
        return QVariant(getText(const_cast<Field&>(*this)));
    }
    return dataSet_->currentStored(column_);
}

bool Field::isNull() const
{
    return !stored().isValid();
}

QVariant Field::value() const
{
    if (calculated_)
        return stored();
    return fromStored(type_, stored());
}

QVariant Field::readValue() const
{
    if (calculated_)
        return {};
    return fromStored(type_, dataSet_->readStored(column_));
}

void Field::setValue(const QVariant& value)
{
    if (calculated_)
        throw DbError(QStringLiteral("字段 '%1' 是计算字段, 不能修改").arg(name_));
    // A text into a text field is stored as it is (as toStored gives it), without the checks of
    // the other kinds: the common case of imports and typing.
    if ((isSizedText(type_) || type_ == FieldType::Memo || type_ == FieldType::FmtMemo)
        && value.metaType().id() == QMetaType::QString) {
        dataSet_->setFieldValue(*this, column_, value);
        return;
    }
    // clear() arrives here too, as an invalid QVariant is not a QString; toStored() returns it as
    // Null. A value that does not convert throws before the dataset is called.
    dataSet_->setFieldValue(*this, column_, toStored(type_, value, name_));
}

QString Field::asString() const
{
    if (calculated_)
        return stored().toString();
    return storedToString(type_, stored());
}

void Field::conversionError(const QString& text, const char* what) const
{
    throw DbError(QStringLiteral("字段 '%1' 的值 '%2' 不是有效的%3").arg(name_, text, QString::fromUtf8(what)));
}

qint64 Field::asInteger() const
{
    const QVariant v = stored();
    if (!v.isValid())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return qRound64(v.toDouble());
    default:
        break;
    }
    // The text is tried as a whole number first, because a double would lose digits:
    // 9007199254740993 would become 9007199254740992. Only then is "12.6" read as a double and
    // rounded to 13. An empty text, unlike Null, throws.
    const QString s = v.toString().trimmed();
    bool ok = false;
    const qint64 i = s.toLongLong(&ok);
    if (ok)
        return i;
    const double d = s.toDouble(&ok);
    // The bound stays below the largest qint64, about 9.22e18, and the comparison also fails for a
    // NaN.
    if (ok && std::abs(d) < 9.2e18)
        return qRound64(d);
    conversionError(s, "整数");
}

double Field::asFloat() const
{
    const QVariant v = stored();
    if (!v.isValid())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        conversionError(s, "数值");
    return d;
}

bool Field::asBoolean() const
{
    return storedTruth(stored());
}

QDateTime Field::asDateTime() const
{
    const QVariant v = stored();
    if (!v.isValid())
        return {};
    // The type asked for is DateTime whatever the field's own type. fromStored() hands back what
    // it cannot read as a date unchanged, so the check of the result's type is what detects a
    // failure.
    const QVariant typed = fromStored(FieldType::DateTime, v);
    if (typed.metaType().id() != QMetaType::QDateTime)
        conversionError(v.toString(), "日期");
    return typed.toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = stored();
    if (!v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件 '%1': %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll() returns the bytes it got even after a failure, so the error state is checked
    // before a partial content can reach the field.
    if (f.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("无法读取文件 '%1': %2").arg(path, f.errorString()));
    if (isBlobType(type_))
        setValue(bytes);
    else
        setValue(QString::fromUtf8(bytes));
}

void Field::saveToFile(const QString& path) const
{
    QSaveFile f(path);
    // QSaveFile replaces the target only in commit(). When opening or writing fails the chain
    // stops before it, and an existing file keeps its content. A Null value writes an empty file.
    if (!f.open(QIODevice::WriteOnly) || f.write(asBytes()) < 0 || !f.commit())
        throw DbError(QStringLiteral("无法写入文件 '%1': %2").arg(path, f.errorString()));
}

QString Field::formatStored(const QVariant& v) const
{
    if (!v.isValid())
        return QString();
    if (isBlobType(type_))
        return type_ == FieldType::Graphic ? QStringLiteral("(GRAPHIC)") : QStringLiteral("(BLOB)");
    if (type_ == FieldType::Boolean) {
        // "yes;no" texts of the display format, else 是/否 (never the stored True/False).
        const bool truth = storedTruth(v);
        // With "√;" true gives "√" and false gives the empty text after the semicolon.
        if (displayFormat_.contains(QLatin1Char(';')))
            return displayFormat_.section(QLatin1Char(';'), truth ? 0 : 1, truth ? 0 : 1);
        return truth ? QStringLiteral("是") : QStringLiteral("否");
    }
    if (!displayFormat_.isEmpty()) {
        if (isNumericType(type_) && type_ != FieldType::Boolean) {
            const QVariant typed = fromStored(isIntegerType(type_) ? FieldType::LargeInt : FieldType::Float, v);
            const int id = typed.metaType().id();
            // A text that is no number comes back from fromStored() still as a text; it skips the
            // mask and is shown as stored.
            if (id == QMetaType::LongLong || id == QMetaType::Double)
                return text::formatFloat(displayFormat_, typed.toDouble());
        } else if (isDateType(type_)) {
            const QVariant typed = fromStored(FieldType::DateTime, v);
            if (typed.metaType().id() == QMetaType::QDateTime)
                return text::formatDateTime(displayFormat_, typed.toDateTime());
        }
    }
    return storedToString(type_, v);
}

QString Field::displayText() const
{
    if (calculated_)
        return stored().toString();
    if (getText) // a data field shown through a handler, such as a computed default
        return dataSet_->hasCurrentRecord() ? getText(const_cast<Field&>(*this)) : QString();
    return formatStored(stored());
}

QVariant Field::valueAt(int position) const
{
    if (calculated_) {
        // The peek object must live until stored() has run the handler, which reads the record it
        // stands on; the return value is computed before the object is destroyed.
        auto peek = dataSet_->peekAt(position);
        return stored();
    }
    return fromStored(type_, dataSet_->storedAt(position, column_));
}

QString Field::displayTextAt(int position) const
{
    if (calculated_ || getText) {
        auto peek = dataSet_->peekAt(position);
        return displayText();
    }
    return formatStored(dataSet_->storedAt(position, column_));
}

QString Field::asStringAt(int position) const
{
    // Only a calculated field uses its handler here. A data field with a getText handler still
    // gives its stored value, so an editor does not start from the replacement text.
    if (calculated_)
        return displayTextAt(position);
    return storedToString(type_, dataSet_->storedAt(position, column_));
}

QString Field::formatNumber(double value) const
{
    if (!displayFormat_.isEmpty())
        return text::formatFloat(displayFormat_, value);
    return storedToString(FieldType::Float, QVariant(value));
}

} // namespace zel::db
