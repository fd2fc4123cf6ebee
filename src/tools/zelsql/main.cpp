// zelsql: creates a library (a file, or the system tables in a database on a PostgreSQL server),
// or runs Jet SQL statements on one through the same connection and dialect as the program,
// printing result sets as tab-separated UTF-8 text.

#include "library/core/Globals.h"
#include "library/core/ServerConnection.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/PgBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <optional>

#include <termios.h>
#include <unistd.h>

using namespace zel;

namespace {

// Goes to standard output with status 0 for --help, and to standard error with status 2 when main
// turns the arguments down. It describes the format that run, printField and Output::appendText
// produce, so a change there has to be made here too.
const char usage[] = "Usage:\n"
                     "  zelsql --create LIBRARY       create a new library with the system tables\n"
                     "  zelsql LIBRARY SQL [SQL ...]  run each statement on the library, in order\n"
                     "  zelsql LIBRARY -f SCRIPT [...] run the statements of a UTF-8 script file (ended by \";\";\n"
                     "                                lines starting with \"--\" are comments), all or none\n"
                     "  zelsql --help                 show this text\n"
                     "\n"
                     "LIBRARY is a library file, or a library on a PostgreSQL server given by its connection\n"
                     "string, one argument in quotes:\n"
                     "  \"Provider=PostgreSQL;Data Source=HOST;Port=5432;Initial Catalog=DATABASE;User ID=USER\"\n"
                     "A value holding \";\" or \"=\" is written in double quotes. Without \"Password=\" the\n"
                     "password comes from PGPASSWORD or the password file (~/.pgpass), or is asked for on the\n"
                     "terminal when the server wants one: a password in the arguments shows in the process\n"
                     "list. On a server, --create gives an empty database the system tables; a database that\n"
                     "holds them already is refused. Statements that write outside a script take the library's\n"
                     "write lock, one writer at a time, as on a library file.\n"
                     "\n"
                     "Statements are Jet SQL, run through the program's own connection and dialect, each\n"
                     "committed on its own. Every result set is printed on standard output as UTF-8 text: a\n"
                     "header line of the column names, then one line a row, fields separated by a tab. NULL is\n"
                     "an empty field; in texts a tab, line feed, carriage return and backslash are written as\n"
                     "\\t, \\n, \\r and \\\\; binary values are written in hexadecimal. A statement without a\n"
                     "result set prints nothing.\n"
                     "\n"
                     "Exit status: 0 on success; 1 when a statement or the file fails (the database's message\n"
                     "goes to standard error and no later statement runs); 2 on wrong arguments.\n";

// Collects the printed rows and writes them to standard output in blocks, which saves a write for
// each field. The destructor writes what is left; runStatements also flushes after each statement
// and before an error message, so results and message come out in order.
class Output {
public:
    ~Output() { flush(); }
    void append(QByteArrayView bytes)
    {
        buffer_.append(bytes);
        // The limit is 65536 bytes: the shift binds tighter than the comparison, so this reads
        // size > (1 << 16).
        if (buffer_.size() > 1 << 16)
            flush();
    }
    void append(char c) { buffer_.append(c); }
    void flush()
    {
        std::fwrite(buffer_.constData(), 1, size_t(buffer_.size()), stdout);
        // fwrite may leave the bytes in stdio's own buffer; fflush hands them on before something
        // is written to standard error.
        std::fflush(stdout);
        buffer_.clear();
    }
    // A text field with its separators escaped.
    void appendText(QByteArrayView text)
    {
        for (char c : text) {
            switch (c) {
            case '\t':
                buffer_.append("\\t");
                break;
            case '\n':
                buffer_.append("\\n");
                break;
            case '\r':
                buffer_.append("\\r");
                break;
            // The backslash needs escaping too, or a text holding a backslash and a "t" would look
            // like an escaped tab. Those two characters come out as \\t, a real tab as \t.
            case '\\':
                buffer_.append("\\\\");
                break;
            default:
                buffer_.append(c);
            }
        }
    }

private:
    QByteArray buffer_;
};

void printError(const QString& message)
{
    const QByteArray text = (QStringLiteral("zelsql: ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

// Chooses the format by the storage class reported for the current row. NULL writes nothing, so
// its field is empty, just like that of an empty text. Numbers and hexadecimal digits hold no
// separator, so only text needs appendText.
void printField(Output& out, const zel::db::Statement& st, int i)
{
    using zel::db::StorageClass;
    switch (st.storageClass(i)) {
    case StorageClass::Null:
        break;
    case StorageClass::Integer:
        out.append(QByteArray::number(st.int64(i)));
        break;
    case StorageClass::Real:
        // The shortest form that reads back as the same double: 0.1 prints as 0.1, not as
        // 0.10000000000000001.
        out.append(QByteArray::number(st.real(i), 'g', QLocale::FloatingPointShortest));
        break;
    case StorageClass::Text:
        out.appendText(st.utf8(i));
        break;
    case StorageClass::Blob:
        out.append(st.blob(i).toByteArray().toHex());
        break;
    }
}

// Runs one statement and puts its result set into `out`. An exception goes on to runStatements,
// which flushes the rows collected so far before it prints the message.
void run(zel::db::Connection& conn, const QString& sql, Output& out)
{
    zel::db::Statement st = conn.prepare(sql);
    const int columns = st.columnCount();
    if (columns == 0) {
        // There are no columns to print, but the statement still has to be stepped to its end.
        while (st.step()) {
        }
        return;
    }
    for (int i = 0; i < columns; ++i) {
        if (i)
            out.append('\t');
        out.appendText(st.columnName(i).toUtf8());
    }
    // The header is complete before the first step, so a result set without rows still prints its
    // column names.
    out.append('\n');
    while (st.step()) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                out.append('\t');
            printField(out, st, i);
        }
        out.append('\n');
    }
}

// A LIBRARY argument that names the provider is a server connection string: its parts are
// checked and the string is written again in the engine's form. Empty when it is a file.
std::optional<QString> serverTarget(const QString& library, bool& bad)
{
    bad = false;
    // Both the word and "=" are required, so a path such as /data/provider.lib stays a file. The
    // caller tells the two empty results apart by `bad`: false means a file, true a string that
    // did not parse and has been reported.
    if (!library.contains(QLatin1String("provider"), Qt::CaseInsensitive) || !library.contains(u'='))
        return std::nullopt;
    QString error;
    const auto server = ParseServerConnectionString(library, &error);
    if (!server) {
        printError(error);
        bad = true;
        return std::nullopt;
    }
    return BuildServerConnectionString(*server);
}

// The password typed on the terminal, not shown; empty when standard input is no terminal.
QString askPassword(const QString& user)
{
    // Without a terminal nobody can answer the prompt, and reading would consume piped input. The
    // empty result makes openLibrary pass on the server's own error.
    if (!::isatty(STDIN_FILENO))
        return {};
    // The prompt uses standard error so that redirected result sets stay free of it.
    std::fprintf(stderr, "Password for %s: ", qPrintable(user));
    std::fflush(stderr);
    termios old{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        // Echo is cleared in a copy, so `old` keeps the settings that are put back after the read.
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // With echo off, the user's Enter does not move the cursor, so the line break is written here.
    std::fputc('\n', stderr);
    QString password = read ? QString::fromLocal8Bit(line) : QString();
    // fgets keeps the line end, which would otherwise count as part of the password.
    while (password.endsWith(u'\n') || password.endsWith(u'\r'))
        password.chop(1);
    return password;
}

// Opens the library; on a server that wants a password none of the usual places gave, it is
// asked for once.
void openLibrary(zel::db::Connection& conn, const QString& connection)
{
    try {
        conn.open(connection);
    } catch (const zel::db::ServerFault& e) {
        std::optional<ServerConnection> server = ParseServerConnectionString(connection);
        // Asking makes sense only if the string holds no password and the fault is 28P01,
        // PostgreSQL's code for a failed password login. Other faults, and the refusal of a
        // password already given, go to the caller unchanged.
        if (!server || !server->password.isEmpty()
            || !e.message().startsWith(zel::db::pgFaultCause(QStringLiteral("28P01"))))
            throw;
        server->password = askPassword(server->user);
        if (server->password.isEmpty())
            throw;
        // This call stands inside the handler, so a second refusal is not caught here again and
        // the user gets one try.
        conn.open(BuildServerConnectionString(*server));
    }
}

// Returns the exit status. SystemTablesMissing and CreateSystemTables take no connection argument,
// so the module's connection has to be open before them. The check comes before the creation, and
// a database that holds a library is closed with nothing created in it.
int createServerLibrary(TDModule& module, const QString& connection)
{
    try {
        openLibrary(*module.ADOConnection, connection);
        if (!SystemTablesMissing()) {
            module.ADOConnection->close();
            printError(QStringLiteral("the database holds a library already"));
            return 1;
        }
        CreateSystemTables();
        module.ADOConnection->close();
        return 0;
    } catch (const zel::db::DbError& e) {
        module.ADOConnection->close();
        printError(e.message());
        return 1;
    }
}

int createLibrary(TDModule& module, const QString& file)
{
    // This test has to come first because the failure path below removes the file: without it, a
    // failed --create could delete a library that was there before.
    if (QFileInfo::exists(file)) {
        printError(QStringLiteral("%1 already exists").arg(file));
        return 1;
    }
    try {
        module.ADOConnection->open(LibraryConnectionString(file), true);
        CreateSystemTables();
        module.ADOConnection->close();
        return 0;
    } catch (const zel::db::DbError& e) {
        // The connection is closed before the file is removed. Removing it leaves no half-made
        // library behind, which the existence test would refuse at the next --create.
        module.ADOConnection->close();
        QFile::remove(file);
        printError(e.message());
        return 1;
    }
}

// Splits a script into statements at ";" outside quoted texts and bracketed names; lines that
// start with "--" are comments.
QStringList splitScript(const QString& script)
{
    QStringList statements;
    QString current;
    // Holds the character that ends the current quoted stretch, and is null outside one. In
    // 'it''s;' the second quote ends the text and the third opens it again, so a doubled quote
    // needs no case of its own and the ";" stays inside.
    QChar quote;
    bool lineStart = true;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (quote.isNull() && lineStart && script.mid(i, 2) == QLatin1String("--")) {
            // Stops on the line feed, which the for loop's ++i then skips. lineStart stays true,
            // so a comment on the next line is recognised as well.
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        // Leading white space keeps lineStart true, so an indented "--" also starts a comment,
        // while "--" after other text in a line stays part of the statement.
        lineStart = c == QLatin1Char('\n') || (lineStart && c.isSpace());
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char(';')) {
            // Blank stretches are dropped, so ";;" yields no empty statement.
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement of a script may stand without a closing ";".
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Replaces every "-f SCRIPT" pair by the statements of the script. Returns false when a script
// cannot be read.
bool expandScripts(const QStringList& args, QStringList& statements, bool& usedScript)
{
    // Order is kept: for the arguments A -f s.sql B, with two statements in s.sql, the list
    // becomes A, the two statements, B.
    usedScript = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("-f")) {
            statements << args[i];
            continue;
        }
        // Steps on to the script's name, so that the next round does not take it for SQL.
        if (++i >= args.size()) {
            printError(QStringLiteral("-f needs a script file"));
            return false;
        }
        QFile f(args[i]);
        if (!f.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("%1: %2").arg(args[i], f.errorString()));
            return false;
        }
        statements << splitScript(QString::fromUtf8(f.readAll()));
        usedScript = true;
    }
    return true;
}

int runStatements(TDModule& module, const QString& library, const std::optional<QString>& server,
                  const QStringList& args)
{
    QStringList statements;
    bool usedScript = false;
    // Scripts are read before the library is opened, so an unreadable one ends the run before a
    // statement has been executed.
    if (!expandScripts(args, statements, usedScript))
        return 1;
    // isFile is false for a directory as well as for a missing path. A server string is no path
    // and skips the test.
    if (!server && !QFileInfo(library).isFile()) {
        printError(QStringLiteral("%1: no such file").arg(library));
        return 1;
    }
    // Declared outside the try block so that the handler can still flush the rows of a statement
    // that failed midway.
    Output out;
    try {
        zel::db::Connection& conn = *module.ADOConnection;
        if (server)
            openLibrary(conn, *server);
        else
            conn.open(LibraryConnectionString(library));
        // Scripts run as one transaction: a failing statement leaves the file as it was.
        std::optional<zel::db::Transaction> script;
        // One flag covers the whole command line: SQL given beside a -f script joins the same
        // transaction. With A -f s.sql B, a failure in B undoes A and the script too. Without a
        // script each statement stands on its own.
        if (usedScript)
            script.emplace(conn);
        for (const QString& sql : statements) {
            run(conn, sql, out);
            out.flush();
        }
        if (script)
            script->commit();
        return 0;
    } catch (const zel::db::DbError& e) {
        out.flush();
        printError(e.message());
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (!args.isEmpty() && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    const bool create = !args.isEmpty() && args[0] == QLatin1String("--create");
    // --create takes exactly one library; otherwise a library and at least one further argument
    // are needed. A first argument with "--" that is not a known option is refused rather than
    // taken for a file name.
    if ((create && args.size() != 2) || (!create && args.size() < 2)
        || (!create && args[0].startsWith(QLatin1String("--")))) {
        std::fputs(usage, stderr);
        return 2;
    }

    SetLibraryFileDialect();

    const QString library = create ? args[1] : args[0];
    bool bad = false;
    const std::optional<QString> server = serverTarget(library, bad);
    if (bad)
        return 2;

    TDModule module;
    // The global pointer refers to a local of main, which stays alive until the command chosen
    // below has returned.
    DModule = &module;
    if (create)
        return server ? createServerLibrary(module, *server) : createLibrary(module, library);
    return runStatements(module, library, server, args.mid(1));
}
