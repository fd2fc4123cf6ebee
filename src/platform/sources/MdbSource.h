#pragma once
// Access databases (.mdb, .accdb) read through mdbtools' C library; read-only. Tables are the
// user tables (not the MSys* system tables), read into memory when opened.

#include "platform/sources/ExternalTable.h"

namespace zel::sources {

class MdbSource : public ExternalSource {
public:
    // Throws SourceError for a file mdbtools cannot open or whose catalog is not whole.
    explicit MdbSource(const QString& path);
    ~MdbSource() override;
    MdbSource(const MdbSource&) = delete;
    MdbSource& operator=(const MdbSource&) = delete;

    QString kindName() const override { return QStringLiteral("Access"); }
    QStringList tableNames() const override { return tables_; }
    std::shared_ptr<ExternalTable> table(const QString& name) override;

private:
    QString path_;
    void* mdb_ = nullptr;
    QStringList tables_;
    QList<unsigned long> pages_; // each table's definition page
};

} // namespace zel::sources
