#pragma once
// The connection dialog: an ODBC data source of unixODBC, or a driver with server, database,
// user and password, built into a connection string that can also be edited by hand. A network
// share is not mapped here: it must be mounted by the desktop.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QLabel;

// The connection string of a driver and its fields; texts holding ";" or braces are braced.
QString BuildOdbcConnectionString(const QString& driver, const QString& server, const QString& database,
                                  const QString& user, const QString& password);

class TfrmConnectdb : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnectdb(QWidget* parent = nullptr);
    QString connectionString() const;

    QComboBox* DataSources = nullptr;
    QComboBox* Drivers = nullptr;
    QLineEdit* Server = nullptr;
    QLineEdit* Database = nullptr;
    QLineEdit* User = nullptr;
    QLineEdit* Password = nullptr;
    QLineEdit* ConnectionText = nullptr;

private:
    void rebuild();
};

// Shows the dialog; the connection string, or empty when cancelled.
QString ChooseOdbcConnection(QWidget* parent);
