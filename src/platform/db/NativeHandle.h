#pragma once
// The SQLite handle under a connection, for the code that works with SQLite itself: the
// connection's own files, the virtual-table module that shows external tables to it, and tests
// and benchmarks that play another program or measure SQLite alone. Everything else goes
// through the Connection.

struct sqlite3;

namespace zel::db {

class Connection;

// Null when the connection is not open.
sqlite3* nativeHandle(const Connection& connection);

} // namespace zel::db
