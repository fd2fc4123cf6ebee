/*
 * Asks for a data source, connects to it and records it in the settings. ShowConnectDialog repeats
 * the dialog until an attempt succeeds or the user cancels; in each attempt tryConnect has
 * choice() check the entries and turn them into a kind and a connection text, hands these to the
 * caller's connect function and then saves the entries. The free functions build connection
 * strings, read the stored server settings and create system tables on an ODBC server. The
 * position in the driver list is stored as ServerId, so the list's order must stay as it is.
 */
#include "shell/TfrmConnectdb.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/sources/OdbcSource.h"
#include "platform/sys/ShareMount.h"
#include "platform/text/IniFile.h"
#include "shell/ExternalSourceSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace {

const QString Section = QStringLiteral("DATABASE");

// Puts a value in braces when it holds a semicolon or a brace, or begins or ends with a blank,
// since such characters would break up the connection string. Closing braces inside are doubled:
// a;b} becomes {a;b}}}. Other values pass unchanged.
QString odbcValue(const QString& v)
{
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed())
        return u'{' + QString(v).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    return v;
}

// Gives the first installed ODBC driver whose name contains the part, in any letter case. An empty
// result makes choice() report that the driver is not installed.
QString installedDriver(const QString& part)
{
    for (const QString& d : zel::sources::OdbcSource::driverNames())
        if (d.contains(part, Qt::CaseInsensitive))
            return d;
    return {};
}

// Looks at the first argument after the program's name. Either word makes the system-tables box
// available for both server drivers, as driverChange() does not ask which one was given.
bool sqlServerParameter()
{
    const QStringList args = QCoreApplication::arguments();
    return args.size() > 1
        && (args.at(1).compare(QLatin1String("sqlserver"), Qt::CaseInsensitive) == 0
            || args.at(1).compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0);
}

// The port of the entries: a number from 1 to 65535, else 0.
int portOf(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

// A library on a PostgreSQL server is open on the library connection.
bool serverLibraryOpen()
{
    return DModule && DModule->ADOConnection && DModule->ADOConnection->isOpen()
        && DModule->ADOConnection->kind() == zel::db::BackendKind::PostgresServer;
}

} // namespace

