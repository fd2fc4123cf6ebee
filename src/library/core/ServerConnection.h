#pragma once
// The connection string of a library on a PostgreSQL server:
//   Provider=PostgreSQL;Data Source=<host>;Port=<port>;Initial Catalog=<database>;User ID=<user>;
//   Password=<password>
// Keys compare without letter case; Port defaults to 5432. A value holding ';' or '=', a quote
// or blanks at either end is quoted the ADO way: in double quotes, or in single quotes when it
// holds a double quote, the quote character doubled inside when it holds both kinds.

#include <QString>

#include <optional>

namespace zel {

inline const QString ServerProvider = QStringLiteral("PostgreSQL");
inline constexpr int DefaultServerPort = 5432;

struct ServerConnection {
    QString host;
    int port = DefaultServerPort;
    QString database;
    QString user;
    QString password;
    // Seconds to wait for the server to answer when connecting; 0 leaves the key out.
    int connectTimeout = 0;
    bool operator==(const ServerConnection&) const = default;
};

// One value as it is written in a connection string.
QString QuoteConnectionValue(const QString& value);

QString BuildServerConnectionString(const ServerConnection& c);

// The parts of a server connection string; nothing, with the reason in *error, when the text is
// not one (another provider, a quote left open, a port that is not a number from 1 to 65535, no
// host or no database).
std::optional<ServerConnection> ParseServerConnectionString(const QString& text, QString* error = nullptr);

// Whether the connection string names the server provider (a quick look, no full parse).
bool IsServerConnectionString(const QString& text);

} // namespace zel
