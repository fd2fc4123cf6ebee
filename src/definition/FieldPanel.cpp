/*
 * Lets the user add or alter one column of a table, and holds the routine that drops one. The
 * panel is opened by openToAdd or openToModify, which set the caption that later decides what the
 * OK button does. The click checks the input, has the statements built and runs them through
 * runInTransaction, which the drop uses as well. An extra callback runs in that same transaction,
 * so rows kept about the column change together with it or not at all. After a success the changed
 * callback is told and the panel hides; a refused or failed change leaves it open.
 */
#include "definition/FieldPanel.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

using zel::def::ColumnChange;
using zel::def::ColumnType;

namespace {

// Not among the offered types: it joins the list only while an existing field is shown, and a
// column of this type can be neither altered nor dropped here.
const QString Automatic = QStringLiteral("自动");

// A failed change says so in Chinese, naming the field; the database's own text and statement go
// to standard error. Nothing of the change stays.
bool runInTransaction(zel::db::Connection& c, const zel::def::ColumnStatements& statements, const QString& field,
                      const std::function<void(zel::db::Connection&, const QString&)>& also)
{
    // Statements that could not be built are reported here, before a transaction is begun.
    if (!statements.error.isEmpty()) {
        ShowMessageBox(statements.error, MessageIcon::Error);
        return false;
    }
    try {
        zel::db::Transaction unit(c);
        for (const QString& sql : statements.statements)
            c.execute(sql);
        // Called before the commit, so a DbError thrown by the callback undoes the column change
        // too.
        if (also)
            also(c, field);
        unit.commit();
        return true;
    } catch (const zel::db::DbError& e) {
        qWarning("字段【%s】: %s", qPrintable(field), qPrintable(e.message()));
        ShowMessageBox(QStringLiteral("字段【") + field
                           + QStringLiteral("】没有改成：数据库拒绝了这个操作，数据表和数据字典都没有改变。"),
                       MessageIcon::Error);
        return false;
    }
}

} // namespace

FieldPanel::FieldPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FieldPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    Modify1 = new QGroupBox(this);
    Modify1->setObjectName(QStringLiteral("Modify1"));
    outer->addWidget(Modify1);
    auto* form = new QFormLayout(Modify1);
    FieldName = new QLineEdit(Modify1);
    FieldName->setObjectName(QStringLiteral("FieldName"));
    FieldType = new QComboBox(Modify1);
    FieldType->setObjectName(QStringLiteral("FieldType"));
    for (const QString& caption : zel::def::ColumnTypeCaptions)
        FieldType->addItem(caption);
    FieldSize = new QLineEdit(Modify1);
    FieldSize->setObjectName(QStringLiteral("FieldSize"));
    form->addRow(QStringLiteral("字段名称："), FieldName);
    form->addRow(QStringLiteral("字段类型："), FieldType);
    form->addRow(QStringLiteral("字段长度:"), FieldSize);
    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    outer->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Choosing the automatic type blocks the OK button; any other choice frees it again.
    connect(FieldType, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { BitBtn2->setEnabled(text != Automatic); });
    ask = [](const QString& text) { return AskYesNo(text); };
    hide();
}

bool FieldPanel::adding() const
{
    // The group caption is the only record of the mode. Rewording it in openToAdd without changing
    // this test would send an addition down the path that alters.
    return Modify1->title().contains(QStringLiteral("添加字段"));
}

void FieldPanel::openToAdd(const QString& name, const QString& table)
{
    // An earlier openToModify may have left this entry behind, and a new field cannot have the
    // type.
    if (const int at = FieldType->findText(Automatic); at >= 0)
        FieldType->removeItem(at);
    name_ = name;
    table_ = table;
    // Clears what the previously modified field left, since the same panel serves again and again.
    storedSize_.clear();
    companionExists_ = false;
    show();
    raise();
    Modify1->setTitle(name + QStringLiteral("--添加字段"));
    FieldName->clear();
    FieldName->setEnabled(true);
    FieldType->setCurrentIndex(0);
    FieldType->setEnabled(true);
    FieldSize->setText(QStringLiteral("10"));
    FieldName->setFocus();
}

void FieldPanel::openToModify(const QString& name, const FieldRow& row)
{
    // Added so that the type of an automatic field can be displayed at all.
    if (FieldType->findText(Automatic) < 0)
        FieldType->addItem(Automatic);
    name_ = name;
    table_ = row.table;
    storedSize_ = row.size.trimmed();
    // The connection must be set before this call; without one the companion counts as absent. The
    // answer is kept for the click on OK, where it prevents a second companion column from being
    // added.
    companionExists_ = connection && connection->columnExists(row.table, zel::def::CompanionColumn(row.field));
    show();
    raise();
    Modify1->setTitle(name + QStringLiteral("--修改字段"));
    FieldName->setText(row.field);
    // The name identifies the column to alter, so it stays fixed: renaming is not offered.
    FieldName->setEnabled(false);
    const QString type = row.type.trimmed();
    // The stored type "文本" is shown as "备注". A type missing from the list gives index -1, which
    // empties the selection, and the click on OK then refuses it.
    FieldType->setCurrentIndex(FieldType->findText(type == QStringLiteral("文本") ? QStringLiteral("备注") : type));
    // Set directly because the combo box signals only a change of text; reopening on the same type
    // would otherwise leave the button as it was.
    BitBtn2->setEnabled(FieldType->currentText() != Automatic);
    if (!storedSize_.isEmpty())
        FieldSize->setText(storedSize_);
}

