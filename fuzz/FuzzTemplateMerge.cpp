// The template merge: the input is a template an administrator chose, merged as a Word template
// (a docx: bookmarks, form fields, a detail table and a picture) and as an Excel template (an
// xlsx: one row per record) with two records, as the table window merges them. Every document
// the merge writes must read back. A template that cannot be used must end in OfficeError or
// TemplateError, never in a crash.

#include "FuzzSupport.h"

#include "library/output/TemplateOutput.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/OfficeError.h"
#include "platform/office/XlsxDocument.h"
#include "platform/sys/TempFolder.h"

#include <QBuffer>
#include <QImage>

using namespace zel;

using namespace zel::office;

namespace {

QByteArray picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class Records : public TemplateRecordSource {
public:
    QStringList fieldNames() const override { return {"姓名", "出生年月", "工资", "照片", "备注"}; }
    TemplateValue value(const QString& field) const override
    {
        using K = TemplateValue::Kind;
        const QString f = field.toUpper();
        if (f == u"姓名")
            return {K::Text, row_ ? QStringLiteral("李娜") : QStringLiteral("张三"), {}};
        if (f == u"出生年月")
            return {K::Date, row_ ? QStringLiteral("1990-11-23") : QString(), {}};
        if (f == u"工资")
            return {K::Number, row_ ? QStringLiteral("4876.25") : QStringLiteral("-0.5"), {}};
        if (f == u"照片") {
            static const QByteArray png = picture();
            return {K::Picture, {}, row_ ? png : QByteArray("not a picture")};
        }
        if (f == u"备注")
            return {K::Memo, QStringLiteral("外号\"小李飞刀\"\n第二行\t<甲>&"), {}};
        return {};
    }
    std::optional<DetailTable> detail(int n) const override
    {
        if (n != 1)
            return std::nullopt;
        return DetailTable{{"称谓", "姓名"}, {{"父亲", "张大"}, {"母亲", ""}}};
    }
    bool isEmpty() const override { return false; }
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool atEnd() const override { return row_ >= 2; }

private:
    int row_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The merged documents go below the cache folder: one of this run's own, emptied after
    // every input.
    static QTemporaryDir cache(QDir::tempPath() + QStringLiteral("/zel-fuzz-cache-XXXXXX"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Records records;
    try {
        const QList<WordMergeRule> rules = {
            {"姓名", "姓名"},     {"出生年月", "出生年月"}, {"出生年月", "日期大写,日期大写"},
            {"工资", "部门,2,3"}, {"照片", "照片"},         {"@GRID1", "@GRID1"},
            {"备注", "性别"}};
        WordMergeOptions options;
        options.recordCount = 2;
        options.formFields = size % 2 == 1;
        options.today = QDate(2024, 5, 6);
        for (const QString& file :
             MergeWordTemplate(fuzzsupport::inputFile("merge", QStringLiteral("模板.docx"), bytes), rules, records,
                               options))
            DocxDocument::load(file).text();
    } catch (const OfficeError&) {
    } catch (const TemplateError&) {
    }
    try {
        const QList<ExcelColumnRule> rules = {
            {"序号", "1"}, {"姓名", "2"}, {"工资*工资", "3"}, {"姓名,出生年月", "4"}, {"备注", "5"}};
        const ExcelMergeResult result = MergeExcelTemplate(fuzzsupport::inputFile("merge", QStringLiteral("模板.xlsx"),
                                                                                  bytes),
                                                           QStringLiteral("人员名册"), 3, rules, records);
        XlsxDocument book = XlsxDocument::load(result.file);
        book.rows(book.sheetIndex(QStringLiteral("人员名册")));
    } catch (const OfficeError&) {
    } catch (const TemplateError&) {
    }
    QDir(zel::sys::documentsDir()).removeRecursively();
    return 0;
}
