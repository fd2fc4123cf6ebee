#pragma once
// The rules of a record form's lookup combos, without widgets: the parts of an entry
// "code|description", the column a lookup keys on, the cascade rules read from the dictionary,
// which lookup columns go into which record fields, the department substitution of a lookup's
// statement and the sizes of the drop-down and the search list.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zel::form {

// The first entry of a combo whose field offers a record picker.
QString MoreChoicesEntry();

// An entry of a lookup combo: the value before the first "|" and the description after it, both
// trimmed. An entry without "|" is its own value and description (coded is false).
struct LookupEntry {
    QString value;
    QString description;
    bool coded = false;
};
LookupEntry SplitLookupEntry(const QString& entry);

// The column a lookup keys on: of a two-column lookup "code,name" the first (its entries carry
// that column's value before "|"), else the whole field list; trimmed.
QString LookupKeyColumn(const QString& fromFieldName);

// A cascade: a value chosen in the source field refills the dependent field from the values of
// the child column in the rows of the table whose key column holds it.
struct CascadeRule {
    QString sourceField;
    QString table;
    QString keyColumn;
    QString childColumn;
    QString dependentField;
};
// The rule of one dictionary row (EField, FromTable, FromFieldName, ChildField, RField), every
// part trimmed and the key column as LookupKeyColumn gives it; none when a part is blank.
std::optional<CascadeRule> MakeCascadeRule(const QString& sourceField, const QString& table,
                                           const QString& fromFieldName, const QString& childColumn,
                                           const QString& dependentField);
// The first rule whose source field is the field (either case); nullptr when there is none.
const CascadeRule* CascadeRuleFor(const QList<CascadeRule>& rules, const QString& field);

// A column of a lookup table.
struct LookupColumn {
    QString name;
    bool autoInc = false;
};
// (lookup column, record field) for every column that a lookup copies into the record: the
// record field of the same name (either case), except auto-increment columns and, when given,
// the combo's own field. Columns without such a field are left out.
QList<QPair<QString, QString>> LookupCopyPairs(const QList<LookupColumn>& columns, const QStringList& recordFields,
                                               const QString& comboField = QString());

// The lookup's statement for a user: with a user level other than 0 and 1 every "deptid" (any
// case) becomes the user's group, given already quoted as an SQL string.
QString SubstituteDeptId(const QString& sql, const QString& quotedGroup, int userLevel);

// The drop-down's least width: the widest entry, blanks at its end not counted, plus 2.
int DropDownWidth(const QStringList& entries, const std::function<int(const QString&)>& textWidth);
// The search list's height: 100 pixels for more than five entries, else one item height per
// entry and 5 more.
int SearchListHeight(int entryCount, int itemHeight);

} // namespace zel::form
