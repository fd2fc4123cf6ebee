/*
 * Keeps the rules by which a grid's field choice and calculated columns pass between the view
 * settings and the field view. ViewFieldEntries merges the dataset's fields with the stored field
 * list into an ordered, ticked list; ReadCalcColumns loads the calculated columns. After editing,
 * WriteFieldView stores both in the form these two read, so the separators, a comma between fields
 * and a colon after a caption, must stay the same on both sides.
 */
#include "dataview/CalcColumnRules.h"

#include "library/core/Settings.h"
#include "platform/text/DelphiFormat.h"
#include "platform/text/IniFile.h"

namespace zel {

QString CalcValueText(double value)
{
    return zel::text::formatFloat(QStringLiteral("#.##"), value);
}

QList<ViewFieldEntry> ViewFieldEntries(const QList<ViewField>& fields, const QString& fieldList,
                                       const std::function<QString(const QString&)>& captionOf)
{
    QList<ViewFieldEntry> listed;
    QStringList captions;
    for (const ViewField& f : fields) {
        if (f.calculated || f.type == zel::db::FieldType::AutoInc
            || f.name.compare(QStringLiteral("SHAREMEMO"), Qt::CaseInsensitive) == 0
            || f.name.compare(QStringLiteral("USERID"), Qt::CaseInsensitive) == 0)
            continue;
        // Without a caption function the field's name serves as its caption. Of two fields with
        // the same caption the first in dataset order wins.
        const QString caption = captionOf ? captionOf(f.name) : f.name;
        if (captions.contains(caption))
            continue;
        captions << caption;
        listed.append({caption, f.name, false});
    }
    const QStringList stored = fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (stored.isEmpty()) {
        for (ViewFieldEntry& e : listed)
            e.checked = true;
        return listed;
    }
    QList<ViewFieldEntry> out;
    for (const QString& s : stored) {
        const QString name = s.trimmed();
        for (qsizetype i = 0; i < listed.size(); ++i) {
            // A stored entry may be a field name in any case or an exact caption. Taking the match
            // out of listed means a repeated entry finds nothing the second time, and what remains
            // are the unticked fields. With fields A, B, C and the list "C,X,A" the result is C
            // and A ticked, then B.
            if (listed[i].field.compare(name, Qt::CaseInsensitive) == 0 || listed[i].caption == name) {
                ViewFieldEntry e = listed.takeAt(i);
                e.checked = true;
                out << e;
                break;
            }
        }
    }
    out << listed;
    return out;
}

QList<CalcColumn> ReadCalcColumns(const zel::text::IniFile& ini, const QString& section)
{
    QList<CalcColumn> out;
    // The clamp keeps a negative or huge stored count from driving the loop.
    const int count = qBound(0, ini.readInteger(section, QString::fromLatin1(settings::CalcFieldCountKey), 0),
                             MaxCalcFields);
    for (int n = 0; n < count; ++n) {
        const QString stored = ini.readString(section,
                                              QString::fromLatin1(settings::CalcFieldKeyPrefix) + QString::number(n));
        const qsizetype colon = stored.indexOf(QLatin1Char(':'));
        // The first colon splits, so the expression may contain more of them. Either side being
        // empty drops the entry, and later ones close up: the index in the result need not be n.
        if (colon <= 0 || colon == stored.size() - 1)
            continue;
        out.append({stored.left(colon), stored.mid(colon + 1)});
    }
    return out;
}

void WriteFieldView(zel::text::IniFile& ini, const QString& section, const QList<ViewFieldEntry>& entries,
                    const QList<CalcColumn>& calcColumns)
{
    QStringList names;
    for (const ViewFieldEntry& e : entries)
        if (e.checked)
            names << e.field;
    ini.writeString(section, QString::fromLatin1(settings::FieldListKey), names.join(QLatin1Char(',')));
    // Columns beyond MaxCalcFields are not stored.
    const int count = int(qMin<qsizetype>(calcColumns.size(), MaxCalcFields));
    ini.writeInteger(section, QString::fromLatin1(settings::CalcFieldCountKey), count);
    const QString prefix = QString::fromLatin1(settings::CalcFieldKeyPrefix);
    for (int n = 0; n < count; ++n)
        ini.writeString(section, prefix + QString::number(n),
                        calcColumns[n].caption + QLatin1Char(':') + calcColumns[n].expression);
    // With two columns, CalcField2 to CalcField10 are removed where they exist.
    for (int n = count; n < MaxCalcFields; ++n)
        if (ini.valueExists(section, prefix + QString::number(n)))
            ini.deleteKey(section, prefix + QString::number(n));
}

} // namespace zel
