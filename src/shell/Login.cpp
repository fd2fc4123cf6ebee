#include "shell/Login.h"

#include "shell/TfrmLogin.h"
#include "shell/TfrmPassword.h"

#include <QCoreApplication>
#include <QLabel>

using namespace zel;

namespace {

void exitApplication()
{
    QCoreApplication::exit(0);
}

} // namespace

void (*TerminateApplicationHook)() = exitApplication;

void TerminateApplication()
{
    TerminateApplicationHook();
}

bool ShowLogin(bool unlock)
{
    TfrmLogin form(unlock);
    form.exec();
    return form.LoggedIn;
}

void ShowChangePassword(const QString& userId)
{
    TfrmPassword form;
    form.lblUsername->setText(userId);
    form.exec();
}
