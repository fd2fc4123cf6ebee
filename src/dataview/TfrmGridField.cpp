/*
 * Lets the user choose which fields of a dataset a grid shows and in what order. The constructor
 * merges the dataset's visible fields with the stored field list into checkable rows, and each row
 * carries its field name. From then on the list widget holds the working state: moves and checks
 * change only its rows, entries() reads them back, and btnOKClick writes them to the same section.
 * Calculated columns are read when the dialog opens and handed to the write as they were.
 */
#include "dataview/TfrmGridField.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Dictionary.h"
#include "platform/db/DataSet.h"
#include "platform/text/IniFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace {
// Item role for the field name. The row's text is a caption that may differ from the name, and the
// name has to travel with the row when it moves.
constexpr int FieldRole = Qt::UserRole + 1;
}

TfrmGridField::TfrmGridField(const QString& appTitle, const QString& section, zel::db::DataSet* dataSet,
                             QWidget* parent)
    : QDialog(parent), section_(section)
{
    setObjectName(QStringLiteral("frmGridField"));
    setWindowTitle(QStringLiteral("自定义视图"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("字段列表"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel(QStringLiteral("按显示顺序排列"), page));
    auto* row = new QHBoxLayout;
    FieldListBox = new QListWidget(page);
    FieldListBox->setObjectName(QStringLiteral("FieldListBox"));
    row->addWidget(FieldListBox, 1);
    auto* side = new QVBoxLayout;
    btnUp = new QToolButton(page);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setText(QStringLiteral("↑"));
    btnUp->setToolTip(QStringLiteral("交换优先次序"));
    btnDown = new QToolButton(page);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setText(QStringLiteral("↓"));
    btnDown->setToolTip(QStringLiteral("交换优先次序"));
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch();
    row->addLayout(side);
    pageLayout->addLayout(row);
    chkAll = new QCheckBox(QStringLiteral("全部"), page);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    pageLayout->addWidget(chkAll);
    layout->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(320, 420);

    // The fields and the view settings.
    const zel::text::IniFile ini(settings::viewFilePath());
    QList<ViewField> fields;
    // Without a dataset the field list stays empty. Fields the dataset marks as not visible are
    // not offered.
    if (dataSet)
        for (const zel::db::Field* f : dataSet->fields())
            if (f->isVisible())
                fields.append({f->name(), f->type(), f->isCalculated()});
    const QString title = appTitle;
    // The caption starts as the field name and the dictionary may replace it; a blank result falls
    // back to the name. A field Qty with a caption of two spaces is therefore listed as Qty. In
    // external source mode the dictionary is not asked.
    entries_ = ViewFieldEntries(fields, ini.readString(section, QString::fromLatin1(settings::FieldListKey)),
                                [&title](const QString& name) {
                                    QString caption = name;
                                    if (!session().ExternalSourceMode && !title.isEmpty())
                                        CaptionOfField(title, name, caption);
                                    return caption.trimmed().isEmpty() ? name : caption.trimmed();
                                });
    calcColumns_ = ReadCalcColumns(ini, appTitle.isEmpty() ? section : appTitle);
    for (const ViewFieldEntry& e : entries_) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(e.caption, FieldListBox);
        item->setData(FieldRole, e.field);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }

    connect(btnUp, &QToolButton::clicked, this, [this] { move(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { move(1); });
    connect(FieldListBox, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // Sets every row at once. It works one way only: checking single rows does not change this
    // box. The tooltip names what the next click will do.
    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < FieldListBox->count(); ++i)
            FieldListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        chkAll->setToolTip(on ? QStringLiteral("全清") : QStringLiteral("全选"));
    });
    chkAll->setToolTip(QStringLiteral("全选"));
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

QList<ViewFieldEntry> TfrmGridField::entries() const
{
    QList<ViewFieldEntry> out;
    for (int i = 0; i < FieldListBox->count(); ++i) {
        const QListWidgetItem* item = FieldListBox->item(i);
        out.append({item->text(), item->data(FieldRole).toString(), item->checkState() == Qt::Checked});
    }
    return out;
}

// Moves the current row by step, -1 for up and 1 for down. With no current row, or a target
// outside the list, nothing changes.
void TfrmGridField::move(int step)
{
    const int row = FieldListBox->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= FieldListBox->count())
        return;
    // Taking the item out passes its ownership here until insertItem gives it back. The target
    // index holds after the removal: moving row 1 to 2 shifts the old row 2 up to 1, and the item
    // lands just below it.
    QListWidgetItem* item = FieldListBox->takeItem(row);
    FieldListBox->insertItem(to, item);
    // Keeps the moved field current, so that repeated clicks carry the same one further.
    FieldListBox->setCurrentRow(to);
    // The row may already be current, in which case no signal is sent, so the buttons are
    // refreshed directly.
    updateButtons();
}

// Row -1 means no current row and turns both buttons off; the first row cannot go up and the last
// cannot go down.
void TfrmGridField::updateButtons()
{
    const int row = FieldListBox->currentRow();
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row < FieldListBox->count() - 1);
}

void TfrmGridField::btnOKClick()
{
    // The entries come from the rows as they stand now, not from entries_, which still has the
    // order of the first filling.
    zel::text::IniFile ini(settings::viewFilePath());
    WriteFieldView(ini, section_, entries(), calcColumns_);
    done(1);
}

// Gives 0 when the dialog is cancelled, and nothing is written then.
int ShowGridFieldView(const QString& appTitle, const QString& section, zel::db::DataSet* dataSet, bool /*flag*/,
                      QWidget* parent)
{
    TfrmGridField dialog(appTitle, section, dataSet, parent);
    return dialog.exec();
}
