// The table window's grid columns, its recorded fields, the field combos, the grid fonts and the
// row colours.

#include "tablewindow/TfrmDBGrid.h"

#include "dataview/TfrmFont.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Dictionary.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/CellColours.h"
#include "tablewindow/RowFilter.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;
using zel::text::colorFromDelphi;
using zel::text::IniFile;
using zel::ui::FooterKind;
using zel::ui::GridColumn;

using namespace zel;

namespace {

// None, and any value outside the listed kinds, leaves the switch and ends at the final return.
// With no default label, a compiler can warn here when a kind is added to FooterCellKind and not
// handled.
FooterKind footerKind(FooterCellKind kind)
{
    switch (kind) {
    case FooterCellKind::Sum:
        return FooterKind::Sum;
    case FooterCellKind::Average:
        return FooterKind::Average;
    case FooterCellKind::Count:
        return FooterKind::Count;
    case FooterCellKind::Label:
        return FooterKind::Static;
    case FooterCellKind::None:
        break;
    }
    return FooterKind::None;
}

// Copies one planned column into the grid's own column type. A negative background means the plan
// chose no colour, so the grid column keeps its default; only values from 0 up are converted.
// Footer cells are appended in the plan's order, and Label cells carry their text in the label.
GridColumn gridColumn(const PlannedColumn& c)
{
    GridColumn g;
    g.fieldName = c.fieldName;
    g.title = c.title;
    g.width = c.width;
    g.visible = c.visible;
    g.readOnly = c.readOnly;
    if (c.background >= 0)
        g.background = colorFromDelphi(c.background);
    g.pickList = c.pickList;
    g.pickListOnly = c.closedList;
    g.titleButton = c.titleButton;
    if (c.centreTitle)
        g.titleAlignment = Qt::AlignCenter;
    for (const PlannedFooter& f : c.footers)
        g.footers.push_back({footerKind(f.kind), f.label});
    return g;
}

// Field types for which the window records a field (every type our datasets make).
bool recordedType(FieldType t)
{
    return t != FieldType::Unknown;
}

} // namespace

// Works in a fixed order: read the view settings of the section named by title, plan the columns
// from the dataset's fields, append the calculated columns, hand all of them to the grid, then
// restore the saved layout. An exception anywhere ends the build quietly and leaves the grid as
// far as it had got, possibly without columns.
void TfrmDBGrid::BuildGridColumns(const QString& title)
{
    try {
        IniFile ini(settings::viewFilePath());
        const QString fieldList = ini.readString(title, QString::fromLatin1(settings::FieldListKey));
        const int calcCount = ini.readInteger(title, QString::fromLatin1(settings::CalcFieldCountKey), 0);
        equipmentCheck_ = ini.readBool(QStringLiteral("设备管理"), QStringLiteral("使用情况"), true);
        DataSet* ds = DataSource1->dataSet();
        // Without a dataset the existing columns stay, though equipmentCheck_ has already been
        // read again.
        if (!ds)
            return;
        DBGrid1->clearColumns();
        // A failed open is tolerated here, and the plan then works with whatever fields the
        // dataset offers. The second open near the end has no such guard: if it throws, setDataSet
        // is not reached.
        if (!ds->isActive()) {
            try {
                ds->open();
            } catch (const DbError&) {
            }
        }

        QList<FieldInfo> fields;
        // Calculated fields are left out of the plan because their columns are appended separately
        // below; planning them too would show them twice.
        for (Field* f : ds->fields())
            if (!f->isCalculated() && f->isVisible())
                fields << FieldInfo{f->name(), f->type(), f->size()};
        ColumnPlanOptions options;
        options.externalSource = session().ExternalSourceMode;
        options.statDirectSource = ctx_.directSource;
        options.administrator = session().UserLevel == 0;
        options.centreTitles = settings::ViewGridTitleAlign.read(ini);
        // The width is kept at 1 or more, so the plan is not given a zero character width.
        options.charWidth = qMax(1, DBGrid1->fontMetrics().averageCharWidth());
        const QFontMetrics titleMetrics(DBGrid1->horizontalHeader()->font());
        options.titleWidth = [titleMetrics](const QString& t) { return titleMetrics.horizontalAdvance(t); };
        options.writeDenied = FieldWriteRights(ctx_.appIdText);
        options.app = LookupApp{ctx_.title, ctx_.appIdText};
        const ColumnPlan plan = PlanGridColumns(title, fields, fieldList, options);

        item(QStringLiteral("mnuFileOP"))->setVisible(plan.fileOperations);
        remark->setText(remark->text() + plan.remarkNote);
        std::vector<GridColumn> columns;
        for (const PlannedColumn& c : plan.columns)
            columns.push_back(gridColumn(c));

        // Calculated columns, made by the calculated-column part while the dataset is closed.
        if (calcCount > 0 && GridSeams().createCalcField) {
            ds->close();
            for (int n = 0; n < calcCount; ++n) {
                // A number whose field can't be created gets no column; the later ones keep their
                // own numbers, so CalcField2 stays CalcField2 even when CalcField1 failed.
                if (!GridSeams().createCalcField(*this, n))
                    continue;
                GridColumn g;
                g.fieldName = QStringLiteral("CalcField%1").arg(n);
                const QString stored = ini.readString(title,
                                                      QString::fromLatin1(settings::CalcFieldKeyPrefix)
                                                          + QString::number(n));
                // Text before the first colon is the title: a stored value "合计:x" gives the title
                // 合计 and width 70. Without a colon the title comes from the number plus one, so
                // CalcField0 is shown as 计算1, and the width stays at the column's default.
                const qsizetype colon = stored.indexOf(QLatin1Char(':'));
                if (colon >= 0) {
                    g.title = stored.left(colon);
                    g.width = 70;
                } else {
                    g.title = QStringLiteral("计算%1").arg(n + 1);
                }
                g.alignment = Qt::AlignRight | Qt::AlignVCenter;
                // Gives the calculated column one default footer cell for each planned footer row,
                // matching the row count set on the grid below.
                g.footers.resize(size_t(plan.footerRows.size()));
                columns.push_back(g);
            }
        }

        DBGrid1->setFooterRowCount(int(plan.footerRows.size()));
        DBGrid1->setColumns(std::move(columns));
        // The layout is applied after setColumns, because it adjusts columns that must already be
        // there. It is looked up by the window caption, while the column settings above are looked
        // up by title.
        if (!SkipLayoutRestore)
            DBGrid1->restoreLayout(ini, windowTitle());
        // The dataset is closed at this point if calculated fields were made or if the first open
        // failed.
        if (!ds->isActive())
            ds->open();
        DBGrid1->setDataSet(ds);
    } catch (...) {
    }
}

