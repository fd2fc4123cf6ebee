/*
 * Passes opening documents and asking questions to replaceable hooks, and chooses where new
 * documents are written. Until the hooks are replaced, their defaults refuse: nothing opens and
 * questions are answered No. The path functions return names only; creating the file is left to
 * the caller.
 */
#include "library/core/OfficeHooks.h"

#include "library/core/Messages.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SafeFileName.h"
#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace zel {

// Returning false makes OpenDocument go on to its warning, which tells the user where the file is.
OpenDocumentFn OpenDocumentHook = [](const QString& file) {
    const QByteArray line = (QStringLiteral("open: ") + file + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    return false;
};

AskYesNoFn AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return false; };

PrintDocumentFn PrintDocumentHook;

bool OpenDocument(const QString& file)
{
    if (OpenDocumentHook && OpenDocumentHook(file))
        return true;
    ShowMessageBox(QStringLiteral("文件“%1”已生成，但没有能打开它的程序。").arg(QDir::toNativeSeparators(file)),
                   MessageIcon::Warning);
    return false;
}

bool AskYesNo(const QString& text, const QString& caption)
{
    return AskYesNo(text, MessageIcon::Question, caption);
}

// An empty hook counts as No, as calling an empty std::function would throw.
bool AskYesNo(const QString& text, MessageIcon icon, const QString& caption)
{
    return AskYesNoHook && AskYesNoHook(text, caption, icon);
}

QString NewOutputFolder()
{
    // Below the documents folder, which outlives the program: the user may still be editing the
    // document in the desktop's program when this program ends.
    QString root = zel::sys::documentsDir();
    if (root.isEmpty())
        root = zel::sys::programTempDir();
    QTemporaryDir dir(QDir(root).filePath(QStringLiteral("output-XXXXXX")));
    if (!dir.isValid())
        throw zel::office::OfficeError(
            QStringLiteral("文件夹“%1”中不能建立文件夹：%2").arg(QDir::toNativeSeparators(root), dir.errorString()));
    // Otherwise the destructor of dir would delete the folder on return.
    dir.setAutoRemove(false);
    return dir.path();
}

// The suffix is joined before the name is made safe, so both are covered.
QString NewOutputFile(const QString& name, const QString& suffix)
{
    return QDir(NewOutputFolder()).filePath(zel::office::safeFileName(name + suffix));
}

QString NewSavedDocument(const QString& name, const QString& suffix)
{
    const QString folder = zel::sys::savedDocumentsDir();
    if (folder.isEmpty())
        return NewOutputFile(name, suffix);
    return zel::sys::unusedFilePath(folder, zel::office::safeFileName(name + suffix));
}

} // namespace zel
