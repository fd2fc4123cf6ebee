/*
 * Maps column types in both directions between Jet or Paradox DDL and the declared type text that
 * an SQLite table stores. On the way in, jetColumnType looks a type name up without regard to case
 * and returns the text to declare together with the field type, size and flags. On the way back,
 * describeDeclaredType parses such a text and recovers the field type, size and Jet name from it,
 * keeping the results in a cache per thread. The two sides share no table, so a declared text
 * produced by the first has to be recognised by the chain of name tests in the second. Many
 * declared texts end in an extra TEXT or BLOB word, which gives the column the right SQLite
 * affinity and is cut off again when the Jet name is read back.
 */
#include "platform/db/JetTypes.h"

#include <QHash>

namespace zel::db {

namespace {

// Finer than FieldType, because the declared text has to keep distinctions the field type drops:
// Float, Double and Real all become FieldType::Float but are declared as FLOAT, DOUBLE and REAL.
enum class Kind {
    VarChar,
    Char,
    Memo,
    FmtMemo,
    Bit,
    Integer,
    SmallInt,
    TinyInt,
    BigInt,
    Float,
    Double,
    Real,
    Currency,
    Decimal,
    DateTime,
    Date,
    Time,
    Image,
    Graphic,
    Blob,
    Binary,
    VarBinary,
    Guid,
    Counter
};

// Many spellings lead to one Kind. The keys must be in lower case, since the lookup lowers the
// name it is given; a key with a capital letter would never be found. The table is built once, on
// first use.
const QHash<QString, Kind>& ddlNames()
{
    static const QHash<QString, Kind> names = {
        {QStringLiteral("varchar"), Kind::VarChar},
        {QStringLiteral("nvarchar"), Kind::VarChar},
        {QStringLiteral("varchar2"), Kind::VarChar},
        {QStringLiteral("string"), Kind::VarChar},
        {QStringLiteral("char"), Kind::Char},
        {QStringLiteral("nchar"), Kind::Char},
        {QStringLiteral("character"), Kind::Char},
        {QStringLiteral("alphanumeric"), Kind::VarChar},
        {QStringLiteral("text"), Kind::Memo}, // "text(n)" is a sized text: see below
        {QStringLiteral("memo"), Kind::Memo},
        {QStringLiteral("longtext"), Kind::Memo},
        {QStringLiteral("longchar"), Kind::Memo},
        {QStringLiteral("note"), Kind::Memo},
        {QStringLiteral("ntext"), Kind::Memo},
        {QStringLiteral("clob"), Kind::Memo},
        {QStringLiteral("fmtmemo"), Kind::FmtMemo},
        {QStringLiteral("bit"), Kind::Bit},
        {QStringLiteral("boolean"), Kind::Bit},
        {QStringLiteral("yesno"), Kind::Bit},
        {QStringLiteral("logical"), Kind::Bit},
        {QStringLiteral("logical1"), Kind::Bit},
        {QStringLiteral("int"), Kind::Integer},
        {QStringLiteral("integer"), Kind::Integer},
        {QStringLiteral("long"), Kind::Integer},
        {QStringLiteral("int4"), Kind::Integer},
        {QStringLiteral("integer4"), Kind::Integer},
        {QStringLiteral("smallint"), Kind::SmallInt},
        {QStringLiteral("short"), Kind::SmallInt},
        {QStringLiteral("int2"), Kind::SmallInt},
        {QStringLiteral("integer2"), Kind::SmallInt},
        {QStringLiteral("tinyint"), Kind::TinyInt},
        {QStringLiteral("byte"), Kind::TinyInt},
        {QStringLiteral("integer1"), Kind::TinyInt},
        {QStringLiteral("bigint"), Kind::BigInt},
        {QStringLiteral("float"), Kind::Float},
        {QStringLiteral("double"), Kind::Double},
        {QStringLiteral("float8"), Kind::Double},
        {QStringLiteral("ieeedouble"), Kind::Double},
        {QStringLiteral("number"), Kind::Double},
        {QStringLiteral("real"), Kind::Real},
        {QStringLiteral("single"), Kind::Real},
        {QStringLiteral("float4"), Kind::Real},
        {QStringLiteral("ieeesingle"), Kind::Real},
        {QStringLiteral("currency"), Kind::Currency},
        {QStringLiteral("money"), Kind::Currency},
        {QStringLiteral("smallmoney"), Kind::Currency},
        {QStringLiteral("decimal"), Kind::Decimal},
        {QStringLiteral("numeric"), Kind::Decimal},
        {QStringLiteral("dec"), Kind::Decimal},
        {QStringLiteral("datetime"), Kind::DateTime},
        {QStringLiteral("timestamp"), Kind::DateTime},
        {QStringLiteral("smalldatetime"), Kind::DateTime},
        {QStringLiteral("date"), Kind::Date},
        {QStringLiteral("time"), Kind::Time},
        {QStringLiteral("image"), Kind::Image},
        {QStringLiteral("longbinary"), Kind::Image},
        {QStringLiteral("oleobject"), Kind::Image},
        {QStringLiteral("general"), Kind::Image},
        {QStringLiteral("graphic"), Kind::Graphic},
        {QStringLiteral("blob"), Kind::Blob},
        {QStringLiteral("binary"), Kind::Binary},
        {QStringLiteral("varbinary"), Kind::VarBinary},
        {QStringLiteral("guid"), Kind::Guid},
        {QStringLiteral("uniqueidentifier"), Kind::Guid},
        {QStringLiteral("counter"), Kind::Counter},
        {QStringLiteral("autoincrement"), Kind::Counter},
        {QStringLiteral("autoinc"), Kind::Counter},
        {QStringLiteral("identity"), Kind::Counter},
    };
    return names;
}

// Gives the size for character and binary types alike: 255 when the DDL names none, otherwise the
// first argument. An explicit zero or negative size throws instead of falling back to 255, so
// "varchar(0)" is an error while "varchar" is VARCHAR(255).
int textSize(const QList<int>& args)
{
    const int n = args.isEmpty() ? 255 : args.first();
    if (n <= 0)
        throw DbError(QStringLiteral("Invalid text size %1").arg(n));
    return n;
}

// The word TEXT in the declared text matters to SQLite, which derives a column's affinity from the
// words it finds there. MEMO alone matches none of its rules and would get NUMERIC affinity,
// turning a text such as "007" into the number 7.
JetColumnType memo(FieldType type = FieldType::Memo)
{
    JetColumnType t;
    t.declared = type == FieldType::FmtMemo ? QStringLiteral("FMTMEMO TEXT") : QStringLiteral("MEMO TEXT");
    t.type = type;
    t.text = true;
    return t;
}

// Serves the types whose declared text is fixed. It leaves the text and autoIncrement flags at
// their defaults, so a caller that needs one sets it on the result, as the Counter case does.
JetColumnType plain(const char* declared, FieldType type, int size = 0)
{
    JetColumnType t;
    t.declared = QLatin1String(declared);
    t.type = type;
    t.size = size;
    return t;
}

} // namespace

JetColumnType jetColumnType(const QString& typeName, const QList<int>& args)
{
    // The error for an unknown name quotes it as the caller wrote it, not in lower case.
    const auto it = ddlNames().constFind(typeName.toLower());
    if (it == ddlNames().constEnd())
        throw DbError(QStringLiteral("Unknown column type: %1").arg(typeName));
    switch (*it) {
    case Kind::VarChar:
    case Kind::Char: {
        const int n = textSize(args);
        JetColumnType t;
        const bool fixed = *it == Kind::Char;
        t.declared = QStringLiteral("%1(%2)").arg(fixed ? u"CHAR" : u"VARCHAR").arg(n);
        t.type = fixed ? FieldType::FixedChar : FieldType::String;
        t.size = n;
        t.text = true;
        return t;
    }
    case Kind::Memo:
        // Only the spelling "text" turns into a sized type: "text(50)" goes through the varchar
        // case and becomes VARCHAR(50), with the same size check. The other memo names ignore
        // their arguments, so "memo(50)" is still a plain memo.
        if (!args.isEmpty() && typeName.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
            return jetColumnType(QStringLiteral("varchar"), args);
        return memo();
    case Kind::FmtMemo:
        return memo(FieldType::FmtMemo);
    case Kind::Bit:
        return plain("BIT", FieldType::Boolean);
    case Kind::Integer:
        return plain("INTEGER", FieldType::Integer);
    case Kind::SmallInt:
        return plain("SMALLINT", FieldType::SmallInt);
    case Kind::TinyInt:
        return plain("TINYINT", FieldType::Word);
    case Kind::BigInt:
        return plain("BIGINT", FieldType::LargeInt);
    case Kind::Float:
        return plain("FLOAT", FieldType::Float);
    case Kind::Double:
        return plain("DOUBLE", FieldType::Float);
    case Kind::Real:
        return plain("REAL", FieldType::Float);
    case Kind::Currency:
        return plain("CURRENCY", FieldType::Currency);
    // The size of a decimal field is its scale; the precision survives only in the declared text.
    // "decimal(10,2)" gives DECIMAL(10,2) with size 2, and a bare "decimal" gives DECIMAL(18,0)
    // with size 0.
    case Kind::Decimal: {
        const int p = args.size() > 0 ? args[0] : 18;
        const int s = args.size() > 1 ? args[1] : 0;
        JetColumnType t;
        t.declared = QStringLiteral("DECIMAL(%1,%2)").arg(p).arg(s);
        t.type = FieldType::BCD;
        t.size = s;
        return t;
    }
    case Kind::DateTime:
        return plain("DATETIME TEXT", FieldType::DateTime);
    case Kind::Date:
        return plain("DATE TEXT", FieldType::Date);
    case Kind::Time:
        return plain("TIME TEXT", FieldType::Time);
    case Kind::Image:
        return plain("IMAGE BLOB", FieldType::Blob);
    case Kind::Graphic:
        return plain("GRAPHIC BLOB", FieldType::Graphic);
    // The length n is not kept in any of these results; only the number of arguments and the
    // subtype decide. BLOB(240,3) is declared as FMTMEMO TEXT, and BLOB(240,2) as a plain BLOB.
    case Kind::Blob:
        // Paradox blobs: BLOB(n) and BLOB(n, 1) are memos, BLOB(n, 3) formatted memos and
        // BLOB(n, 5) graphics; a plain BLOB and the other subtypes hold bytes.
        if (args.size() == 1 || (args.size() >= 2 && args[1] == 1))
            return memo();
        if (args.size() >= 2 && args[1] == 3)
            return memo(FieldType::FmtMemo);
        if (args.size() >= 2 && args[1] == 5)
            return plain("GRAPHIC BLOB", FieldType::Graphic);
        return plain("BLOB", FieldType::Blob);
    case Kind::Binary:
    // The BLOB word after the size keeps SQLite from converting the stored bytes. Reading back,
    // "VARBINARY(16) BLOB" yields the Jet name VARBINARY(16) and size 16.
    case Kind::VarBinary: {
        const int n = textSize(args);
        const bool var = *it == Kind::VarBinary;
        JetColumnType t;
        t.declared = QStringLiteral("%1(%2) BLOB").arg(var ? u"VARBINARY" : u"BINARY").arg(n);
        t.type = var ? FieldType::VarBytes : FieldType::Bytes;
        t.size = n;
        return t;
    }
    // The size 38 is repeated in describeUncached for GUID, so the two have to change together.
    case Kind::Guid: {
        JetColumnType t = plain("GUID TEXT", FieldType::String, 38);
        return t;
    }
    // Declared exactly as INTEGER because SQLite makes a primary key an alias of the rowid only
    // for that type name. The declared text is therefore the same as for an ordinary integer, and
    // describeDeclaredType reports Integer for it; the counter is known only from the type and
    // flag set here.
    case Kind::Counter: {
        JetColumnType t = plain("INTEGER", FieldType::AutoInc);
        t.autoIncrement = true;
        return t;
    }
    }
    // Every Kind returns inside the switch. A Kind added without a case would end up here and
    // yield an empty declared text instead of an error.
    return {};
}

namespace {

// Declared ahead because the cache below calls it before its definition; both unnamed namespace
// blocks are one and the same within this source file.
DeclaredTypeInfo describeUncached(const QString& declared);

} // namespace

DeclaredTypeInfo describeDeclaredType(const QString& declared)
{
    // Every statement describes its columns: a library has few declared types, each read once
    // per thread.
    thread_local QHash<QString, DeclaredTypeInfo> known;
    // The key is the exact text, so "varchar(10)" and "VARCHAR(10)" take two entries. Being per
    // thread, the cache needs no lock.
    if (const auto it = known.constFind(declared); it != known.cend())
        return *it;
    DeclaredTypeInfo info = describeUncached(declared);
    // Caps the memory used when the declared texts vary without end. Once full, nothing is
    // evicted: known texts are still served and new ones are parsed on each call.
    if (known.size() < 4096)
        known.insert(declared, info);
    return info;
}

namespace {

DeclaredTypeInfo describeUncached(const QString& declared)
{
    DeclaredTypeInfo info;
    const QString d = declared.trimmed();
    if (d.isEmpty())
        return info;

    // Split "NAME(args) AFFINITY" into the name, its arguments and the affinity word.
    int i = 0;
    while (i < d.size() && (d[i].isLetterOrNumber() || d[i] == u'_'))
        ++i;
    const QString name = d.left(i).toUpper();
    QList<int> args;
    int rest = i;
    while (rest < d.size() && d[rest].isSpace())
        ++rest;
    // Arguments count only when the parenthesis follows the first word directly or after spaces.
    // Without a closing one, indexOf gives -1, no arguments are read and rest stays on the opening
    // parenthesis. An argument that is not a number becomes 0, which the tests below treat like a
    // missing size, so VARCHAR(MAX) gets 255.
    if (rest < d.size() && d[rest] == u'(') {
        const int close = d.indexOf(u')', rest);
        if (close > rest) {
            const auto parts = QStringView(d).mid(rest + 1, close - rest - 1).split(u',');
            for (const auto& p : parts)
                args.append(p.trimmed().toInt());
            rest = close + 1;
        }
    }
    // With "MEMO TEXT", rest stands at 5, the remainder is TEXT and the Jet name becomes MEMO.
    // With "VARCHAR(20)" nothing remains, so the whole text is the name. Other trailing words, as
    // in "DOUBLE PRECISION", also stay part of it.
    const QString affinityWord = d.mid(rest).trimmed().toUpper();
    const bool affinitySuffix = affinityWord == QLatin1String("TEXT") || affinityWord == QLatin1String("BLOB")
        || affinityWord == QLatin1String("REAL") || affinityWord == QLatin1String("INTEGER");
    info.jetName = affinitySuffix ? d.left(rest).trimmed() : d;

    const int n = args.isEmpty() ? 0 : args.first();
    auto set = [&](FieldType t, int size = 0, bool text = false) {
        info.type = t;
        info.size = size;
        info.text = text;
    };
    // TEXT with a size must be tested here, before the memo branch takes every other TEXT:
    // TEXT(50) is a string of 50, while TEXT and TEXT(0) are memos.
    if (name == u"VARCHAR" || name == u"NVARCHAR" || name == u"VARCHAR2" || (name == u"TEXT" && n > 0)
        || name == u"STRING")
        set(FieldType::String, n > 0 ? n : 255, true);
    else if (name == u"CHAR" || name == u"NCHAR" || name == u"CHARACTER")
        set(FieldType::FixedChar, n > 0 ? n : 255, true);
    else if (name == u"MEMO" || name == u"TEXT" || name == u"LONGTEXT" || name == u"NTEXT" || name == u"CLOB"
             || name == u"NOTE" || name == u"LONGCHAR")
        set(FieldType::Memo, 0, true);
    else if (name == u"FMTMEMO")
        set(FieldType::FmtMemo, 0, true);
    else if (name == u"GUID")
        set(FieldType::String, 38, true);
    else if (name == u"BIT" || name == u"BOOLEAN" || name == u"YESNO" || name == u"LOGICAL")
        set(FieldType::Boolean);
    else if (name == u"INTEGER" || name == u"INT" || name == u"LONG" || name == u"MEDIUMINT" || name == u"INT4")
        set(FieldType::Integer);
    else if (name == u"SMALLINT" || name == u"SHORT" || name == u"INT2")
        set(FieldType::SmallInt);
    else if (name == u"TINYINT" || name == u"BYTE")
        set(FieldType::Word);
    else if (name == u"BIGINT" || name == u"INT8")
        set(FieldType::LargeInt);
    else if (name == u"FLOAT" || name == u"DOUBLE" || name == u"REAL" || name == u"SINGLE" || name == u"NUMBER")
        set(FieldType::Float);
    else if (name == u"CURRENCY" || name == u"MONEY")
        set(FieldType::Currency);
    else if (name == u"DECIMAL" || name == u"NUMERIC")
        set(FieldType::BCD, args.size() > 1 ? args[1] : 0);
    else if (name == u"DATETIME" || name == u"TIMESTAMP")
        set(FieldType::DateTime);
    else if (name == u"DATE")
        set(FieldType::Date);
    else if (name == u"TIME")
        set(FieldType::Time);
    else if (name == u"BLOB" || name == u"IMAGE" || name == u"LONGBINARY" || name == u"OLEOBJECT")
        set(FieldType::Blob);
    else if (name == u"GRAPHIC")
        set(FieldType::Graphic);
    else if (name == u"BINARY")
        set(FieldType::Bytes, n);
    else if (name == u"VARBINARY")
        set(FieldType::VarBytes, n);
    else {
        // A type this library did not declare: fall back on SQLite's affinity rules.
        const QString u = d.toUpper();
        // The order follows SQLite, where INT wins over all later words: "FLOATING POINT" becomes
        // Integer because POINT contains INT. The whole text is searched, not just its first word.
        // "VARYING CHARACTER(30)" is a String of size 0, since its parenthesis does not follow the
        // first word. When nothing matches, the type stays at its default and only the Jet name is
        // filled in.
        if (u.contains(u"INT"))
            set(FieldType::Integer);
        else if (u.contains(u"CHAR") || u.contains(u"CLOB") || u.contains(u"TEXT"))
            set(FieldType::String, n, true);
        else if (u.contains(u"BLOB"))
            set(FieldType::Blob);
        else if (u.contains(u"REAL") || u.contains(u"FLOA") || u.contains(u"DOUB"))
            set(FieldType::Float);
    }
    return info;
}

} // namespace

} // namespace zel::db
