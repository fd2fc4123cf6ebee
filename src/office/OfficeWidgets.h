#pragma once
// Small pieces the office windows share: named buttons and labels, the title panel at the top of
// a window, the Yes/No question, and the record navigator under a grid.

#include "platform/ui/DataGrid.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace zel::db {
class DataSet;
}

namespace office {

QPushButton* button(const QString& text, const char* name, QWidget* parent, const QString& hint = QString());
QLabel* label(const QString& text, const char* name, QWidget* parent);

// A grid column showing a field under a title, with a width in pixels.
zel::ui::GridColumn gridColumn(const QString& field, const QString& title, int width);

// Keeps a grid and a dataset it shows together: the record the user puts the grid's cursor on
// becomes the dataset's current record, the dataset's moves move the cursor, and the grid shows
// the dataset's rows again when their number changes (a filter, a requery). Call it once for
// every dataset the grid shows; it acts only while the grid shows that dataset.
void followDataSet(zel::ui::DataGrid* grid, zel::db::DataSet* dataSet);

// A coloured panel across the top of a window with a heading.
QFrame* titlePanel(const QString& heading, const char* name, QWidget* parent);

// Asks a question with Yes and No; true for Yes.
bool askYesNo(const QString& text, const QString& caption = QStringLiteral("系统提示"), QWidget* parent = nullptr);

// The record navigator of a grid: first, prior, next, last and, when asked for, delete. The delete
// button only emits deleteClicked; the window decides what deleting means.
class RecordNavigator : public QFrame {
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget* parent = nullptr);
    void setDataSet(zel::db::DataSet* dataSet);
    void setDeleteVisible(bool visible);

    QToolButton* firstButton = nullptr;
    QToolButton* priorButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* lastButton = nullptr;
    QToolButton* deleteButton = nullptr;

Q_SIGNALS:
    void deleteClicked();

private:
    zel::db::DataSet* dataSet_ = nullptr;
};

} // namespace office
