#pragma once
// The row filter of an application as the table window and the record forms hand it to their
// dataset: a condition without "where", in the filter syntax of the datasets.

#include <QDate>
#include <QString>

namespace zel {

// Rewrites a stored row filter for a dataset filter:
//   - the operator IS (any letter case) becomes "=", and IS NOT becomes "<>", so "x IS NULL" reads
//     "x = NULL" and "x IS NOT NULL" reads "x <> NULL";
//   - a standalone word NOW (any letter case, optionally followed by "()") becomes today's date as
//     text, yyyy-mm-dd.
// Quoted texts ('...' or "..."), bracketed names ([...]) and date literals (#...#) are data and stay
// as they are, as does NOW inside a longer word ("KNOWN") and IS inside a name ("ISBN").
QString RewriteRowFilter(const QString& filter, const QDate& today = QDate::currentDate());

} // namespace zel
