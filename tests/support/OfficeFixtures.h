#pragma once
// The office tests' shared material: the fixture files made by public software (beside the
// repository in shared/fixtures, skipped when absent) and LibreOffice's own reading of the files
// we write (its conversion to text or CSV).

#include "platform/office/CsvCodec.h"
#include "platform/office/LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

using namespace zel;

namespace testsupport {

// A file of the shared fixtures ("templates/人员登记表.docx"), or empty when they are not there.
// The shared folder lies beside the clone (CI) or beside the folder of work trees.
inline QString sharedFixture(const QString& relative)
{
    for (const char* up : {"/../shared/fixtures/", "/../../shared/fixtures/"}) {
        const QString path = QDir::cleanPath(QStringLiteral(ZEL_SOURCE_DIR) + QLatin1String(up) + relative);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// A copy of the fixture in the folder (the fixtures are read-only).
inline QString copyFixture(const QString& relative, const QString& folder)
{
    const QString source = sharedFixture(relative);
    if (source.isEmpty())
        return {};
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// The text LibreOffice reads from a document (UTF-8 text export).
inline QString libreOfficeText(const QString& file)
{
    QTemporaryDir out;
    const QString made = zel::office::LibreOffice::convert(file, QStringLiteral("txt:Text (encoded):UTF8"), out.path());
    QFile f(made);
    f.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The rows LibreOffice reads from the first sheet of a workbook (CSV export, UTF-8, all cells
// as shown).
inline QList<QStringList> libreOfficeCsv(const QString& file)
{
    QTemporaryDir out;
    const QString made = zel::office::LibreOffice::convert(file,
                                                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                                           out.path());
    QFile f(made);
    f.open(QIODevice::ReadOnly);
    zel::office::CsvReader reader(QString::fromUtf8(f.readAll()));
    QList<QStringList> rows;
    while (!reader.atEnd())
        rows << reader.readRecord();
    return rows;
}

// A copy of the document as LibreOffice writes it after reading it (same format), so that our
// reader can check what LibreOffice understood.
inline QString libreOfficeResave(const QString& file, const QString& folder)
{
    return zel::office::LibreOffice::convert(file, QFileInfo(file).suffix(), folder);
}

} // namespace testsupport