// Joins the parts with semicolons and leaves out empty ones: driver FreeTDS and server db1 alone
// give DRIVER={FreeTDS};SERVER=db1. The driver's name is put in braces whatever it holds, the
// other values where odbcValue() finds it necessary.
QString BuildOdbcConnectionString(const QString& driver, const QString& server, const QString& database,
                                  const QString& user, const QString& password)
{
    QStringList parts;
    parts << QStringLiteral("DRIVER={") + QString(driver).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    if (!server.isEmpty())
        parts << QStringLiteral("SERVER=") + odbcValue(server);
    if (!database.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(database);
    if (!user.isEmpty())
        parts << QStringLiteral("UID=") + odbcValue(user);
    if (!password.isEmpty())
        parts << QStringLiteral("PWD=") + odbcValue(password);
    return parts.join(u';');
}

int DatabaseTimeout(int stored)
{
    // Values from 1 to 15 are kept; 0, negative numbers and 16 or more become 2.
    return stored <= 0 || stored > 15 ? 2 : stored;
}

bool ServerLibraryChosen(const zel::text::IniFile& ini)
{
    // The key itself must exist: settings that hold no ServerId do not count as a server library.
    return ini.valueExists(Section, QStringLiteral("ServerId"))
        && ini.readInteger(Section, QStringLiteral("ServerId"), SqlServerDriver) == PostgresDriver;
}

ServerConnection ReadServerSettings(const zel::text::IniFile& ini)
{
    ServerConnection c;
    c.host = ini.readString(Section, QStringLiteral("SERVERNAME"), QStringLiteral("127.0.0.1")).trimmed();
    c.port = portOf(ini.readString(Section, QStringLiteral("Port"), QString::number(DefaultServerPort)));
    // portOf() gives 0 for text or a number out of range; the default port then takes its place,
    // so the result can be used as it is.
    if (c.port == 0)
        c.port = DefaultServerPort;
    c.database = ini.readString(Section, QStringLiteral("DATABASENAME")).trimmed();
    c.user = ini.readString(Section, QStringLiteral("USERNAME"), QStringLiteral("sa")).trimmed();
    c.password = DecodePasswordShift(
        ini.readBytes(Section, QStringLiteral("PASSWORD"), EncodePasswordShift(QStringLiteral("804297"))));
    c.connectTimeout = DatabaseTimeout(ini.readInteger(Section, QStringLiteral("Timeout"), 2));
    return c;
}

TfrmConnectdb::TfrmConnectdb(zel::text::IniFile* ini, QWidget* parent) : QDialog(parent), ini_(ini)
{
    setObjectName(QStringLiteral("TfrmConnectdb"));
    setWindowTitle(QStringLiteral("用户登录"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("选择数据源"), this);
    auto* form = new QFormLayout(group);
    Driver = new QComboBox(group);
    Driver->setObjectName(QStringLiteral("Driver"));
    Driver->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE"), QStringLiteral("MS Access"),
                      QStringLiteral("Dbase 文件"), QStringLiteral("其他数据源..."), QStringLiteral("PostgreSQL")});
    edtServer = new QLineEdit(group);
    edtPort = new QLineEdit(group);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtdatabase = new QLineEdit(group);
    btnFile = new QToolButton(group);
    btnFile->setText(QStringLiteral("..."));
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(edtdatabase, 1);
    databaseRow->addWidget(btnFile);
    edtUsername = new QLineEdit(group);
    edtPassword = new QLineEdit(group);
    edtPassword->setEchoMode(QLineEdit::Password);
    DataSources = new QComboBox(group);
    // The empty first entry means that no data source is chosen; rebuildOther() ignores it.
    DataSources->addItem(QString());
    DataSources->addItems(zel::sources::OdbcSource::dataSourceNames());
    ConnectionText = new QLineEdit(group);
    ConnectionText->setObjectName(QStringLiteral("ConnectionText"));
    form->addRow(QStringLiteral("驱动(&V):"), Driver);
    form->addRow(QStringLiteral("服务器(&S):"), edtServer);
    form->addRow(QStringLiteral("端口(&T):"), edtPort);
    // A label with a shortcut needs its field as buddy: beside a row of widgets it has none.
    auto* databaseLabel = new QLabel(QStringLiteral("数据库(&D):"), group);
    databaseLabel->setBuddy(edtdatabase);
    form->addRow(databaseLabel, databaseRow);
    form->addRow(QStringLiteral("用户名(&U):"), edtUsername);
    form->addRow(QStringLiteral("密码(&P):"), edtPassword);
    form->addRow(QStringLiteral("ODBC数据源:"), DataSources);
    form->addRow(QStringLiteral("连接字符串:"), ConnectionText);
    layout->addWidget(group);
    chkDB = new QCheckBox(QStringLiteral("建立数据库应用"), this);
    layout->addWidget(chkDB);
    auto* note = new QLabel(QStringLiteral(
                                "Access或dBase文件在其他计算机的共享文件夹中时：服务器一栏写那台计算机的名称或地址，"
                                "数据库一栏写“共享名\\文件”，系统用用户名和密码映射该共享。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The password field is not filled from the settings and starts empty.
    if (ini_) {
        edtServer->setText(ini_->readString(Section, QStringLiteral("SERVERNAME"), QStringLiteral("127.0.0.1")));
        edtdatabase->setText(ini_->readString(Section, QStringLiteral("DATABASENAME"), QStringLiteral("vobn")));
        edtUsername->setText(ini_->readString(Section, QStringLiteral("UserName"), QStringLiteral("sa")));
        // Read through ReadServerSettings, so an unusable stored port shows as the default one.
        edtPort->setText(QString::number(ReadServerSettings(*ini_).port));
    } else {
        edtPort->setText(QString::number(DefaultServerPort));
    }
    // Outside external-source mode the dialog opens a library: on the PostgreSQL server, the one
    // server this system keeps libraries on.
    int driver = PostgresDriver;
    // Oracle mode goes before the stored driver. A stored ServerId outside the list is brought to
    // its nearest end: a negative number gives SQL Server, one that is too large gives PostgreSQL.
    if (session().OracleMode)
        driver = 1;
    else if (session().ExternalSourceMode && ini_)
        driver = qBound(0, ini_->readInteger(Section, QStringLiteral("ServerId"), 0), PostgresDriver);
    Driver->setCurrentIndex(driver);
    Driver->setEnabled(session().ExternalSourceMode);
    chkDB->setVisible((sqlServerParameter() && !session().ExternalSourceMode) || serverLibraryOpen());
    connect(Driver, &QComboBox::currentIndexChanged, this, [this] { driverChange(); });
    connect(btnFile, &QToolButton::clicked, this, [this] { chooseFile(); });
    connect(DataSources, &QComboBox::currentTextChanged, this, [this] { rebuildOther(); });
    // The index was set before its signal was connected, so the fields are fitted to the starting
    // driver by this call.
    driverChange();
}

// Fits the fields to the driver. Positions 2 and 3 (Access and dBase) are files and get the browse
// button, position 4 takes an ODBC data source or a connection string, and the port belongs to
// PostgreSQL.
void TfrmConnectdb::driverChange()
{
    const int d = Driver->currentIndex();
    btnFile->setVisible(d == 2 || d == 3);
    edtPort->setEnabled(d == PostgresDriver);
    // A hidden box counts as not ticked in choice(), so a tick made for one driver has no effect
    // after a change to a driver without the box.
    chkDB->setVisible((d == SqlServerDriver && sqlServerParameter())
                      || (d == PostgresDriver && (sqlServerParameter() || serverLibraryOpen())));
    DataSources->setEnabled(d == 4);
    ConnectionText->setEnabled(d == 4);
}

void TfrmConnectdb::chooseFile()
{
    const int d = Driver->currentIndex();
    if (d != 2 && d != 3)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("选择数据文件");
    request.filter = QStringLiteral("MS Access(*.mdb)|*.mdb|Dbase(*.dbf)|*.dbf");
    // The filters are counted from 1: Access is the first, dBase the second.
    request.filterIndex = d == 2 ? 1 : 2;
    const QString file = FileDialogHook(request);
    if (!file.isEmpty())
        edtdatabase->setText(QFileInfo(file).absoluteFilePath());
}

// Runs when the chosen data source changes and takes the user name and password as they stand
// then. The user may still edit the text afterwards; choice() uses what is in the field.
void TfrmConnectdb::rebuildOther()
{
    if (DataSources->currentText().isEmpty())
        return;
    QString s = QStringLiteral("DSN=") + odbcValue(DataSources->currentText());
    if (!edtUsername->text().isEmpty())
        s += QStringLiteral(";UID=") + odbcValue(edtUsername->text());
    if (!edtPassword->text().isEmpty())
        s += QStringLiteral(";PWD=") + odbcValue(edtPassword->text());
    ConnectionText->setText(s);
}

// Checks the entries and turns them into a choice. A problem is returned as text in error together
// with an empty choice, so the caller must test error before using the result. Kinds 2 and 3 carry
// the path of a file, 7 an ODBC connection string, and ServerLibraryKind the string for the
// PostgreSQL server.
ConnectChoice TfrmConnectdb::choice(QString& error)
{
    const QString server = edtServer->text().trimmed();
    const QString database = edtdatabase->text().trimmed();
    switch (Driver->currentIndex()) {
    case 0: {
        const QString driver = installedDriver(QStringLiteral("FreeTDS"));
        if (driver.isEmpty()) {
            error = QStringLiteral("没有安装SQL Server的ODBC驱动程序(FreeTDS)，不能连接SQL Server数据库。");
            return {};
        }
        // The box is asked with isHidden(), not isVisible(): the dialog has closed by the time
        // this runs, and isVisible() would then be false for a box that was on offer too.
        return {7, BuildOdbcConnectionString(driver, server, database, edtUsername->text(), edtPassword->text()),
                !chkDB->isHidden() && chkDB->isChecked()};
    }
    case 1: {
        const QString driver = installedDriver(QStringLiteral("Oracle"));
        if (driver.isEmpty()) {
            error = QStringLiteral("没有安装Oracle的ODBC驱动程序（须由Oracle公司提供），不能连接Oracle数据库。");
            return {};
        }
        // The database field names the Oracle data source (its TNS name).
        return {7,
                QStringLiteral("DRIVER={%1};DBQ=%2;UID=%3;PWD=%4")
                    .arg(driver, odbcValue(database), odbcValue(edtUsername->text()), odbcValue(edtPassword->text()))};
    }
    case PostgresDriver: {
        const int port = portOf(edtPort->text());
        if (server.isEmpty()) {
            error = QStringLiteral("请输入PostgreSQL服务器的名称或地址。");
            return {};
        }
        if (port == 0) {
            error = QStringLiteral("端口“%1”不是1到65535之间的数字。").arg(edtPort->text().trimmed());
            return {};
        }
        if (database.isEmpty()) {
            error = QStringLiteral("请输入服务器上的数据库名称。");
            return {};
        }
        // The user name is trimmed, but the password goes as typed, since blanks may belong to it.
        ServerConnection c{server, port, database, edtUsername->text().trimmed(), edtPassword->text()};
        // The dialog has no field for the time-out; it comes from the settings, or is 2 without
        // them.
        c.connectTimeout = DatabaseTimeout(ini_ ? ini_->readInteger(Section, QStringLiteral("Timeout"), 2) : 2);
        return {ServerLibraryKind, BuildServerConnectionString(c), !chkDB->isHidden() && chkDB->isChecked()};
    }
    case 2:
    case 3: {
        // With the server field empty this is a path on this computer; otherwise it is replaced
        // below by the path on the mounted share.
        QString file = database;
        if (!server.isEmpty()) {
            // "\\server\share\file": the share is mounted through GVfs and the file read on it.
            const zel::sys::SharePath where = zel::sys::SplitSharePath(database);
            if (where.share.isEmpty()) {
                error = QStringLiteral(
                            "服务器一栏填写了%1：数据库一栏请写共享文件夹中的文件，例如“共享名\\目录\\文件%2”。")
                            .arg(server, Driver->currentIndex() == 2 ? QStringLiteral(".mdb") : QStringLiteral(".dbf"));
                return {};
            }
            const zel::sys::ShareMount mount = zel::sys::MountSmbShare(server, where.share, edtUsername->text(),
                                                                       edtPassword->text());
            if (!mount.ok) {
                // The technical detail goes to the log, while the user sees the reason.
                if (!mount.detail.isEmpty())
                    qWarning("gio mount smb://%s/%s: %s", qPrintable(server), qPrintable(where.share),
                             qPrintable(mount.detail));
                error = mount.reason;
                return {};
            }
            // The rest of the entered path, below the share's name, is looked up under the folder
            // where the share is mounted.
            file = mount.localPath + QLatin1Char('/') + where.inside;
        }
        if (!QFileInfo(file).isFile()) {
            // The message shows a shared file as the user knows it, not by its mounted path:
            // server PC1 and database data\a.mdb give \\PC1\data\a.mdb.
            error = QStringLiteral("文件%1不存在。")
                        .arg(server.isEmpty() ? file : QStringLiteral("\\\\%1\\%2").arg(server, database));
            return {};
        }
        return {Driver->currentIndex(), file};
    }
    default:
        if (ConnectionText->text().trimmed().isEmpty()) {
            error = QStringLiteral("没有指定连接字符串。");
            return {};
        }
        return {7, ConnectionText->text().trimmed()};
    }
}

void TfrmConnectdb::remember()
{
    // Position 4 is described by its connection string, which has no setting here, so the source
    // remembered before stays in place.
    if (!ini_ || Driver->currentIndex() == 4)
        return;
    ini_->writeString(Section, QStringLiteral("SERVERNAME"), edtServer->text());
    ini_->writeString(Section, QStringLiteral("DATABASENAME"), edtdatabase->text());
    ini_->writeString(Section, QStringLiteral("UserName"), edtUsername->text());
    ini_->writeBytes(Section, QStringLiteral("password"), EncodePasswordShift(edtPassword->text()));
    ini_->writeInteger(Section, QStringLiteral("ServerId"), Driver->currentIndex());
    // The port cannot be 0 here: tryConnect calls this after choice() has accepted the entries.
    if (Driver->currentIndex() == PostgresDriver)
        ini_->writeInteger(Section, QStringLiteral("Port"), portOf(edtPort->text()));
    // Done after the password has been written, so that the file exists by then; an empty password
    // leaves the file's permissions alone.
    if (!edtPassword->text().isEmpty())
        RestrictSettingsFile(*ini_);
}

void RestrictSettingsFile(const zel::text::IniFile& ini)
{
    // The shifted password is no secret to anyone who reads it: only the owner may.
    if (!ini.fileName().isEmpty() && QFile::exists(ini.fileName()))
        QFile::setPermissions(ini.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs the statements in their order and returns how many failed; a failure does not stop the ones
// after it. If a table exists already, its creating statement fails and counts as 1, and the
// inserts that follow are skipped without being counted.
int CreateServerSystemTables(zel::sources::OdbcSource& server)
{
    int failed = 0;
    bool tableCreated = false;
    for (const QString& sql : SystemTableStatements()) {
        // A table's first rows go in only when this run created the table: a database that has
        // its users already gets no second "admin".
        const bool rows = sql.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive);
        if (rows && !tableCreated)
            continue;
        bool ok = true;
        try {
            server.execute(sql);
        } catch (const zel::db::DbError&) {
            ok = false;
            ++failed;
        }
        // The flag follows the latest statement that is not an insert, so in
        // SystemTableStatements() a table's rows must come directly after the statement that
        // creates it.
        if (!rows)
            tableCreated = ok;
    }
    return failed;
}

// Makes one attempt with the accepted entries. False brings the dialog up again: a wrong entry is
// reported here, while a failed connection is left to the connect function to explain.
bool TfrmConnectdb::tryConnect(const std::function<bool(const ConnectChoice&)>& connect)
{
    QString error;
    const ConnectChoice c = choice(error);
    if (!error.isEmpty()) {
        ShowMessageBox(error, MessageIcon::Error);
        return false;
    }
    // Set ahead of connect(), so that the connecting code finds the mode in place; each attempt
    // with valid entries sets it anew.
    session().OracleMode = Driver->currentIndex() == 1;
    if (!connect(c))
        return false;
    // A library on the server is remembered as the one to open next only once a user logged in
    // to it: a login that cannot use it, or a cancelled login, leaves the settings as they were.
    if (c.kind != ServerLibraryKind || session().LibraryReady)
        remember();
    // The tables are created through the external session's source, so this must follow the
    // connection. A source of another type makes the cast give null, and the step is left out. A
    // server library is excluded here; its choice carries the tick to connect().
    if (c.createSystemTables && c.kind != ServerLibraryKind)
        if (auto* server = dynamic_cast<zel::sources::OdbcSource*>(ExternalSourceSession::current().source()))
            CreateServerSystemTables(*server);
    // An ODBC server database is shown as an external source, and a library on the PostgreSQL
    // server keeps the file library's rules: the user interface asks the connection for its kind.
    session().NetworkMode = false;
    return true;
}

bool ShowConnectDialog(zel::text::IniFile* ini, QWidget* parent,
                       const std::function<bool(const ConnectChoice&)>& connect)
{
    // The same dialog object serves each attempt, so after a failure the user finds the entries as
    // typed and can correct them.
    TfrmConnectdb dialog(ini, parent);
    while (dialog.exec() == QDialog::Accepted)
        if (dialog.tryConnect(connect))
            return true;
    return false;
}
