/*
 * Turns a zip archive into a list of named byte arrays and back, through libzip. Loading goes from
 * path to bytes to fromBytes, which first collects the stated sizes of the parts, has
 * packageRefusal judge them and then expands the parts into parts_. After that, lookups and
 * changes work on parts_ alone, through indexOf. toBytes builds a new archive in memory from
 * parts_, and save passes the finished bytes on to be written. Libzip failures are thrown as
 * OfficeError.
 */
#include "platform/office/ZipPackage.h"

#include "platform/base/PackageLimits.h"
#include "platform/office/OfficeError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <zip.h>

namespace zel::office {

namespace {

QString zipMessage(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

using zel::packages::MaxPackageBytes;

QString megabytes(qint64 bytes)
{
    // Whole units of 1048576 bytes, rounded down: 3000000 bytes give "2".
    return QString::number(bytes >> 20);
}

} // namespace

ZipPackage ZipPackage::load(const QString& path)
{
    // The size is checked before the file is read into memory. A missing file has size 0 here, so
    // it passes on to readWholeFile.
    const qint64 size = QFileInfo(path).size();
    if (size > MaxPackageBytes)
        throw OfficeError(QStringLiteral("文件“%1”超过%2 MB，不能读取。")
                              .arg(QDir::toNativeSeparators(path), megabytes(MaxPackageBytes)));
    return fromBytes(readWholeFile(path), path);
}

ZipPackage ZipPackage::fromBytes(const QByteArray& bytes, const QString& nameForMessages)
{
    const QString shown = QDir::toNativeSeparators(nameForMessages);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is not copied either, so bytes must outlive
    // the archive, which ends with this function.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        throw OfficeError(QStringLiteral("文件“%1”不能读取：%2").arg(shown, why));
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(source);
        zip_error_fini(&error);
        throw OfficeError(QStringLiteral("文件“%1”不是有效的 Office 文档（zip 格式）。").arg(shown));
    }
    zip_error_fini(&error);

    // The sizes the archive states are checked for all parts before any is expanded.
    struct Part {
        zip_uint64_t index;
        QString name;
        qint64 size;
        qint64 packed;
    };
    std::vector<Part> parts;
    std::vector<zel::packages::PartSize> sizes;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_uint64_t wanted = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // libzip fills in only the fields flagged in valid, so name and both sizes must be flagged
        // before they are read.
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || (stat.valid & wanted) != wanted)
            throw OfficeError(QStringLiteral("文件“%1”已损坏。").arg(shown));
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry
        // A size beyond any limit is kept as one past it (a stated size may not fit qint64).
        const qint64 size = stat.size > zip_uint64_t(MaxPackageBytes) ? MaxPackageBytes + 1 : qint64(stat.size);
        // The packed size is capped as well, so that the conversion to qint64 cannot overflow.
        sizes.push_back({name, size, qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(MaxPackageBytes)))});
        parts.push_back({zip_uint64_t(i), name, size, sizes.back().packed});
    }
    if (const QString refusal = zel::packages::packageRefusal(shown, sizes); !refusal.isEmpty())
        throw OfficeError(refusal);

    ZipPackage package;
    for (const Part& part : parts) {
        zip_file_t* file = zip_fopen_index(archive.get(), part.index, 0);
        if (!file)
            throw OfficeError(QStringLiteral("文件“%1”中的“%2”不能读取。").arg(shown, part.name));
        // A part expands to the size it states and no further (memory grows with what it holds).
        QByteArray data;
        char buffer[65536];
        zip_int64_t n;
        // The loop ends with n at 0 at the end of the part, negative on a read error, or positive
        // when a block would pass the stated size. A part stating 100000 bytes that arrives in
        // full blocks gives 65536, 34464 and then 0.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0 && data.size() + n <= part.size)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
        if (n != 0 || data.size() != part.size)
            throw OfficeError(QStringLiteral("文件“%1”中的“%2”已损坏。").arg(shown, part.name));
        package.parts_.emplace_back(part.name, std::move(data));
    }
    return package;
}

QByteArray ZipPackage::toBytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        throw OfficeError(QStringLiteral("内存不足，不能生成文档。"));
    }
    // On success the archive takes over the reference to target, and zip_close or zip_discard
    // gives it up.
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(target);
        throw OfficeError(QStringLiteral("内存不足，不能生成文档。"));
    }
    zip_source_keep(target); // still needed after the archive is closed
    // Always throws, so no caller goes on with the discarded archive. The message is a QString
    // made before the call, because zip_strerror points into the archive.
    auto fail = [&](const QString& why) {
        zip_discard(archive);
        zip_source_free(target);
        throw OfficeError(QStringLiteral("不能生成文档：%1").arg(why));
    };
    for (const auto& [name, data] : parts_) {
        zip_source_t* s = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s)
            fail(QString::fromLocal8Bit(zip_strerror(archive)));
        // On success the archive owns s; on failure it is still ours to free.
        if (zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            fail(QString::fromLocal8Bit(zip_strerror(archive)));
        }
    }
    // The parts are compressed and written only here, so their data in parts_ must stay unchanged
    // until now. A failed close leaves the archive open, and fail discards it.
    if (zip_close(archive) != 0)
        fail(QString::fromLocal8Bit(zip_strerror(archive)));

    QByteArray bytes;
    if (zip_source_open(target) != 0) {
        zip_source_free(target);
        throw OfficeError(QStringLiteral("不能生成文档。"));
    }
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    zip_source_close(target);
    zip_source_free(target);
    // Tested after the cleanup so that a read error releases target too.
    if (n < 0)
        throw OfficeError(QStringLiteral("不能生成文档。"));
    return bytes;
}

void ZipPackage::save(const QString& path) const
{
    writeFileAtomically(path, toBytes());
}

QByteArray ZipPackage::part(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : parts_[size_t(i)].second;
}

void ZipPackage::setPart(const QString& name, const QByteArray& bytes)
{
    // A part that is found keeps its place and its stored spelling: setting "Word/Document.xml"
    // over "word/document.xml" changes only the bytes.
    const int i = indexOf(name);
    if (i >= 0)
        parts_[size_t(i)].second = bytes;
    else
        parts_.emplace_back(name, bytes);
}

QStringList ZipPackage::partNames() const
{
    QStringList names;
    for (const auto& p : parts_)
        names << p.first;
    return names;
}

int ZipPackage::indexOf(const QString& name) const
{
    for (size_t i = 0; i < parts_.size(); ++i) {
        // Part names compare without regard to letter case in the package format.
        if (parts_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace zel::office
