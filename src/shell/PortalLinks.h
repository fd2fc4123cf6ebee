#pragma once
// The portal page's links as commands, decided without widgets, and the resource-centre page
// "webindex.htm".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the browser is about to navigate to, and the state the decision reads.
struct PortalNavigation {
    QString url;                // the link's target as the browser resolved it
    bool fromLocalPage = false; // the page holding the link is one of the program's own local pages
    bool waitPanelVisible = false;
    bool linksActive = false;
    QString urlsText;          // the address line's text
    bool addressTyped = false; // AddressEdit.Tag is -1: the user ran what they typed
    QStringList permittedModules;
    bool libraryReady = false;                      // someone is logged in
    std::function<bool(const QString&)> fileExists; // a file of the program folder by name
};

enum class PortalAction {
    Navigate,   // let the browser go on
    NavigateTo, // go on to `url` in place of the link
    Cancel,     // stop the navigation, nothing else
    DirectOpen, // open `title` (and the record `rowId` when given) directly
    Command,    // OpenModule(name, kind)
};

struct PortalDecision {
    PortalAction action = PortalAction::Navigate;
    QString url;
    QString title;
    qint64 rowId = -1; // -1: no record
    QString name;
    QString kind;
    bool typedConsumed = false; // the typed address was taken: AddressEdit.Tag goes back to 0
};

PortalDecision DecidePortalLink(const PortalNavigation& nav);

// The last part of a link: after its last "/", then after its last backslash.
QString PortalLinkLastPart(const QString& link);
// A command's name and kind from the last part ("title-2" → "title", "2").
void PortalCommandNameKind(const QString& lastPart, QString& name, QString& kind);

// One application as the resource-centre page lists it.
struct ResourceCentreApp {
    QString title;
    QString flag;
    bool hasLookupFields = false;
    bool hasValueLists = false;
    bool hasCountFields = false;
};

// The product site of the "软件主页" cell.
inline const QString ProductSiteAddress = QStringLiteral("http://www.zel2000.com/");

// The page as GB2312 bytes, every line ended by CR LF.
QByteArray ResourceCentrePageBytes(const QString& heading, const QList<ResourceCentreApp>& apps);
// The applications of the open library in DispId, id order, whatever the user's rights.
QList<ResourceCentreApp> ResourceCentreApps();
// Writes the page for the open library and reports it; throws std::runtime_error when the file
// cannot be written (a file already there is replaced only by a complete page).
void WriteResourceCentrePage(const QString& path);
