#pragma once
// The record form's three ways to narrow its records: the query panel "查询" (one editor per
// query field, lower and upper editors for numbers and dates), the fuzzy find bar (one value in
// one field or in every find field) and the pinyin filter while a value is typed in that bar.
// Queries re-run the table window's dataset when the form was opened on it, else the form's own
// query, always within the window's row filter (and so its department condition); "取消" and
// closing the window give the dataset its own statement back. One FormQuery lives with each
// record form.

#include "library/query/FindRules.h"
#include "recordform/core/QueryPanel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;

namespace zel {
class TfrmLocate;
class TfrmReplace;
} // namespace zel
namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db

// A number editor's text while it is typed: true for a number and for a number begun ("-", ".",
// "-.5", "1e", "").
bool NumberBeingTyped(const QString& text);

// The query panel's cells for the fields (the engine's layout) with the form's metrics.
zel::form::QueryPanelPlan PlanQueryPanel(const QList<zel::FindField>& fields,
                                         const zel::form::QueryPanelMetrics& metrics);

class FormQuery : public QObject {
    Q_OBJECT
public:
    explicit FormQuery(TfrmMdiChildNew& form);
    // Gives the table window's dataset its own statement and filter back.
    ~FormQuery() override;

    // Makes the tool button and the menu items.
    void install();
    // Makes the find bar and the query panel above the record pages when they are not made yet
    // (they are made when first wanted); true when it made them.
    bool makeBars();

    // ---- Handlers ----
    void ToolButton7Click();
    void mnuQueryClick();
    void mnuFind1Click();
    // 替换: the replace dialog over the form's records, while the form may change them.
    void mnuRepClick();
    void mnuQuerysetClick();
    void btnRetiveClick();
    void btnRetiveClearClick();
    void btnRetiveCancelClick();
    void SpeedButton2Click();
    void btnFindClick();
    void btnFindCancelClick();
    void SpeedButton8Click();
    void edtValue1Enter();
    void edtValue1Change();
    void NumericChange(QLineEdit* editor);
    void BrowseClick(int slot);
    void BuildQueryPanel();
    // The query panel's date editors: a calendar button in the 16 px freed at the editor's right.
    void QueryDateEnter(QLineEdit* editor);
    void QueryDateExit(QLineEdit* editor);
    void DateTimePicker2Change(const QDate& date);
    // The query date editors' calendar, made at its first use.
    QCalendarWidget* queryCalendar();

    // The dataset the queries re-run: the table window's when the form was opened on it, else
    // the form's own query. Null when that dataset is no query.
    zel::db::Query* target() const;
    // The row filter the pinyin filter narrows: the table window's grid row filter on its dataset,
    // else the form's own row filter (each with the department condition).
    QString baseRowFilter() const;

    // The value list of "浏览" (table, field, caption, row filter); replaced by tests.
    std::function<QString(const QString&, const QString&, const QString&, const QString&)> showValueList;

    // ---- Components (the bars' null until makeBars()) ----
    QAction* ToolButton7 = nullptr;
    QMenu* QueryPopupMenu = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuQuery = nullptr;
    QAction* mnuFind1 = nullptr;
    QAction* mnuQueryset = nullptr;
    QScrollArea* QueryScrollBox = nullptr;
    QWidget* QueryPanel = nullptr;
    QWidget* Panel5 = nullptr;
    QPushButton* btnRetive = nullptr;
    QPushButton* btnRetiveClear = nullptr;
    QPushButton* btnRetiveCancel = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QWidget* FindPanel1 = nullptr;
    QLineEdit* edtValue1 = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnFindCancel = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    QToolButton* DateTimePicker2 = nullptr;
    QCalendarWidget* Calendar2 = nullptr; // made when first opened (queryCalendar())

    // ---- State ----
    QList<QLineEdit*> QueryEditors;
    QList<QLabel*> QueryLabels;
    QList<QPushButton*> QueryBrowseButtons; // null for an editor without one
    QList<zel::QueryPanelSlot> QueryCells;
    int QueryEditorCount = 0;
    int QueryPanelHeight = zel::form::QueryPanelMinHeight;
    zel::PinyinIndex PinyinValues;
    QString PinyinValuesField;
    QStringList PinyinMatches;
    QString QueryDateEditName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Re-runs the target with the condition on its own statement (none: the statement itself).
    void rerun(const QString& condition);
    QString chosenField() const;
    zel::db::FieldType typeOf(const QString& field) const;
    void remember(zel::db::DataSet* ds);

    TfrmMdiChildNew& form_;
    // The statement and filter each re-run dataset had before the first re-run.
    struct Own {
        QPointer<zel::db::DataSet> dataSet;
        QString sql;
        QString filter;
        bool filtered = false;
    };
    QList<Own> own_;
    zel::TfrmLocate* locate_ = nullptr;
    zel::TfrmReplace* replace_ = nullptr;
    QPointer<QLineEdit> narrowed_;
    int fullWidth_ = 0;
};
