#pragma once
// Column types of the library: how a Jet type name in DDL becomes a SQLite declared type, and
// how a declared type reads back as a field type.
//
// A declared type keeps the Jet type name readable and gives SQLite the right affinity. Where
// the Jet name alone would give a wrong affinity, an affinity word follows it:
//   VARCHAR(n), CHAR(n)           TEXT affinity (contains CHAR)
//   MEMO TEXT, FMTMEMO TEXT       TEXT affinity: a memo keeps "00123" as text
//   DATETIME TEXT, DATE TEXT, TIME TEXT
//                                 TEXT affinity: "yyyy-mm-dd[ hh:nn:ss]" stays text, and so does
//                                 a stray "2018"
//   IMAGE BLOB, GRAPHIC BLOB, BLOB, BINARY(n) BLOB, VARBINARY(n) BLOB
//                                 BLOB affinity: bytes are kept as given
//   INTEGER, SMALLINT, TINYINT, BIGINT
//                                 INTEGER affinity
//   FLOAT, DOUBLE, REAL           REAL affinity
//   BIT, CURRENCY, DECIMAL(p,s)   NUMERIC affinity: stores integers as integers and other
//                                 numbers as reals, which for these types is what INTEGER and
//                                 REAL affinity would keep as well
//   GUID TEXT                     TEXT affinity
// An auto-number column is "INTEGER PRIMARY KEY AUTOINCREMENT". Text columns (not dates) are
// declared with COLLATE JET.

#include "platform/db/DbTypes.h"

#include <QList>
#include <QString>

namespace zel::db {

// A Jet type as it is declared on SQLite.
struct JetColumnType {
    QString declared; // SQLite declared type, e.g. "VARCHAR(50)" or "MEMO TEXT"
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool text = false; // a text column: declared with the JET collation
    bool autoIncrement = false;
};

// Maps a Jet DDL type (name as written, any case, and its numeric arguments) to its declared
// type. Throws DbError for a name that is not a Jet type.
JetColumnType jetColumnType(const QString& typeName, const QList<int>& args);

// Reads a declared type back: field type, size, and the Jet type name (the declared type
// without its affinity word).
struct DeclaredTypeInfo {
    FieldType type = FieldType::Unknown;
    int size = 0;
    QString jetName;
    bool text = false; // a text column (not a date): compared with the JET collation
};
DeclaredTypeInfo describeDeclaredType(const QString& declared);

} // namespace zel::db
