#pragma once
// Server databases and data sources through unixODBC. SQL is passed to the driver unchanged, in
// the server's own dialect. A table is read with "SELECT *" and streamed row by row; it can be
// changed when it has a one-column integer primary key, whose value is then the row's id.

#include "platform/sources/ExternalTable.h"

namespace zel::sources {

struct OdbcConnection;

class OdbcSource : public ExternalSource {
public:
    // connectionString: "DSN=name;UID=user;PWD=password" or "DRIVER={name};..." as unixODBC
    // takes it. Throws SourceError with the driver's message when the connection fails.
    explicit OdbcSource(const QString& connectionString);
    ~OdbcSource() override;

    QString kindName() const override { return QStringLiteral("ODBC"); }
    QStringList tableNames() const override;
    std::shared_ptr<ExternalTable> table(const QString& name) override;

    // A statement in the server's dialect whose result is read as a read-only table.
    std::shared_ptr<ExternalTable> query(const QString& sql, const QString& name = QStringLiteral("查询"));
    // A statement without a result, the values bound to its "?" in order; the rows changed.
    qint64 execute(const QString& sql, const QVariantList& params = {});

    // The data sources and drivers that unixODBC knows (user and system).
    static QStringList dataSourceNames();
    static QStringList driverNames();

private:
    std::shared_ptr<OdbcConnection> conn_;
};

} // namespace zel::sources
