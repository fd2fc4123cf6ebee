/*
 * Shows the About box as a modal dialog in the middle of the screen. The constructor builds the
 * labels and ends with FormCreate, which fills in the title and the edition line according to the
 * session's network mode. A mouse release on the version-check label reaches the dialog's event
 * filter, which calls VerClick to show a message.
 */
#include "shell/TfrmAbout.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "shell/ShellWindows.h"
#include "shell/UpdateCheck.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace zel;

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(498, 255);
    setFont(QFont(QStringLiteral("仿宋_GB2312"), 11));
    AboutTitle = new QLabel(this);
    AboutTitle->setObjectName(QStringLiteral("AboutTitle"));
    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);
    AboutTitle->setFont(big);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto* fileVersion = new QLabel(QStringLiteral("Ver:") + ProgramFileVersionText(), this);
    fileVersion->setObjectName(QStringLiteral("FileVersion"));
    Ver = new QLabel(QStringLiteral("版本检查"), this);
    Ver->setObjectName(QStringLiteral("Ver"));
    Ver->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the dialog watches the label's events itself.
    Ver->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    for (QLabel* l : {AboutTitle, Label4, fileVersion, Ver}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addStretch();
    // Runs last, because it writes to labels created above.
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    AboutTitle->setText(QStringLiteral("泽尔装备管理系统2018"));
    Label4->setText(session().NetworkMode ? QStringLiteral("网络版2018") : QStringLiteral("单机:2018"));
}

void TfrmAbout::VerClick()
{
    ShowMessageBox(QStringLiteral("要得到该系统的最新版本，请直接与软件提供商联系!"), MessageIcon::Information,
                   QStringLiteral("升级提示"));
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Ver && event->type() == QEvent::MouseButtonRelease) {
        VerClick();
        // The release is used up here and does not reach the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAbout()
{
    TfrmAbout about;
    // Subtracting half the box's size puts its middle, not its corner, at the centre. With a free
    // area of 1920 by 1080 the centre is (959, 539), the box's own is (248, 127), and the corner
    // lands at (711, 412).
    if (QScreen* screen = about.screen())
        about.move(screen->availableGeometry().center() - about.rect().center());
    about.exec();
}
