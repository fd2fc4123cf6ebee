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

protected:
    Command command() const override;
    Command fallbackCommand() const override;

private:
    QString tableName_;
};

} // namespace zel::db
