/*
 * Finds province, city and card type for a mobile number and collects the answers of one session.
 * The seventh digit typed or the query button leads to LookUp, which passes a hit to
 * ShowPhoneLocation; that adds a table row and a line in Memo1. The memo, not the table, is what
 * gets saved, and last_ remembers the last number found so that it is not added twice in a row.
 */
#include "office/TfrmMod.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/query/Lookups.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/text/GbkCodec.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

TfrmMod::TfrmMod(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMod"));
    setWindowTitle(QStringLiteral("手机号码归属地V2.0"));
    resize(620, 460);

    auto* label1 = officeui::label(QStringLiteral("请输入手机号码"), "Label1", this);
    auto* label2 = officeui::label(QStringLiteral("（前七位）"), "Label2", this);
    Edit1 = new QLineEdit(QStringLiteral("1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(11);
    // Digits only, at most eleven, and empty is allowed; LookUp can therefore take the text length
    // as the number of digits.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), Edit1));
    QPalette tip = Edit1->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    Edit1->setPalette(tip);
    btnQuery = officeui::button(QStringLiteral("查询"), "btnQuery", this);
    btnQuery->setDefault(true);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("号段"), QStringLiteral("省份"), QStringLiteral("城市"),
                                QStringLiteral("卡类型"), QStringLiteral("邮编"), QStringLiteral("区号")});
    // Five widths for six columns: the last one fills the remaining width, as is the default in a
    // QTreeView header.
    const int widths[] = {70, 60, 90, 120, 80};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    Clear1 = PopupMenu1->addAction(QStringLiteral("清除"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    Save1 = PopupMenu1->addAction(QStringLiteral("保存"));
    Save1->setObjectName(QStringLiteral("Save1"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);

    auto* input = new QHBoxLayout;
    input->addWidget(label1);
    input->addWidget(label2);
    input->addWidget(Edit1, 1);
    input->addWidget(btnQuery);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addWidget(ListView1, 2);
    layout->addWidget(Memo1, 1);

    // Fires at exactly seven characters. Typing 12345678901 looks up 1234567 on the way; the full
    // number, or one pasted whole, needs the button.
    connect(Edit1, &QLineEdit::textChanged, this, Guarded([this](const QString& text) {
                if (text.trimmed().size() == 7)
                    LookUp();
            }));
    connect(btnQuery, &QPushButton::clicked, this, Guarded([this] { LookUp(); }));
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Saving depends on the memo: after 清除 the table is empty, but the lines collected so far
        // can still be saved.
        Save1->setEnabled(!Memo1->toPlainText().isEmpty());
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at));
    });
    connect(Clear1, &QAction::triggered, ListView1, &QTreeWidget::clear);
    connect(Save1, &QAction::triggered, this, Guarded([this] { Save1Click(); }));
}

void TfrmMod::LookUp()
{
    const QString text = Edit1->text().trimmed();
    // Pressing the button just after the automatic lookup of the same number would otherwise add a
    // second row.
    if (text == last_)
        return;
    if (text.size() < 7) {
        ShowMessageBox(QStringLiteral("请输入至少七位手机号码!"), MessageIcon::Information);
        Edit1->setFocus();
        return;
    }
    const auto location = LookupPhoneLocation(text);
    if (!location) {
        ShowMessageBox(QStringLiteral("输入的手机号码没有包含在该系统中!"), MessageIcon::Warning,
                       QStringLiteral("系统提示！"));
        return;
    }
    ShowPhoneLocation(*location);
    // Set only after a hit, so a number that was not found can be tried again.
    last_ = text;
}

void TfrmMod::ShowPhoneLocation(const PhoneLocation& l)
{
    // The tree owns the item, and the values must keep the order of the header labels.
    auto* item = new QTreeWidgetItem(ListView1, {l.number, l.province, l.city, l.cardType, l.postcode, l.areaCode});
    // The list shows the number as typed: widen the first column when eleven digits do not fit.
    const int needed = ListView1->fontMetrics().horizontalAdvance(l.number) + 20;
    // The column only grows: a number 77 pixels wide needs 97 and widens the initial 70, one of 45
    // needs 65 and changes nothing.
    if (ListView1->columnWidth(0) < needed)
        ListView1->setColumnWidth(0, needed);
    ListView1->scrollToItem(item);
    Memo1->appendPlainText(PhoneLocationLine(l));
}

void TfrmMod::Save1Click()
{
    if (Memo1->toPlainText().isEmpty())
        return;
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("保存"), QString(),
                                                          QStringLiteral("*.txt"));
    if (!fileName.isEmpty())
        SaveMemo(fileName);
}

// Writes the memo in GBK with Windows line ends and returns whether the file was committed; on
// failure the user has already been told.
bool TfrmMod::SaveMemo(const QString& fileName)
{
    QString text = Memo1->toPlainText();
    // toPlainText separates lines with a bare line feed. Two lines A and B are written as A, CR
    // LF, B, CR LF, the last pair being added at the encoding step.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(zel::text::Gbk::encode(text + QStringLiteral("\r\n"))) >= 0
        && file.commit())
        return true;
    ShowMessageBox(QStringLiteral("文件【%1】不能写入: %2").arg(fileName, file.errorString()), MessageIcon::Error);
    return false;
}

void ShowPhoneLookup()
{
    // The dialog lives only for this call, so each opening starts with an empty table and memo.
    TfrmMod dialog;
    dialog.exec();
}
