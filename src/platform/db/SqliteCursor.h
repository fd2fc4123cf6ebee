#pragma once
// A cursor over one SQLite statement (platform/db only).

#include "platform/db/Backend.h"

#include <vector>

struct sqlite3_stmt;

namespace zel::db {

class SqliteCursor final : public Cursor {
public:
    // Takes the statement over; it is finalised with the cursor.
    explicit SqliteCursor(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqliteCursor() override;
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    sqlite3_stmt* handle() const { return stmt_; }

    int parameterCount() const override;
    void bindNull(int slot) override;
    void bindInt(int slot, qint64 value) override;
    void bindReal(int slot, double value) override;
    void bindText(int slot, QByteArrayView utf8) override;
    void bindBlob(int slot, QByteArrayView bytes) override;
    void clearBindings() override;
    bool step() override;
    void reset() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    ColumnSource columnSource(int column) const override;
    ColumnTraits columnTraits(int column) const override;
    StorageClass storageClass(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;
    void readRow(CellView* cells, int count) const override;
    void readRowPacked(PackedCells& out, int count) const override;
    qint64 rowsChanged() const override { return changes_; }
    QByteArray sql() const override;
    bool worthKeeping() const override;
    QStringList plan() const override;

private:
    // What the library says of a result column, asked once per preparation of the statement: a
    // pooled cursor runs again and again, and asking costs more than reading a row.
    struct ColumnMeta {
        bool named = false;
        bool sourced = false;
        bool traced = false;
        QString name;
        ColumnSource source;
        ColumnTraits traits;
    };
    ColumnMeta& meta(int column) const;
    void check(int rc);
    sqlite3_stmt* stmt_ = nullptr;
    qint64 changes_ = 0;
    mutable std::vector<ColumnMeta> meta_;
    mutable int metaPreparation_ = -1; // the statement's re-preparations when meta_ was begun
    mutable QStringList plan_;
    mutable int planPreparation_ = -1; // likewise for plan_
};

} // namespace zel::db
