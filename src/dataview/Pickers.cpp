/*
 * Builds and runs the modal dialogs that pick a record, several values of a list, a department,
 * the definition of a calculated field and the query fields of an application. Each function makes
 * its dialog on the stack, waits in exec() and hands the choice back through the caller's
 * arguments. The slots capture locals by reference, which holds because they run while exec() has
 * not yet returned. What a cancel leaves in the arguments differs from one function to the next,
 * so callers need to know the rule of the one they use.
 */
#include "dataview/Pickers.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/directory/Dictionary.h"
#include "library/directory/OrgTree.h"
#include "library/query/FindRules.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/sys/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

using zel::db::Field;

namespace zel {

namespace {

// The object name is set apart from the visible text, so the button can be found by name whatever
// its caption. The parent owns the button.
QPushButton* pushButton(QWidget* parent, QBoxLayout* layout, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// Gives a bare SQL condition without "where", so that callers can join it with others. It is empty
// for user level 0, and an empty result means that no restriction is added.
QString deptCondition(const QString& appTitle, const QString& table)
{
    if (session().UserLevel == 0)
        return QString();
    QString filter;
    BuildDeptFilter(appTitle, table, filter);
    return filter;
}

} // namespace

// Reopens the caller's query on the library connection and lets the user search in it. The opening
// SQL comes from the caller and gets the department condition appended as a where clause, so it
// must end where such a clause may follow. A search drops that SQL and selects all columns of the
// table instead. The query belongs to the caller and is left open, also after a cancel.
bool ShowRecordPicker(const QString& appTitle, const QString& table, const QString& /*second*/, zel::db::Query* query)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmDisplayRecord"));
    dialog.setWindowTitle(QStringLiteral("选择"));
    dialog.resize(714, 451);
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("模糊查询(&L)："), &dialog));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtValue1"));
    top->addWidget(edit, 1);
    auto* search = pushButton(&dialog, top, "SpeedButton1", QStringLiteral("查询(&Q)"));
    pushButton(&dialog, top, "SpeedButton2", QStringLiteral("全部(&A)"));
    layout->addLayout(top);
    auto* grid = new zel::ui::DataGrid(&dialog);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setReadOnly(true);
    layout->addWidget(grid, 1);
    // Rows of an odd record number (the first, the third ...) are shaded.
    grid->cellParams = [](int position, int, QColor& background, QColor&) {
        // Positions count from 0, so positions 0 and 2 are the first and third record. A negative
        // position gets no shading.
        if (position >= 0 && position % 2 == 0)
            background = QColor(0xF6, 0xF6, 0xF6);
    };
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("点击表头可进行排序，双击行选中内容"), &dialog), 1);
    auto* ok = pushButton(&dialog, bottom, "btnOK", QStringLiteral("选中"));
    auto* close = pushButton(&dialog, bottom, "BitBtn2", QStringLiteral("关闭"));
    layout->addLayout(bottom);
    // Off until columns() has seen that the query returned rows.
    ok->setEnabled(false);

    // The department condition is kept for every search, not only the opening.
    query->close();
    query->setConnection(OpenLibraryConnection());
    const QString dept = deptCondition(appTitle, table);
    if (!dept.isEmpty())
        query->setSql(query->sql() + QStringLiteral("\n where ") + dept);
    query->open();
    // Collected once, from the fields of the opening SQL; later searches go on using this list
    // whatever their own result contains.
    QList<FindField> searchable;
    for (Field* f : query->fields()) {
        const FieldType t = f->type();
        // Counters, blobs and memos are left out of the search terms, but the grid still gets a
        // column for them.
        if (t == FieldType::AutoInc || f->isBlob() || t == FieldType::Memo || t == FieldType::FmtMemo)
            continue;
        searchable << FindField{f->name(), t};
    }
    // Run after every successful open, because a search selects all columns and may bring other
    // fields than the opening SQL did. It also decides whether there is a row to choose.
    auto columns = [&] {
        std::vector<zel::ui::GridColumn> cols;
        const QStringList fixed = {"姓名", "性别", "档案编号", "参保编号", "年龄", "身份证号码"};
        for (Field* f : query->fields()) {
            // For this one table the grid shows just the fields in the fixed list; other tables
            // show all their fields.
            if (table == QStringLiteral("退休在册") && !fixed.contains(f->name()))
                continue;
            zel::ui::GridColumn c;
            c.fieldName = f->name();
            c.title = f->name();
            cols.push_back(c);
        }
        grid->setDataSet(query);
        grid->setColumns(cols);
        ok->setEnabled(!query->isEmpty());
    };
    columns();
    // The grid's layout is stored under the table's name. It is restored once the columns exist,
    // and saved when a record is chosen, not when the dialog is closed without a choice.
    zel::text::IniFile ini(zel::sys::nativePath(settings::ViewFileName, ProgramDir));
    grid->restoreLayout(ini, table);
    QObject::connect(search, &QPushButton::clicked, &dialog, Guarded([&] {
                         const QString terms = PickerSearchCondition(searchable, edit->text(), session().JetSqlMode);
                         QStringList where;
                         // Each part gets its own parentheses, since "and" binds tighter than
                         // "or". With department condition D and terms A or B the clause is (D)
                         // and (A or B); without them, rows matching B alone would get past D. If
                         // both parts are empty, no where clause is written.
                         if (!dept.isEmpty())
                             where << u'(' + dept + u')';
                         if (!terms.isEmpty())
                             where << u'(' + terms + u')';
                         query->close();
                         query->setSql(QStringLiteral("select * from  ") + BracketName(table)
                                       + (where.isEmpty()
                                              ? QString()
                                              : QStringLiteral("\n where ") + where.join(QStringLiteral(" and "))));
                         // After a failed open there is no record to choose, so the button goes
                         // off before the exception travels on to Guarded.
                         try {
                             query->open();
                         } catch (...) {
                             ok->setEnabled(false);
                             throw;
                         }
                         columns();
                         edit->setFocus();
                     }));
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        grid->saveLayout(ini, table);
        dialog.accept();
    });
    // A double click goes through the button, so it saves the layout as well, and it does nothing
    // while the button is disabled.
    QObject::connect(grid, &QAbstractItemView::doubleClicked, ok, &QPushButton::click);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    edit->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

