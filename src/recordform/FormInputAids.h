#pragma once
// The record form's input aids: the range check of edits whose field has a value range, the pick
// dialog of fields that take several values, the typing commands of the menu "编辑" (date, time,
// date and time, user name) and its input-method menu over the desktop's input-method framework:
// fcitx5 when it runs (switching per window), else IBus (switching for the whole desktop).

#include "recordform/core/FormAids.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QProcess;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;
namespace zel::sys {
class Fcitx5Controller;
}

class FormInputAids : public QObject {
    Q_OBJECT
public:
    explicit FormInputAids(TfrmMdiChildNew& form);
    ~FormInputAids() override;

    // The range checks and pick buttons of the form's edits (all configurations); in the record
    // form also the typing commands and the input methods under "编辑".
    void install();
    // The range checks, pick buttons and editor keys on the form's controls; run again after the
    // controls were made anew.
    void attachControls();

    // Checks the edit's text against its range on leaving it: a refused text is said ("系统提示")
    // and the edit gets the focus back; the value is not changed.
    void CheckValueRange(QWidget* edit);
    // The pick button beside an edit (its hint names the edit): the field's values to choose
    // from, the ones in the edit chosen; the choice, joined with ",", becomes the field's value.
    void ChooseValuesClick(QToolButton* button);
    // The typing commands: the text goes into the focused control at its caret.
    void N45Click(); // 日期
    void N46Click(); // 时间
    void N40Click(); // 当前日期+时间
    void N47Click(); // 当前用户名
    void typeText(const QString& text);

    // The input-method menu: one item per engine (checked for the one [Control] "imename" names),
    // shown when there is one; that engine is switched on.
    void fillImeMenu(const QList<zel::form::InputEngine>& engines);
    void ImeMenuItemClick(QAction* item);

    // The framework whose engines the menu lists, once it has answered.
    enum class ImeFramework { None, Fcitx5, IBus };
    ImeFramework imeFramework() const { return framework_; }
    // The engine this window chose (ImeLayout): with fcitx5 it is switched on again whenever the
    // window is activated, so that each window keeps its own.
    QString ImeLayout;

    // The pick dialog (ShowMultiChoose: the choice joined with ",", "无" when cancelled);
    // replaced by tests.
    std::function<QString(const QStringList& choices, const QStringList& chosen)> multiChoose;
    // Runs "ibus" with the arguments without waiting; replaced by tests.
    std::function<void(const QStringList& arguments)> runIbus;

    // ---- Components ----
    QAction* N45 = nullptr;
    QAction* N46 = nullptr;
    QAction* N40 = nullptr;
    QAction* N47 = nullptr;
    QMenu* mnuIme = nullptr;
    QList<QPointer<QToolButton>> chooseButtons;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installRangeChecks();
    void installChooseButtons();
    void attachEditorKeys();
    void listEngines();
    void listIbusEngines();
    void switchEngine(const QString& name);

    TfrmMdiChildNew& form_;
    QList<QPointer<QWidget>> rangeEdits_;
    QPointer<QProcess> ibus_;
    zel::sys::Fcitx5Controller* fcitx_ = nullptr;
    ImeFramework framework_ = ImeFramework::None;
    bool checking_ = false;
    bool activated_ = false;
};
