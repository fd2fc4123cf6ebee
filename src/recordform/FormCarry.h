#pragma once
// Carry mode and record copying of the record form, and the main menu "编辑" that holds their
// commands: a new record started by "添加" or "插入" takes over the ticked fields of the current
// record (carry mode, the panel "携带数据项设置"), or copies the whole current record (copy
// mode, the check mark of 携带模式), or starts empty. The ticked fields are kept per window
// caption in the view settings ("CarryFieldList").

#include <QObject>

class QAction;
class QCheckBox;
class QListWidget;
class QMenu;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;

class FormCarry : public QObject {
    Q_OBJECT
public:
    explicit FormCarry(TfrmMdiChildNew& form);

    // The menu "编辑" with 添加, 插入 and 携带模式 (hidden in query mode), in the record form; the
    // twins have neither (their "添加" appends, their "插入" inserts an empty record).
    void install();
    // Makes the carry panel (hidden) when it is not made yet: it is made when copy mode is first
    // toggled. True when it made it.
    bool makePanel();

    // Toggles copy mode (the check mark of mnucarr); the first time also lists the fields, ticks
    // the saved ones and switches carry mode on; shows or hides the panel.
    void mnucarrClick();
    // Hides the panel; the modes stay as they are.
    void SpeedButton7Click();
    // "添加" and "插入": one new record each, as carry mode, copy mode and the command decide.
    void addClick();
    void insertClick();
    // Starts a new record taking over the ticked fields of the current one (a null becomes an
    // empty text); false when the dataset takes no new record (said to the user).
    bool CarryNewRecord(bool insert);
    // Starts a new record copying the current one, without its auto-increment and empty values.
    bool CopyCurrentRecord(bool insert);
    // Ticks the entries the setting names, in order, up to the first name without an entry.
    void LoadCarryFields();
    // Writes the ticked entries to the setting; only when the list was filled in this window.
    void SaveCarryFields();

    // ---- Components ----
    QMenu* mnuEdit = nullptr; // "编辑"
    QAction* add1 = nullptr;
    QAction* insert1 = nullptr;
    // "携带模式" of the menu "编辑": one checkable item that is both mnuCarry and mnucarr, so
    // that its check mark (copy mode) is the one the user sees and toggles.
    QAction* mnuCarry = nullptr;
    QAction* mnucarr = nullptr;
    // The carry panel and its controls, null until makePanel().
    QWidget* carryPanel = nullptr; // docked at the right edge, 160 px wide
    QToolButton* SpeedButton7 = nullptr;
    QListWidget* FieldListBox = nullptr;
    QCheckBox* chkcarry = nullptr;
    QCheckBox* CheckBox1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void carryToggled();
    void startNewRecord(bool insert);

    TfrmMdiChildNew& form_;
    bool activated_ = false;
};
