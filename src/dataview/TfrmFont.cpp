/*
 * Lets the user pick the family, style, size and colour of a grid's title or content font, and
 * turns a stored setting back into a QFont. The constructor builds the controls and then loads
 * them from the grid through FormActivate. A click in a list copies its text into the edit above
 * it, and the edits with the colour box's item data are what btnOkClick writes, so typed values
 * count as much as picked ones. The grid itself is only read here. GridFontFromSetting stands
 * apart from the dialog and needs no widget.
 */
#include "dataview/TfrmFont.h"

#include "library/core/Globals.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using zel::text::colorFromDelphi;

namespace zel {

namespace {

// Offered in point sizes for families that scale or that report no sizes of their own. The size
// edit is separate, so other numbers can still be typed.
const int ScalableSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The colours of the colour box: the default text colour, then the sixteen standard colours, each
// with the name the box shows.
struct NamedColor {
    // Resolved to a number by colorFromName when the box is filled.
    const char* name;
    // UTF-8 text shown beside the swatch; it plays no part in finding or storing a colour.
    const char* caption;
};
const NamedColor ColorNames[] = {{"clWindowText", "窗口文字"}, {"clBlack", "黑色"},   {"clMaroon", "栗色"},
                                 {"clGreen", "绿色"},          {"clOlive", "橄榄色"}, {"clNavy", "藏青色"},
                                 {"clPurple", "紫色"},         {"clTeal", "青色"},    {"clGray", "灰色"},
                                 {"clSilver", "银色"},         {"clRed", "红色"},     {"clLime", "亮绿色"},
                                 {"clYellow", "黄色"},         {"clBlue", "蓝色"},    {"clFuchsia", "洋红色"},
                                 {"clAqua", "浅蓝色"},         {"clWhite", "白色"}};

QIcon swatch(qint64 color)
{
    QPixmap p(16, 12);
    p.fill(colorFromDelphi(color));
    return QIcon(p);
}

// Selects the row whose whole text equals the given one, ignoring case, and scrolls to it; without
// such a row the selection stays as it was. Setting the current item does not send itemClicked, so
// the edits are not overwritten from here.
void selectText(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchFixedString);
    if (!found.isEmpty()) {
        list->setCurrentItem(found.first());
        list->scrollToItem(found.first());
    }
}

} // namespace

// Starts from a copy of the base font, so whatever the setting does not cover, such as underline,
// is kept. A size of 0 or less becomes 8 points, because Qt accepts only point sizes above zero: 0
// gives 8, 12 stays 12.
QFont GridFontFromSetting(const GridFontSetting& setting, const QFont& base)
{
    QFont f = base;
    const QString name = setting.name.trimmed();
    f.setFamily(name.isEmpty() || !QFontDatabase::hasFamily(name) ? QApplication::font().family() : name);
    f.setPointSize(setting.size > 0 ? setting.size : 8);
    bool bold = false, italic = false;
    // Weight and slant are set together or not at all; the two flags mean something only when the
    // text was parsed.
    if (ParseFontStyle(setting.style, bold, italic)) {
        f.setBold(bold);
        f.setItalic(italic);
    }
    return f;
}

