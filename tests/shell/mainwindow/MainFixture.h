#pragma once
// A main window on a library in temporary folders, as a user meets it, and the helpers that drive
// its dialogs: the login as "admin", answers to message boxes and file dialogs.

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/IniFile.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace zel;

namespace shelltest {

using testsupport::messages;
using testsupport::onModal;
using testsupport::recordMessage;
using zel::text::IniFile;

inline QString dialogAnswer;
inline int dialogFilter = 1;
inline int dialogCount = 0;

inline QString answerDialog(zel::FileDialogRequest& request)
{
    ++dialogCount;
    request.filterIndex = dialogFilter;
    return dialogAnswer;
}

// Logs in as "admin" with the empty password on the next login dialog.
inline void loginAsAdmin(bool* shown = nullptr)
{
    onModal([shown](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        if (shown)
            *shown = true;
        form->Password->clear();
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
    });
}

// Watches for modal dialogs that should not appear while it lives: counts and closes each.
// (A callback left waiting for a dialog that never comes would answer one of a later test.)
class UnexpectedDialogs {
public:
    UnexpectedDialogs()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++count;
                w->close();
            }
        });
        timer_.start(5);
    }
    int count = 0;

private:
    QTimer timer_;
};

// Answers the next message box with a button.
inline void answerBox(QMessageBox::StandardButton button, QString* text = nullptr, QString* caption = nullptr)
{
    onModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        if (text)
            *text = box->text();
        if (caption)
            *caption = box->windowTitle();
        box->button(button)->click();
    });
}

// A working folder (the current folder while the fixture lives), a program folder with its
// settings file, and the data module.
class MainFixture {
public:
    MainFixture()
    {
        ResetGlobalState();
        session().NetworkMode = false;
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(work.path());
        QDir(program.path()).mkpath(QStringLiteral("ini"));
        setting("Control", "Link", QStringLiteral("1"));
        module = std::make_unique<zel::TDModule>();
        DModule = module.get();
        messages.clear();
        dialogAnswer.clear();
        dialogFilter = 1;
        dialogCount = 0;
        ShowMessageHook = recordMessage;
    }
    ~MainFixture()
    {
        main.reset();
        module.reset();
        QDir::setCurrent(oldCurrent);
    }

    TfrmMain& create(const QStringList& arguments = {})
    {
        main = std::make_unique<TfrmMain>(arguments, program.path());
        FileDialogHook = answerDialog;
        return *main;
    }

    // A main window whose first activation opened the default library "data/vobn.zel" of the
    // working folder and logged in as "admin".
    // The statements run on the library before it is opened.
    TfrmMain& createWithDefaultLibrary(const QStringList& statements = {})
    {
        makeLibrary(work.filePath(QStringLiteral("data/vobn.zel")), QStringLiteral("测试系统"), statements);
        TfrmMain& window = create();
        loginAsAdmin();
        window.FormActivate();
        return window;
    }

    QString programFile(const QString& name) const { return program.path() + QLatin1Char('/') + name; }
    QString settingsFile() const { return programFile(QStringLiteral("ini/zel2000.ini")); }

    void setting(const char* section, const char* key, const QString& value)
    {
        IniFile(settingsFile()).writeString(QString::fromUtf8(section), QString::fromUtf8(key), value);
    }
    QString setting(const char* section, const char* key) const
    {
        return IniFile(settingsFile()).readString(QString::fromUtf8(section), QString::fromUtf8(key));
    }

    // A library file with its system tables, a directory "人事管理" holding the shared table
    // application "人员档案", and a system title.
    static void makeLibrary(const QString& path, const QString& title = QStringLiteral("测试系统"),
                            const QStringList& statements = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        zel::TDModule scratch;
        scratch.ADOConnection->open(LibraryConnectionString(path), true);
        zel::TDModule* saved = DModule;
        DModule = &scratch;
        CreateSystemTables();
        DModule = saved;
        zel::db::Connection& c = *scratch.ADOConnection;
        c.execute(
            QStringLiteral("insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
                           "values('0','1','人事管理','','',1,'admin',false)"));
        c.execute(
            QStringLiteral("insert into usys_system(Parent,child,AppTitle,FirstTable,Flag,dispID,Owner,ShareFlag) "
                           "values('1','2','人员档案','人员档案','1',1,'admin',true)"));
        c.execute(QStringLiteral("insert into usys_setup(title) values(:t)"), {{QStringLiteral("t"), title}});
        for (const QString& sql : statements)
            c.execute(sql);
        c.close();
    }

    QTemporaryDir work;
    QTemporaryDir program;
    QString oldCurrent;
    std::unique_ptr<zel::TDModule> module;
    std::unique_ptr<TfrmMain> main;
};

} // namespace shelltest
