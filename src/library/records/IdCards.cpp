#include "library/records/IdCards.h"

#include "library/core/Clock.h"
#include "library/core/TextUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <array>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;

namespace zel {

QString IdCardNumber;
QString IdCardRegion;

namespace {

constexpr std::array<int, 17> Weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
const QString CheckCharacters = QStringLiteral("10x98765432");

const QString WrongLength = QStringLiteral("输入的身份证号码不对，应该是15或者18位");
const QString Invalid = QStringLiteral("输入身份证号码无效，请检查");

bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The number of two or more digits at a position, or -1 when they are not all digits.
int digitsAt(const QString& number, int position, int count)
{
    const QString part = number.mid(position, count);
    return part.size() == count && allDigits(part) ? part.toInt() : -1;
}

// The region of the first lookup that finds a row: six digits, four and "00", two and "0000".
void findRegion(const QString& number, QString& name, QString& nativePlace)
{
    const QStringList codes{number.left(6), number.left(4) + QStringLiteral("00"),
                            number.left(2) + QStringLiteral("0000")};
    try {
        zel::db::Connection& c = LibraryConnection();
        for (const QString& code : codes) {
            zel::db::Statement st = c.prepare(QStringLiteral("select * from SFZ where BM=:ID"),
                                              {{QStringLiteral("ID"), code}});
            if (!st.step())
                continue;
            name = st.value(QStringLiteral("DQ")).toString().trimmed();
            if (st.columnIndex(QStringLiteral("JG")) >= 0)
                nativePlace = st.value(QStringLiteral("JG")).toString().trimmed();
            return;
        }
    } catch (const DbError&) {
        // No library open, or no region table in it: the report has no region.
    }
}

QDate birthDate(const QString& number18)
{
    // A year with an "X" among its digits is no date (QDate would take the -1 of digitsAt as 1 BC).
    const int year = digitsAt(number18, 6, 4);
    return year > 0 ? QDate(year, digitsAt(number18, 10, 2), digitsAt(number18, 12, 2)) : QDate();
}

// The first of the fields whose value is a date; invalid when none is.
QDate firstDate(const DataSet& source, const QString& first, const QString& second)
{
    for (const QString& name : {first, second}) {
        if (!FieldReadable(name, source))
            continue;
        const Field* f = source.fieldByName(name);
        if (!f->isNull() && !f->asString().trimmed().isEmpty())
            return f->asDateTime().date();
    }
    return {};
}

// Writes the field when the dataset has it; a value the field refuses leaves it as it was.
void setIfPresent(DataSet& source, const QString& name, const QVariant& value)
{
    try {
        if (Field* f = source.findField(name))
            f->setValue(value);
    } catch (const DbError&) {
        // The field does not take this value.
    } catch (const zel::db::Abort&) {
        // A handler of the dataset refused the change.
    }
}

void fillYears(DataSet& source, const QString& target, const QString& first, const QString& second)
{
    if (!source.findField(target))
        return;
    try {
        const QDate date = firstDate(source, first, second);
        if (date.isValid())
            source.fieldByName(target)->setValue(YearsToToday(date));
    } catch (const std::exception&) {
        // No such field, or a value that is no date: the target stays as it is.
    } catch (const zel::db::Abort&) {
        // A handler of the dataset refused the change.
    }
}

} // namespace

QChar IdCardCheckCharacter(const QString& number)
{
    const QString digits = number.left(17);
    if (digits.size() != 17 || !allDigits(digits))
        return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (digits.at(i).unicode() - u'0') * Weights[size_t(i)];
    return CheckCharacters.at(sum % 11);
}

bool IdCardCheckCharacterWrong(const QString& number)
{
    const QString n = number.trimmed();
    const QChar expected = IdCardCheckCharacter(n);
    return n.size() == 18 && !expected.isNull() && n.at(17).toUpper() != expected.toUpper();
}

QString Convert15To18(const QString& number)
{
    if (number.size() != 15 || !allDigits(number))
        return {};
    const QString digits = number.left(6) + QStringLiteral("19") + number.mid(6);
    return digits + IdCardCheckCharacter(digits);
}

bool IdCardInfo(const QString& number, QString& report)
{
    IdCardNumber.clear();
    IdCardRegion.clear();
    const QString typed = number.trimmed();
    const bool converted = typed.size() == 15;
    const QString n = converted ? Convert15To18(typed) : typed;
    if (n.size() != 18) {
        report = WrongLength;
        return false;
    }
    const int month = digitsAt(n, 10, 2);
    const int day = digitsAt(n, 12, 2);
    bool charactersValid = true;
    for (const QChar c : n)
        if ((c < u'0' || c > u'9') && c != u'X' && c != u'x')
            charactersValid = false;
    const int sexDigit = digitsAt(n, 16, 1);
    if (month < 1 || month > 12 || day < 1 || day > 31 || !charactersValid || sexDigit < 0) {
        report = Invalid;
        return false;
    }

    QString regionName;
    findRegion(n, regionName, IdCardRegion);

    QStringList lines{QStringLiteral("查身份证：") + typed};
    if (!regionName.isEmpty())
        lines << QStringLiteral("原户籍地：") + regionName;
    lines << QStringLiteral("出生日期：") + n.mid(6, 4) + QStringLiteral("年") + n.mid(10, 2) + QStringLiteral("月")
            + n.mid(12, 2) + QStringLiteral("日");
    if (converted)
        lines << QStringLiteral("新身份证：") + n;
    lines << (sexDigit % 2 == 1 ? QStringLiteral("性　  别：男") : QStringLiteral("性　  别: 女"));
    report = lines.join(QStringLiteral("\r\n"));

    IdCardNumber = n;
    return birthDate(n).isValid();
}

void FillFromIdNumber(DataSet& source, const QString& title)
{
    // Without a 身份证号 in this dataset only the ages are counted.
    if (const Field* idField = source.findField(QStringLiteral("身份证号")))
        try {
            const QString number = idField->asString().trimmed();
            QString report;
            if (number.isEmpty() || !IdCardInfo(number, report))
                return; // nothing to derive, not even the ages
            // Each field on its own: a table without one of them still gets the others.
            const QDate birth = birthDate(IdCardNumber);
            setIfPresent(source, QStringLiteral("出生年月"), birth);
            setIfPresent(source, QStringLiteral("出生日期"), birth);
            if (!IdCardRegion.isEmpty())
                setIfPresent(source, QStringLiteral("籍贯"), IdCardRegion);
            setIfPresent(source, QStringLiteral("性别"),
                         digitsAt(IdCardNumber, 16, 1) % 2 == 1 ? QStringLiteral("男") : QStringLiteral("女"));
        } catch (const std::exception&) {
            // A value that cannot be read: only the ages are counted.
        }

    FillAgeAndSeniority(source);

    if (title != QStringLiteral("人员档案"))
        return;
    try {
        const QDate birth = source.fieldByName(QStringLiteral("出生年月"))->asDateTime().date();
        const QString sex = source.fieldByName(QStringLiteral("性别"))->asString().trimmed();
        const int years = sex == QStringLiteral("男") ? 60 : sex == QStringLiteral("女") ? 50 : 0;
        if (birth.isValid() && years > 0) {
            const QDate retirement = birth.addYears(years);
            source.fieldByName(QStringLiteral("退休时间"))
                ->setValue(
                    QStringLiteral("%1/%2/%3").arg(retirement.year()).arg(retirement.month()).arg(retirement.day()));
        }
    } catch (const std::exception&) {
        // No birth date or no retirement field in this table.
    } catch (const zel::db::Abort&) {
        // A handler of the dataset refused the change.
    }
}

void FillAgeAndSeniority(DataSet& source)
{
    fillYears(source, QStringLiteral("年龄"), QStringLiteral("出生年月"), QStringLiteral("出生日期"));
    fillYears(source, QStringLiteral("工龄"), QStringLiteral("工作时间"), QStringLiteral("参加工作时间"));
}

int YearsToToday(const QDate& date)
{
    if (!date.isValid())
        throw ConversionError(QStringLiteral("不是有效的日期"));
    return YearsBetween(date, CurrentDate());
}

int YearsBetween(const QDate& date, const QDate& today)
{
    int years = today.year() - date.year();
    if (today.month() > date.month() || (today.month() == date.month() && today.day() > date.day()))
        ++years;
    return years;
}

bool FieldReadable(const QString& name, const DataSet& source)
{
    try {
        const Field* f = source.findField(name);
        if (!f)
            return false;
        f->value();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace zel
