#pragma once
// The portal panel's browser: a Qt WebEngine view when the program was built with it and the view
// starts, else the desktop's browser (said once). Every navigation is put to `linkHandler` first,
// which decides whether the view goes on.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;

class PortalView : public QWidget {
    Q_OBJECT
public:
    explicit PortalView(QWidget* parent = nullptr);
    ~PortalView() override;

    // Whether the program was built with a web view.
    static bool webViewBuilt();
    // Whether pages show in the panel (false once the view failed: the desktop's browser serves).
    bool webViewActive() const { return !failed_; }

    // Shows an address: a web address, a "file:" address or a local path. Without a working view
    // an address the user asked for opens in the desktop's browser; the start page does not.
    void navigate(const QString& address, bool byUser = true);
    void reload();
    QUrl currentUrl() const;
    // The shown page's title; empty without the view.
    QString currentTitle() const;
    // Prints the page shown after the print dialog; a failure is reported when the printing ends.
    // Without a page in the panel (the desktop's browser shows the pages) it says so instead.
    void print();

    // The link decision: the target, and whether the page that holds the link is one of the
    // program's own local pages. False stops the navigation.
    std::function<bool(const QUrl& target, bool fromLocalPage)> linkHandler;

    // Whether a page address is one of the program's own local pages (a file below `programDir`).
    static bool isProgramPage(const QUrl& page, const QString& programDir);

signals:
    void statusTextChanged(const QString& text);
    void pageLoaded();

private:
    void ensureView();
    void fallBack(const QString& reason);
    void openOutside(const QUrl& url);
    QWidget* view_ = nullptr;
    QLabel* notice_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    bool failed_ = false;
    bool told_ = false;
    friend class PortalPage;
};

// Called before the application object exists: what the web view needs set that early.
void PreparePortalBeforeApplication();
