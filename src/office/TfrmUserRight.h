#pragma once
// The rights dialog "权限设置": one row (TFormFrame) per application with the user's six rights,
// saved for the login id it was opened for. Nothing is written before "保存".

#include "office/UserRights.h"

#include <QDialog>
#include <QFrame>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

// One application row: its own box, the title (blue for a shared application) and a box per
// right. The frame keeps the row and applies the tick rules to it.
class TFormFrame : public QFrame {
    Q_OBJECT
public:
    TFormFrame(int n, const RightsRow& row, QWidget* parent = nullptr);

    const RightsRow& row() const { return row_; }
    // Sets the row's own box and with it all six (as clicking it does).
    void setAll(bool on);

    QCheckBox* ChkAll = nullptr;
    QLabel* Appname = nullptr;
    QCheckBox* chkbrowse = nullptr;
    QCheckBox* Chkadd = nullptr;
    QCheckBox* chkupdate = nullptr;
    QCheckBox* chkdel = nullptr;
    QCheckBox* chkprint = nullptr;
    QCheckBox* chkexport = nullptr;

private:
    QCheckBox* box(Right right) const;
    void showRow(const RightsRow& row);

    RightsRow row_;
};

class TfrmUserRight : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserRight(const QString& loginId, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* UserID = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QPushButton* btnAll = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

    QList<TFormFrame*> frames() const { return frames_; }
    void btnAllClick();
    void btnSaveClick();

private:
    QString loginId_;
    QList<TFormFrame*> frames_;
};

// Shows the rights dialog of the login id modally.
void ShowUserRights(const QString& loginId);
