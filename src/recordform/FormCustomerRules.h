#pragma once
// The record form's rules of a few customer applications, known by their titles: "转正" of
// 拟入党信息表, the case report and pass-on of 信息上报 and 信息分类, and the change and death
// panel of 退休在册人员, which every edit of a retired person goes through. The decisions and
// writes are the library's (library/records/RecordFormRules.h); this part wires the buttons and
// the panel to them. The detail rules of these applications are FormDetails'.

#include "library/records/RecordFormRules.h"

#include <QObject>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TfrmMdiChildNew;

namespace zel {
class RecordRules;
}
namespace zel::db {
class DataSet;
}
namespace zel::ui {
class DbEdit;
}

class FormCustomerRules : public QObject {
    Q_OBJECT
public:
    explicit FormCustomerRules(TfrmMdiChildNew& form);

    // The tool button "死亡", the panel (hidden) and the edit redirect of 退休在册人员; the
    // handlers of "转正" and "案件上报".
    void install();
    // Follows the record: "死亡" shown, "转正" and "案件上报" enabled as the records allow.
    void followRecord();

    // ---- Handlers ----
    // "转正": the member's 状态 becomes "正式".
    void btnFzClick();
    // "案件上报" / "案件下发": the case's date is set; nothing while the record is edited.
    void btnAjsbClick();
    // "保存": saves the record; a new retired person then opens the panel in "新增".
    void btnSaveClick();
    // "死亡": shows or hides the panel in "死亡".
    void btnydClick();
    // The type chosen: which sub-panels show.
    void ComboBox1Change();
    // The change field chosen: its current value as text.
    void FieldComboBox2Change();
    // "保存" of the panel: the change or death registered.
    void BitBtn2Click();
    // "取消" of the panel.
    void btnQXClick();

    // The panel opened as an entry asks (the redirect of an edit, a new person saved).
    void openPanel(zel::RetireeEntry entry);

    // A save of the panel is under way: its own edits of the record are not redirected.
    bool RetireePanelSaving = false;
    // btnSaveClick is saving a new record.
    bool SavingNewRecord = false;

    // ---- Components ----
    QAction* btnyd = nullptr; // "死亡"
    QDockWidget* PanelYD = nullptr;
    zel::ui::DbEdit* DBXM = nullptr;
    zel::ui::DbEdit* DBCBBH = nullptr;
    zel::ui::DbEdit* DBSFZH = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QWidget* PanelBG = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QWidget* PanelSW = nullptr;
    QDateTimeEdit* DateTimePicker3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* btnQX = nullptr;

private:
    bool retirees() const;
    void buildPanel();
    void showState(const zel::RetireePanelState& state);
    // The field the change-field list's entry stands for.
    QString changeField() const;
    // The rules engine that posts the dataset's records: the one attached to it, else the form's.
    zel::RecordRules& rulesOf(zel::db::DataSet& ds) const;
    bool ask(const QString& question) const;

    TfrmMdiChildNew& form_;
};
