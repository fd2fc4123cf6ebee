#pragma once
// The export of all applications to Excel ("数据导出"): the applications of the library with a
// check each, the option to write pictures and files to the download folder, and the export
// of the checked ones or of an empty template. The workbook is a file in the program's
// temporary folder, shown with the desktop's program for the user to save.

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace zel {

class TfrmExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExport(QWidget* parent = nullptr);

    QListWidget* CheckListBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // 全选
    QCheckBox* CheckBox2 = nullptr; // 导出图片及附件
    QPushButton* btnExport = nullptr;
    QPushButton* btnEmpty = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void LoadExportModules();
    QStringList checkedTitles() const;
    // Writes the workbook of the checked applications into the file; the file written, or
    // empty after a message.
    bool ExportModules(const QString& fileName, bool emptyTemplate);
    // 导出 and 空表: the question, then the export into a new file that is shown.
    void exportClick(bool emptyTemplate);
};

void ShowDataExportWindow(QWidget* parent = nullptr);

} // namespace zel