// The old list is cleared first, so a statement that fails to prepare leaves it empty. With the
// quotes [ and ], table T and a blank field list, the probe is "select * from [T]"; a field list
// that isn't blank goes into the statement unchanged.
void TfrmDBGrid::CreatePersistentFields(const QString& table)
{
    persistentFields_.clear();
    try {
        const QString quoted = session().TableQuoteOpen + table + session().TableQuoteClose;
        const QString sql = ctx_.fieldList.trimmed().isEmpty()
            ? QStringLiteral("select * from ") + quoted
            : QStringLiteral("select ") + ctx_.fieldList + QStringLiteral(" from ") + quoted;
        // Preparing the probe is enough to know its columns; no row is read.
        zel::db::Statement probe = LibraryConnection().prepare(sql);
        for (int i = 0; i < probe.columnCount(); ++i) {
            const zel::db::ColumnInfo info = probe.columnInfo(i);
            if (recordedType(info.type))
                persistentFields_ << info;
        }
    } catch (const DbError&) {
    }
}

// The data source and the grid are switched together, so both show the same dataset.
void TfrmDBGrid::RemovePersistentFields()
{
    persistentFields_.clear();
    DataSource1->setDataSet(ADOQuery1);
    DBGrid1->setDataSet(ADOQuery1);
}