void FieldPanel::mousePressEvent(QMouseEvent* event)
{
    // Pressed on the frame or the group's caption (the inputs keep their presses): the panel is
    // dragged within its window.
    if (event->button() == Qt::LeftButton) {
        // Global position minus panel position stays constant during a drag: pressed at x 500 with
        // the panel at 100 gives 400, so a move to 530 puts the panel at 130.
        dragFrom_ = event->globalPosition().toPoint() - pos();
        dragging_ = true;
    }
    QFrame::mousePressEvent(event);
}

void FieldPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        QPoint to = event->globalPosition().toPoint() - dragFrom_;
        if (QWidget* window = parentWidget()) {
            // Keeps the panel inside its parent: 300 wide in a window of 800, x runs from 0 to
            // 500. The inner qMax keeps the upper bound from falling below 0 when the panel is the
            // wider one.
            to.setX(qBound(0, to.x(), qMax(0, window->width() - width())));
            to.setY(qBound(0, to.y(), qMax(0, window->height() - height())));
        }
        move(to);
    }
    QFrame::mouseMoveEvent(event);
}

void FieldPanel::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QFrame::mouseReleaseEvent(event);
}

void FieldPanel::BitBtn3Click()
{
    hide();
}

bool FieldPanel::run(const zel::def::ColumnStatements& statements, const QString& field)
{
    // Without a connection nothing is run and no message appears; the panel stays open.
    if (!connection)
        return false;
    return runInTransaction(*connection, statements, field, alsoInTransaction);
}

void FieldPanel::BitBtn2Click()
{
    // The type is settled first because it decides whether the length is read at all; for other
    // types the size passed on is 0.
    const std::optional<ColumnType> type = zel::def::ColumnTypeFromCaption(FieldType->currentText());
    if (!type) {
        ShowMessageBox(QStringLiteral("字段类型【") + FieldType->currentText() + QStringLiteral("】不能用于修改字段"),
                       MessageIcon::Error);
        return;
    }
    int size = 0;
    if (*type == ColumnType::Text) {
        bool number = false;
        size = FieldSize->text().trimmed().toInt(&number);
        if (!number) {
            ShowMessageBox(QStringLiteral("'") + FieldSize->text() + QStringLiteral("'不是有效的长度"),
                           MessageIcon::Error);
            return;
        }
        if (size < 1 || size > 255) {
            ShowMessageBox(QStringLiteral("长度范围1-255"), MessageIcon::Error);
            return;
        }
    }
    const QString field = FieldName->text().trimmed();
    // An empty name is taken as a cancel and closes the panel without a message.
    if (field.isEmpty()) {
        BitBtn3Click();
        return;
    }
    const QString where = QStringLiteral("【") + name_ + QStringLiteral("->数据表:") + table_
        + QStringLiteral("】->字段【") + field;
    if (adding()) {
        // Asked beforehand so that a duplicate name gets its own message instead of the general
        // one for a rejected statement.
        if (connection && connection->columnExists(table_, field)) {
            ShowMessageBox(where + QStringLiteral("】已经存在，请换一个字段名称。"), MessageIcon::Error);
            return; // the panel stays with what was typed
        }
        if (!run(zel::def::BuildColumnStatements(dialect, ColumnChange::Add, *type, table_, field, size), field))
            return; // the panel stays with what was typed
        ShowMessageBox(where + QStringLiteral("】添加成功!"), MessageIcon::Information);
    } else {
        bool newNumber = false, oldNumber = false;
        const int newSize = FieldSize->text().trimmed().toInt(&newNumber);
        const int oldSize = storedSize_.toInt(&oldNumber);
        // Asks only when a text gets shorter and both lengths are readable: from 50 to 20 asks,
        // from 50 to 80 does not, nor does a field whose stored size is blank. Declining keeps the
        // panel open.
        if (*type == ColumnType::Text && newNumber && oldNumber && newSize < oldSize
            && !ask(QStringLiteral("修改后的长度小于原先的长度，可能引起该字段数据的丢失,确定吗?")))
            return;
        if (!run(zel::def::BuildColumnStatements(dialect, ColumnChange::Alter, *type, table_, field, size,
                                                 companionExists_),
                 field))
            return;
        ShowMessageBox(where + QStringLiteral("】修改成功!"), MessageIcon::Information);
    }
    // Reached only after the commit, so a listener that reloads the structure finds the new column
    // state.
    if (changed)
        changed(field);
    hide();
}

zel::SqlDialect LibraryDialect()
{
    // Oracle is tested first and wins even if NetworkMode is set; with neither flag the library
    // dialect applies.
    if (session().OracleMode)
        return zel::SqlDialect::Oracle;
    return session().NetworkMode ? zel::SqlDialect::SqlServer : zel::SqlDialect::Jet;
}

bool DropFieldColumn(zel::db::Connection& connection, zel::SqlDialect dialect, const QString& name,
                     const FieldPanel::FieldRow& row,
                     const std::function<void(zel::db::Connection&, const QString& field)>& alsoInTransaction)
{
    const QString type = row.type.trimmed();
    if (type == Automatic) {
        ShowMessageBox(QStringLiteral("【") + name + QStringLiteral("】->【") + row.field
                           + QStringLiteral("】是关键字段,不能进行删除！"),
                       MessageIcon::Error);
        return false;
    }
    // A stored type outside the list is dropped as a plain text column, which means its companion,
    // if there is one, stays.
    const ColumnType columnType = zel::def::ColumnTypeFromCaption(type).value_or(ColumnType::Text);
    // Looked up at the moment of the drop, so that no statement is built for a companion that does
    // not exist.
    const bool companion = connection.columnExists(row.table, zel::def::CompanionColumn(row.field));
    return runInTransaction(connection,
                            zel::def::BuildColumnStatements(dialect, ColumnChange::Drop, columnType, row.table,
                                                            row.field, 0, companion),
                            row.field, alsoInTransaction);
}
