#pragma once
// A library file (".zel") as an external source for an import: its user tables without the
// system tables, each read into memory through the data module's AccessConnection.

#include "platform/sources/ExternalTable.h"

namespace zel {

// Connects AccessConnection to the file (OpenAccessForImport) and gives its tables; null when
// the file cannot be opened (OpenAccessForImport has said so).
std::unique_ptr<zel::sources::ExternalSource> OpenLibraryFileSource(const QString& path);

} // namespace zel
