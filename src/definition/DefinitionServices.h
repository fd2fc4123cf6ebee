#pragma once
// What the shell and the table window call in the definition dialogs and the statistics wizard.
// Each opener creates its window without an owner, shows it modally and frees it when it closes.
// Openers that return a modal result give 1 after OK and 2 after Cancel.

#include <QString>
#include <QStringList>
#include <functional>

namespace zel::db {
class DataSet;
}

// The statistics wizard "数据统计" (TfrmTJWizard), shown modally. The text is the table (or SELECT
// text) to count when directSource or ExternalSourceMode is set, else an application title.
// The condition is the caller's row filter (without "where"); every statistic counts under it,
// and for a user whose level is neither 0 nor 1 and who has a department, under that department
// too (bound), when the source has the column 部门. The hidden fields (those the user may not
// read) are neither counted nor offered.
void ShowStatWizard(const QString& text, const QString& condition, const QStringList& hiddenFields = {},
                    bool directSource = false);

// The drop-down list editor "<title>-下拉列表维护" (TfrmCode1) over the value lists of the
// application; 1 after OK.
int ShowDropDownListEditor(const QString& title);

// The basic-information editor "基本信息维护" (TfrmCode2).
int ShowCodeListEditor();

// The table manager "数据库管理" (Tfrmdbmanager), modal.
void ShowDbManager();

// The data dictionary window "数据字典" (TfrmDict). It may change usys_system.
void ShowDictForm();

// What the definition windows open in the windows that link them (set by the shell).
struct DefinitionHost {
    // Runs the record form of an application title as the main window opens it.
    std::function<void(const QString& title)> runRecordForm;
    // Opens the design twin of the record form of an application title (the form designer
    // "自定义窗体"), as the main window opens the record form.
    std::function<void(const QString& title)> designRecordForm;
};
DefinitionHost& DefinitionHooks();

// The template definition window "模板定义--WORD模板" (TfrmTemplate).
void ShowTemplateDefinition();

// The application-properties window "应用模块属性" (TfrmAppProperty) of the application with this
// title and usys_system id; dataWindow is false for a table-window application. It reads the
// application's registry row itself.
void ShowAppProperty(const QString& title, int appId, bool dataWindow);

// The master/detail definition dialog "主子表关联定义" (TfrmRelation) over the usys_mastdetail rows
// of the application (its usys_system id, from the calling window's context); true when it was
// shown. A user who is neither an administrator nor the application's owner is refused with a
// message.
bool ShowRelationDialog(const QString& title, int applicationId, zel::db::DataSet* dataSet);
