#pragma once
// The update notice "在线升级": shown while the update description is fetched, kept open with a
// download link when a newer version exists, closed otherwise.

#include "shell/UpdateCheck.h"

#include <QDialog>

class QLabel;

class TfrmUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;

    // Starts the check against an address; the window reports and closes itself as the result
    // asks. `checkDone` comes after the message.
    void startCheck(const QString& address, int connectTimeoutMs = 5000, int totalTimeoutMs = 15000);
    UpdateOutcome outcome() const { return outcome_; }

public slots:
    void Label1Click();

signals:
    void checkDone(UpdateOutcome outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFetched(bool ok, const QByteArray& body);
    UpdateOutcome outcome_ = UpdateOutcome::Failed;
};
