#pragma once
// A dataset over every row of one table, editable through the table's rowid.

#include "platform/db/DataSet.h"

namespace zel::db {

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(Connection* connection = nullptr, QObject* parent = nullptr);

    QString tableName() const { return tableName_; }
    // Only while closed.
    void setTableName(const QString& name);

    // Reads only the rows a condition on the table's columns selects (a where clause without
    // "where", its values bound as the parameters): a large table shows a few rows without
    // being read whole. Empty: every row. Only while closed.
    void setRange(const QString& condition, const Params& params = {});
    QString range() const { return range_; }
    const Params& rangeParams() const { return rangeParams_; }

protected:
    Command command() const override;
    Command fallbackCommand() const override;

private:
    QString whereText() const;

    QString tableName_;
    QString range_;
    Params rangeParams_;
};

} // namespace zel::db
