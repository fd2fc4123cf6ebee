#pragma once
// The parts of a connection string, "key=value;key=value" the ADO way.

#include <QHash>
#include <QString>

namespace zel::db {

// Splits the text into lower-case keys and their values. A value in double or single quotes may
// hold ';' and '=', its quote doubled inside; other values are trimmed. What is no part (text
// without "=", a value without a key, text after a closing quote) is skipped, a value whose quote
// is left open runs to the end, and the first such fault is told in *error.
QHash<QString, QString> splitConnectionString(const QString& text, QString* error = nullptr);

} // namespace zel::db
