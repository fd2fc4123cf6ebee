#pragma once
// A column of a statement's current row as the library stores it, for texts that go back into
// conditions: integers (Booleans as -1/0) and doubles as Jet writes numbers, dates as their
// stored text ("yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss"), texts as they are, Null as "".

#include "platform/db/Connection.h"
#include "platform/text/DelphiFormat.h"

namespace zel {

inline QString StatementText(const zel::db::Statement& st, int column)
{
    switch (st.storageClass(column)) {
    case zel::db::StorageClass::Null:
        return {};
    case zel::db::StorageClass::Integer:
        return QString::number(st.int64(column));
    case zel::db::StorageClass::Real:
        return zel::text::jetNumberText(st.real(column));
    case zel::db::StorageClass::Text:
    case zel::db::StorageClass::Blob:
        break;
    }
    const QByteArrayView bytes = st.utf8(column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

} // namespace zel
