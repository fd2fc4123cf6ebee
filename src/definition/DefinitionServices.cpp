/*
 * Opens the definition windows modally, each as a local object that lives until its exec returns.
 * Where an opener has a try block, the window's construction lies inside it, so a DbError raised
 * while the window loads ends in an error box instead of reaching the caller. The hooks object
 * works the other way round: the shell fills it and the definition windows call through it.
 */
#include "definition/DefinitionServices.h"

#include "definition/TfrmAppProperty.h"
#include "definition/TfrmCode.h"
#include "definition/TfrmDict.h"
#include "definition/TfrmRelation.h"
#include "definition/TfrmTJWizard.h"
#include "definition/TfrmTemplate.h"
#include "definition/Tfrmdbmanager.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SqlText.h"
#include "library/directory/Rights.h"

using namespace zel;

namespace {

// QDialog reports a rejected dialog as 0, so the openers with a modal result translate it to this
// value; a caught DbError gives it too.
constexpr int ModalCancel = 2;

} // namespace

void ShowStatWizard(const QString& text, const QString& condition, const QStringList& hiddenFields, bool directSource)
{
    TfrmTJWizard wizard(text, condition, directSource);
    // Assigned after construction, so the wizard's constructor cannot use it yet.
    wizard.HiddenFields = hiddenFields;
    wizard.exec();
}

int ShowDropDownListEditor(const QString& title)
{
    try {
        TfrmCode1 editor(title);
        return editor.exec() == QDialog::Accepted ? 1 : ModalCancel;
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return ModalCancel;
    }
}

void ShowDbManager()
{
    Tfrmdbmanager manager;
    manager.exec();
}

int ShowCodeListEditor()
{
    TfrmCode2 editor;
    return editor.exec() == QDialog::Accepted ? 1 : ModalCancel;
}

void ShowDictForm()
{
    try {
        TfrmDict dictionary;
        dictionary.exec();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
}

DefinitionHost& DefinitionHooks()
{
    // Built on the first call and shared by later ones. Its functions are empty until assigned,
    // and calling an empty std::function throws.
    static DefinitionHost host;
    return host;
}

void ShowTemplateDefinition()
{
    try {
        TfrmTemplate window;
        window.exec();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
}

void ShowAppProperty(const QString& title, int appId, bool dataWindow)
{
    try {
        TfrmAppProperty dialog(title, appId, dataWindow);
        dialog.exec();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
}

bool ShowRelationDialog(const QString& title, int applicationId, zel::db::DataSet* dataSet)
{
    Q_UNUSED(dataSet); // accepted and not used
    // The details of an application are defined by an administrator or its owner only.
    if (!MayDefineApplication(applicationId)) {
        ShowMessageBox(QStringLiteral("当前用户无权限操作【主子表关联定义】,请与管理员联系！"), MessageIcon::Error);
        return false;
    }
    try {
        TfrmRelation dialog(applicationId, title);
        dialog.exec();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    // The dialog's own result is dropped, so a cancelled dialog gives true as well.
    return true;
}
