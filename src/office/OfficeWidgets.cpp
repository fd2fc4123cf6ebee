#include "office/OfficeWidgets.h"

#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace office {

QPushButton* button(const QString& text, const char* name, QWidget* parent, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

zel::ui::GridColumn gridColumn(const QString& field, const QString& title, int width)
{
    zel::ui::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    return column;
}

void followDataSet(zel::ui::DataGrid* grid, zel::db::DataSet* dataSet)
{
    auto showCurrent = [grid, dataSet] {
        if (grid->dataSet() != dataSet || !dataSet->isActive())
            return;
        const int row = dataSet->recNo() - 1;
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        const int column = qMax(0, grid->currentIndex().column());
        grid->setCurrentIndex(grid->model()->index(row, column));
    };
    auto showRows = [grid, dataSet, showCurrent] {
        if (grid->dataSet() != dataSet)
            return;
        const int rows = dataSet->isActive() ? dataSet->recordCount() : 0;
        if (grid->model()->rowCount() != rows)
            grid->setDataSet(dataSet);
        else
            grid->viewport()->update();
        showCurrent();
    };
    QObject::connect(dataSet, &zel::db::DataSet::scrolled, grid, showCurrent);
    QObject::connect(dataSet, &zel::db::DataSet::layoutChanged, grid, showRows);
    QObject::connect(dataSet, &zel::db::DataSet::dataChanged, grid, showRows);
    if (grid->property("followsDataSet").toBool())
        return;
    grid->setProperty("followsDataSet", true);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [grid](const QModelIndex& current) {
                         zel::db::DataSet* data = grid->dataSet();
                         if (!data || !data->isActive() || !current.isValid() || current.row() + 1 == data->recNo())
                             return;
                         RunGuarded([&] { data->setRecNo(current.row() + 1); });
                     });
}

QFrame* titlePanel(const QString& heading, const char* name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(0x2f, 0x5d, 0x9a));
    p.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(p);
    auto* title = new QLabel(heading, panel);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(title);
    layout->addStretch(1);
    return panel;
}

bool askYesNo(const QString& text, const QString& caption, QWidget* parent)
{
    return QMessageBox::question(parent ? parent : QApplication::activeWindow(), caption, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

RecordNavigator::RecordNavigator(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto tool = [this](QStyle::StandardPixmap pixmap, const char* name, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    firstButton = tool(QStyle::SP_MediaSkipBackward, "nbFirst", QStringLiteral("第一条"));
    priorButton = tool(QStyle::SP_MediaSeekBackward, "nbPrior", QStringLiteral("上一条"));
    nextButton = tool(QStyle::SP_MediaSeekForward, "nbNext", QStringLiteral("下一条"));
    lastButton = tool(QStyle::SP_MediaSkipForward, "nbLast", QStringLiteral("最后一条"));
    deleteButton = tool(QStyle::SP_TrashIcon, "nbDelete", QStringLiteral("删除"));
    deleteButton->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QToolButton* b : {firstButton, priorButton, nextButton, lastButton, deleteButton})
        layout->addWidget(b);
    auto move = [this](void (zel::db::DataSet::*step)()) {
        return Guarded([this, step] {
            if (dataSet_ && dataSet_->isActive())
                (dataSet_->*step)();
        });
    };
    connect(firstButton, &QToolButton::clicked, this, move(&zel::db::DataSet::first));
    connect(priorButton, &QToolButton::clicked, this, move(&zel::db::DataSet::prior));
    connect(nextButton, &QToolButton::clicked, this, move(&zel::db::DataSet::next));
    connect(lastButton, &QToolButton::clicked, this, move(&zel::db::DataSet::last));
    connect(deleteButton, &QToolButton::clicked, this, &RecordNavigator::deleteClicked);
}

void RecordNavigator::setDataSet(zel::db::DataSet* dataSet)
{
    dataSet_ = dataSet;
}

void RecordNavigator::setDeleteVisible(bool visible)
{
    deleteButton->setVisible(visible);
}

} // namespace office
