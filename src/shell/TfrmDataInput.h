#pragma once
// The import window "数据导入" (TfrmDataInput): a workbook whose sheets are named like
// applications, the applications to import, and whether their old rows are deleted first.

#include <QDialog>
#include <QString>

class QCheckBox;
class QListWidget;
class QPushButton;
class QLabel;
class QProgressBar;

class TfrmDataInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDataInput(QWidget* parent = nullptr);

    // Lists the applications of the workbook (the file dialog asks unless file is given).
    void OpenImportWorkbook(const QString& file = QString());
    // Imports the checked applications; asks first.
    void ImportCheckedModules();

    QListWidget* CheckListBox1 = nullptr;
    QCheckBox* chkAll = nullptr;
    QCheckBox* chkDelete = nullptr;
    QPushButton* btnFile = nullptr;
    QPushButton* btnImport = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;

private:
    QString file_;
};
