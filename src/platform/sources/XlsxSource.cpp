#include "platform/sources/XlsxSource.h"

#include "platform/sources/MemoryTable.h"
#include "platform/sources/SheetValues.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>
#include <zip.h>

namespace zel::sources {

namespace {

// Parts larger than this are refused: no sheet of a real import is near it, and a packed part
// that claims more would only exhaust memory.
constexpr zip_uint64_t MaxPartSize = zip_uint64_t(512) << 20;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// "AB12" -> column 27 (0-based 27), row 12 (1-based); false when it is no cell reference.
bool parseReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 0x80) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    *column = c - 1;
    *row = r;
    return true;
}

} // namespace

XlsxSource::XlsxSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z)
        fail(error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? QStringLiteral("不是xlsx工作簿，或者文件不完整（可能被截断）")
                                                             : QStringLiteral("文件打不开（错误%1）").arg(error));
    zip_ = z;

    // Sheets in workbook order, their parts through the workbook's relationships.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                const auto a = xml.attributes();
                QString target = a.value(QLatin1StringView("Target")).toString();
                if (target.startsWith(u'/'))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(a.value(QLatin1StringView("Id")).toString(), target);
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("工作簿的关系部件已损坏"));
    }
    {
        QXmlStreamReader xml(entry(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView d = xml.attributes().value(QLatin1StringView("date1904"));
                date1904_ = d == u"1" || d == u"true";
            } else if (xml.name() == u"sheet") {
                const auto a = xml.attributes();
                QString rid;
                for (const auto& attr : a) {
                    if (attr.name() == u"id")
                        rid = attr.value().toString();
                }
                const QString part = targets.value(rid);
                if (part.isEmpty())
                    fail(QStringLiteral("工作表“%1”找不到").arg(a.value(QLatin1StringView("name")).toString()));
                sheets_.append(a.value(QLatin1StringView("name")).toString());
                sheetParts_.append(part);
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("工作簿部件已损坏"));
    }
    if (zip_name_locate(z, "xl/sharedStrings.xml", 0) >= 0) {
        QXmlStreamReader xml(entry(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        int depth = 0; // inside <si>
        bool phonetic = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"si") {
                    depth = 1;
                    current.clear();
                } else if (xml.name() == u"rPh") {
                    phonetic = true;
                } else if (xml.name() == u"t" && depth && !phonetic) {
                    current += xml.readElementText();
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    sharedStrings_.append(current);
                    depth = 0;
                } else if (xml.name() == u"rPh") {
                    phonetic = false;
                }
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("共享字符串部件已损坏"));
    }
    if (zip_name_locate(z, "xl/styles.xml", 0) >= 0) {
        QXmlStreamReader xml(entry(QStringLiteral("xl/styles.xml")));
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt") {
                    const auto a = xml.attributes();
                    customDate.insert(a.value(QLatin1StringView("numFmtId")).toInt(), isDateFormatCode(a.value(QLatin1StringView("formatCode")).toString()));
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == u"xf" && inCellXfs) {
                    const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                    dateStyles_.append(customDate.contains(id) ? customDate.value(id) : isBuiltInDateFormat(id));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("样式部件已损坏"));
    }
}

XlsxSource::~XlsxSource()
{
    if (zip_)
        zip_discard(static_cast<zip_t*>(zip_));
}

void XlsxSource::fail(const QString& what) const
{
    throw SourceError(QStringLiteral("Excel文件“%1”不能读取：%2。").arg(QDir::toNativeSeparators(path_), what));
}

QByteArray XlsxSource::entry(const QString& name) const
{
    auto* z = static_cast<zip_t*>(zip_);
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), 0, &st) != 0)
        fail(QStringLiteral("缺少部件%1").arg(name));
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartSize)
        fail(QStringLiteral("部件%1太大").arg(name));
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f)
        fail(QStringLiteral("部件%1打不开").arg(name));
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size)
        fail(QStringLiteral("部件%1不完整（文件可能被截断）").arg(name));
    return out;
}

