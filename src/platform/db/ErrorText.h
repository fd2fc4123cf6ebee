#pragma once
// An error in words for the user: a DbError's message, "内存不足" for memory that ran out, else
// what the exception says of itself.

#include "platform/db/DbTypes.h"

#include <QString>
#include <exception>
#include <new>

namespace zel::db {

inline QString errorText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const DbError*>(&e))
        return error->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("内存不足");
    return QString::fromLocal8Bit(e.what());
}

} // namespace zel::db
