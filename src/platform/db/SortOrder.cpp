#include "platform/db/SortOrder.h"

#include "platform/db/FieldValues.h"
#include "platform/text/JetCompare.h"
#include "platform/text/PackedText.h"

#include <algorithm>
#include <cstring>

namespace zel::db {

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw DbError(QStringLiteral("排序字段有错误: %1").arg(what));
}

// Storage classes order as SQLite orders them: Null, numbers, texts, bytes.
int classRank(StorageClass c)
{
    switch (c) {
    case StorageClass::Null:
        return 0;
    case StorageClass::Integer:
    case StorageClass::Real:
        return 1;
    case StorageClass::Text:
        return 2;
    case StorageClass::Blob:
        return 3;
    }
    return 0;
}

template <typename T>
int cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// SQLite's order of two stored values, the date rule aside: by storage class, numbers by value
// whether integer or real, texts by the JET collation, bytes as bytes. C is any cell with
// cls, i, r and bytes (RowStore::Cell, or a sort key read from one); Packed: its texts are in
// the row store's packed form.
template <bool Packed, typename C>
int compareStored(const C& a, const C& b)
{
    const int ra = classRank(a.cls);
    const int rb = classRank(b.cls);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (a.cls) {
    case StorageClass::Null:
        return 0;
    case StorageClass::Integer:
        if (b.cls == StorageClass::Integer)
            return cmp(a.i, b.i);
        return cmp(double(a.i), b.r);
    case StorageClass::Real:
        if (b.cls == StorageClass::Integer)
            return cmp(a.r, double(b.i));
        return cmp(a.r, b.r);
    case StorageClass::Text:
        return Packed ? text::compareJetPacked(a.bytes, b.bytes) : text::compareJetUtf8(a.bytes, b.bytes);
    case StorageClass::Blob: {
        const int c = std::memcmp(a.bytes.data(), b.bytes.data(), size_t(std::min(a.bytes.size(), b.bytes.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return cmp(a.bytes.size(), b.bytes.size());
    }
    }
    return 0;
}

} // namespace

int compareCells(FieldType t, const RowStore::Cell& a, const RowStore::Cell& b)
{
    if (isDateType(t) && a.cls == StorageClass::Text && b.cls == StorageClass::Text) {
        const auto ka = dateTimeKey(a.bytes);
        const auto kb = dateTimeKey(b.bytes);
        if (ka && kb)
            return cmp(*ka, *kb);
        if (ka || kb)
            return ka ? -1 : 1; // dates before texts that are no dates
        return text::compareJetUtf8(a.bytes, b.bytes);
    }
    return compareStored<false>(a, b);
}

namespace {

// Two cells of a column compared: texts packed as the store keeps them, so that nothing is
// decoded, except in date fields, whose texts may be dates in other forms.
int compareInStore(const RowStore& store, const ColumnRef& field, int a, int b)
{
    if (isDateType(field.type))
        return compareCells(field.type, store.cell(a, field.column), store.cell(b, field.column));
    return compareStored<true>(store.packedCell(a, field.column), store.packedCell(b, field.column));
}

} // namespace

SortOrder SortOrder::parse(const QString& text, const ColumnResolver& resolve)
{
    SortOrder order;
    if (text.trimmed().isEmpty())
        return order;
    // Split at commas outside brackets.
    QStringList parts;
    QString current;
    bool inBracket = false;
    for (QChar c : text) {
        if (c == u'[')
            inBracket = true;
        else if (c == u']')
            inBracket = false;
        if (c == u',' && !inBracket) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (inBracket)
        fail(QStringLiteral("方括号不配对"));
    parts.append(current);

    for (QString part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            fail(QStringLiteral("缺少字段名"));
        Key key;
        QString name;
        QString rest;
        if (part.startsWith(u'[')) {
            const qsizetype end = part.indexOf(u']');
            name = part.mid(1, end - 1).trimmed();
            rest = part.mid(end + 1).trimmed();
        } else {
            const qsizetype sp = part.indexOf(u' ');
            name = sp < 0 ? part : part.left(sp);
            rest = sp < 0 ? QString() : part.mid(sp + 1).trimmed();
        }
        if (rest.compare(u"desc", Qt::CaseInsensitive) == 0)
            key.descending = true;
        else if (!rest.isEmpty() && rest.compare(u"asc", Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("'%1' 应为 ASC 或 DESC").arg(rest));
        const auto ref = resolve(name);
        if (!ref)
            fail(QStringLiteral("字段 '%1' 不存在").arg(name));
        if (isBlobType(ref->type))
            fail(QStringLiteral("不能按二进制字段 '%1' 排序").arg(name));
        key.field = *ref;
        order.keys_.push_back(key);
    }
    return order;
}

int SortOrder::compare(const RowStore& store, int a, int b) const
{
    for (const Key& k : keys_) {
        const int c = compareInStore(store, k.field, a, b);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

namespace {

// The first key of every row, read once before sorting: the sort then compares these instead
// of looking each cell up again, and dates are parsed once instead of at every comparison.
// Texts are packed, except in date fields (see compareInStore).
struct KeyCell {
    StorageClass cls = StorageClass::Null;
    bool isDate = false; // a text of a date field that reads as a date: key holds its moment
    qint64 i = 0;        // integer, or the date's moment
    double r = 0;
    QByteArrayView bytes;
};

KeyCell keyCell(FieldType t, const RowStore::Cell& c)
{
    KeyCell k{c.cls, false, c.i, c.r, c.bytes};
    if (c.cls == StorageClass::Text && isDateType(t)) {
        if (const auto moment = dateTimeKey(c.bytes)) {
            k.isDate = true;
            k.i = *moment;
        }
    }
    return k;
}

// The order of compareCells() on cells read by keyCell().
int compareKeys(FieldType t, const KeyCell& a, const KeyCell& b)
{
    if (isDateType(t) && a.cls == StorageClass::Text && b.cls == StorageClass::Text) {
        if (a.isDate && b.isDate)
            return cmp(a.i, b.i);
        if (a.isDate || b.isDate)
            return a.isDate ? -1 : 1;
        return text::compareJetUtf8(a.bytes, b.bytes);
    }
    return compareStored<true>(a, b);
}

// Sorts items of rows by their first key (compareFirst), ties broken by the other keys from the
// store, and writes the rows in that order. Equal rows keep their order.
template <class Item, class Compare>
void sortItems(const RowStore& store, const std::vector<SortOrder::Key>& keys, std::vector<Item>& items,
               std::vector<int>& rows, Compare compareFirst)
{
    const bool descending = keys.front().descending;
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        int c = compareFirst(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        for (size_t k = 1; k < keys.size(); ++k) {
            const SortOrder::Key& key = keys[k];
            c = compareInStore(store, key.field, a.row, b.row);
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
    for (size_t i = 0; i < items.size(); ++i)
        rows[i] = items[i].row;
}

} // namespace

// Rows by a first key of texts (a text column, no dates), with items of a third of the size of
// the general ones: the items of a large table are fresh memory to be touched, and fewer bytes
// to move while sorting. False, with rows untouched, when a cell holds something other than a
// text or Null.
bool SortOrder::sortTexts(const RowStore& store, std::vector<int>& rows) const
{
    constexpr uint32_t NullText = 0xFFFFFFFF; // longer than any text the store keeps
    struct Item {
        const char* bytes;
        uint32_t size;
        int row;
    };
    const Key& first = keys_.front();
    std::vector<Item> items;
    items.reserve(rows.size());
    std::vector<QByteArray> owned; // the bytes of keys that are not the store's
    for (int r : rows) {
        RowStore::Cell c = store.packedCell(r, first.field.column);
        if (c.cls == StorageClass::Null) {
            items.push_back({nullptr, NullText, r});
            continue;
        }
        if (c.cls != StorageClass::Text)
            return false;
        if (!c.owned.isNull())
            owned.push_back(std::move(c.owned)); // its bytes stay where they are
        items.push_back({c.bytes.data(), uint32_t(c.bytes.size()), r});
    }
    sortItems(store, keys_, items, rows, [](const Item& a, const Item& b) {
        if (a.size == NullText || b.size == NullText)
            return a.size == b.size ? 0 : (a.size == NullText ? -1 : 1); // Null first
        return text::compareJetPacked(QByteArrayView(a.bytes, a.size), QByteArrayView(b.bytes, b.size));
    });
    return true;
}

void SortOrder::sort(const RowStore& store, std::vector<int>& rows) const
{
    if (keys_.empty())
        return;
    const Key& key = keys_.front();
    if (!isDateType(key.field.type) && store.kind(key.field.column) == RowStore::Kind::Text && sortTexts(store, rows))
        return;
    // Rows with their first key, sorted together; the other keys break ties from the store.
    struct Item {
        KeyCell key;
        int row;
    };
    const Key& first = keys_.front();
    const bool dates = isDateType(first.field.type);
    std::vector<Item> items;
    items.reserve(rows.size());
    std::vector<QByteArray> owned; // the bytes of keys that are not the store's
    for (int r : rows) {
        RowStore::Cell c = dates ? store.cell(r, first.field.column) : store.packedCell(r, first.field.column);
        if (!c.owned.isNull())
            owned.push_back(std::move(c.owned)); // its bytes stay where they are
        items.push_back({keyCell(first.field.type, c), r});
    }
    const FieldType type = first.field.type;
    sortItems(store, keys_, items, rows,
              [type](const Item& a, const Item& b) { return compareKeys(type, a.key, b.key); });
}

} // namespace zel::db
