#pragma once
// The one place where values and names are written into SQL text, for the conditions that must
// be text (stored filters, tree conditions). Everything else binds parameters.

#include <QDate>
#include <QString>

namespace zel {

// 'text' with every quote doubled.
QString QuotedStr(const QString& text);

// [name]; a "]" inside the name cannot be written in brackets and is dropped.
QString BracketName(const QString& name);

// The Boolean test of the open library's dialect: "=true" (Jet), "=1" (SQL Server), "='1'" (Oracle).
QString BoolTrueTest();

// A date literal of the dialect: #yyyy-mm-dd# when JetSqlMode, else 'yyyy-mm-dd'.
QString DateLiteral(const QDate& date);

} // namespace zel
