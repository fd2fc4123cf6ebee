#pragma once
// The About box "关于": the program's title, its version line and the version-check label.

#include <QDialog>

class QLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* AboutTitle;
    QLabel* Label4;
    QLabel* Ver;

public slots:
    void FormCreate();
    void VerClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
