#pragma once
// The two settings files below the program folder and every key the program keeps in them, each
// with the default its principal reader uses. A reader with another default passes its own.
//
// "ini\zel2000.ini" holds the program settings, "ini\zel.ini" the view settings per application.
// Both are GBK INI files; every read and write goes straight to the file.

#include "platform/text/IniFile.h"

#include <QString>

namespace zel {

namespace settings {

inline const QString ProgramFileName = QStringLiteral("ini\\zel2000.ini");
inline const QString ViewFileName = QStringLiteral("ini\\zel.ini");

// Native paths of the two files below a program folder (ProgramDir when empty).
QString programFilePath(const QString& programDir = QString());
QString viewFilePath(const QString& programDir = QString());

struct BoolKey {
    const char* section;
    const char* key;
    bool defaultValue;
    bool read(const zel::text::IniFile& ini) const { return read(ini, defaultValue); }
    bool read(const zel::text::IniFile& ini, bool def) const;
    bool write(zel::text::IniFile& ini, bool value) const;
};

struct IntKey {
    const char* section;
    const char* key;
    int defaultValue;
    int read(const zel::text::IniFile& ini) const { return read(ini, defaultValue); }
    int read(const zel::text::IniFile& ini, int def) const;
    bool write(zel::text::IniFile& ini, int value) const;
};

struct TextKey {
    const char* section;
    const char* key;
    const char* defaultValue; // UTF-8
    QString read(const zel::text::IniFile& ini) const;
    QString read(const zel::text::IniFile& ini, const QString& def) const;
    bool write(zel::text::IniFile& ini, const QString& value) const;
};

// Delphi colour values (an Integer; system colours are negative).
inline constexpr int clBtnFace = static_cast<int>(0xFF00000F);
inline constexpr int clWindowText = static_cast<int>(0xFF000008);

// ---- "ini\zel2000.ini" ----
inline constexpr BoolKey ControlMutex{"Control", "Mutex", false};
inline constexpr TextKey ControlIcon{"Control", "icon", ""}; // default: <program folder>zel.ico
inline constexpr BoolKey ControlStartOpen{"Control", "StartOpen", true};
inline constexpr BoolKey ControlWebOpen{"Control", "webOpen", true};
inline constexpr BoolKey ControlFavorites{"Control", "Favorites", false};
inline constexpr BoolKey ControlAddress{"Control", "address", true};
inline constexpr BoolKey ControlMenu{"Control", "menu", true};
inline constexpr BoolKey ControlTools{"Control", "tools", true};
inline constexpr TextKey ControlInfoPlat{"Control", "InfoPlat", "资源中心"};
inline constexpr BoolKey ControlExit{"Control", "Exit", true};
inline constexpr BoolKey ControlNavigator{"Control", "Navigator", false};
inline constexpr BoolKey ControlLink{"Control", "Link", false};
inline constexpr BoolKey ControlStartMusic{"Control", "StartMusic", true};
inline constexpr BoolKey ControlRepeatMusic{"Control", "RepeatMusic", false};
inline constexpr TextKey ControlMusic{"Control", "music", ""};
inline constexpr IntKey ControlColor{"Control", "color", 0xC0C0C0};
inline constexpr BoolKey ControlEvent{"Control", "Event", true};
inline constexpr IntKey ControlLoginCount{"Control", "LoginCount", 3};
inline constexpr BoolKey ControlUserCancel{"Control", "UserCancel", false};
inline constexpr BoolKey ControlUserList{"Control", "UserList", true};
inline constexpr BoolKey ControlModifyPass{"Control", "modifypass", true};
inline constexpr TextKey ControlAppTitle{"Control", "AppTitle", ""};
inline constexpr BoolKey ControlLog{"control", "log", false};

inline constexpr BoolKey SplashDisplay{"Splash", "Display", true};
inline constexpr IntKey SplashWidth{"Splash", "Width", 344};
inline constexpr IntKey SplashHeight{"Splash", "Height", 233};
inline constexpr TextKey SplashFileName{"Splash", "FileName", ""};
inline constexpr BoolKey SplashUserName{"Splash", "UserName", true};

inline constexpr TextKey LoginUserName{"Login", "UserName", "admin"};

inline constexpr TextKey ApplicationBackgroundPict{"Application", "BackgroundPict", ""};
inline constexpr IntKey ApplicationBackgroundColor{"Application", "BackgroundColor", clBtnFace};
inline constexpr TextKey ApplicationHelp{"Application", "help", "泽尔用户手册.doc"};
inline constexpr TextKey ApplicationMusic{"Application", "music", "music.mp3"};
inline constexpr BoolKey ApplicationEveryday{"application", "everyday", true}; // tip of the day at start

inline constexpr IntKey OutlookStyle{"Outlook", "style", 8};
inline constexpr BoolKey OutlookVisible{"Outlook", "visible", true};

inline constexpr IntKey MessageTime{"Message", "Time", 5};

inline constexpr TextKey HttpAddress{"Http", "Address", ""};

inline constexpr const char* OpenFileSection = "OpenFile";
inline constexpr const char* RecentFileKeyPrefix = "RecentFile"; // followed by 0 .. 19
inline constexpr int RecentFileCount = 20;

inline constexpr TextKey DatabaseServerName{"DATABASE", "SERVERNAME", "127.0.0.1"};
inline constexpr TextKey DatabaseUserName{"DATABASE", "USERNAME", "sa"};
inline constexpr TextKey DatabaseName{"DATABASE", "DATABASENAME", ""};
inline constexpr TextKey DatabasePassword{"DATABASE", "PASSWORD", "804297"}; // stored in the +123 form
inline constexpr IntKey DatabaseTimeout{"DATABASE", "Timeout", 2};
inline constexpr IntKey DatabaseServerId{"DATABASE", "ServerId", 0};

inline constexpr BoolKey DownloadDocDir{"download", "DOCDIR", false};
inline constexpr TextKey DownloadAddress{"download", "address", "localhost"};
inline constexpr TextKey DownloadPort{"download", "port", "21"};
inline constexpr TextKey DownloadUserName{"download", "username", "administrator"};
inline constexpr TextKey DownloadPassword{"download", "password", ""};

inline constexpr BoolKey ImportControlSize{"Import", "ControlSize", true};
inline constexpr IntKey ImportSize{"Import", "Size", 100};

inline constexpr IntKey VobnSkinID{"vobn", "SkinID", 7};

// Keys in sections named by a file path, an application title or a table name.
inline constexpr const char* AccessPasswordKey = "PWD";  // section: the Access file path
inline constexpr const char* GridColorKey = "GridColor"; // section: application title or table

// ---- "ini\zel.ini" (sections named by the application title unless said otherwise) ----
inline constexpr const char* FieldListKey = "FieldList";
inline constexpr const char* CalcFieldCountKey = "CalcFieldCount";
inline constexpr const char* CalcFieldKeyPrefix = "CalcField"; // CalcField0 .. CalcField10
inline constexpr const char* ClassFieldKeys[3] = {"ClassField", "ClassField1", "ClassField2"};
inline constexpr const char* ClassDisplayKey = "ClassDisplay";
inline constexpr const char* GroupListKey = "GroupList";
inline constexpr const char* GroupYMDKey = "GroupYMD";
inline constexpr const char* DeptKey = "dept";
inline constexpr const char* RecordCountKey = "RecordCount";
inline constexpr const char* LineTopGridKey = "LineTopGrid";
inline constexpr const char* QueryFieldListKey = "QueryFieldList";
inline constexpr const char* UniqueKeyKey = "uniqueKey";
inline constexpr const char* AutoRefreshKey = "AutoRefresh";       // section: window caption
inline constexpr const char* CarryFieldListKey = "CarryFieldList"; // section: window caption
inline constexpr const char* GridFontSectionSuffix = "Grid";       // section: <title>Grid
inline constexpr BoolKey ViewGridTitleAlign{"Control", "GridTitleAlign", false};
inline constexpr BoolKey ViewCloseDataWindow{"Control", "CloseDataWindow", false};
inline constexpr TextKey ViewHCenterText{"Grid", "HCenterText", ""};
// The record forms' controls and labels.
inline constexpr IntKey ViewControlFontSize{"Control", "FontSize", 12};
inline constexpr TextKey ViewControlFontName{"Control", "FontName", "宋体"};
inline constexpr IntKey ViewFormBG{"Control", "FormBG", clBtnFace};
inline constexpr TextKey ViewImeName{"Control", "imename", ""};
inline constexpr BoolKey ViewLabelColon{"Label", "Colon", false};
inline constexpr BoolKey ViewLabelAlign{"Label", "LabelAlign", true};
inline constexpr IntKey ViewLabelLeft{"Label", "Left", 5};
// Sections named by the record form's caption.
inline constexpr bool ClassDisplayDefault = true;
inline constexpr const char* TreeviewWidthKey = "TreeviewWidth";
inline constexpr const char* TabStyleKey = "TabStyle";       // "0" tabs, "1" buttons, "2" flat buttons
inline constexpr const char* TabPositionKey = "TabPosition"; // "0" top, "1" bottom, "2" left, "3" right
inline constexpr TextKey ViewSkinFileName{"SKN", "FileName", ""};

} // namespace settings

} // namespace zel
