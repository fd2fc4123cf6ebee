#pragma once
// "应用模块属性": one application's registry data (常规), its display and behaviour properties
// (模块属性), its users' rights (访问控制) and, per user, the read and write rights of its fields.
// Only a system administrator or the application's owner may change anything.

#include "definition/AppProperties.h"

#include <QDialog>
#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// One user's row on the access-control page.
class TFrame1 : public QFrame {
    Q_OBJECT
public:
    explicit TFrame1(QWidget* parent = nullptr);

    zel::def::AppRights rights() const;
    void setRights(const zel::def::AppRights& rights);

    QLabel* Label1 = nullptr; // the user's login id
    QCheckBox* chkbrowse = nullptr;
    QCheckBox* Chkadd = nullptr;
    QCheckBox* chkupdate = nullptr;
    QCheckBox* chkdel = nullptr;
    QCheckBox* chkprint = nullptr;
    QCheckBox* chkexport = nullptr;
    QPushButton* btnFieldRW = nullptr;
    QLabel* Label2 = nullptr; // the role, hidden
    bool fixed = false;       // a system user or the owner: shown red, never stored

private:
    QCheckBox* box(zel::def::AppRight right) const;
};

// One field's row on the field-rights page.
class TFrame2 : public QFrame {
    Q_OBJECT
public:
    explicit TFrame2(QWidget* parent = nullptr);

    QLabel* lblFieldName = nullptr;
    QCheckBox* chkRead = nullptr;
    QCheckBox* chkWrite = nullptr;
};

class TfrmAppProperty : public QDialog {
    Q_OBJECT
public:
    // Reads the application's registry row (by its id) and its users.
    // Throws zel::db::DbError when they cannot be read.
    TfrmAppProperty(const QString& title, int appId, bool dataWindow, QWidget* parent = nullptr);

    void ListAppUsers();
    void AddUserRightsRow(const zel::def::AppUserRow& user);
    void chkShareClick();
    void ShowFieldRights(TFrame1* row);
    void SaveFieldRights();
    void CancelFieldRights();
    // Checks the lists, saves the rights and properties together and closes; after a failure
    // the dialog stays open and nothing is changed.
    void btnAppClick();

    // Asks a yes/no question (replaced by tests).
    std::function<bool(const QString& text)> ask;

    QString PropertiesTitle;
    int PropertiesAppID = 0;
    bool PropertiesForDataWindow = false;
    int UserRowCount = 0;
    zel::def::AppRights RightsBuffer{};
    int FieldRowCount = 0;

    QStackedWidget* Stack = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabGeneral = nullptr;
    QWidget* TabProperties = nullptr;
    QWidget* TabRights = nullptr;
    QLabel* lblTable = nullptr;
    QLineEdit* edtTable = nullptr;
    QLineEdit* edtGroupHints = nullptr;
    QLineEdit* edtRecordHints = nullptr;
    QLineEdit* edtFilter = nullptr;
    QLineEdit* edtReportTitle = nullptr;
    QLineEdit* edtDeptIDName = nullptr;
    QLineEdit* edtDDLSQL = nullptr;
    QLineEdit* edtDDLHint = nullptr;
    QLineEdit* edtFieldList = nullptr;
    QPlainTextEdit* memGroupText = nullptr;
    QCheckBox* chkQuery = nullptr;
    QCheckBox* chkUpdate = nullptr;
    QCheckBox* chkShare = nullptr;
    QWidget* UserRows = nullptr;
    QList<TFrame1*> UserFrames;
    QWidget* pnlFieldList = nullptr;
    QLabel* lblUserName = nullptr;
    QWidget* FieldRows = nullptr;
    QList<TFrame2*> FieldFrames;
    QPushButton* btnApp = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QWidget* buildGeneralPage();
    QWidget* buildPropertiesPage();
    QWidget* buildRightsPage();
    QWidget* buildFieldPage();
    void FreeFieldRightsRows();
    void showPages();

    bool canEdit_ = false;
    zel::def::AppRegistryFacts facts_; // the application's registry row as the dialog opened
    QString table_;                    // the application's table as the dialog opened, trimmed
    QList<zel::def::AppUserRow> users_;
};
