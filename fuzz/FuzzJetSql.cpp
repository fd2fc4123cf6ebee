// Jet SQL tokenizer and translator: the input is one statement. Text that is no statement of the
// dialect must end in DbError, never in a crash.

#include "platform/db/DbTypes.h"
#include "platform/db/JetTokenizer.h"
#include "platform/db/JetTranslator.h"

#include <cstdint>

using namespace zel::db;

namespace {

// A catalog that knows every name: tables in lower case, columns starting with "t" as texts,
// so that the translator's reading ahead for the tables of a SELECT runs on every input.
class FuzzCatalog : public JetCatalog {
public:
    QString tableName(QStringView written) const override { return written.toString().toLower(); }
    QString columnName(QStringView, QStringView written, bool* text) const override
    {
        *text = written.startsWith(u't', Qt::CaseInsensitive);
        return written.toString();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    JetTokenizer::parseDateLiteral(sql);
    try {
        JetTokenizer::tokenize(sql);
    } catch (const DbError&) {
    }
    try {
        const JetTranslation t = JetTranslator::translate(sql);
        if (!t.boolComparisons.isEmpty())
            t.sqlWithBoolParams(QList<bool>(t.params.size(), true));
    } catch (const DbError&) {
    }
    try {
        const JetTranslation t = JetTranslator::translate(sql, SqlTarget::PostgreSQL);
        if (!t.boolComparisons.isEmpty())
            t.sqlWithBoolParams(QList<bool>(t.params.size(), true));
    } catch (const DbError&) {
    }
    try {
        const FuzzCatalog catalog;
        const JetTranslation t = JetTranslator::translate(sql, SqlTarget::PostgreSQL, &catalog);
        if (!t.boolComparisons.isEmpty())
            t.sqlWithBoolParams(QList<bool>(t.params.size(), true));
    } catch (const DbError&) {
    }
    return 0;
}
