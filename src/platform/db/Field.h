#pragma once
// A field of a dataset: one column of the current record, with the display properties the
// windows set (label, format, visibility, read-only). Data fields are made by the dataset when it
// opens; a calculated field is added before the dataset opens and takes its text from a handler.

#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace zel::db {

class DataSet;

class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet* dataSet() const { return dataSet_; }
    int index() const { return index_; } // position in the dataset's field list
    QString name() const { return name_; }
    FieldType type() const { return type_; }
    int size() const { return size_; }
    bool isCalculated() const { return calculated_; }
    bool isBlob() const;
    // Where the value comes from: table and column name; empty for an expression.
    QString originTable() const { return originTable_; }
    QString originColumn() const { return originColumn_; }

    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    // A FormatFloat mask for numbers, a FormatDateTime mask for dates, "yes;no" texts for yes/no.
    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& mask) { displayFormat_ = mask; }
    QString editMask() const { return editMask_; }
    void setEditMask(const QString& mask) { editMask_ = mask; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isVisible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    // A required field must have a value when its record is posted.
    bool isRequired() const { return required_; }
    void setRequired(bool on) { required_ = on; }

    // Values of the current record. Reading without a current record gives Null; writing
    // needs the dataset in the edit or insert state and throws DbError otherwise, for a
    // read-only field, or for a value that does not convert to the field's type.
    bool isNull() const;
    QVariant value() const; // see fromStored() in FieldValues.h for the types
    // The value of the current record as read, before the edit now under way (value() when the
    // record is not edited; Null for a new record or a calculated field).
    QVariant readValue() const;
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    QString asString() const;
    void setAsString(const QString& text) { setValue(text); }
    qint64 asInteger() const; // Null gives 0; a text that is no number throws DbError
    void setAsInteger(qint64 value) { setValue(value); }
    double asFloat() const; // Null gives 0; a text that is no number throws DbError
    void setAsFloat(double value) { setValue(value); }
    bool asBoolean() const; // True for any non-zero number
    void setAsBoolean(bool value) { setValue(value); }
    QDateTime asDateTime() const; // invalid for Null; a text that is no date throws DbError
    void setAsDateTime(const QDateTime& value) { setValue(value); }
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& bytes) { setValue(bytes); }

    // Blob contents from and to a file; throws DbError when the file cannot be read or written.
    void loadFromFile(const QString& path);
    void saveToFile(const QString& path) const;

    // The text shown for the value: the handler's text for a calculated field, else the value
    // formatted with displayFormat; Null shows as an empty text. A yes/no field shows 是 or 否,
    // or the texts of a display format "yes;no" (such as "√;").
    QString displayText() const;

    // The same for the record at a position (0-based) of the dataset's visible order, without
    // moving the current record (for grids).
    QVariant valueAt(int position) const;
    QString displayTextAt(int position) const;
    // The value at a position as asString() gives it (the text an editor starts from).
    QString asStringAt(int position) const;

    // A number formatted with displayFormat (FloatToStr without one), as totals are shown.
    QString formatNumber(double value) const;

    // The text of a calculated field; on a data field, the text shown in place of its formatted
    // value (the value itself stays as stored).
    std::function<QString(Field&)> getText;
    // Called after the value of the field changed; throwing Abort undoes the change.
    std::function<void(Field&)> onChange;

private:
    friend class DataSet;
    Field(DataSet* dataSet, const ColumnInfo& info, int column);
    Field(DataSet* dataSet, const QString& name, FieldType type, std::function<QString(Field&)> getText);

    QVariant stored() const;
    QString formatStored(const QVariant& stored) const;
    [[noreturn]] void conversionError(const QString& text, const char* what) const;

    DataSet* dataSet_;
    int index_ = -1;
    int column_ = -1; // column in the dataset's row store; -1 for a calculated field
    QString name_;
    FieldType type_ = FieldType::Unknown;
    int size_ = 0;
    bool calculated_ = false;
    bool writable_ = false;   // posted to the dataset's table
    bool rowidAlias_ = false; // an auto-number: its value is the row's rowid
    QString originTable_;
    QString originColumn_;
    QString displayLabel_;
    QString displayFormat_;
    QString editMask_;
    bool readOnly_ = false;
    bool visible_ = true;
    bool required_ = false;
};

} // namespace zel::db
