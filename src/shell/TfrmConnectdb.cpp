#include "shell/TfrmConnectdb.h"

#include "platform/sources/OdbcSource.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString odbcValue(const QString& v)
{
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed())
        return u'{' + QString(v).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    return v;
}

} // namespace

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

TfrmConnectdb::TfrmConnectdb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmConnectdb"));
    setWindowTitle(QStringLiteral("连接数据库"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DataSources = new QComboBox(this);
    DataSources->setObjectName(QStringLiteral("DataSources"));
    DataSources->addItem(QString());
    DataSources->addItems(zel::sources::OdbcSource::dataSourceNames());
    Drivers = new QComboBox(this);
    Drivers->setObjectName(QStringLiteral("Drivers"));
    Drivers->addItem(QString());
    Drivers->addItems(zel::sources::OdbcSource::driverNames());
    Server = new QLineEdit(this);
    Database = new QLineEdit(this);
    User = new QLineEdit(this);
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    ConnectionText = new QLineEdit(this);
    ConnectionText->setObjectName(QStringLiteral("ConnectionText"));
    form->addRow(QStringLiteral("ODBC数据源"), DataSources);
    form->addRow(QStringLiteral("驱动程序"), Drivers);
    form->addRow(QStringLiteral("服务器"), Server);
    form->addRow(QStringLiteral("数据库"), Database);
    form->addRow(QStringLiteral("用户名"), User);
    form->addRow(QStringLiteral("密码"), Password);
    form->addRow(QStringLiteral("连接字符串"), ConnectionText);
    layout->addLayout(form);
    auto* note = new QLabel(QStringLiteral("网络共享文件夹须先在桌面系统中挂载，本系统不映射网络驱动器。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    if (Drivers->findText(QStringLiteral("Oracle"), Qt::MatchContains) < 0) {
        auto* oracle = new QLabel(QStringLiteral("未安装Oracle的ODBC驱动程序，不能连接Oracle数据库。"), this);
        layout->addWidget(oracle);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("连接"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QComboBox* c : {DataSources, Drivers})
        connect(c, &QComboBox::currentTextChanged, this, [this] { rebuild(); });
    for (QLineEdit* e : {Server, Database, User, Password})
        connect(e, &QLineEdit::textEdited, this, [this] { rebuild(); });
}

void TfrmConnectdb::rebuild()
{
    if (!DataSources->currentText().isEmpty()) {
        QString s = QStringLiteral("DSN=") + odbcValue(DataSources->currentText());
        if (!User->text().isEmpty())
            s += QStringLiteral(";UID=") + odbcValue(User->text());
        if (!Password->text().isEmpty())
            s += QStringLiteral(";PWD=") + odbcValue(Password->text());
        ConnectionText->setText(s);
    } else if (!Drivers->currentText().isEmpty()) {
        ConnectionText->setText(BuildOdbcConnectionString(Drivers->currentText(), Server->text(), Database->text(),
                                                          User->text(), Password->text()));
    }
}

QString TfrmConnectdb::connectionString() const
{
    return ConnectionText->text().trimmed();
}

QString ChooseOdbcConnection(QWidget* parent)
{
    TfrmConnectdb dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.connectionString();
}
