/*
 * Turns dataset fields into the typed values that the template outputs merge. Both the record
 * source and the detail table builder read fields through one conversion, so a hidden or unknown
 * field comes out empty in either. The record source reads whatever record the dataset stands on,
 * so moving the dataset changes what the next value call returns.
 */
#include "library/output/TemplateSource.h"

#include "library/core/RecordPass.h"
#include "library/directory/Dictionary.h"
#include "platform/db/Field.h"

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

TemplateValue valueOf(const Field* f)
{
    TemplateValue v;
    if (!f || !f->isVisible()) // a field the user may not read gives nothing
        return v;
    switch (f->type()) {
    case FieldType::Memo:
    case FieldType::FmtMemo:
        v.kind = TemplateValue::Kind::Memo;
        MemoFieldText(f->name(), f->dataSet(), v.text);
        return v;
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        v.kind = TemplateValue::Kind::Picture;
        // A null blob still has kind Picture, so exists() is true and only the empty bytes show
        // that there is no picture.
        v.picture = f->isNull() ? QByteArray() : f->asBytes();
        return v;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        v.kind = TemplateValue::Kind::Date;
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        v.kind = TemplateValue::Kind::Number;
        break;
    case FieldType::Boolean: // as the grid and the print show it (是/否), never True/False
        v.kind = TemplateValue::Kind::Text;
        v.text = f->displayText();
        return v;
    default:
        v.kind = TemplateValue::Kind::Text;
        break;
    }
    v.text = f->asString();
    return v;
}

} // namespace

DataSetRecordSource::DataSetRecordSource(DataSet& dataSet, DetailFn details)
    : dataSet_(dataSet), details_(std::move(details)), pass_(dataSet)
{}

QStringList DataSetRecordSource::fieldNames() const
{
    QStringList names;
    for (const Field* f : dataSet_.fields())
        if (f->isVisible())
            names << f->name();
    return names;
}

TemplateValue DataSetRecordSource::value(const QString& field) const
{
    // Both flags hold together only when there are no records. At the end of a filled dataset eof
    // alone is true, and the fields can still be read.
    if (dataSet_.eof() && dataSet_.bof())
        return {};
    return valueOf(dataSet_.findField(field));
}

std::optional<DetailTable> DataSetRecordSource::detail(int n) const
{
    return details_ ? details_(n) : std::nullopt;
}

DetailTable DetailTableOf(DataSet& dataSet, const QList<DetailColumn>& columns)
{
    DetailTable table;
    QList<const Field*> fields;
    for (const DetailColumn& c : columns) {
        table.titles << c.title;
        // An unknown field is kept as a null entry, which valueOf turns into empty text. Skipping
        // it would shift later cells under the wrong titles: with three columns and the second
        // unknown, each row still has three cells.
        fields << dataSet.findField(c.fieldName);
    }
    // Must be created before first() moves the dataset, since it keeps the record to return to.
    RecordPass pass(dataSet);
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        QStringList row;
        for (const Field* f : fields) {
            const TemplateValue v = valueOf(f);
            row << (v.kind == TemplateValue::Kind::Picture ? QString() : v.text);
        }
        table.rows << row;
    }
    return table;
}

} // namespace zel
