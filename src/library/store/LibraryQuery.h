#pragma once
// A query opened on the library connection as it is made, with the readers of a field's text
// and truth that the shared routines use.

#include "platform/db/Query.h"

namespace zel {

class LibraryQuery : public zel::db::Query {
public:
    // Binds the parameters and opens the statement. Throws zel::db::DbError when it cannot be
    // opened, also when no library is open.
    explicit LibraryQuery(const QString& sql, const zel::db::Params& params = {});

    QString text(const QString& field) const { return fieldByName(field)->asString(); }
    QString trimmed(const QString& field) const { return text(field).trimmed(); }
    bool flag(const QString& field) const { return fieldByName(field)->asBoolean(); }
};

} // namespace zel
