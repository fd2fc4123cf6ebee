#pragma once
// A dataset over Jet SQL text with named parameters (":Name"). A query that selects from one
// table (no join, aggregate, DISTINCT, GROUP BY, UNION or INTO) can be edited: its records are
// posted to that table through the rowid, which the query fetches as a hidden column.

#include "platform/db/DataSet.h"

namespace zel::db {

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);

    QString sql() const { return sql_; }
    // Changing the text closes an open query.
    void setSql(const QString& sql);

    // Binds a parameter by name (with or without the leading ':'); takes effect at the next
    // open or requery. Dates bind as their stored text, Booleans as -1/0.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    Params params() const { return params_; }
    void clearParams() { params_.clear(); }

    // The table an editable query posts to, or empty with the reason it cannot be edited.
    struct Shape {
        QString table;
        QString readOnlyReason;
        QString sqlWithRowid; // the statement with the rowid column added before its FROM
    };
    static Shape analyze(const QString& sql);

protected:
    Command command() const override;
    Command fallbackCommand() const override;

private:
    Params boundParams() const;

    QString sql_;
    Params params_;
};

} // namespace zel::db
