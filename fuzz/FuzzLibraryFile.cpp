// Library files from elsewhere: the input is a file the user chose as a backup to restore or as
// a system-library file (".zeb") to update from. It is checked (CanOpenLibraryFile), restored
// over an open library when it passes, and read as a system-library file into that library.
// A file that is no library must be refused with the library unchanged; nothing crashes.

#include "FuzzSupport.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/maintenance/LibraryExchange.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"

using namespace zel;

using namespace zel::db;

namespace {

// An open library on a file of the fuzz folder, as it was before each input.
struct Library {
    TDModule module;
    QString path;
    QByteArray pristine;

    Library()
    {
        ResetGlobalState();
        DModule = &module;
        ShowMessageHook = [](const QString&, const QString&, MessageIcon) {};
        path = fuzzsupport::inputFile("library", QStringLiteral("库.zel"), {});
        QFile::remove(path);
        module.ADOConnection->open(LibraryConnectionString(path), true);
        CreateSystemTables();
        module.ADOConnection->execute(QStringLiteral("insert into usys_system (id, AppTitle) values (7, '人员档案')"));
        module.ADOConnection->close();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            abort();
        pristine = file.readAll();
        session().CurrentLibraryPath = path;
    }

    void reset()
    {
        module.ADOConnection->close();
        fuzzsupport::inputFile("library", QStringLiteral("库.zel"), pristine);
        module.ADOConnection->open(LibraryConnectionString(path));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Library library;
    library.reset();
    const QString file = fuzzsupport::inputFile("library", QStringLiteral("备份.zel"),
                                                QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const bool accepted = CanOpenLibraryFile(file);
    QString error;
    if (RestoreLibrary(file, error) && !accepted)
        abort(); // restored a file that is no library
    if (!library.module.ADOConnection->isOpen())
        abort(); // the library is left closed
    library.reset();
    UpdateFromSystemLibrary(true, true, file);
    if (!library.module.ADOConnection->isOpen() || library.module.ADOConnection->inTransaction())
        abort();
    return 0;
}
