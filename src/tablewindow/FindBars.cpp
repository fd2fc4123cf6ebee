/*
 * Narrows and searches the records of a table window through a filter bar, a fuzzy-query bar and a
 * query panel. Typing and the filter button set a filter on the open data set, while the fuzzy
 * query and the panel close the query and open it again with a condition added to a saved
 * statement. One state object per window holds that statement, the widgets and the distinct values
 * used for pinyin matching. prepareFindBar creates it and must run before the bars or the panel
 * can work. Installation also registers the commands of the tree menu and the code tables.
 */
#include "tablewindow/FindBars.h"

#include "dataview/FieldValueList.h"

#include "dataview/Pickers.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/Conditions.h"
#include "library/query/FindRules.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/sys/Paths.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/FindDialogSeams.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

// The bars' state of one window, kept as a child of the window.
class FindBarState : public QObject {
public:
    // The plain-widget pointers are taken now, while the window is whole, for the hide test in
    // eventFilter.
    explicit FindBarState(TfrmDBGrid* w) : QObject(w), window(w), host(w), findPanel(w->FindPanel)
    {
        setObjectName(QStringLiteral("FindBarState"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The field's distinct values are read when the edit gets the focus, so that matches are
        // ready at the first key.
        if (event->type() == QEvent::FocusIn && (watched == window->edtValue || watched == edtValue1))
            RunGuarded([&] { loadValues(watched == edtValue1); });
        // The filter bar closed by the user (not with its window) takes its filter with it: no
        // records stay hidden without the bar that says why.
        // Seen through plain widgets: the bar is also hidden while the window is being destroyed.
        if (event->type() == QEvent::Hide && watched == findPanel && findPanel->isHidden() && host->isVisible())
            RunGuarded([&] { releaseFilter(); });
        return false;
    }

    void releaseFilter()
    {
        if (filterPending)
            return;
        filterPending = true;
        btnFilter->setChecked(false);
        // The window's own row filter is put back, not an empty one, so rows it keeps out do not
        // appear when the bar closes.
        if (zel::db::DataSet* ds = dataSet())
            ds->setFilter(window->context().gridRowFilter);
    }

    // The fuzzy bar's list has one extra entry at the top, hence the minus one: index 3 there and
    // index 2 in the filter bar both give name 2. The extra entry, or no selection, gives an empty
    // name, which callers treat as no field.
    QString fieldOf(bool fuzzyBar) const
    {
        const int i = fuzzyBar ? window->FieldComboBox1->currentIndex() - 1 : window->FieldComboBox->currentIndex();
        return i >= 0 && i < window->ComboFieldNames.size() ? window->ComboFieldNames.at(i) : QString();
    }
    zel::db::DataSet* dataSet() const { return window->DataSource1->dataSet(); }
    // An unknown field or a missing data set counts as text, so the number checks do not apply to
    // it.
    FieldType typeOf(const QString& field) const
    {
        zel::db::DataSet* ds = dataSet();
        zel::db::Field* f = ds ? ds->findField(field) : nullptr;
        return f ? f->type() : FieldType::String;
    }

    void loadValues(bool fuzzyBar)
    {
        const QString field = fieldOf(fuzzyBar);
        QLineEdit* edit = fuzzyBar ? edtValue1 : window->edtValue;
        if (field.isEmpty() || (IsNumericForInput(typeOf(field)) && !edit->text().isEmpty()))
            return;
        // One set of values is shared by both bars and kept until another field is used, which
        // saves a database read at each focus. Values added meanwhile are not seen until the field
        // changes or prepareFindBar clears the name.
        if (field == valueField)
            return;
        QStringList values;
        GetDistinctValues(window->context().openedTable, field, values);
        pinyin.setValues(values);
        // Set last, so if the read throws, the old name still goes with the old values.
        valueField = field;
    }

    // The pinyin filter while the user types.
    void pinyinFilter(bool fuzzyBar)
    {
        const QString field = fieldOf(fuzzyBar);
        QLineEdit* edit = fuzzyBar ? edtValue1 : window->edtValue;
        zel::db::DataSet* ds = dataSet();
        if (field.isEmpty() || !ds || !ds->isActive())
            return;
        const QString text = edit->text();
        if (IsNumericForInput(typeOf(field)) && !text.isEmpty())
            return;
        // The typed filter is combined with the window's row filter, and an emptied edit goes back
        // to that filter alone.
        const QString rowFilter = window->context().gridRowFilter;
        if (text.isEmpty()) {
            ds->setFilter(rowFilter);
            return;
        }
        // Covers a field chosen in the combo box after the values were read for another one.
        if (field != valueField)
            loadValues(fuzzyBar);
        matchList = pinyin.matches(text);
        ds->setFilter(PinyinFilterCondition(field, matchList, rowFilter));
        ds->setFiltered(true);
    }

    void find()
    {
        const QString field = fieldOf(false);
        const QString text = window->edtValue->text();
        if (field.isEmpty())
            return;
        // Empty text passes, so a search for empty cells is possible in a number field; other text
        // must be a number.
        if (IsNumericForInput(typeOf(field)) && !text.isEmpty() && !NumberText(text)) {
            ShowMessageBox(QStringLiteral("查找的内容错误!"), MessageIcon::Error);
            window->edtValue->setFocus();
            return;
        }
        zel::db::DataSet* ds = dataSet();
        if (!ds || !ds->isActive())
            return;
        // The search begins at the current record itself, so the cursor moves on first; otherwise
        // a second press would stop at the same record again.
        const int before = ds->recNo();
        ds->next();
        const bool moved = ds->recNo() != before; // at the last record there is no next one
        // The search wraps around. From record 4 of 10 it tries 5 to 10 and then starts again at
        // 1; from record 10 the cursor cannot move, so it starts at 1 directly. When nothing
        // matches, the cursor is left on the first record.
        if (!moved || !FindNextMatch(*window, window->combComp->currentIndex())) {
            ds->first();
            if (!FindNextMatch(*window, window->combComp->currentIndex()))
                ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
        }
    }

    void toggleFilter()
    {
        const QString field = fieldOf(false);
        zel::db::DataSet* ds = dataSet();
        if (field.isEmpty() || !ds)
            return;
        const FieldType type = typeOf(field);
        const QString value = window->edtValue->text();
        const bool numeric = type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float
            || type == FieldType::LargeInt;
        if (numeric && !value.isEmpty() && !NumberText(value)) {
            ShowMessageBox(QStringLiteral("筛选的内容错误!"), MessageIcon::Error);
            window->edtValue->setFocus();
            // The click has already flipped the checkable button, so it is set back to show
            // whether a filter is in force.
            btnFilter->setChecked(!filterPending);
            return;
        }
        const QString rowFilter = window->context().gridRowFilter;
        if (filterPending) {
            // The distinct values are loaded here just for a value with a star, and only if those
            // at hand belong to another field.
            if (field != valueField && value.contains(u'*'))
                loadValues(false);
            const auto cmp = FindComparison(std::max(0, window->combComp->currentIndex()));
            // With no comparison selected the index is -1 and is raised to 0, the first entry. The
            // window's row filter stays in force beside the new condition.
            ds->setFilter(AndFilter(rowFilter, FieldFilterCondition({field, type}, cmp, value, pinyin.values())));
            ds->setFiltered(true);
            filterPending = false;
        } else {
            ds->setFilter(rowFilter);
            filterPending = true;
        }
        btnFilter->setChecked(!filterPending);
    }

    // Keeps the order of ComboFieldNames, so an index taken from the combo box points at the same
    // field in this list.
    QList<FindField> comboFields() const
    {
        QList<FindField> fields;
        for (const QString& name : window->ComboFieldNames)
            fields << FindField{name, typeOf(name)};
        return fields;
    }

    // The condition is added to the saved statement, not to the one last run, so a new condition
    // replaces the former instead of piling up. An empty condition is passed to cancel.
    void reopen(const QString& condition)
    {
        zel::db::Query* q = window->ADOQuery;
        q->close();
        q->setSql(NarrowedStatement(baseSql, condition));
        q->open();
    }

    void fuzzyQuery()
    {
        // The top entry gives -1, which means no single field was chosen.
        const int chosen = window->FieldComboBox1->currentIndex() - 1;
        const zel::db::Connection* library = window->ADOQuery->connection();
        const QString condition = FuzzyQueryCondition(comboFields(), chosen, edtValue1->text(), session().JetSqlMode,
                                                      library
                                                          && library->kind() == zel::db::BackendKind::PostgresServer);
        // Cancel goes off before the reopen and on again after it, so a statement that fails
        // leaves it disabled. It also stays off for an empty condition, as nothing was narrowed.
        btnFindCancel->setEnabled(false);
        reopen(condition);
        btnFindCancel->setEnabled(!condition.isEmpty());
        edtValue1->setFocus();
    }

    void fuzzyCancel()
    {
        reopen(QString());
        btnFindCancel->setEnabled(false);
        edtValue1->setFocus();
    }

    // ---- Query panel ----
    void buildQueryPanel();
    // The edits were created one per slot and in slot order, so the text at index 3 belongs to
    // panelCells entry 3.
    void panelQuery()
    {
        QStringList texts;
        for (QLineEdit* e : queryEdits)
            texts << e->text();
        reopen(QueryPanelCondition(panelCells, texts, session().JetSqlMode, session().OracleMode));
    }
    // One picker serves all date edits. It is laid under the edit with the same geometry, and the
    // edit gives up 16 pixels so that the picker's right end shows: an edit 121 wide becomes 105.
    void enterDate(QLineEdit* edit)
    {
        if (!datePicker) {
            datePicker = new QDateEdit(edit->parentWidget());
            datePicker->setObjectName(QStringLiteral("DateTimePicker1"));
            datePicker->setCalendarPopup(true);
            datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            QObject::connect(datePicker, &QDateEdit::dateChanged, this, [this](const QDate& d) {
                // The edit is looked up by name at each change because the picker moves from edit
                // to edit.
                if (QLineEdit* e = window->findChild<QLineEdit*>(dateEditName); e && !settingPicker)
                    e->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
            });
        }
        // dateEditName still names the previous edit at this point; without the flag, setting the
        // date below would write into that edit.
        settingPicker = true;
        datePicker->setGeometry(edit->geometry());
        datePicker->setToolTip(edit->toolTip());
        const auto d = DateText(edit->text());
        // Text that is not a date makes the picker start at today; the edit keeps its text until
        // the user picks a date.
        datePicker->setDate(d ? *d : QDate::currentDate());
        datePicker->show();
        datePicker->lower();
        settingPicker = false;
        edit->resize(edit->width() - 16, edit->height());
        dateEditName = edit->objectName();
    }

    TfrmDBGrid* window;
    QWidget* host; // the window as a plain widget
    QWidget* findPanel;
    // True while the button has no filter in force, so the next press applies one; false means the
    // next press removes it.
    bool filterPending = true;
    // Field whose values pinyin holds; clearing it forces a fresh read.
    QString valueField;
    PinyinIndex pinyin;
    QStringList matchList;
    // The query's statement as prepareFindBar last found it, the base for each narrowed one.
    QString baseSql;
    QLineEdit* edtValue1 = nullptr;
    QPushButton* btnFilter = nullptr;
    QPushButton* btnFindCancel = nullptr;
    // Runs in step with queryEdits: the slot at an index describes the edit at the same index.
    QList<QueryPanelSlot> panelCells;
    QList<QLineEdit*> queryEdits;
    QDateEdit* datePicker = nullptr;
    QString dateEditName;
    bool settingPicker = false;
    // Not reset after the first build, so the panel keeps its fields for as long as the window
    // lives.
    bool panelBuilt = false;
};

// Gives null until prepareFindBar has run for this window, so callers must test the result.
FindBarState* stateOf(TfrmDBGrid& w)
{
    return w.findChild<FindBarState*>(QStringLiteral("FindBarState"), Qt::FindDirectChildrenOnly);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Links the focus of one date edit to the shared picker. It is a child of the edit and is
// destroyed with it.
class DateEditWatcher : public QObject {
public:
    DateEditWatcher(FindBarState* s, QLineEdit* e) : QObject(e), state(s), edit(e) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The width is given back only to the edit that was narrowed. Qt sends the focus-out of
        // the old edit before the focus-in of the next, so dateEditName still names the old one
        // here.
        if (event->type() == QEvent::FocusIn)
            RunGuarded([&] { state->enterDate(edit); });
        else if (event->type() == QEvent::FocusOut && state->dateEditName == edit->objectName())
            edit->resize(edit->width() + 16, edit->height());
        return false;
    }
    FindBarState* state;
    QLineEdit* edit;
};

// Picks the fields, has them laid out in slots, and creates a label and an edit for each slot,
// with a browse button where the slot asks for one. The command buttons stand in a column beside
// them.
void FindBarState::buildQueryPanel()
{
    panelBuilt = true;
    zel::db::DataSet* ds = window->ADOQuery;
    QList<FindField> fields;
    const QString list = window->context().queryField.trimmed().toUpper();
    // A configured list decides alone: unknown and hidden fields are dropped, but the types are
    // not limited. Without a list, visible text, number, date and time fields are taken.
    if (!list.isEmpty()) {
        for (const QString& name : SplitString(list, u','))
            if (zel::db::Field* f = ds->findField(name.trimmed()); f && f->isVisible())
                fields << FindField{name.trimmed(), f->type()};
    } else {
        for (zel::db::Field* f : ds->fields()) {
            const FieldType t = f->type();
            if (!f->isVisible())
                continue;
            if (t == FieldType::String || t == FieldType::WideString || IsNumberRangeType(t) || t == FieldType::Date
                || t == FieldType::Time || t == FieldType::DateTime)
                fields << FindField{f->name(), t};
        }
    }
    panelCells = QueryPanelLayout(fields);
    // This local hides the member of the same name: here it is the widget that carries the edits,
    // not the window.
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("QueryPanelHost"));
    const QString title = window->context().title;
    int bottom = 0;
    for (qsizetype s = 0; s < panelCells.size(); ++s) {
        const QueryPanelSlot& cell = panelCells.at(s);
        auto* edit = new QLineEdit(host);
        edit->setObjectName(QStringLiteral("QueryEdit%1").arg(s));
        edit->setToolTip(cell.field);
        edit->setProperty("Tag", cell.tag);
        edit->setGeometry(cell.left, cell.top, 121, 21);
        queryEdits << edit;
        QString caption = cell.label;
        // A slot without its own label takes the field's grid title and a colon; a label given by
        // the layout is used unchanged.
        if (caption.isEmpty()) {
            GridTitleOfField(title, cell.field, caption);
            caption += u':';
        }
        auto* label = new QLabel(caption, host);
        label->setObjectName(QStringLiteral("QueryLabel%1").arg(s));
        const int w = label->fontMetrics().horizontalAdvance(caption);
        // The label ends 8 pixels before the edit: with the edit at 100 and a caption 40 wide, it
        // starts at 50 and is 42 wide. It is centred on the 21-pixel height of the edit.
        label->setGeometry(cell.left - w - 10, cell.top + (21 - label->sizeHint().height()) / 2, w + 2,
                           label->sizeHint().height());
        bottom = std::max(bottom, label->geometry().bottom());
        // Tags 1 and 2 mark number edits. Clearing the edit fires this signal again, but with
        // empty text, which passes the test.
        if (cell.tag == 1 || cell.tag == 2)
            QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& t) {
                if (!t.isEmpty() && !NumberText(t)) {
                    ShowMessageBox(QStringLiteral("输入非法的数值！"), MessageIcon::Warning);
                    edit->clear();
                }
            });
        // Tags 3 and 4 mark date edits, which get the shared picker on focus.
        if (cell.tag == 3 || cell.tag == 4)
            edit->installEventFilter(new DateEditWatcher(this, edit));
        if (cell.browse) {
            auto* b = button(host, "", QStringLiteral("选择"), caption);
            b->setObjectName(QStringLiteral("QueryButton%1").arg(s));
            b->setGeometry(cell.left + 121 + 5, cell.top, 48, 21);
            const QString field = cell.field;
            QObject::connect(b, &QPushButton::clicked, this, Guarded([this, edit, field, caption] {
                                 const QString v = ShowFieldValueList(window->context().openedTable, field, caption,
                                                                      window->context().gridRowFilter);
                                 edit->setFocus();
                                 // An empty answer keeps the text already in the edit.
                                 if (!v.isEmpty())
                                     edit->setText(v);
                             }));
        }
    }
    host->setMinimumSize(640, std::max(77, bottom + 16));
    auto* outer = new QWidget;
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(host, 1);
    auto* side = new QVBoxLayout;
    auto* go = button(outer, "btnRetive", QStringLiteral("查询"));
    auto* clear = button(outer, "btnRetiveClear", QStringLiteral("清除"), QStringLiteral("清除查询条件"));
    auto* cancel = button(outer, "btnRetiveCancel", QStringLiteral("取消"), QStringLiteral("取消查询"));
    auto* close = button(outer, "SpeedButton6", QStringLiteral("×"));
    go->setDefault(true);
    for (QPushButton* b : {go, clear, cancel, close})
        side->addWidget(b);
    side->addStretch();
    row->addLayout(side);
    QObject::connect(go, &QPushButton::clicked, this, Guarded([this] { panelQuery(); }));
    // Clear empties the edits and leaves the query as it is, while cancel reopens the query
    // without a condition and keeps the texts.
    QObject::connect(clear, &QPushButton::clicked, this, [this] {
        for (QLineEdit* e : queryEdits)
            e->clear();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, Guarded([this] { reopen(QString()); }));
    QObject::connect(close, &QPushButton::clicked, window->QueryScrollBox, &QWidget::hide);
    window->QueryScrollBox->setWidget(outer);
    window->QueryScrollBox->setWidgetResizable(true);
    // With the lowest label ending at 100 the height is 116 + 4 = 120; at 400 it would be 420, is
    // held at 300, and the panel scrolls.
    window->QueryScrollBox->setFixedHeight(std::min(std::max(77, bottom + 16) + 4, 300));
}