TfrmFont::TfrmFont(zel::ui::DataGrid* grid, int which, const QString& title, QWidget* parent)
    : QDialog(parent), grid_(grid), which_(which), title_(title)
{
    setObjectName(QStringLiteral("frmFont"));
    setWindowTitle(QStringLiteral("字体设置"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(page, QStringLiteral("字体"));

    auto edit = [page](const char* name) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto list = [page](const char* name) {
        auto* l = new QListWidget(page);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    FontName = edit("FontName");
    FontStyle = edit("FontStyle");
    FontSize = edit("FontSize");
    FontNameList = list("FontNameList");
    FontStyleList = list("FontStyleList");
    FontSizeList = list("FontSizeList");
    // FormActivate looks up the text of FontStyleText among these four rows, so the wording here
    // must agree with that function or no row is selected.
    FontStyleList->addItems(
        {QStringLiteral("常规"), QStringLiteral("倾斜"), QStringLiteral("加粗"), QStringLiteral("加粗 倾斜")});
    FontColor = new QComboBox(page);
    FontColor->setObjectName(QStringLiteral("FontColor"));
    for (const NamedColor& color : ColorNames) {
        // The number is stored as the item's data. FormActivate finds the colour by it and
        // selectedColor reads it back, so captions can change freely.
        qint64 value = 0;
        zel::text::colorFromName(QString::fromLatin1(color.name), &value);
        FontColor->addItem(swatch(value), QString::fromUtf8(color.caption), value);
    }

    auto* grid2 = new QGridLayout(page);
    grid2->addWidget(new QLabel(QStringLiteral("字体:"), page), 0, 0);
    grid2->addWidget(new QLabel(QStringLiteral("字形:"), page), 0, 1);
    grid2->addWidget(new QLabel(QStringLiteral("大小:"), page), 0, 2);
    grid2->addWidget(FontName, 1, 0);
    grid2->addWidget(FontStyle, 1, 1);
    grid2->addWidget(FontSize, 1, 2);
    grid2->addWidget(FontNameList, 2, 0);
    grid2->addWidget(FontStyleList, 2, 1);
    grid2->addWidget(FontSizeList, 2, 2);
    grid2->addWidget(new QLabel(QStringLiteral("颜色:"), page), 3, 0);
    grid2->addWidget(FontColor, 4, 0);
    grid2->setColumnStretch(0, 3);
    grid2->setColumnStretch(1, 2);
    grid2->setColumnStretch(2, 1);

    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(460, 360);

    // A new family can have other sizes, so the size list is refilled. The size edit keeps its
    // text, even when the new list lacks that size.
    connect(FontNameList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
        FontName->setText(i->text());
        fillSizes(i->text());
    });
    connect(FontStyleList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { FontStyle->setText(i->text()); });
    connect(FontSizeList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { FontSize->setText(i->text()); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because it fills the widgets created above.
    FormActivate();
}

// Loads the controls from the grid's current state. Without a grid the application font and the
// default text colour are shown.
void TfrmFont::FormActivate()
{
    FontNameList->clear();
    FontNameList->addItems(QFontDatabase::families());
    const bool title = which_ == 0;
    const QFont f = !grid_ ? QApplication::font() : title ? grid_->horizontalHeader()->font() : grid_->font();
    // A dynamic property that was never set gives an invalid QVariant, and the colour then falls
    // back to clWindowText.
    const QVariant colorValue = grid_ ? grid_->property(title ? GridTitleColorProperty : GridTextColorProperty)
                                      : QVariant();
    const qint64 color = colorValue.isValid() ? colorValue.toLongLong() : settings::clWindowText;

    FontName->setText(f.family());
    FontStyle->setText(FontStyleText(f.bold(), f.italic()));
    FontSize->setText(QString::number(f.pointSize()));
    int index = FontColor->findData(color);
    // A colour outside the standard list gets its own item, so that confirming without a change
    // writes the same colour again. The mask keeps the low 32 bits, padded to eight digits:
    // 0x336699 is shown as $00336699.
    if (index < 0) {
        FontColor->addItem(swatch(color),
                           QStringLiteral("$%1").arg(color & 0xFFFFFFFF, 8, 16, QLatin1Char('0')).toUpper(), color);
        index = FontColor->count() - 1;
    }
    FontColor->setCurrentIndex(index);
    selectText(FontNameList, FontName->text());
    selectText(FontStyleList, FontStyle->text());
    // The size list is empty until this call, so the size can be selected only after it.
    fillSizes(f.family());
    selectText(FontSizeList, FontSize->text());
}

void TfrmFont::fillSizes(const QString& family)
{
    FontSizeList->clear();
    QList<int> sizes;
    // A family that reports no sizes, for instance one that is not installed, also gets the fixed
    // list, so the size list is not left empty.
    if (QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::pointSizes(family).isEmpty()) {
        for (int s : ScalableSizes)
            sizes << s;
    } else {
        // Repeated sizes are dropped and the rest sorted upwards: 12, 10, 12 becomes 10, 12.
        for (int s : QFontDatabase::pointSizes(family))
            if (!sizes.contains(s))
                sizes << s;
        std::sort(sizes.begin(), sizes.end());
    }
    for (int s : sizes)
        FontSizeList->addItem(QString::number(s));
}

// Reads the item's data and not its caption, so the extra item added by FormActivate works like
// the standard ones.
qint64 TfrmFont::selectedColor() const
{
    return FontColor->currentData().toLongLong();
}

// Takes the texts of the edits as they stand, whatever the lists have selected. The dialog closes
// only after the write, so an exception from it leaves the dialog open with the user's input.
void TfrmFont::btnOkClick()
{
    zel::text::IniFile ini(settings::viewFilePath());
    WriteGridFont(ini, title_, which_ == 0, FontSize->text(), FontStyle->text(), FontName->text(), selectedColor());
    accept();
}

// Runs the dialog modally; the grid must be valid when this is called or be null. Cancelling
// writes nothing and gives false.
bool ShowGridFontDialog(zel::ui::DataGrid* grid, int which, const QString& title)
{
    TfrmFont dialog(grid, which, title);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zel
