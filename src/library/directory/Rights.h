#pragma once
// What the logged-in user may do with an application and its fields: the six rights of
// usys_displist, the field rights of usys_dispfield, the owner of an application and the shared
// applications that everybody may open.

#include <QHash>
#include <QString>
#include <QStringList>

namespace zel {

// A user's rights on one application. The windows keep one each, all False until read.
struct TAppRights {
    bool Add = false;
    bool Delete = false;
    bool Browse = false;
    bool Update = false;
    bool Print = false;
    bool Export = false;
};

// What a user may do with the records a grid shows, as a window decides it from the user's rights
// and the application's modes.
struct RecordEditRights {
    bool add = true;
    bool update = true;
    bool remove = true;
};

// Reads the rights row of LoggedInUser on the application (id as text). Without a row, a shared
// application (shared: its registry row's ShareFlag) gets every right and otherwise the record is
// left as it was. A null right reads as False. When the library has no usys_displist table it is
// created and the application counts as having no row. Other database errors, and an id that is
// no number, throw zel::db::DbError.
void GetApplicationRights(const QString& appId, bool shared, TAppRights& rights);

// Whether the registry row with this id is a shared application (ShareFlag). No such row: false.
// Database errors throw.
bool ApplicationShared(int appId);

// Whether the user may change the records of the application with this title and id: the owner
// (CurrentUserName) always may, with owner set; otherwise the UpdateRight of the rights row of
// LoggedInUser decides (no row or null: no). Without system tables everybody is owner. Database
// errors throw.
bool CanUpdateApplication(const QString& title, int appId, bool& owner);

// Whether the user name owns the application with this title. Database errors throw.
bool IsApplicationOwner(const QString& title, const QString& userName);

// Whether the logged-in user may change the definitions of the application with this id (its
// details, layout): an administrator, or the owner (CurrentUserName) of the application. A
// registry that cannot be read grants nothing.
bool MayDefineApplication(int appId);

// Field rights of LoggedInUser on a field of the application with the number appId (AppIdNumber of
// its id text, which throws for a text that is no number). Writing is denied only by a row whose
// WriteRight is False or null; reading is allowed unless a row says otherwise (a null ReadRight
// denies it). An unreadable rights table denies nothing.
bool FieldWriteDenied(int appId, const QString& field);
bool FieldReadAllowed(int appId, const QString& field);

// The same field rights of LoggedInUser read at once for every field of one application, for a
// window that asks about all of its fields. Field names compare without letter case and trailing
// blanks.
class FieldRights {
public:
    explicit FieldRights(int appId);
    bool writeDenied(const QString& field) const; // FieldWriteDenied
    bool readAllowed(const QString& field) const; // FieldReadAllowed
    // The fields whose rights row denies reading, as the rows name them.
    QStringList unreadable() const;

private:
    struct Row {
        QString name;
        bool read = false;
        bool write = false;
    };
    QHash<QString, Row> rows_;
};

// The fields of the application with the number appId that the logged-in user may not read:
// none for an administrator (level 0) or an external source, else those FieldRights denies. Every
// window and output of the application's data leaves these fields out.
QStringList UnreadableFields(int appId);

// Replaces PermittedModules by the trimmed titles of the shared applications (ShareFlag 1 or -1).
// A database error ends the list silently with the titles read so far.
void LoadSharedApps();

// The query of one field right ("WriteRight" or "ReadRight") in the open library's dialect; the
// Oracle dialect writes the column uid between double quotes.
QString FieldRightSql(const QString& rightColumn);

} // namespace zel
