/*
 * Searches the records of a form in two ways. The find bar's button and the query panel build a
 * condition and pass it to rerun(), which narrows the SQL statement and opens the query again;
 * typing in the find bar instead sets the dataset's row filter, with values matched by pinyin.
 * Before either touches a dataset, remember() keeps its statement and filter, from which later
 * searches start and which the destructor puts back. The widgets are created by makeBars(), so
 * handlers that use them call it first. The query panel's editors follow in BuildQueryPanel(), as
 * parallel lists sharing one slot index.
 */
#include "recordform/FormQuery.h"

#include "dataview/FieldValueList.h"
#include "dataview/Pickers.h"
#include "dataview/TfrmLocate.h"
#include "dataview/TfrmReplace.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/Conditions.h"
#include "library/query/FindRules.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataSource.h"
#include "recordform/FormDateEditors.h"
#include "recordform/FormOutput.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DatePick.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace {

// The width of the query date editors' calendar button.
constexpr int QueryDateButtonWidth = 16;

QPushButton* queryButton(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// The types offered when no query fields are configured: text, numbers, dates and times. Others,
// such as memo and picture fields, have no editor on the panel by default.
bool queryPanelType(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || IsNumberRangeType(t) || t == FieldType::Date
        || t == FieldType::Time || t == FieldType::DateTime;
}

} // namespace

// Each part of the number is optional, so an unfinished one passes: "", "-", ".5", "1e" and "1e-"
// match, while "1.2.3", "1-2" and "abc" do not. A match therefore does not mean that the text is a
// complete number.
bool NumberBeingTyped(const QString& text)
{
    static const QRegularExpression begun(QStringLiteral("^\\s*[-+]?\\d*\\.?\\d*([eE][-+]?\\d*)?\\s*$"));
    return begun.match(text).hasMatch();
}

// Works in two steps: QueryPanelLayout() gives each field its slot and tag, PlaceQueryPanel()
// turns the slots into rectangles using the given metrics. No widget is made here;
// BuildQueryPanel() does that from the plan.
zel::form::QueryPanelPlan PlanQueryPanel(const QList<FindField>& fields, const zel::form::QueryPanelMetrics& metrics)
{
    QList<zel::form::QueryPanelCell> cells;
    for (const QueryPanelSlot& s : QueryPanelLayout(fields))
        cells << zel::form::QueryPanelCell{s.field, s.tag, s.left, s.top, s.browse, s.label};
    return zel::form::PlaceQueryPanel(cells, metrics);
}

FormQuery::FormQuery(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormQuery"));
    // Held as a callable, so that BrowseClick() can be given another way to choose a value than
    // the dialog.
    showValueList = [](const QString& table, const QString& field, const QString& caption, const QString& rowFilter) {
        return ShowFieldValueList(table, field, caption, rowFilter);
    };
}

FormQuery::~FormQuery()
{
    // The table window's dataset gets back what it had; the form's own query goes with the form.
    for (const Own& o : own_) {
        if (!o.dataSet || o.dataSet == form_.Query1)
            continue;
        try {
            auto* q = qobject_cast<db::Query*>(o.dataSet.data());
            // The query is closed and opened again only if a search has changed its statement. A
            // dataset that is no query has no statement to restore, just its filter.
            if (q && q->sql() != o.sql) {
                q->close();
                q->setSql(o.sql);
                q->open();
            }
            if (o.dataSet->filter() != o.filter)
                o.dataSet->setFilter(o.filter);
            o.dataSet->setFiltered(o.filtered);
        } catch (const zel::Error& e) {
            // Caught inside the loop, so a failure on one dataset neither leaves the destructor,
            // which would end the program, nor keeps the next dataset from being restored.
            ShowMessageBox(e.message(), MessageIcon::Error);
        }
    }
}