// Builds both bars on the first call for a window; later calls just reset the state. Call it while
// the query holds its plain statement, since that text becomes the base for the conditions.
void prepareFindBar(TfrmDBGrid& w)
{
    FindBarState* s = stateOf(w);
    if (!s) {
        s = new FindBarState(&w);
        // the filter bar
        w.combComp->clear();
        // The order is part of the logic: the index of the chosen entry is what FindComparison
        // turns into a comparison.
        w.combComp->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("大于等于"),
                              QStringLiteral("小于"), QStringLiteral("小于等于"), QStringLiteral("不等于"),
                              QStringLiteral("模糊")});
        w.combComp->setCurrentIndex(0);
        w.combComp->setToolTip(QStringLiteral("关系"));
        w.FieldComboBox->setToolTip(QStringLiteral("查找字段"));
        w.edtValue->setToolTip(QStringLiteral("中文内容可拼音字头输入，如人民日报可输入rmrb或rm?b"));
        // The filter bar, like the fuzzy bar below, must already have a horizontal layout, to
        // which the new widgets are added.
        auto* find = qobject_cast<QHBoxLayout*>(w.FindPanel->layout());
        auto* findButton = button(w.FindPanel, "SpeedButton5", QStringLiteral("查找(&S)"));
        s->btnFilter = button(w.FindPanel, "btnFilter", QStringLiteral("筛选(&X)"));
        s->btnFilter->setCheckable(true);
        auto* grid = new QCheckBox(QStringLiteral("取表格值"), w.FindPanel);
        grid->setObjectName(QStringLiteral("chkFilterGrid"));
        auto* closeNav = button(w.FindPanel, "btnCloseNav", QStringLiteral("×"));
        find->addWidget(findButton);
        find->addWidget(s->btnFilter);
        find->addWidget(grid);
        find->addWidget(closeNav);
        w.FindPanel->setToolTip(QStringLiteral("记录筛选与定位"));
        QObject::connect(findButton, &QPushButton::clicked, s, Guarded([s] { s->find(); }));
        QObject::connect(s->btnFilter, &QPushButton::clicked, s, Guarded([s] { s->toggleFilter(); }));
        QObject::connect(closeNav, &QPushButton::clicked, w.FindPanel, &QWidget::hide);
        QObject::connect(w.edtValue, &QLineEdit::textEdited, s, Guarded([s] { s->pinyinFilter(false); }));
        w.edtValue->installEventFilter(s);
        w.FindPanel->installEventFilter(s);

        // the fuzzy-query bar
        auto* fuzzy = qobject_cast<QHBoxLayout*>(w.FindPanel1->layout());
        w.FindPanel1->setToolTip(QStringLiteral("模糊查询"));
        w.FieldComboBox1->setToolTip(QStringLiteral("选择栏目后，中文内容可以利用对其汉字拼音字头的进行查询。"));
        s->edtValue1 = new QLineEdit(w.FindPanel1);
        s->edtValue1->setObjectName(QStringLiteral("edtValue1"));
        s->edtValue1->setToolTip(w.edtValue->toolTip());
        auto* go = button(w.FindPanel1, "btnFind", QStringLiteral("查询(&S)"));
        s->btnFindCancel = button(w.FindPanel1, "btnFindCancel", QStringLiteral("取消(&C)"));
        s->btnFindCancel->setEnabled(false);
        auto* close8 = button(w.FindPanel1, "SpeedButton8", QStringLiteral("×"));
        // Position 0 stays with what the layout already holds. The edit goes to 1, the two buttons
        // to 2 and 3, the three links to 4 to 6, and the close button to the end.
        int at = 1;
        fuzzy->insertWidget(at++, s->edtValue1, 1);
        fuzzy->insertWidget(at++, go);
        fuzzy->insertWidget(at++, s->btnFindCancel);
        for (auto [name, text] : {std::pair{"Label4", "查询"}, {"Label8", "筛选"}, {"Label9", "查找"}}) {
            auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromUtf8(text)), w.FindPanel1);
            l->setObjectName(QString::fromLatin1(name));
            fuzzy->insertWidget(at++, l);
            TfrmDBGrid* win = &w;
            const QString n = QString::fromLatin1(name);
            // The first two links use the window's own menu handlers; the last one hides the panel
            // and both bars before it opens the locate dialog.
            QObject::connect(l, &QLabel::linkActivated, s, Guarded([win, n] {
                                 if (n == QLatin1String("Label4"))
                                     win->mnuQueryClick();
                                 else if (n == QLatin1String("Label8"))
                                     win->mnuFilterClick();
                                 else {
                                     win->QueryScrollBox->hide();
                                     win->FindPanel->hide();
                                     win->FindPanel1->hide();
                                     win->ShowLocateDialog();
                                 }
                             }));
        }
        fuzzy->addWidget(close8);
        QObject::connect(go, &QPushButton::clicked, s, Guarded([s] { s->fuzzyQuery(); }));
        QObject::connect(s->edtValue1, &QLineEdit::returnPressed, s, Guarded([s] { s->fuzzyQuery(); }));
        QObject::connect(s->btnFindCancel, &QPushButton::clicked, s, Guarded([s] { s->fuzzyCancel(); }));
        QObject::connect(close8, &QPushButton::clicked, w.FindPanel1, &QWidget::hide);
        QObject::connect(s->edtValue1, &QLineEdit::textEdited, s, Guarded([s] { s->pinyinFilter(true); }));
        s->edtValue1->installEventFilter(s);
    }
    // Done at each call, so a changed statement does not meet an old base or old values.
    // Unchecking the button from code emits no clicked signal, so toggleFilter does not run.
    s->baseSql = w.ADOQuery->sql();
    s->valueField.clear();
    s->filterPending = true;
    s->btnFilter->setChecked(false);
}

} // namespace

