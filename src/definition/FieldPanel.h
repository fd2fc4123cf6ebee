#pragma once
// The field panel of the structure editors: add a column to a table, or change the type or size
// of one. Each change runs in one transaction with what the editor keeps in step with the table
// (its dictionary rows): all of it is committed, or, after the database's message, none of it,
// and the panel stays open with what was typed.

#include "definition/ColumnStatements.h"

#include <QFrame>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zel::db {
class Connection;
}

class FieldPanel : public QFrame {
    Q_OBJECT
public:
    explicit FieldPanel(QWidget* parent = nullptr);

    // The field row the panel modifies: its table, name, stored type caption and size.
    struct FieldRow {
        QString table;
        QString field;
        QString type;
        QString size;
    };

    // Shows the panel to add a column to `table`; `name` is what the editor calls the table.
    void openToAdd(const QString& name, const QString& table);
    // Shows the panel to change the column of the row.
    void openToModify(const QString& name, const FieldRow& row);

    void BitBtn2Click(); // 确定
    void BitBtn3Click(); // 取消

    // The library the statements run on, and its dialect.
    zel::db::Connection* connection = nullptr;
    zel::SqlDialect dialect = zel::SqlDialect::Jet;
    // Runs inside the change's transaction once the statements did; throwing zel::db::DbError
    // undoes the change.
    std::function<void(zel::db::Connection&, const QString& field)> alsoInTransaction;
    // After a committed change: the editor refreshes its field list.
    std::function<void(const QString& field)> changed;
    // Asks a yes/no question (default: AskYesNo).
    std::function<bool(const QString& text)> ask;

    QGroupBox* Modify1 = nullptr;
    QLineEdit* FieldName = nullptr;
    QComboBox* FieldType = nullptr;
    QLineEdit* FieldSize = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool adding() const;
    // Runs the statements and the editor's part in one transaction; the database's message when
    // it fails.
    bool run(const zel::def::ColumnStatements& statements, const QString& field);

    QString name_;
    QString table_;
    QString storedSize_;
    bool companionExists_ = false;
    QPoint dragFrom_;
    bool dragging_ = false;
};

// The dialect of the library's statements: Oracle, SQL Server in network mode, else the library.
zel::SqlDialect LibraryDialect();

// Drops the column of an editor's field row, in one transaction with `alsoInTransaction`: an
// auto-number column is refused ("【name】->【field】是关键字段,不能进行删除！"); an attachment
// takes its companion with it. False after the message when nothing was dropped.
bool DropFieldColumn(zel::db::Connection& connection, zel::SqlDialect dialect, const QString& name,
                     const FieldPanel::FieldRow& row,
                     const std::function<void(zel::db::Connection&, const QString& field)>& alsoInTransaction = {});
