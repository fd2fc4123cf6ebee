#pragma once
// The Paradox tables (.db) of a folder, read through pxlib into memory; read-only. The header
// and the chain of data blocks are checked against the file before pxlib reads it, so a
// truncated file or one whose header lies is refused with a clear message.

#include "platform/sources/ExternalTable.h"

namespace zel::sources {

class ParadoxSource : public ExternalSource {
public:
    explicit ParadoxSource(const QString& folder);
    QString kindName() const override { return QStringLiteral("Paradox"); }
    QStringList tableNames() const override;
    std::shared_ptr<ExternalTable> table(const QString& name) override;

    // Reads one table file. Throws SourceError.
    static std::shared_ptr<ExternalTable> openTable(const QString& path);

private:
    QString folder_;
};

} // namespace zel::sources
