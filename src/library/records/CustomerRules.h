#pragma once
// Rules of the customer tables with fixed names that the table window and the record forms
// apply: totals and statuses computed from related tables before a record is posted, and the
// housekeeping of equipment loans, scrapping and departed cadres. They work on the library
// connection; none shows a message.
//
// Money totals are exact: each stored value is read as a decimal with four places (the scale of
// the library's currency columns) into a whole number of ten-thousandths, and these are added
// as 64-bit integers. Integers and texts are read digit by digit; a floating-point value is
// rounded to the nearest ten-thousandth, which gives back exactly the decimal that was stored
// (0.1 + 0.2 is 0.3). Summing in SQL would add binary fractions instead. ConversionError is
// declared in TextUtils.h.

#include <QString>
#include <optional>

namespace zel {

// An exact decimal amount with four places.
class Amount {
public:
    static constexpr int Places = 4;
    static constexpr qint64 Scale = 10000;

    constexpr Amount() = default;
    static constexpr Amount fromUnits(qint64 tenThousandths) { return Amount(tenThousandths); }
    // "12", "-0.5", " 3.14159 " (rounded half away from zero to four places: 3.1416). A blank
    // text is 0. Anything else, or more than fourteen integer digits, throws ConversionError.
    static Amount fromText(const QString& text);
    // Throws ConversionError for a value beyond the range.
    static Amount fromInteger(qint64 value);
    static Amount fromDouble(double value);

    qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / Scale; }
    // Without trailing zeros: "0.3", "-12.05", "7".
    QString toString() const;

    // Throw ConversionError on overflow.
    Amount operator+(Amount other) const;
    Amount operator-(Amount other) const;
    bool operator==(const Amount&) const = default;

private:
    constexpr explicit Amount(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

// The contract's fees: the sum of 收费 of 合同收费 where 合同号 is the number; 0 without rows.
// A failing statement throws zel::db::DbError, a value that is no number ConversionError.
Amount ContractFeeTotal(const QString& contractNumber);

// The contract's account balance: the sum of 预交工资 less the sum of 支付工资 of 服务纪录表
// where 合同编号 is the number (an empty column counts 0); 0 without rows. Throws as
// ContractFeeTotal.
Amount ServiceBalance(const QString& contractNumber);

// The sum of the column of 出库明细 where 出库单号 is the bill number; 0 without rows. Throws as
// ContractFeeTotal.
Amount OutboundTotal(const QString& column, const QString& billNumber);

// 库存总数 of the gift in 可用库存信息 (the sum of its rows, the name compared as stored); none
// without a row. Throws as ContractFeeTotal.
std::optional<Amount> GiftStock(const QString& giftName);

// The sum of 来访人次 of 重访信息 where 案件编号 is the case number; 0 without rows and on any
// error.
Amount VisitTotal(const QString& caseNumber);

// The state of a case from its rows in the table: "失败" when one has 是否完结 "失败", else
// "办理中" when one has "办理中" or there is none, else "已办结". A failing statement throws
// zel::db::DbError.
QString CaseStatus(const QString& table, const QString& caseNumber);

// "是" when the table has more than one row of the case, else "否". A failing statement throws
// zel::db::DbError.
QString CaseRevisited(const QString& table, const QString& caseNumber);

// Fills the loan rows of 设备借出 that have no equipment name from the equipment register
// 设备管理, matched by the equipment number (设备编号, else 编号): the name (设备名称, else 名称),
// the class (设备分类, else 类别), and 型号, 出厂编号 and 生产厂家 where both tables have them.
// A loan whose number is not in the register is left as it is. All rows or none: a failing write
// throws zel::db::DbError and changes nothing.
void FillLoanFromEquipment();

// Removes from 设备管理 the equipment whose scrap request (设备报废申请) is approved (同意报废
// "同意"). False when the statement fails.
bool DeleteScrappedEquipment();

// Copies each approved scrap request that is not in 设备报废 yet into it: the columns both
// tables have, 审批日期 into 报废时间. A request that cannot be copied is skipped (it is tried
// again next time). False when the two tables cannot be read.
bool ArchiveScrapRequests();

// After an import into the table 干部离职: removes from 干部信息 and 干部信息_县处 each cadre
// whose name and unit (姓名 and 单位名称 together) match one departed row. Does nothing for any
// other table; a missing table is skipped.
void PurgeDepartedCadres(const QString& table);

} // namespace zel
