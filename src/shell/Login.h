#pragma once
// Openers of the login and change-password dialogs, and the end of the program that a cancelled
// or failed login asks for when "[Control] UserCancel" is set.

#include <QString>

// Shows the login dialog modally (the unlock dialog of the lock command when unlock is set); true
// after a successful login or unlock.
bool ShowLogin(bool unlock = false);

// Shows the change-password dialog for a login id modally.
void ShowChangePassword(const QString& userId);

// Ends the program: every event loop is left and the main loop returns. Goes through
// TerminateApplicationHook, which tests replace.
void TerminateApplication();
extern void (*TerminateApplicationHook)();
