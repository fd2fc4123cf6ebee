/*
 * Shows a dialog that lines up a list of widgets and can give them a common width and height,
 * writing the result straight to their geometry. The constructor keeps weak pointers to the
 * widgets, and each later use goes through liveSelection(), so a widget destroyed in the meantime
 * drops out. The first show fills the size fields from the first widget. On OK, choice() turns the
 * buttons and texts into one value, the rules in zel::form check it and compute the new
 * rectangles, and the caller's refresh runs before the dialog closes.
 */
#include "recordform/TAlignForm.h"

#include "library/core/Messages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using zel::form::AlignChoice;
using zel::form::AlignHorizontal;
using zel::form::AlignVertical;

namespace {

// The parent does more than own the button: radio buttons with the same parent exclude each other,
// which gives one choice per direction. The letter after & is the Alt key, and the dialog's twelve
// captions use twelve different letters, so a new caption needs an unused one.
QRadioButton* radio(const char* caption, const char* name, QWidget* parent, QBoxLayout* box)
{
    auto* b = new QRadioButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    box->addWidget(b);
    return b;
}

// A group "对象宽度" or "对象高度": keep, or the size typed beside the second item.
QGroupBox* sizeGroup(const char* title, const char* keep, const char* set, QWidget* parent, QButtonGroup*& items,
                     QLineEdit*& edit)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* box = new QVBoxLayout(group);
    items = new QButtonGroup(group);
    auto* keepButton = new QRadioButton(QString::fromUtf8(keep), group);
    auto* setButton = new QRadioButton(QString::fromUtf8(set), group);
    // choice() compares these ids with checkedId(): 1 means the typed size applies, 0 leaves the
    // size alone.
    items->addButton(keepButton, 0);
    items->addButton(setButton, 1);
    keepButton->setChecked(true);
    box->addWidget(keepButton);
    auto* row = new QHBoxLayout;
    row->addWidget(setButton);
    edit = new QLineEdit(group);
    row->addWidget(edit);
    box->addLayout(row);
    return group;
}

} // namespace

TAlignForm::TAlignForm(const QList<QWidget*>& selection, std::function<void()> refresh, QWidget* parent)
    : QDialog(parent), refresh_(std::move(refresh))
{
    setObjectName(QStringLiteral("AlignForm"));
    setWindowTitle(QStringLiteral("排列对象"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    // A QPointer turns null when its widget is destroyed, so the list may hold nulls later but
    // keeps its order.
    for (QWidget* w : selection)
        selection_ << QPointer<QWidget>(w);

    auto* grid = new QGridLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("水平方向"), this);
    auto* hBox = new QVBoxLayout(GroupBox1);
    hNoChange = radio("保持不变(&N)", "hNoChange", GroupBox1, hBox);
    hLeftSides = radio("靠左(&L)", "hLeftSides", GroupBox1, hBox);
    hCenters = radio("居中(&C)", "hCenters", GroupBox1, hBox);
    hRightSides = radio("靠右(&R)", "hRightSides", GroupBox1, hBox);
    hNoChange->setChecked(true);
    GroupBox2 = new QGroupBox(QStringLiteral("竖直方向"), this);
    auto* vBox = new QVBoxLayout(GroupBox2);
    vNoChange = radio("保持不变(&G)", "vNoChange", GroupBox2, vBox);
    vTops = radio("靠上(&T)", "vTops", GroupBox2, vBox);
    vCenters = radio("居中(&E)", "vCenters", GroupBox2, vBox);
    vBottoms = radio("靠下(&B)", "vBottoms", GroupBox2, vBox);
    vNoChange->setChecked(true);
    RadioGroup1 = sizeGroup("对象宽度", "保持不变(&O)", "宽度(&W)", this, WidthItems, Edit1);
    RadioGroup2 = sizeGroup("对象高度", "保持不变(&I)", "高度(&H)", this, HeightItems, Edit2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    grid->addWidget(GroupBox1, 0, 0);
    grid->addWidget(GroupBox2, 0, 1);
    grid->addWidget(RadioGroup1, 1, 0);
    grid->addWidget(RadioGroup2, 1, 1);

    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Push buttons in a dialog are auto-default and would become the default while focused. With
    // that off, 取消 stays the default even when the focus is on this button.
    OKButton->setAutoDefault(false);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // 取消 is the default button: Enter cancels.
    CancelButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Not tied to accept(): OKButtonClick() decides whether the dialog may close.
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(275, 252);
}

// If the first control is gone, the next surviving one becomes the first of the result.
QList<QWidget*> TAlignForm::liveSelection() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : selection_)
        if (w)
            out << w.data();
    return out;
}

// A dialog can get several show events, for instance after being hidden. The flag lets only the
// first one fill the fields, so sizes already typed are not overwritten.
void TAlignForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TAlignForm::FormActivate()
{
    const QList<QWidget*> controls = liveSelection();
    // With no control left, both size fields stay as they are.
    if (controls.isEmpty())
        return;
    Edit1->setText(QString::number(controls.first()->width()));
    Edit2->setText(QString::number(controls.first()->height()));
}

AlignChoice TAlignForm::choice() const
{
    AlignChoice c;
    c.horizontal = hLeftSides->isChecked() ? AlignHorizontal::LeftSides
        : hCenters->isChecked()            ? AlignHorizontal::Centers
        : hRightSides->isChecked()         ? AlignHorizontal::RightSides
                                           : AlignHorizontal::NoChange;
    c.vertical = vTops->isChecked() ? AlignVertical::Tops
        : vCenters->isChecked()     ? AlignVertical::Centers
        : vBottoms->isChecked()     ? AlignVertical::Bottoms
                                    : AlignVertical::NoChange;
    // The texts are copied even when no size is asked for; setWidth and setHeight tell whether
    // they count.
    c.setWidth = WidthItems->checkedId() == 1;
    c.widthText = Edit1->text();
    c.setHeight = HeightItems->checkedId() == 1;
    c.heightText = Edit2->text();
    return c;
}

void TAlignForm::OKButtonClick()
{
    const AlignChoice c = choice();
    // Both sizes are checked before anything moves: a bad one changes nothing and keeps the
    // dialog open.
    const QString error = zel::form::AlignChoiceError(c);
    if (!error.isEmpty()) {
        zel::ShowMessageBox(error, zel::MessageIcon::Error);
        // Finds the field to correct: the width if it was asked for and AlignSize() gives 0 for
        // it, otherwise the height. When both are bad, the width comes first.
        QLineEdit* bad = c.setWidth && zel::form::AlignSize(c.widthText) == 0 ? Edit1 : Edit2;
        bad->setFocus();
        bad->selectAll();
        return;
    }
    const QList<QWidget*> controls = liveSelection();
    QList<QRect> bounds;
    for (QWidget* w : controls)
        bounds << w->geometry();
    const QList<QRect> placed = zel::form::AlignBounds(bounds, c);
    // Results are matched by index, so AlignBounds() has to return one rectangle per control in
    // the order given.
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(placed[i]);
    // The callback is optional, and calling an empty std::function would throw. It runs after the
    // last setGeometry(), so it sees the final bounds of all controls.
    if (refresh_)
        refresh_();
    accept();
}