std::shared_ptr<ExternalTable> XlsxSource::table(const QString& name)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0)
        throw SourceError(QStringLiteral("Excel文件“%1”中没有工作表“%2”。").arg(QDir::toNativeSeparators(path_), name));

    QXmlStreamReader xml(entry(sheetParts_[index]));
    QList<QVariantList> grid;
    int nextRow = 1;
    auto rowAt = [&](int row) -> QVariantList& {
        while (grid.size() < row)
            grid.append(QVariantList());
        return grid[row - 1];
    };
    int currentRow = 0;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const QStringView r = xml.attributes().value(QLatin1StringView("r"));
            bool ok = true;
            currentRow = r.isEmpty() ? nextRow : r.toInt(&ok);
            if (!ok || currentRow < 1 || currentRow > MaxRows || currentRow < nextRow)
                fail(QStringLiteral("工作表“%1”的行号不对").arg(sheets_[index]));
            nextRow = currentRow + 1;
            nextColumn = 0;
        } else if (xml.name() == u"c") {
            if (currentRow == 0)
                fail(QStringLiteral("工作表“%1”的单元格不在行中").arg(sheets_[index]));
            const auto a = xml.attributes();
            int column = nextColumn, row = currentRow;
            const QStringView ref = a.value(QLatin1StringView("r"));
            if (!ref.isEmpty() && (!parseReference(ref, &column, &row) || row != currentRow))
                fail(QStringLiteral("工作表“%1”的单元格位置“%2”不对").arg(sheets_[index], ref.toString()));
            nextColumn = column + 1;
            const QString type = a.value(QLatin1StringView("t")).toString();
            const int style = a.value(QLatin1StringView("s")).toInt();
            QString raw;
            bool hasValue = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    raw = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is") {
                    QString text;
                    while (xml.readNextStartElement()) {
                        if (xml.name() == u"t") {
                            text += xml.readElementText();
                        } else if (xml.name() == u"r") {
                            while (xml.readNextStartElement()) {
                                if (xml.name() == u"t")
                                    text += xml.readElementText();
                                else
                                    xml.skipCurrentElement();
                            }
                        } else {
                            xml.skipCurrentElement();
                        }
                    }
                    raw = text;
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (xml.hasError())
                break;
            QVariant value;
            if (hasValue) {
                if (type == u"s") {
                    bool ok = false;
                    const int i = raw.toInt(&ok);
                    if (!ok || i < 0 || i >= sharedStrings_.size())
                        fail(QStringLiteral("工作表“%1”引用了不存在的共享字符串").arg(sheets_[index]));
                    value = sharedStrings_[i];
                } else if (type == u"str" || type == u"inlineStr") {
                    value = raw;
                } else if (type == u"b") {
                    value = raw.trimmed() == u"1";
                } else if (type == u"e") {
                    value = QVariant();
                } else {
                    bool ok = false;
                    const double d = raw.toDouble(&ok);
                    if (!ok)
                        fail(QStringLiteral("工作表“%1”的单元格“%2”不是数字").arg(sheets_[index], ref.toString()));
                    value = style >= 0 && style < dateStyles_.size() && dateStyles_[style] ? serialToDate(d, date1904_) : QVariant(d);
                }
            }
            if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
                QVariantList& cells = rowAt(row);
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = value;
            }
        }
    }
    if (xml.hasError())
        fail(QStringLiteral("工作表“%1”已损坏（%2）").arg(sheets_[index], xml.errorString()));
    // Rows up to the last one with a value; leading empty rows stay (the caption row is row 1).
    while (!grid.isEmpty() && grid.last().isEmpty())
        grid.removeLast();
    return sheetTable(sheets_[index], grid, QStringLiteral("Excel工作簿只能读取"));
}

} // namespace zel::sources
