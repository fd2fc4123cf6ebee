/*
 * Holds the calculations and fixed rules that record windows apply to wages, balances, contracts,
 * birthdays and class lists. The functions keep no state and work from their arguments, except
 * that some birthday conditions leave the current date to the database. Sums of money stay in
 * whole units of Amount until a ratio is wanted, and rounding goes through one helper.
 */
#include "library/records/AppComputations.h"

#include "library/core/TextUtils.h"
#include "library/query/Conditions.h"

namespace zel {

namespace {

// units × numerator ÷ denominator, rounded half away from zero.
qint64 scaled(qint64 units, qint64 numerator, qint64 denominator)
{
    // The product is formed in 128 bits because units times numerator can exceed 64. Integer
    // division cuts towards zero, so half the denominator is added with the product's sign: 150 /
    // 100 gives 2 and -150 / 100 gives -2. The denominator must be positive.
    const __int128 product = __int128(units) * numerator;
    const __int128 half = denominator / 2;
    const __int128 q = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return qint64(q);
}

} // namespace

Amount WageTaxableAmount(Amount gross, const QList<Amount>& deductions)
{
    Amount j = gross;
    for (const Amount& d : deductions)
        j = j - d;
    // The result may be negative when the deductions and the fixed 1600 exceed the gross; WageTax
    // gives zero for that.
    return j - Amount::fromInteger(1600);
}

Amount WageTax(Amount taxable)
{
    const qint64 j = taxable.units();
    if (j <= 0)
        return Amount();
    const qint64 s = Amount::Scale;
    // Each limit belongs to the lower bracket. The fixed subtractions make the brackets meet: at
    // 2000, 10 % less 25 and 15 % less 125 both give 175. A changed rate or limit needs new
    // subtractions, or the tax jumps at the border.
    if (j <= 500 * s)
        return Amount::fromUnits(scaled(j, 5, 100));
    if (j <= 2000 * s)
        return Amount::fromUnits(scaled(j, 10, 100) - 25 * s);
    if (j <= 5000 * s)
        return Amount::fromUnits(scaled(j, 15, 100) - 125 * s);
    return Amount::fromUnits(scaled(j, 20, 100) - 375 * s);
}

QList<Amount> RunningBalances(const QList<BalanceRow>& rows)
{
    QList<Amount> balances;
    Amount balance;
    for (const BalanceRow& row : rows) {
        // A missing amount counts as zero, so a row with neither repeats the balance before it,
        // and the result keeps one entry per row.
        balance = balance + row.received.value_or(Amount()) - row.paid.value_or(Amount());
        balances << balance;
    }
    return balances;
}

double ContractAmount(double investment, double feeRatePercent)
{
    return investment * feeRatePercent / 100;
}

std::optional<double> FeeRatio(Amount fees, double contractAmount)
{
    // Without a contract amount there is no ratio; the division would give infinity or NaN.
    if (contractAmount == 0)
        return std::nullopt;
    return fees.toDouble() / contractAmount * 100;
}

std::optional<qint64> HospitalDays(const QDate& admitted, const QDate& discharged)
{
    if (!admitted.isValid() || !discharged.isValid())
        return std::nullopt;
    // Counts the nights between the dates: the same day gives 0, and a discharge before the
    // admission gives a negative number.
    return admitted.daysTo(discharged);
}

QString FileClassNumber(const QString& category, const QString& catalogue, const QString& file)
{
    return category + catalogue + QLatin1Char('-') + file;
}

QString AmountInCapitals(Amount amount)
{
    // Rounding to cents comes before the split, so a fraction that rounds up to 100 cents carries
    // into the whole part. Scale must be a multiple of 100 for the divisor to be exact.
    const qint64 cents = scaled(amount.units(), 1, Amount::Scale / 100);
    const qint64 whole = cents / 100;
    // For a negative amount both parts are negative or zero, so each loses its sign separately.
    // The fraction is padded to two digits: 5 cents are written ".05".
    const qint64 rest = cents % 100;
    const QString text = QString::number(whole < 0 ? -whole : whole) + QLatin1Char('.')
        + QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 2, 10, QLatin1Char('0'));
    return MoneyInWords(text);
}