// Looks from the current record onwards with the field and text of the filter bar, and moves only
// on a hit. False also covers a missing state, a closed or empty data set and an unknown field.
bool FindNextMatch(TfrmDBGrid& w, int comparison)
{
    FindBarState* s = stateOf(w);
    zel::db::DataSet* ds = w.DataSource1->dataSet();
    if (!s || !ds || !ds->isActive() || ds->isEmpty())
        return false;
    zel::db::Field* f = ds->findField(s->fieldOf(false));
    if (!f)
        return false;
    const FindTest test(f->type(), FindComparison(std::max(0, comparison)), w.edtValue->text());
    ds->waitForLoaded(); // the search goes through every record
    // Display updates are held back during the search. The catch block turns them on again before
    // it passes the error on, because each disable needs its enable.
    ds->disableControls();
    int found = -1;
    try {
        // Positions count from 0 and record numbers from 1: at record 5 the search gets position
        // 4, and a hit at position 7 sets record 8.
        found = FindNextPosition(test, ds->recNo() - 1, ds->recordCount(), [f](int p) { return f->valueAt(p); });
    } catch (...) {
        ds->enableControls();
        throw;
    }
    ds->enableControls();
    if (found >= 0)
        ds->setRecNo(found + 1);
    return found >= 0;
}

