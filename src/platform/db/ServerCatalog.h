#pragma once
// Private to the connection's implementation (platform/db): the names of a server library's
// tables and columns as stored, for the translation of Jet statements (whose names ignore letter
// case), read from the server once and kept until the library's tables change.

#include "platform/db/JetTranslator.h"

#include <QHash>
#include <QString>

namespace zel::db {

class Backend;

class ServerCatalog final : public JetCatalog {
public:
    explicit ServerCatalog(Backend& backend) : backend_(backend) {}
    QString tableName(QStringView written) const override;
    QString columnName(QStringView table, QStringView written, bool* text) const override;
    // Forgets what was read: the next name is read from the server again.
    void clear();

private:
    struct Column {
        QString name;
        bool text = false;
    };
    void loadTables() const;
    Backend& backend_;
    mutable bool tablesLoaded_ = false;
    mutable QHash<QString, QString> tables_;                 // lower-case name -> stored name
    mutable QHash<QString, QHash<QString, Column>> columns_; // stored table -> lower-case column
};

} // namespace zel::db
