#pragma once
// What the shell and the table window call in the record forms: the form openers and the QR-code
// picture writer.

#include "platform/base/Error.h"
#include "platform/db/DbTypes.h"

#include <QString>
#include <functional>

class QWidget;

namespace zel {
struct AppContext;
}
namespace zel::db {
class DataSet;
class Table;
} // namespace zel::db

// The record form "自定义窗体" (TfrmMdiChildNew) of one application, shown modally; returns when it
// is closed and freed. Arguments: the application, of which the form keeps its own copy; the
// table; a flag the form does not read (whether the table is in the library; the table window
// passes false); the caption (the application title or the table window's caption); the calling
// window's dataset, or none; the mode ("add", "edit", "display", or empty when the shell opens
// the form on its own query); the row filter (a condition without "where"); in the modes "edit"
// and "display", the record of that dataset the form starts on. The table goes to FormTableName,
// the row filter (joined with the user's department condition, rewritten by RewriteRowFilter) to
// the form's application. A form whose record query cannot be opened says why ("系统提示") and
// opens nothing.
void ShowMdiChildNew(const zel::AppContext& app, const QString& tableName, bool inLibrary, const QString& caption,
                     zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                     zel::db::Bookmark startRecord = zel::db::NoBookmark);

// The same form opened by a data window over its dataset, on the window's own application (app;
// only its application fields and its grouping preset count, the row filter is rowFilter); the
// current-application variables are neither read nor written.
void ShowMdiChildNewForApp(const zel::AppContext& app, const QString& tableName, const QString& caption,
                           zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                           zel::db::Bookmark startRecord = zel::db::NoBookmark);

// The design twin of the record form (TfrmDetail): the record form of the application laid out by
// an administrator over its records, with its design tool bar from the start, the title panel
// "【<title>】模块窗体设计" and no rights, group tree, templates or record commands; a record saved
// there passes the required and unique checks only. Same arguments as ShowMdiChildNew; the
// dictionary's "窗体设计" opens it standalone.
void ShowDetailForm(const zel::AppContext& app, const QString& tableName, bool inLibrary, const QString& caption,
                    zel::db::DataSet* dataSet, const QString& mode, const QString& rowFilter,
                    zel::db::Bookmark startRecord = zel::db::NoBookmark);

// Closes the window when it is a record form, without its closing question, as every window
// closes for a new login; false (nothing done) for any other window.
bool CloseRecordFormForRelogin(QWidget* window);

// What the record forms use of the main window, which fills it at its creation.
struct RecordFormHostSeams {
    // The main window's cursor on usys_system (Table1), positioned on the current application's
    // row by the opener; none outside the program.
    std::function<zel::db::Table*()> registry;
    // The form is made and about to be shown: the opener's wait panel and loading text go.
    std::function<void()> opened;
};
RecordFormHostSeams& RecordFormHost();

// The display twin of the record form (TfrmDisplayForm): the records of the application in its
// form layout, opened from a portal link, or its one record when the condition is
// " where id =<whole number>" (bound, never pasted into the statement; anything else but "" is
// refused with a message). It opens only for an application in PermittedModules (the portal's
// link rule, a visitor's too); without the application's update right, or for a visitor, every
// control is read-only. Rows filtered with the application's row filter (rewritten by
// RewriteRowFilter). Window bounds from the layout; a negative left or top maximises.
void ShowDisplayForm(const zel::AppContext& app, const QString& tableName, const QString& condition);

// The table of the record form being opened.
extern QString FormTableName;

// Why a QR-code picture was not written. The callers skip their QR step on it.
class QRCodeError : public zel::Error {
public:
    using Error::Error;
};

// Where SaveQRCodeBitmap writes a given file name. A Windows drive or rooted path ("c:\1.bmp")
// names no folder of this machine: the file goes to the program's temporary folder under its own
// name ("1.bmp"). A relative path is taken against the program folder; a native absolute path is
// used as it is. Empty when the name holds no file name.
QString QRCodeBitmapPath(const QString& fileName);

// Encodes text as a QR-code symbol (libqrencode, the smallest version that holds it) and writes it
// as a 24-bit BMP file: a square of (symbol width + 2 * margin) * moduleSize pixels, dark modules
// in the foreground colour, the rest in the background colour.
//   text           the text to encode: its UTF-8 bytes, or its GBK bytes when rawBytes is set
//   fileName       the file, placed by QRCodeBitmapPath
//   margin         quiet zone on each side, in modules (0 or more)
//   moduleSize     pixels per module (1 or more)
//   eightBit       nonzero: the bytes are one 8-bit segment; zero: the encoder analyses them
//                  (digits and capitals in their compact modes, the rest as 8-bit data)
//   caseSensitive  accepted and not used: the encoder always runs case-sensitive
//   structured     1: structured append, one symbol per file, named from fileName as given: stem +
//                  "-01" + ".bmp" and so on (the ".bmp" suffix keeps its letter case; a name of no
//                  more than 4 characters or without it gets "-01" appended); each name is then
//                  placed by QRCodeBitmapPath; any other value: one symbol
//   level          error-correction level: 0 L, 1 M, 2 Q, 3 H
//   rawBytes       see text
//   foreground, background  Delphi TColor values ($00BBGGRR, or a system colour)
// The table window passes (value, "c:\1.bmp", 2, 3, 0, 1, 0, 0, 0, 0, 0xFFFFFF): analysed UTF-8,
// level L, black on white, 3 pixels a module, a quiet zone of 2 modules.
// Throws QRCodeError, writing no file, for an empty text, a text too long for any symbol, a bad
// setting, or a file that cannot be written. A file is replaced as a whole or left as it was.
void SaveQRCodeBitmap(const QString& text, const QString& fileName, int margin, int moduleSize, int eightBit,
                      int caseSensitive, int structured, int level, int rawBytes, qint64 foreground, qint64 background);

// The BMP bytes of the one symbol SaveQRCodeBitmap would write for the text with the analysed
// UTF-8 encoding at level L, held in memory: the record's QR picture is stored from these, not
// through a file. Throws QRCodeError as SaveQRCodeBitmap does.
QByteArray QRCodeBitmapData(const QString& text, int margin, int moduleSize, qint64 foreground, qint64 background);