// The check states go to MultiChooseResult by position, so row i of the list must stay choices[i];
// sorting or filtering the list would break that. Entries of chosen that are not among the choices
// get no row.
void ShowMultiChoose(const QStringList& choices, const QStringList& chosen, QString& result)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmMutiChoose"));
    dialog.setWindowTitle(QStringLiteral("选择窗口"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("CheckListBox1"));
    for (const QString& c : choices) {
        auto* item = new QListWidgetItem(c, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* all = new QCheckBox(QStringLiteral("全部"), &dialog);
    all->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(all);
    row->addStretch();
    auto* ok = pushButton(&dialog, row, "BitBtn1", QStringLiteral("确认"));
    ok->setDefault(true);
    auto* cancel = pushButton(&dialog, row, "BitBtn2", QStringLiteral("取消"));
    layout->addLayout(row);
    // clicked reports the user's own clicks only. Changing a single row afterwards does not alter
    // this box.
    QObject::connect(all, &QCheckBox::clicked, list, [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        // A cancel writes to result too, so a caller that wants to keep its earlier value must
        // test for this word.
        result = QStringLiteral("无");
        return;
    }
    QList<bool> checked;
    for (int i = 0; i < list->count(); ++i)
        checked << (list->item(i)->checkState() == Qt::Checked);
    result = MultiChooseResult(choices, checked);
}

void ShowChooseDept(const QString& userName, QString& result)
{
    // Cleared first, so a cancel and an OK with nothing selected both give an empty result.
    result.clear();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmChooseDept"));
    dialog.setWindowTitle(QStringLiteral("可供选择单位"));
    auto* layout = new QVBoxLayout(&dialog);
    QStandardItemModel model;
    auto* tree = new QTreeView(&dialog);
    tree->setObjectName(QStringLiteral("TreeView"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setModel(&model);
    layout->addWidget(tree);
    auto* other = new QCheckBox(QStringLiteral("为其他部门进行数据录入"), &dialog);
    other->setObjectName(QStringLiteral("chkdept"));
    other->setChecked(session().EnterForOtherDept);
    layout->addWidget(other);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = pushButton(&dialog, row, "BitBtn1", QStringLiteral("确认"));
    ok->setDefault(true);
    auto* cancel = pushButton(&dialog, row, "BitBtn2", QStringLiteral("取消"));
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The tree is filled from the code found for userName, so the units on offer depend on that
    // user and not on the session.
    QString code;
    GetUserOrgCode(userName, code);
    FillOrgTree(code, model, nullptr);
    tree->expandAll();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept in the session and therefore still set when the dialog opens again; a cancel leaves the
    // old setting.
    session().EnterForOtherDept = other->isChecked();
    // The node the user selected: the view's current item alone may be one it set on focus.
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    // With no selection item is null, the loop below does not run and the path stays empty.
    QStandardItem* item = selected.isEmpty() ? nullptr : model.itemFromIndex(selected.first());
    QStringList path;
    // Climbs from the chosen node to the root, so the nearest unit comes first: for A with child B
    // and grandchild C, choosing C gives "C,B,A".
    for (; item; item = item->parent())
        path << item->text();
    result = path.join(u',');
}

// The arguments supply the initial values and are written back on OK only, so after false they are
// unchanged. The texts are returned as typed, without trimming or parsing the formula.
bool ShowCalcFieldDialog(QString& name, QString& formula, bool& round)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmCalc"));
    dialog.setWindowTitle(QStringLiteral("计算字段"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("计算字段定义"), &dialog);
    auto* g = new QVBoxLayout(group);
    g->addWidget(new QLabel(QStringLiteral("字段名称"), group));
    auto* edit3 = new QLineEdit(name, group);
    edit3->setObjectName(QStringLiteral("Edit3"));
    g->addWidget(edit3);
    g->addWidget(new QLabel(QStringLiteral("表达式"), group));
    auto* edit2 = new QLineEdit(formula, group);
    edit2->setObjectName(QStringLiteral("Edit2"));
    edit2->setToolTip(QStringLiteral("字段间的四则运算，比如：字段A+字段B-字段C"));
    g->addWidget(edit2);
    auto* chk = new QCheckBox(QStringLiteral("计算字段取整"), group);
    chk->setObjectName(QStringLiteral("chkRound"));
    chk->setToolTip(QStringLiteral("计算字段的值取整"));
    chk->setChecked(round);
    g->addWidget(chk);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = pushButton(&dialog, row, "btnOk", QStringLiteral("确定"));
    auto* cancel = pushButton(&dialog, row, "btnCacel", QStringLiteral("取消"));
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = edit3->text();
    formula = edit2->text();
    round = chk->isChecked();
    return true;
}

// The order of the rows is part of the result: checked fields are returned from top to bottom. A
// row shows the field's caption and keeps its real name in UserRole, which is what gets saved.
// Returns 1 on OK and 2 otherwise; a cancel does not touch chosenText.
int ShowQueryFieldSet(const QString& title, const QString& idText, const QStringList& fieldNames, QString& chosenText)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmQueryFiled"));
    dialog.setWindowTitle(QStringLiteral("查询字段"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("FieldListBox"));
    layout->addWidget(new QLabel(QStringLiteral("显示顺序"), &dialog));
    layout->addWidget(list, 1);
    QString current;
    // The saved choice is optional here: if it cannot be read, current stays empty and the dialog
    // opens with no field checked.
    try {
        current = OpenLibraryConnection()
                      ->scalar(QStringLiteral("select QueryField from usys_system where ID=:HostID"),
                               {{QStringLiteral("HostID"), idText}})
                      .toString()
                      .trimmed();
    } catch (const std::exception&) {
    }
    // Skips a caption that is already listed. This lets the second pass below offer every field
    // again without doubling or unchecking the saved ones. Of two fields with the same caption,
    // the one added first gets the row.
    auto add = [&](const QString& field, bool checked) {
        QString caption;
        CaptionOfField(title, field, caption);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == caption)
                return;
        auto* item = new QListWidgetItem(caption, list);
        item->setData(Qt::UserRole, field);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    // These two fields are never offered, in whatever case they are written, so a saved choice
    // naming them loses them as well.
    QStringList offered;
    for (const QString& f : fieldNames)
        if (f.compare(QLatin1String("SHAREMEMO"), Qt::CaseInsensitive) != 0
            && f.compare(QLatin1String("USERID"), Qt::CaseInsensitive) != 0)
            offered << f;
    // The saved fields come first, checked and in their saved order. With "B,A" saved and A, B, C
    // on offer, the rows are B, A and then C unchecked. Saved names that are no longer on offer
    // drop out.
    for (const QString& f : current.split(u',', Qt::SkipEmptyParts))
        for (const QString& o : offered)
            if (o.compare(f.trimmed(), Qt::CaseInsensitive) == 0)
                add(o, true);
    for (const QString& o : offered)
        add(o, false);
    auto* row = new QHBoxLayout;
    auto* all = new QCheckBox(QStringLiteral("全部"), &dialog);
    row->addWidget(all);
    auto* up = pushButton(&dialog, row, "UpBtn", QStringLiteral("↑"));
    auto* down = pushButton(&dialog, row, "DownBtn", QStringLiteral("↓"));
    row->addStretch();
    auto* ok = pushButton(&dialog, row, "BitBtn1", QStringLiteral("确定"));
    auto* cancel = pushButton(&dialog, row, "BitBtn2", QStringLiteral("取消"));
    layout->addLayout(row);
    QObject::connect(all, &QCheckBox::clicked, list, [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    // Moves the current row by one place and stops at either end. takeItem hands the item over
    // without deleting it, so its check state and field name survive. It is made current again so
    // that repeated clicks keep moving the same field.
    auto move = [list](int delta) {
        const int r = list->currentRow();
        if (r < 0) {
            ShowMessageBox(QStringLiteral("请先选中字段!"), MessageIcon::Error);
            return;
        }
        if (r + delta < 0 || r + delta >= list->count())
            return;
        QListWidgetItem* item = list->takeItem(r);
        list->insertItem(r + delta, item);
        list->setCurrentItem(item);
    };
    QObject::connect(up, &QPushButton::clicked, list, [=] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, list, [=] { move(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Stores the choice in the ini file under the application's title and then in the system
    // table. An exception that reaches Guarded skips accept(), so the dialog stays open.
    QObject::connect(ok, &QPushButton::clicked, &dialog, Guarded([&] {
                         QStringList chosen;
                         for (int i = 0; i < list->count(); ++i)
                             if (list->item(i)->checkState() == Qt::Checked)
                                 chosen << list->item(i)->data(Qt::UserRole).toString().trimmed();
                         const QString text = chosen.join(u',');
                         zel::text::IniFile ini(zel::sys::nativePath(settings::ViewFileName, ProgramDir));
                         ini.writeString(title, QString::fromLatin1(settings::QueryFieldListKey), text);
                         // Set before the database update, whose failure is ignored: the caller
                         // gets the chosen fields and the dialog closes in either case.
                         chosenText = text;
                         try {
                             OpenLibraryConnection()->execute(
                                 QStringLiteral("update usys_system  set  QueryField=:FieldList where ID=:HostID"),
                                 {{QStringLiteral("FieldList"), text}, {QStringLiteral("HostID"), idText}});
                         } catch (const std::exception&) {
                         }
                         dialog.accept();
                     }));
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace zel
