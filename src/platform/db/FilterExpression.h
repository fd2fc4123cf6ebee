#pragma once
// A dataset filter in the ADO filter syntax:
//   condition  := field op value | field IS [NOT] NULL | field LIKE 'pattern'
//   op         := = | <> | != | < | > | <= | >=
//   expression := condition combined with AND / OR (any case) and parentheses; AND binds tighter;
//                 parentheses nest at most 200 deep
// A field is a name, bracketed ([单价]) or bare (单价). A value is a quoted text ('x' or "x",
// with the quote doubled inside), a number, a date (#2018-01-31#, #1/31/2018#, or unquoted
// 2018-01-31 / 2018/1/31), TRUE / FALSE, or NULL ("= null" is IS NULL, "<> null" IS NOT NULL).
// The value is converted to the field's type when the filter is parsed: numbers compare as
// numbers, dates as dates, Booleans by truth, texts in the library's text order (letter case
// and trailing blanks ignored, Chinese in GBK order). A Null field matches only IS NULL.
// LIKE: "*" and "%" match any run of characters anywhere in the pattern; every other character,
// "_" and "?" included, matches itself (letter case ignored), as in ADO filters.

#include "platform/db/DbTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zel::db {

class RowStore;

// A field a filter or a sort order names: its column in the row store and its type.
struct ColumnRef {
    int column = -1;
    FieldType type = FieldType::Unknown;
};
// Finds a field by name (letter case ignored); nothing when there is none.
using ColumnResolver = std::function<std::optional<ColumnRef>(const QString& name)>;

class FilterExpression {
public:
    FilterExpression();
    ~FilterExpression();
    FilterExpression(const FilterExpression&);
    FilterExpression& operator=(const FilterExpression&);

    // Parses a filter text; an empty or blank text gives the filter that keeps every row.
    // Throws DbError naming the fault (syntax, unknown field, value of a wrong type).
    static FilterExpression parse(const QString& text, const ColumnResolver& resolve);

    bool isEmpty() const { return !root_; }
    bool matches(const RowStore& store, int row) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};

// Matches text against an ADO LIKE pattern ("*" and "%" wildcards, letter case and trailing
// blanks ignored).
bool matchesLikePattern(QStringView text, QStringView pattern);

} // namespace zel::db