void InstallFindBars()
{
    TableWindowSeams& seams = GridSeams();
    seams.prepareFindBar = prepareFindBar;
    seams.filterBarReady = [](TfrmDBGrid& w) { return stateOf(w) != nullptr; };
    seams.buildQueryPanel = [](TfrmDBGrid& w) {
        FindBarState* s = stateOf(w);
        if (!s)
            return false;
        // The panel is built on first use; later calls keep it and still report true.
        if (!s->panelBuilt)
            s->buildQueryPanel();
        return true;
    };
    // Closes the fuzzy bar if it is shown. Otherwise it opens the bar and hides the query panel
    // and the filter bar, and hiding the latter also removes its button filter.
    auto toggleFuzzy = [](TfrmDBGrid& w) {
        FindBarState* s = stateOf(w);
        if (!s)
            return;
        if (w.FindPanel1->isVisible()) {
            w.FindPanel1->hide();
            return;
        }
        w.QueryScrollBox->hide();
        w.FindPanel->hide();
        w.FindPanel1->show();
        s->edtValue1->setFocus();
    };
    GridCommands().insert(QStringLiteral("mnuFind"), toggleFuzzy);
    GridCommands().insert(QStringLiteral("N62"), toggleFuzzy);
    GridCommands().insert(QStringLiteral("btnQuery"), toggleFuzzy);
    seams.showCodeTables = [](const QString& title) { return ShowCodeTableWindow(title, QString()); };
    GridCommands().insert(QStringLiteral("Code1"),
                          [](TfrmDBGrid& w) { ShowCodeTableWindow(w.context().title, QString()); });
    // Offers the visible fields that are neither automatic numbers nor calculated. A panel already
    // built keeps its old fields, hence the message that the window must be opened again.
    auto queryFields = [](TfrmDBGrid& w) {
        QStringList names;
        for (zel::db::Field* f : w.ADOQuery->fields())
            if (f->type() != FieldType::AutoInc && !f->isCalculated() && f->isVisible())
                names << f->name();
        FindBarState* s = stateOf(w);
        QString chosen;
        if (ShowQueryFieldSet(w.context().title, w.context().appIdText, names, chosen) == 1) {
            w.context().queryField = chosen;
            if (s && s->panelBuilt)
                ShowMessageBox(QStringLiteral("关闭窗口后重新进入,设置的查询字段才有效！"), MessageIcon::Information);
        }
    };
    GridCommands().insert(QStringLiteral("N28"), queryFields);
    GridCommands().insert(QStringLiteral("N42"), queryFields);
    // The tree menu; a handler the grouping tree installs itself is kept.
    auto treeCommand = [](const char* name, std::function<void(TfrmDBGrid&)> handler) {
        if (!GridCommands().contains(QString::fromLatin1(name)))
            GridCommands().insert(QString::fromLatin1(name), std::move(handler));
    };
    treeCommand("N39", [](TfrmDBGrid& w) { w.TreeView1->collapseAll(); });
    treeCommand("N41", [](TfrmDBGrid& w) { w.TreeView1->expandAll(); });
    // Rebuilds the tree even while it is shown (the window's first build skips a shown tree).
    auto rebuildTree = [](TfrmDBGrid& w) {
        // The seam is read at each click, so the tree builder may be installed after these
        // commands; without one the click does nothing.
        if (GridSeams().buildGroupTree)
            GridSeams().buildGroupTree(w);
    };
    treeCommand("mnuRefresh", rebuildTree);
    treeCommand("mnuRecord", [rebuildTree](TfrmDBGrid& w) {
        QAction* item = w.item(QStringLiteral("mnuRecord"));
        // A missing menu item counts as unchecked. The choice is saved under the window's title
        // before the tree is rebuilt with it.
        w.context().treeShowCount = item && item->isChecked();
        zel::text::IniFile ini(settings::viewFilePath());
        ini.writeBool(w.context().title, QString::fromLatin1(settings::RecordCountKey), w.context().treeShowCount);
        rebuildTree(w);
    });
    // Writes the tree as text with one tab per level: a root A with a child B gives the line A and
    // then B after one tab, each ended by CR LF.
    treeCommand("N44", [](TfrmDBGrid& w) {
        QString text;
        std::function<void(QTreeWidgetItem*, int)> write = [&](QTreeWidgetItem* item, int depth) {
            text += QString(depth, u'\t') + item->text(0) + QStringLiteral("\r\n");
            for (int i = 0; i < item->childCount(); ++i)
                write(item->child(i), depth + 1);
        };
        for (int i = 0; i < w.TreeView1->topLevelItemCount(); ++i)
            write(w.TreeView1->topLevelItem(i), 0);
        const QString path = ProgramDir + QStringLiteral("temp.txt");
        QSaveFile file(path);
        // QSaveFile replaces the target at commit, so a failed write leaves an earlier file as it
        // was. The text is stored in GBK, not in Unicode.
        if (!file.open(QIODevice::WriteOnly) || file.write(zel::text::Gbk::encode(text)) < 0 || !file.commit()) {
            ShowMessageBox(QStringLiteral("文件写入失败：") + path, MessageIcon::Error);
            return;
        }
        OpenDocument(path); // the desktop's text editor
    });
    treeCommand("btnTree", [](TfrmDBGrid& w) { w.PopupMenu->popup(QCursor::pos()); });
    treeCommand("ToolButton2", [](TfrmDBGrid& w) {
        if (QMenu* menu = w.findChild<QMenu*>(QStringLiteral("SetPopupMenu")))
            menu->popup(QCursor::pos());
    });
    InstallFindDialogs();
}
