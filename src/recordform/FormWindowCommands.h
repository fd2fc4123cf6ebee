#pragma once
// The record form's window commands: the grid view's printing from the print menu ("表格打印",
// "打印设置..."), "统计" of the menu "文件", "关闭" of the tool bar (which keeps the top of the
// detail area), "确定" (save, then close), and in the display twin the pictures kept in their
// aspect.

#include "platform/ui/GridPrintLayout.h"

#include <QObject>
#include <functional>

class TfrmMdiChildNew;

class FormWindowCommands : public QObject {
    Q_OBJECT
public:
    explicit FormWindowCommands(TfrmMdiChildNew& form);

    void install();

    // "表格打印": the preview of the grid view, from which it is printed.
    void MenuItem1Click();
    // "打印设置...": the grid printer's texts.
    void MenuItem3Click();
    // "统计": the statistics wizard under the form's row filter.
    void mnuStatClick();
    // "关闭" of the tool bar: writes the top of the detail area ("LineTopWindow"), then closes.
    void closewindowClick();
    // "确定": saves the record, then closes; a refused save leaves the window open.
    void btns1Click();
    // The display twin: every picture box as high as its picture's aspect gives at its width.
    void keepPictureAspects();

    // The statistics wizard (ShowStatWizard: text, row filter, whether the text is a table);
    // replaced by tests.
    std::function<void(const QString& text, const QString& condition, bool directSource)> statWizard;
    // Whether the application has statistics fields (GetCountFields); replaced by tests.
    std::function<bool(const QString& caption)> hasCountFields;

    // The grid printer's texts (PrintDBGridEh1).
    GridPrintTexts PrintDBGridEh1;

private:
    TfrmMdiChildNew& form_;
};
