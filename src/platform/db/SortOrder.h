#pragma once
// A dataset sort order: "a DESC, [b] ASC, c" (ASC is the default). Null sorts before every
// value, numbers compare as numbers, dates as dates, texts in the library's text order (letter
// case and trailing blanks ignored, Chinese in GBK byte order).

#include "platform/db/FilterExpression.h"
#include "platform/db/RowStore.h"

#include <QString>
#include <vector>

namespace zel::db {

class SortOrder {
public:
    struct Key {
        ColumnRef field;
        bool descending = false;
    };

    // Parses a sort text; an empty text gives no order. Throws DbError for an unknown field,
    // a blob field or a malformed text.
    static SortOrder parse(const QString& text, const ColumnResolver& resolve);

    // Orders rows a and b of the store: <0, 0 or >0.
    int compare(const RowStore& store, int a, int b) const;

    // Sorts row indexes in place; rows that compare equal keep their order.
    void sort(const RowStore& store, std::vector<int>& rows) const;

private:
    bool sortTexts(const RowStore& store, std::vector<int>& rows) const;

    std::vector<Key> keys_;
};

// Compares two cells of a field of type t, Null first.
int compareCells(FieldType t, const RowStore::Cell& a, const RowStore::Cell& b);

} // namespace zel::db