// ComboFieldNames, ClassCombox and FieldComboBox share one index. FieldComboBox1 starts with 全部,
// so its entries sit one higher: field name 2 is its item 3, and item 0 stands for no single
// field.
void TfrmDBGrid::FillFieldCombos()
{
    ClassCombox->clear();
    FieldComboBox->clear();
    FieldComboBox1->clear();
    FieldComboBox1->addItem(QStringLiteral("全部"));
    ComboFieldNames.clear();
    DataSet* ds = DataSource1->dataSet();
    if (ds) {
        for (Field* f : ds->fields()) {
            if (!f->isVisible())
                continue;
            // The continue acts on the loop, so a skipped field enters none of the lists and their
            // indexes stay aligned.
            switch (f->type()) {
            case FieldType::Unknown:
            case FieldType::AutoInc:
            case FieldType::VarBytes:
            case FieldType::Memo:
            case FieldType::FmtMemo:
            case FieldType::Blob:
            case FieldType::Graphic:
                continue;
            default:
                break;
            }
            QString caption = f->name();
            // The caption starts as the field name, which remains in external-source mode, where
            // the lookup is not made.
            if (!session().ExternalSourceMode)
                CaptionOfField(ctx_.title, f->name(), caption);
            caption = caption.trimmed();
            ComboFieldNames << f->name();
            ClassCombox->addItem(caption);
            FieldComboBox->addItem(caption);
            FieldComboBox1->addItem(caption);
        }
    }
    // Selects the second field when there are several, the only one when there is one (index 0),
    // and nothing when there are none (index -1).
    ClassCombox->setCurrentIndex(ClassCombox->count() > 1 ? 1 : ClassCombox->count() - 1);
    FieldComboBox->setCurrentIndex(FieldComboBox->count() > 0 ? 0 : -1);
    FieldComboBox1->setCurrentIndex(0);
}

// Both settings are read from the view file under the application's title, and the grid's present
// fonts are passed in as the base. The colour numbers are also kept unconverted as grid
// properties, beside the converted colours.
void TfrmDBGrid::ApplyGridFonts(zel::ui::DataGrid* grid)
{
    if (!grid)
        return;
    const IniFile ini(settings::viewFilePath());
    const GridFontSetting content = ReadGridFont(ini, ctx_.title, false);
    const GridFontSetting title = ReadGridFont(ini, ctx_.title, true);
    grid->setFont(GridFontFromSetting(content, grid->font()));
    grid->setTextColor(colorFromDelphi(content.color));
    grid->setProperty(GridTextColorProperty, content.color);
    grid->setTitleFont(GridFontFromSetting(title, grid->horizontalHeader()->font()));
    grid->setTitleTextColor(colorFromDelphi(title.color));
    grid->setProperty(GridTitleColorProperty, title.color);
}

// The second argument picks the font, 1 for the content and 0 for the titles. When the dialog
// returns true, both fonts are read again from the settings.
void TfrmDBGrid::ContentFontClick()
{
    if (ShowGridFontDialog(DBGrid1, 1, ctx_.title))
        ApplyGridFonts(DBGrid1);
}

void TfrmDBGrid::TitleFontClick()
{
    if (ShowGridFontDialog(DBGrid1, 0, ctx_.title))
        ApplyGridFonts(DBGrid1);
}

void TfrmDBGrid::PrintSetClick()
{
    if (!GridSeams().showGridPrintSetup)
        return;
    // The set-up part edits this local copy. Whatever it holds afterwards is trimmed and stored,
    // changed or not, and the registry hook runs only after that write.
    QString centre = ctx_.reportTitle;
    GridSeams().showGridPrintSetup(*this, centre);
    ctx_.reportTitle = centre.trimmed();
    SetAppReportTitle(ctx_.appIdText, ctx_.reportTitle);
    if (GridHost().reopenRegistry)
        GridHost().reopenRegistry();
}

// The background is left untouched when there is no open dataset or no rule gives a colour.
void TfrmDBGrid::rowColour(int position, QColor& background)
{
    DataSet* ds = DataSource1->dataSet();
    if (!ds || !ds->isActive())
        return;
    RowColourInput in;
    in.title = ctx_.title;
    in.value = [ds, position](const QString& name) -> std::optional<QVariant> {
        Field* f = ds->findField(name);
        // An empty optional tells the rules that the field doesn't exist, which differs from a
        // field whose value is null.
        if (!f)
            return std::nullopt;
        return f->valueAt(position);
    };
    // Positions count from 0 and record numbers from 1, so position 0 is record 1.
    in.recordNumber = position + 1;
    in.now = QDateTime::currentDateTime();
    // RowBackground may change this copy through the pointer. Comparing it with the member limits
    // the settings write to the row where the switch changes, instead of writing for every row
    // coloured.
    bool check = equipmentCheck_;
    in.equipmentCheck = &check;
    const std::optional<qint64> colour = RowBackground(in);
    if (check != equipmentCheck_) {
        // A dataset without 使用情况 switches the equipment colour off from now on.
        equipmentCheck_ = check;
        IniFile ini(settings::viewFilePath());
        ini.writeBool(QStringLiteral("设备管理"), QStringLiteral("使用情况"), check);
    }
    if (colour)
        background = colorFromDelphi(*colour);
}
