#pragma once
// The main window: the MDI frame of the system. It keeps the two settings files open for the whole
// run; the other windows reach them through it.

#include <QMainWindow>
#include <memory>

class QAction;
class QMdiArea;
namespace zel::text {
class IniFile;
}

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation handler; throws std::runtime_error("Cannot create ini") when the folder
    // of the settings files cannot be made.
    explicit TfrmMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrmMain() override;

    zel::text::IniFile* GridIni = nullptr;     // "ini\zel.ini"
    zel::text::IniFile* SettingsIni = nullptr; // "ini\zel2000.ini"

    QMdiArea* mdiArea() const { return mdiArea_; }

    bool SessionActive = false;
    int NavigatorWidth = 180;
    QStringList Arguments;

    // ---- Login session ----
    // The lock command (Ctrl+Alt+L): the unlock dialog of the logged-in user until the right password.
    QAction* lock = nullptr;
    // The re-login command; also run by every library open.
    QAction* ReLogin = nullptr;
    void lockExecute();
    void ReLoginExecute();

protected:
    void FormCreate();
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* mdiArea_ = nullptr;
    std::unique_ptr<zel::text::IniFile> gridIni_;
    std::unique_ptr<zel::text::IniFile> settingsIni_;
};