int NextBirthdayMonth(const QDate& today)
{
    // December gives 12 % 12 + 1 = 1, so the year's end leads to January.
    return today.month() % 12 + 1;
}

const QStringList& MasterRepostTitles(DetailWindowKind window)
{
    // The lists differ in more than order: 客户资料 is only in this one and 礼品领用登记 only in the other.
    // Being static, they stay valid for callers that keep the reference.
    static const QStringList tableWindow{QStringLiteral("合同信息"), QStringLiteral("客户资料"),
                                         QStringLiteral("来访登记"), QStringLiteral("案件办理"),
                                         QStringLiteral("来信登记")};
    static const QStringList recordForm{QStringLiteral("合同信息"), QStringLiteral("礼品领用登记"),
                                        QStringLiteral("来访登记"), QStringLiteral("来信登记"),
                                        QStringLiteral("案件办理")};
    return window == DetailWindowKind::TableWindow ? tableWindow : recordForm;
}

bool RepostsMasterAfterDetail(DetailWindowKind window, const QString& title)
{
    return MasterRepostTitles(window).contains(title);
}

// Today and ThisMonth compare with the database server's or engine's clock, while the week ranges
// and NextMonth are worked out from `today`. The two can disagree when the clocks differ or when a
// caller passes another day.
QString BirthdayListCondition(BirthdayRange range, SqlDialect dialect, const QString& field, const QDate& today)
{
    const QString f = field;
    const bool oracle = dialect == SqlDialect::Oracle;
    const QString month = oracle ? QStringLiteral("extract(month from %1)").arg(f) : QStringLiteral("month(%1)").arg(f);
    const QString day = oracle ? QStringLiteral("extract(day from %1)").arg(f) : QStringLiteral("day(%1)").arg(f);
    QString now;
    switch (dialect) {
    case SqlDialect::Oracle:
        now = QStringLiteral("sysdate");
        break;
    case SqlDialect::SqlServer:
        now = QStringLiteral("getdate()");
        break;
    case SqlDialect::Jet:
        now = QStringLiteral("now");
        break;
    }
    const QString monthOfNow = oracle ? QStringLiteral("extract(month from %1)").arg(now)
                                      : QStringLiteral("month(%1)").arg(now);
    const QString dayOfNow = oracle ? QStringLiteral("extract(day from %1)").arg(now)
                                    : QStringLiteral("day(%1)").arg(now);
    switch (range) {
    case BirthdayRange::Today:
        return month + QLatin1Char('=') + monthOfNow + QStringLiteral(" and ") + day + QLatin1Char('=') + dayOfNow;
    case BirthdayRange::ThisWeek:
    case BirthdayRange::NextWeek: {
        QString condition;
        AnniversaryCondition(f, range == BirthdayRange::ThisWeek ? 0 : 1, condition, today);
        return condition;
    }
    case BirthdayRange::ThisMonth:
        return month + QLatin1Char('=') + monthOfNow + QLatin1Char(' ');
    case BirthdayRange::NextMonth:
        return month + QLatin1Char('=') + QString::number(NextBirthdayMonth(today));
    }
    return {};
}

QString StudentKeyField(const QString& table)
{
    // The Latin table name is matched in any case, the Chinese one exactly.
    if (table.compare(QLatin1String("T_JCYERXX"), Qt::CaseInsensitive) == 0 || table == QStringLiteral("幼儿信息"))
        return QStringLiteral("bh");
    return QStringLiteral("编号");
}

bool StudentListField(const QString& field)
{
    return field.compare(QStringLiteral("当前状态"), Qt::CaseInsensitive) != 0
        && field.compare(QLatin1String("state"), Qt::CaseInsensitive) != 0;
}

QStringList ClassChoices(const QStringList& classes, const QString& currentClass)
{
    QStringList choices;
    const QString current = currentClass.trimmed();
    for (const QString& c : classes) {
        const QString name = c.trimmed();
        // Names are compared after trimming, so " A" and "A" are one choice. The first occurrence
        // sets the order, and an empty current class excludes nothing further.
        if (!name.isEmpty() && name != current && !choices.contains(name))
            choices << name;
    }
    return choices;
}

} // namespace zel
