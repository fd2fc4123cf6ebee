#pragma once
// The entry dialog of an external program, document or web address: its title and the program
// file or address. The caller stores what it returns.

#include <QDialog>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

class TfrmToolAdd : public QDialog {
    Q_OBJECT
public:
    // An empty title adds an entry ("添加应用程序或网络资源"); a given one changes it
    // ("修改应用程序或网络资源", the title read-only). showCategory shows the category box.
    TfrmToolAdd(const QString& title, const QString& program, bool showCategory = false, QWidget* parent = nullptr);

    QLineEdit* edtTitle = nullptr;
    QLineEdit* edtProgram = nullptr;
    QPushButton* btnBrowse = nullptr;
    QFrame* Panel1 = nullptr; // the category, shown only when the opener asks for it
    QComboBox* cmbCategory = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnBrowseClick();
    // What the browse button does with a chosen file.
    void takeFile(const QString& file);
};
