#pragma once
// What the opened library file allows, for the code that opens libraries.

namespace zel::db {

class Connection;

// A file library that cannot be written: the file or its folder takes no write (a file without
// the right to write, on a read-only disk). False on a server and on a closed connection.
bool isReadOnlyLibrary(const Connection& connection);

} // namespace zel::db
