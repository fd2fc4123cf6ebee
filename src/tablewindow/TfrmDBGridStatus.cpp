// The table window's record status: buttons and texts that follow the current record, the
// whole-record tooltip, the lock-key panels, and the grid-look and bar commands.

#include "tablewindow/TfrmDBGrid.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "office/OfficeServices.h"
#include "platform/db/DataSet.h"
#include "platform/db/Table.h"
#include "platform/text/DelphiColor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/LockKeys.h"
#include "tablewindow/RecordHint.h"
#include "tablewindow/StatusTexts.h"
#include "tablewindow/TableWindowSeams.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolBar>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

using namespace zel;

namespace {

void setPanelColor(QLabel* panel, const QColor& color)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::WindowText, color);
    panel->setPalette(p);
}

// The tooltip line of a field of the current record; empty for a null value.
QString recordLine(const QString& title, Field* f, DataSet* ds)
{
    if (f->isNull())
        return QString();
    const QString head = QStringLiteral("【") + title + QStringLiteral("】");
    switch (f->type()) {
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        QString text;
        MemoFieldText(f->name(), ds, text);
        return head + text;
    }
    case FieldType::Graphic:
        return head + (f->asBytes().isEmpty() ? QStringLiteral("(无图片)") : QStringLiteral("(包含图片)"));
    case FieldType::Blob:
        return head + (f->asBytes().isEmpty() ? QStringLiteral("(不包含OLE对象)") : QStringLiteral("(包含OLE对象)"));
    default:
        return head + f->asString();
    }
}

} // namespace

void TfrmDBGrid::DataSource1DataChange()
{
    DataSet* ds = DataSource1->dataSet();
    const QString caption = windowTitle();
    const bool active = ds && ds->isActive();

    // 1. Display formats of the bookkeeping application.
    if (active && caption == QStringLiteral("记账"))
        for (const char* name : {"支付金额", "收款金额", "库存余额"})
            if (Field* f = ds->findField(QString::fromUtf8(name)))
                f->setDisplayFormat(QStringLiteral("#.00"));

    // 2, 9, 10. Buttons that follow the record.
    RunGuarded([&] {
        if (active && !ds->isFiltered())
            ds->setFiltered(true);
    });
    const bool editing = ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
    RecordInput record;
    record.caption = caption;
    record.hasRecords = active && !ds->isEmpty();
    record.editing = editing;
    record.fieldEmpty = [ds, active](const QString& name) {
        Field* f = active ? ds->findField(name) : nullptr;
        return !f || f->isNull() || f->asString().isEmpty();
    };
    applyItemChanges(RecordItems(record));

    // 3. The whole record as the grid's tooltip.
    try {
        QStringList lines;
        if (active && !ds->isEmpty())
            for (int i = 0; i < DBGrid1->gridColumnCount(); ++i)
                if (Field* f = DBGrid1->columnField(i)) {
                    const QString line = recordLine(DBGrid1->gridColumn(i).title, f, ds);
                    if (!line.isNull())
                        lines << line;
                }
        DBGrid1->setToolTip(
            LimitHintLines(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                           DBGrid1->font()));
    } catch (...) {
        DBGrid1->setToolTip(QString());
    }

    // 4 to 7. Texts.
    if (ctx_.recordHints.isEmpty())
        ctx_.recordHints = QStringLiteral("记录数");
    const int recNo = active ? ds->recNo() : -1;
    const int count = active ? ds->recordCount() : 0;
    StatusPanels[2]->setText(RecordPositionText(recNo, count));
    StateTextInput state;
    state.state = ds ? ds->state() : DataSet::State::Inactive;
    state.gridReadOnly = DBGrid1->isReadOnly();
    state.editModeEnabled = item(QStringLiteral("EditMode"))->isEnabled();
    state.carryMode = item(QStringLiteral("mnucarr"))->isChecked();
    StatusPanels[4]->setText(DataSetStateText(state, StatusPanels[4]->text()));
    RecordNumber->setText(RecordNumberText(ctx_.recordHints, StatusPanels[2]->text()));

    // 8. Detail tables follow the master record.
    if (GridSeams().refilterDetails)
        RunGuarded([this] { GridSeams().refilterDetails(*this); });
}

void TfrmDBGrid::UpdateLockKeys()
{
    const LockKeyState keys = ReadLockKeys();
    StatusPanels[5]->setVisible(keys.known);
    StatusPanels[6]->setVisible(keys.known);
    const QColor on = zel::text::colorFromDelphi(settings::clWindowText);
    const QColor off = zel::text::colorFromDelphi(0x00C0C0C0);
    CapsPanelColor = keys.capsLock ? on : off;
    NumPanelColor = keys.numLock ? on : off;
    setPanelColor(StatusPanels[5], NumPanelColor);
    setPanelColor(StatusPanels[6], CapsPanelColor);
}

bool TfrmDBGrid::eventFilter(QObject* watched, QEvent* e)
{
    // The window sees every key pressed in it before its controls do.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            if (e->type() == QEvent::KeyPress)
                KeyShiftState = static_cast<QKeyEvent*>(e)->modifiers();
            else
                KeyShiftState = {};
            // The lock state changes with the key itself, so it is read again when it is let go.
            UpdateLockKeys();
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TfrmDBGrid::SetGridLines(bool rowLines, bool columnLines)
{
    DBGrid1->setGridLines(rowLines, columnLines);
}

void TfrmDBGrid::SetGrid5Click()
{
    // The check mark is the action's own; the rows take it when they are painted again.
    DBGrid1->viewport()->update();
}

void TfrmDBGrid::mnuToolbarTextClick()
{
    const bool captions = item(QStringLiteral("mnuToolbarText"))->isChecked();
    if (captions) {
        ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        PanelFunBar->setFixedHeight(40);
    } else {
        ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
        ToolBar2->setContentsMargins(0, 0, 0, 0);
        PanelFunBar->setFixedHeight(24);
    }
}

void TfrmDBGrid::mnuQueryClick()
{
    if (!GridSeams().buildQueryPanel || !GridSeams().buildQueryPanel(*this))
        return;
    QueryScrollBox->setVisible(!QueryScrollBox->isVisible());
    FindPanel->hide();
    FindPanel1->hide();
}

void TfrmDBGrid::mnuFilterClick()
{
    if (!GridSeams().filterBarReady || !GridSeams().filterBarReady(*this))
        return;
    FindPanel->setVisible(!FindPanel->isVisible());
    FindPanel1->hide();
}

void TfrmDBGrid::N32Click()
{
    if (GridSeams().showDuplicateCheck)
        GridSeams().showDuplicateCheck(ADOTable1->tableName(), DataSource1->dataSet(), session().UserLevel != 0,
                                       windowTitle());
}

void TfrmDBGrid::btnMobileClick()
{
    ShowPhoneLookup();
}