void FormQuery::install()
{
    // "查询" with its menu on the tool bar; "查询项目" in the menu "文件". The bars are made when
    // first wanted (makeBars()).
    QueryPopupMenu = new QMenu(&form_);
    QueryPopupMenu->setObjectName(QStringLiteral("QueryPopupMenu"));
    auto item = [this](const char* name, const QString& text, const QString& hint, const QKeySequence& key) {
        QAction* a = QueryPopupMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the form as well makes its shortcut work while the menu is closed.
        form_.addAction(a);
        return a;
    };
    mnuFind = item("mnuFind", QStringLiteral("模糊查询"), QStringLiteral("模糊查询"),
                   QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuQuery = item("mnuQuery", QStringLiteral("查询"), QStringLiteral("综合查询"), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuFind1 = item("mnuFind1", QStringLiteral("查找"), QStringLiteral("记录查找"), QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(mnuQuery, &QAction::triggered, this, Guarded([this] { mnuQueryClick(); }));
    connect(mnuFind1, &QAction::triggered, this, Guarded([this] { mnuFind1Click(); }));

    ToolButton7 = new QAction(QStringLiteral("查询"), &form_);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setMenu(QueryPopupMenu);
    // The button goes in front of the close button. If that is not on the tool bar, before stays
    // null and insertAction() appends the button at the end.
    QAction* before = nullptr;
    for (QAction* a : form_.ToolBar4->actions())
        if (a == form_.btnClose)
            before = a;
    form_.ToolBar4->insertAction(before, ToolButton7);
    // Splits the button: a click on it runs ToolButton7Click(), and the arrow beside it opens the
    // menu.
    if (auto* b = qobject_cast<QToolButton*>(form_.ToolBar4->widgetForAction(ToolButton7)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButton7, &QAction::triggered, this, Guarded([this] { ToolButton7Click(); }));

    mnuQueryset = new QAction(QStringLiteral("查询项目"), &form_);
    mnuQueryset->setObjectName(QStringLiteral("mnuQueryset"));
    // The item reaches the menu "文件" only if the form's output part has already built that menu,
    // so it has to be installed before this.
    if (form_.Output && form_.Output->FileMenu)
        form_.Output->FileMenu->addAction(mnuQueryset);
    connect(mnuQueryset, &QAction::triggered, this, Guarded([this] { mnuQuerysetClick(); }));
}

// True when this call made the bars, false when they were there already. FindPanel1 serves as the
// mark, which makes repeated calls cheap and keeps the signals from being connected twice.
bool FormQuery::makeBars()
{
    if (FindPanel1)
        return false;
    // The find bar: "查询栏目" with the form's field list, "查询内容", the buttons.
    FindPanel1 = new QWidget;
    FindPanel1->setObjectName(QStringLiteral("FindPanel1"));
    FindPanel1->setToolTip(QStringLiteral("模糊查询"));
    FindPanel1->setFixedHeight(36);
    auto* bar = new QHBoxLayout(FindPanel1);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* fieldLabel = new QLabel(QStringLiteral("查询栏目(&R)"), FindPanel1);
    QComboBox* fields = form_.FieldComboBox1();
    // The field list is the form's own combo box, moved into the bar, not a copy. setParent()
    // hides a widget, so it has to be shown again.
    fields->setParent(FindPanel1);
    fields->setToolTip(QStringLiteral("选择栏目后，中文内容可以利用对其汉字拼音字头的进行查询。"));
    fields->show();
    fieldLabel->setBuddy(fields);
    edtValue1 = new QLineEdit(FindPanel1);
    edtValue1->setObjectName(QStringLiteral("edtValue1"));
    auto* valueLabel = new QLabel(QStringLiteral("查询内容(&E)"), FindPanel1);
    valueLabel->setBuddy(edtValue1);
    btnFind = queryButton(FindPanel1, "btnFind", QStringLiteral("查询(&S)"));
    btnFind->setDefault(true);
    btnFindCancel = queryButton(FindPanel1, "btnFindCancel", QStringLiteral("取消(&C)"));
    btnFindCancel->setEnabled(false);
    SpeedButton8 = queryButton(FindPanel1, "SpeedButton8", QStringLiteral("×"), QStringLiteral("关闭记录导航工具条"));
    SpeedButton8->setFlat(true);
    bar->addWidget(fieldLabel);
    bar->addWidget(fields);
    bar->addWidget(valueLabel);
    bar->addWidget(edtValue1, 1);
    bar->addWidget(btnFind);
    bar->addWidget(btnFindCancel);
    bar->addWidget(SpeedButton8);
    FindPanel1->hide();
    connect(btnFind, &QPushButton::clicked, this, Guarded([this] { btnFindClick(); }));
    connect(edtValue1, &QLineEdit::returnPressed, this, Guarded([this] { btnFindClick(); }));
    connect(btnFindCancel, &QPushButton::clicked, this, Guarded([this] { btnFindCancelClick(); }));
    connect(SpeedButton8, &QPushButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(edtValue1, &QLineEdit::textChanged, this, Guarded([this] { edtValue1Change(); }));
    // The focus events of this editor lead to edtValue1Enter(), which loads the values for the
    // pinyin filter.
    edtValue1->installEventFilter(this);

    // The query panel: its editors (made on the first "查询") and Panel5's buttons at the right.
    QueryScrollBox = new QScrollArea;
    QueryScrollBox->setObjectName(QStringLiteral("QueryScrollBox"));
    QueryScrollBox->setFixedHeight(zel::form::QueryPanelMinHeight);
    QueryScrollBox->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    QueryPanel = new QWidget(inner);
    QueryPanel->setObjectName(QStringLiteral("QueryPanel"));
    row->addWidget(QueryPanel, 1);
    Panel5 = new QWidget(inner);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* side = new QVBoxLayout(Panel5);
    side->setContentsMargins(2, 2, 2, 2);
    btnRetive = queryButton(Panel5, "btnRetive", QStringLiteral("查询"));
    btnRetive->setDefault(true);
    btnRetiveClear = queryButton(Panel5, "btnRetiveClear", QStringLiteral("清除"));
    btnRetiveCancel = queryButton(Panel5, "btnRetiveCancel", QStringLiteral("取消"), QStringLiteral("取消查询"));
    SpeedButton2 = queryButton(Panel5, "SpeedButton2", QStringLiteral("×"), QStringLiteral("关闭记录导航工具条"));
    SpeedButton2->setFlat(true);
    for (QPushButton* b : {btnRetive, btnRetiveClear, btnRetiveCancel, SpeedButton2})
        side->addWidget(b);
    side->addStretch();
    row->addWidget(Panel5);
    QueryScrollBox->setWidget(inner);
    QueryScrollBox->hide();
    connect(btnRetive, &QPushButton::clicked, this, Guarded([this] { btnRetiveClick(); }));
    connect(btnRetiveClear, &QPushButton::clicked, this, [this] { btnRetiveClearClick(); });
    connect(btnRetiveCancel, &QPushButton::clicked, this, Guarded([this] { btnRetiveCancelClick(); }));
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

    // Both bars sit above the record pages.
    if (auto* box = form_.findChild<QWidget*>(QStringLiteral("ScrollBox")))
        if (auto* layout = qobject_cast<QVBoxLayout*>(box->layout())) {
            // Both are inserted at position 0, so the one inserted last, the find bar, comes out
            // on top.
            layout->insertWidget(0, QueryScrollBox);
            layout->insertWidget(0, FindPanel1);
        }

    // The query date editors' calendar button and calendar.
    DateTimePicker2 = new QToolButton(QueryPanel);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setArrowType(Qt::DownArrow);
    DateTimePicker2->setToolTip(QStringLiteral("选择日期"));
    DateTimePicker2->setFocusPolicy(Qt::ClickFocus);
    DateTimePicker2->hide();
    // The calendar is made when it is first opened.
    connect(DateTimePicker2, &QToolButton::clicked, this, [this] {
        // The calendar belongs to the editor that is narrowed to make room for the button; without
        // one there is nowhere to put a date.
        if (!narrowed_)
            return;
        QCalendarWidget* calendar = queryCalendar();
        const QSignalBlocker block(calendar);
        const QDate start = zel::form::PickerStartDate(narrowed_->text(), CurrentDate());
        calendar->setSelectedDate(start);
        calendar->setCurrentPage(start.year(), start.month());
        calendar->adjustSize();
        // Placed at the editor's lower left corner: for an editor 21 high, the point (0, 21)
        // inside it, translated to the screen.
        calendar->move(narrowed_->mapToGlobal(QPoint(0, narrowed_->height())));
        calendar->show();
        // The popup reason matters: eventFilter() ignores focus changes with it, so the editor
        // stays narrowed while the calendar is open.
        calendar->setFocus(Qt::PopupFocusReason);
    });
    return true;
}

QCalendarWidget* FormQuery::queryCalendar()
{
    if (Calendar2)
        return Calendar2;
    Calendar2 = NewPopupCalendar(&form_, QStringLiteral("QueryCalendar"));
    // Both a mouse click and the Enter key pick a date. If one pick raises both signals, the
    // handler just writes the same text a second time.
    auto picked = [this](QDate date) { RunGuarded([this, date] { DateTimePicker2Change(date); }); };
    connect(Calendar2, &QCalendarWidget::clicked, this, picked);
    connect(Calendar2, &QCalendarWidget::activated, this, picked);
    return Calendar2;
}

// Only watches: it returns false on each path, so the editors still handle their focus events
// themselves. Errors are caught here by RunGuarded(), since an exception must not pass through
// Qt's event delivery.
bool FormQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    // Going to a pop-up (the calendar, a context menu) and back is no leaving and no entering.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
        return false;
    if (watched == edtValue1) {
        if (event->type() == QEvent::FocusIn)
            RunGuarded([this] { edtValue1Enter(); });
        return false;
    }
    if (auto* editor = qobject_cast<QLineEdit*>(watched); editor && QueryEditors.contains(editor))
        RunGuarded([&] {
            if (event->type() == QEvent::FocusIn)
                QueryDateEnter(editor);
            else
                QueryDateExit(editor);
        });
    return false;
}

// ---- The bars ----------------------------------------------------------------------------------

void FormQuery::ToolButton7Click()
{
    makeBars();
    // isHidden() tells whether the bar itself was hidden, while isVisible() would also be false
    // when only the window around it is not shown.
    if (!FindPanel1->isHidden()) {
        FindPanel1->hide();
        return;
    }
    FindPanel1->show();
    QueryScrollBox->hide();
    edtValue1->setFocus();
}

void FormQuery::SpeedButton8Click()
{
    makeBars();
    FindPanel1->hide();
}

void FormQuery::mnuQueryClick()
{
    makeBars();
    // The editors are made on the first use and then kept with their texts. If no field gave an
    // editor, the count stays 0 and the next call tries again.
    if (QueryEditorCount == 0)
        BuildQueryPanel();
    QueryScrollBox->setVisible(QueryScrollBox->isHidden());
}

void FormQuery::SpeedButton2Click()
{
    makeBars();
    QueryScrollBox->hide();
}

void FormQuery::mnuFind1Click()
{
    db::DataSet* ds = form_.dataSet();
    if (!ds)
        return;
    // The dialog is kept between calls, as its last field and value are.
    if (!locate_)
        locate_ = new TfrmLocate(ds, form_.context().title);
    // The window flags are passed along because setParent() without them would turn the dialog
    // into a plain child widget inside the form. Being a child, it is destroyed with the form.
    locate_->setParent(&form_, locate_->windowFlags());
    // Set on each call, as the form's dataset may be another one than when the dialog was made.
    locate_->TargetDataSet = ds;
    locate_->exec();
}

void FormQuery::mnuRepClick()
{
    db::DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive())
        return;
    // The right is checked before the dialog exists, so a user who may not modify never gets to
    // it.
    if (form_.ReadOnlyView || !form_.Buttons.modify) {
        ShowMessageBox(QStringLiteral("当前用户没有修改数据的权限!"), MessageIcon::Warning);
        return;
    }
    // Kept between calls like the find dialog, with its last field and values.
    if (!replace_)
        replace_ = new TfrmReplace(ds, form_.context().title);
    replace_->setParent(&form_, replace_->windowFlags());
    replace_->TargetDataSet = ds;
    replace_->exec();
}

void FormQuery::mnuQuerysetClick()
{
    db::DataSet* ds = form_.dataSet();
    if (!ds)
        return;
    QStringList names;
    // Automatic numbers, calculated fields and hidden fields are not offered for choice.
    for (db::Field* f : ds->fields())
        if (f->type() != FieldType::AutoInc && !f->isCalculated() && f->isVisible())
            names << f->name();
    QString chosen;
    if (ShowQueryFieldSet(form_.context().title, form_.context().appIdText, names, chosen) != 1)
        return;
    form_.context().queryField = chosen;
    // mnuQueryClick() does not rebuild a panel that has editors, so the new choice cannot show in
    // this window. Before the panel is first built no notice is needed, because BuildQueryPanel()
    // reads the choice then.
    if (QueryEditorCount > 0)
        ShowMessageBox(QStringLiteral("关闭窗口后重新进入,设置的查询字段才有效！"), MessageIcon::Information);
}

// ---- The query panel ---------------------------------------------------------------------------

void FormQuery::BuildQueryPanel()
{
    makeBars();
    // A rebuild starts from an empty panel, but the calendar button is also a child of it and must
    // survive: makeBars() will not make it again.
    for (QWidget* w : QueryPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != DateTimePicker2)
            delete w;
    QueryEditors.clear();
    QueryLabels.clear();
    QueryBrowseButtons.clear();
    QueryCells.clear();
    QueryEditorCount = 0;
    db::DataSet* ds = form_.dataSet();
    if (!ds)
        return;
    QList<FindField> fields;
    const QString list = form_.context().queryField.trimmed().toUpper();
    // A configured list decides the fields and their order, and their types are not checked; names
    // the dataset does not have, or has hidden, are dropped. Without a list, each visible field of
    // a searchable type is taken in dataset order.
    if (!list.isEmpty()) {
        for (const QString& name : SplitString(list, u','))
            if (db::Field* f = ds->findField(name.trimmed()); f && f->isVisible())
                fields << FindField{f->name(), f->type()};
    } else {
        for (db::Field* f : ds->fields())
            if (queryPanelType(f->type()) && f->isVisible())
                fields << FindField{f->name(), f->type()};
    }
    const QString title = form_.context().title;
    const QFontMetrics metrics(form_.font());
    zel::form::QueryPanelMetrics m;
    m.editorWidth = 121;
    // At least 21, and more where the style or font makes a line editor taller, so that text is
    // not cut off.
    m.editorHeight = std::max(21, QLineEdit().sizeHint().height());
    m.labelHeight = metrics.height();
    m.textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    m.fieldTitle = [&title](const QString& field) {
        QString t;
        GridTitleOfField(title, field, t);
        // A field without a grid title is labelled with its own name.
        return t.isEmpty() ? field : t;
    };
    const zel::form::QueryPanelPlan plan = PlanQueryPanel(fields, m);
    for (qsizetype slot = 0; slot < plan.items.size(); ++slot) {
        const zel::form::QueryPanelItem& item = plan.items.at(slot);
        auto* editor = new QLineEdit(QueryPanel);
        editor->setObjectName(QStringLiteral("QueryEdit%1").arg(slot));
        editor->setToolTip(item.cell.field);
        editor->setProperty("Tag", item.cell.tag);
        editor->setGeometry(item.editor);
        auto* label = new QLabel(item.labelText, QueryPanel);
        label->setObjectName(QStringLiteral("QueryLabel%1").arg(slot));
        label->setGeometry(item.label.adjusted(0, 0, 2, 0));
        QPushButton* browse = nullptr;
        if (!item.browseButton.isEmpty()) {
            browse = queryButton(QueryPanel, "", QStringLiteral("浏览"), item.browseHint);
            browse->setObjectName(QStringLiteral("QueryBrowse%1").arg(slot));
            browse->setProperty("Tag", int(slot));
            browse->setProperty("HelpKeyword", item.cell.field);
            browse->setGeometry(item.browseButton);
            // The button carries the slot's number, not a pointer, so BrowseClick() finds the
            // editor, the cell and the button under one index.
            const int at = int(slot);
            connect(browse, &QPushButton::clicked, this, Guarded([this, at] { BrowseClick(at); }));
        }
        // The tag selects the handling of the editor: 1 and 2 are numbers, checked while typing, 3
        // and 4 are dates, which get the calendar button on focus. btnRetiveClick() reads the tags
        // the same way.
        if (item.cell.tag == 1 || item.cell.tag == 2)
            connect(editor, &QLineEdit::textChanged, this, Guarded([this, editor] { NumericChange(editor); }));
        if (item.cell.tag == 3 || item.cell.tag == 4)
            editor->installEventFilter(this);
        QueryEditors << editor;
        QueryLabels << label;
        // Appended even when null, for a field without a browse button; otherwise the later
        // entries would no longer match their editors.
        QueryBrowseButtons << browse;
        QueryCells << QueryPanelSlot{item.cell.field, item.cell.tag,    item.cell.left,
                                     item.cell.top,   item.cell.browse, item.cell.label};
    }
    QueryEditorCount = int(plan.items.size());
    QueryPanelHeight = plan.height;
    QueryPanel->setMinimumSize(450 + m.editorWidth + 5 + zel::form::QueryPanelBrowseWidth + 8, plan.height);
    // The bar follows the plan's height up to 300: a plan of 200 gives 204, one of 400 gives 300
    // and the rest is reached by scrolling.
    QueryScrollBox->setFixedHeight(std::min(plan.height + 4, 300));
}

void FormQuery::NumericChange(QLineEdit* editor)
{
    // A number begun ("-", ".5", "1e") is let through while typing; "查询" checks the whole.
    const QString text = editor->text();
    if (text.isEmpty() || NumberBeingTyped(text))
        return;
    ShowMessageBox(QStringLiteral("输入非法的数值！"), MessageIcon::Warning);
    // Clearing raises textChanged again, and that nested call returns at once because the text is
    // empty.
    editor->clear();
}

void FormQuery::BrowseClick(int slot)
{
    if (slot < 0 || slot >= QueryEditors.size())
        return;
    QLineEdit* editor = QueryEditors.at(slot);
    const QString field = QueryCells.at(slot).field;
    const QString caption = QueryBrowseButtons.at(slot) ? QueryBrowseButtons.at(slot)->toolTip() : field;
    // The values within the form's row filter, so within the user's department too.
    const QString value = showValueList(form_.FormTableName, field, caption, form_.context().appRowFilter);
    // Focus goes back to the editor even when nothing was chosen. An empty result leaves the text
    // that was there, so cancelling the choice loses nothing.
    editor->setFocus();
    if (!value.isEmpty())
        editor->setText(value);
}

void FormQuery::btnRetiveClick()
{
    QStringList texts;
    for (QLineEdit* e : QueryEditors)
        texts << e->text();
    // All entries are checked before the query is touched. The first bad one gets a message and
    // the focus, and the records stay as they were. Empty editors are passed over, as they need no
    // valid number or date.
    for (qsizetype i = 0; i < QueryCells.size(); ++i) {
        const int tag = QueryCells.at(i).tag;
        const QString& v = texts.at(i);
        if (v.isEmpty())
            continue;
        if ((tag == 1 || tag == 2) && !NumberText(v)) {
            ShowMessageBox(QStringLiteral("输入非法的数值！"), MessageIcon::Warning);
            QueryEditors.at(i)->setFocus();
            return;
        }
        if ((tag == 3 || tag == 4) && !DateText(v)) {
            ShowMessageBox(QStringLiteral("输入非法的日期：") + v, MessageIcon::Warning);
            QueryEditors.at(i)->setFocus();
            return;
        }
    }
    rerun(QueryPanelCondition(QueryCells, texts, session().JetSqlMode, session().OracleMode));
}

void FormQuery::btnRetiveClearClick()
{
    for (QLineEdit* e : QueryEditors)
        e->clear();
}

void FormQuery::btnRetiveCancelClick()
{
    // An empty condition stands for no search. The editors keep their texts, so the same search
    // can be repeated or refined; btnRetiveClearClick() does the opposite and empties the editors
    // without running anything.
    rerun(QString());
}

// ---- Query date editors ------------------------------------------------------------------------

void FormQuery::QueryDateEnter(QLineEdit* editor)
{
    makeBars();
    if (!editor)
        return;
    // Only one editor is narrowed at a time, since there is one button and one remembered width.
    // One that is still narrowed gets its width back first.
    if (narrowed_ && narrowed_ != editor)
        QueryDateExit(narrowed_);
    // An editor 121 wide shrinks to 105 and the 16 wide button fills the gap. The check keeps a
    // second entry into the same editor from shrinking it again, to 89, and from losing its real
    // width.
    if (narrowed_ != editor) {
        fullWidth_ = editor->width();
        editor->resize(std::max(0, fullWidth_ - QueryDateButtonWidth), editor->height());
        narrowed_ = editor;
    }
    // With the editor as focus proxy, a click on the button leaves the focus in the editor.
    // Otherwise the click would count as leaving it, and QueryDateExit() would hide the button
    // under the mouse.
    DateTimePicker2->setFocusProxy(editor);
    DateTimePicker2->setToolTip(editor->toolTip());
    DateTimePicker2->setGeometry(editor->x() + editor->width(), editor->y(), QueryDateButtonWidth, editor->height());
    DateTimePicker2->show();
    DateTimePicker2->raise();
    QueryDateEditName = editor->objectName();
}

void FormQuery::QueryDateExit(QLineEdit* editor)
{
    makeBars();
    // Leaving an editor that is not the narrowed one changes nothing, so a late or repeated exit
    // cannot give the stored width to the wrong editor.
    if (!editor || editor != narrowed_)
        return;
    narrowed_->resize(fullWidth_, narrowed_->height());
    narrowed_ = nullptr;
    DateTimePicker2->hide();
}

void FormQuery::DateTimePicker2Change(const QDate& date)
{
    makeBars();
    if (Calendar2)
        Calendar2->hide();
    // The editor is looked up by the name stored on entry, which outlasts QueryDateExit(), so the
    // date arrives even if the editor is no longer narrowed. After a rebuild without that name
    // nothing is written. The text has the form 2024-03-05.
    if (auto* editor = QueryPanel->findChild<QLineEdit*>(QueryDateEditName))
        editor->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// ---- Fuzzy find and pinyin filter --------------------------------------------------------------

QString FormQuery::chosenField() const
{
    // The combo box has one entry ahead of the field names, so index 3 means FindFieldNames.at(2).
    // The first entry, or no selection at all, gives an empty name: no single field is chosen.
    const int i = form_.FieldComboBox1()->currentIndex() - 1;
    return i >= 0 && i < form_.FindFieldNames.size() ? form_.FindFieldNames.at(i) : QString();
}

FieldType FormQuery::typeOf(const QString& field) const
{
    db::DataSet* ds = form_.dataSet();
    db::Field* f = ds ? ds->findField(field) : nullptr;
    // A name the dataset does not know is treated as text.
    return f ? f->type() : FieldType::String;
}

void FormQuery::btnFindClick()
{
    makeBars();
    const QString text = edtValue1->text();
    QString condition;
    if (!text.isEmpty()) {
        QList<FindField> fields;
        for (const QString& name : form_.FindFieldNames)
            fields << FindField{name, typeOf(name)};
        condition = FuzzyQueryCondition(fields, form_.FieldComboBox1()->currentIndex() - 1, text, session().JetSqlMode,
                                        LibraryConnection().kind() == zel::db::BackendKind::PostgresServer);
    }
    // Disabled before the query runs and enabled after it, so if rerun() throws, the cancel button
    // does not claim a search is in force. Searching with an empty text gives an empty condition,
    // which removes the search and leaves the button disabled.
    btnFindCancel->setEnabled(false);
    rerun(condition);
    btnFindCancel->setEnabled(!condition.isEmpty());
}

void FormQuery::btnFindCancelClick()
{
    makeBars();
    rerun(QString());
    btnFindCancel->setEnabled(false);
}

void FormQuery::edtValue1Enter()
{
    makeBars();
    const QString field = chosenField();
    if (field.isEmpty())
        return;
    // Numbers are not matched by pinyin, so with a text already entered their values are not
    // needed.
    if (IsNumericForInput(typeOf(field)) && !edtValue1->text().isEmpty())
        return;
    // The values were read for this field before. Without this check each return to the editor
    // would query the table again.
    if (field == PinyinValuesField)
        return;
    QStringList values;
    GetDistinctValues(form_.FormTableName, field, values);
    PinyinValues.setValues(values);
    PinyinValuesField = field;
}

void FormQuery::edtValue1Change()
{
    makeBars();
    const QString field = chosenField();
    db::DataSet* ds = form_.dataSet();
    if (field.isEmpty() || !ds || !ds->isActive())
        return;
    const QString text = edtValue1->text();
    if (IsNumericForInput(typeOf(field)) && !text.isEmpty())
        return;
    // Has to come before setFilter(), while the dataset still has the filter the destructor must
    // put back.
    remember(ds);
    // Each change starts from the form's own row filter, not from the filter now set. Otherwise
    // typing "a" and then "ab" would pile up conditions, and deleting the text could not bring the
    // records back.
    const QString base = baseRowFilter();
    QString filter = base;
    if (!text.isEmpty()) {
        // The field may have been changed in the combo box since the values were read; matching
        // against the old field's values would filter wrongly.
        if (field != PinyinValuesField)
            edtValue1Enter();
        PinyinMatches = PinyinValues.matches(text);
        filter = PinyinFilterCondition(field, PinyinMatches, base);
    }
    ds->setFilter(filter);
    // A blank filter is switched off rather than applied, which is the case when the text is empty
    // and the form has no row filter.
    ds->setFiltered(!filter.trimmed().isEmpty());
}

// ---- The target --------------------------------------------------------------------------------

db::Query* FormQuery::target() const
{
    // A form opened from a table window searches that window's dataset. If it is not a query, the
    // result is null and rerun() does nothing; the form's own query is not used in its place.
    if (form_.CallerDataSet)
        return qobject_cast<db::Query*>(form_.CallerDataSet);
    return form_.Query1;
}

// The row filter that must stay in force during a pinyin search: the grid's when the form shows
// the caller's dataset, otherwise the application's.
QString FormQuery::baseRowFilter() const
{
    if (form_.CallerDataSet && form_.dataSet() == form_.CallerDataSet)
        return form_.context().gridRowFilter;
    return form_.context().appRowFilter;
}

// Only the first call for a dataset records anything. Later calls find it already listed, so a
// statement or filter changed by a search never replaces the original one. A dataset that is no
// query is recorded with an empty statement.
void FormQuery::remember(db::DataSet* ds)
{
    for (const Own& o : own_)
        if (o.dataSet == ds)
            return;
    auto* q = qobject_cast<db::Query*>(ds);
    own_ << Own{ds, q ? q->sql() : QString(), ds->filter(), ds->isFiltered()};
}

// The condition is added to the remembered statement, not to the current one, so each search
// replaces the one before it. Searching for A and then for B gives the records of B, not those
// matching both, and an empty condition leads back to the original records.
void FormQuery::rerun(const QString& condition)
{
    db::Query* q = target();
    if (!q)
        return;
    remember(q);
    QString own;
    for (const Own& o : own_)
        if (o.dataSet == q)
            own = o.sql;
    // The dataset's filter (the row filter with the department condition) stays in force.
    q->close();
    q->setSql(NarrowedStatement(own, condition));
    q->open();
}
