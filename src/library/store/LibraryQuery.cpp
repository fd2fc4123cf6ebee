/*
 * Builds an open query in its constructor: text first, then each value, then open, which needs
 * both.
 */
#include "library/store/LibraryQuery.h"

#include "library/store/TDModule.h"

namespace zel {

LibraryQuery::LibraryQuery(const QString& sql, const zel::db::Params& params) : Query(&LibraryConnection())
{
    setSql(sql);
    for (const auto& [name, value] : params)
        setParam(name, value);
    open();
}

} // namespace zel
