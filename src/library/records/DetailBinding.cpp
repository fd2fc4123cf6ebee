/*
 * Ties detail tables to the current master record: links are read from usys_mastdetail, turned
 * into a condition on the detail's link fields and applied to the detail dataset. RefilterDetail
 * is where this meets: a zel::db::Table is read again with bound parameters, another dataset gets
 * a text filter, and a returned text means failure. The remaining functions serve the same rows:
 * they fill the link keys, choose the grid columns, send detail posts through RecordRules, guard
 * the rows by rights and save the master again after a change.
 */
#include "library/records/DetailBinding.h"

#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SqlText.h"
#include "library/query/Conditions.h"
#include "library/records/RecordRules.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Table.h"

using zel::db::Abort;
using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;

namespace zel {

QList<DetailLink> ReadDetailLinks(int applicationId, int* tablesFound)
{
    QList<DetailLink> links;
    int found = 0;
    try {
        LibraryQuery q(QStringLiteral("Select * from usys_mastdetail where id=:hostID order by detailid"),
                       {{QStringLiteral("hostID"), applicationId}});
        for (q.first(); !q.eof(); q.next()) {
            DetailLink link;
            link.table = q.trimmed(QStringLiteral("SecondTable"));
            if (link.table.isEmpty())
                continue;
            // The count goes on past the limit, so a caller can see from tablesFound that there
            // are more tables than links returned.
            if (++found > MaxDetailTables)
                continue; // counted, not shown
            // Numbers run from 1 by position in the list and not by detailid: rows with detailid 3
            // and 7 become 1 and 2.
            link.number = int(links.size()) + 1;
            link.title = q.trimmed(QStringLiteral("DetailTitle"));
            link.masterField1 = q.trimmed(QStringLiteral("MField1"));
            link.detailField1 = q.trimmed(QStringLiteral("DField1"));
            link.masterField2 = q.trimmed(QStringLiteral("MField2"));
            link.detailField2 = q.trimmed(QStringLiteral("DField2"));
            link.filter = q.trimmed(QStringLiteral("sFilter"));
            links << link;
        }
    } catch (const DbError&) {
        // An error halfway also drops the links already read, so the caller gets the whole list or
        // none.
        links.clear();
        found = 0;
    }
    if (tablesFound)
        *tablesFound = found;
    return links;
}

std::optional<QString> DetailFilter(const DetailLink& link, const QString& masterValue1, const QString& masterValue2)
{
    if (!link.hasFirstLink())
        return std::nullopt;
    // An empty master key (a new master record) owns no detail rows: rows whose link is empty
    // belong to no master and are not shown. The filter holds for a field of any type.
    if (masterValue1.trimmed().isEmpty() || (link.hasSecondLink() && masterValue2.trimmed().isEmpty())) {
        const QString field = ConditionFieldName(link.detailField1);
        return field + QStringLiteral(" IS NULL and ") + field + QStringLiteral(" IS NOT NULL");
    }
    // Values are written as quoted text whatever the type of the field; DetailRangeFor binds the
    // original value instead.
    QString filter = ConditionFieldName(link.detailField1) + QLatin1Char('=') + QuotedStr(masterValue1);
    if (link.hasSecondLink())
        filter += QStringLiteral(" and ") + ConditionFieldName(link.detailField2) + QLatin1Char('=')
            + QuotedStr(masterValue2);
    // The parentheses keep an "or" inside the link's own filter from letting in rows of other
    // masters.
    if (!link.filter.isEmpty())
        filter += QStringLiteral(" and (") + link.filter + QLatin1Char(')');
    return filter;
}

// Gives the same selection as DetailFilter but as an SQL condition with parameters. The link's own
// filter is not part of it; RefilterDetail passes that on separately.
std::optional<DetailRange> DetailRangeFor(const DetailLink& link, const QVariant& masterValue1,
                                          const QVariant& masterValue2)
{
    if (!link.hasFirstLink())
        return std::nullopt;
    const auto empty = [](const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); };
    // A blank key gives a condition that is false for every row, so no row is shown for a master
    // without a key.
    if (empty(masterValue1) || (link.hasSecondLink() && empty(masterValue2)))
        return DetailRange{QStringLiteral("1=0"), {}};
    DetailRange range{BracketName(link.detailField1) + QStringLiteral("=:link1"),
                      {{QStringLiteral("link1"), masterValue1}}};
    if (link.hasSecondLink()) {
        range.condition += QStringLiteral(" and ") + BracketName(link.detailField2) + QStringLiteral("=:link2");
        range.params.append({QStringLiteral("link2"), masterValue2});
    }
    return range;
}

namespace {

// The detail table read again in the range (when it differs from the range read), the detail's
// own filter applied. Empty when it worked; otherwise the table is closed and the reason given.
QString applyDetailRange(zel::db::Table& detail, const DetailRange& range, const QString& ownFilter)
{
    try {
        // The parameters must be compared as well, because the condition text is the same for
        // every master of a link: going from key 5 to key 6 changes only the value of link1. When
        // both are equal the table is not read again.
        if (detail.isActive() && detail.range() == range.condition && detail.rangeParams() == range.params) {
            detail.checkBrowseMode();
        } else {
            if (detail.isActive()) {
                detail.checkBrowseMode();
                // The table is closed before the range changes and opened afterwards, so the rows
                // are read under the new condition.
                detail.close();
            }
            detail.setRange(range.condition, range.params);
            detail.open();
        }
        if (detail.filter() != ownFilter)
            detail.setFilter(ownFilter);
        // Filtering is switched off when the link has no filter of its own, so one left from an
        // earlier link does not stay active.
        detail.setFiltered(!ownFilter.isEmpty());
        return {};
    } catch (const DbError& e) {
        // An unfinished edit is cancelled before closing. Errors of this cleanup are swallowed so
        // that the first reason is the one returned.
        try {
            if (detail.isActive()) {
                if (detail.state() != DataSet::State::Browse)
                    detail.cancel();
                detail.close();
            }
        } catch (...) {
        }
        // An empty text means success to the caller, so an error without a message needs this
        // fixed one.
        return e.message().isEmpty() ? QStringLiteral("子表记录无法按主表记录筛选") : e.message();
    }
}

} // namespace

std::optional<QString> DetailFilterForMaster(const DetailLink& link, const DataSet& master)
{
    if (!link.hasFirstLink())
        return std::nullopt;
    const QString value1 = master.fieldByName(link.masterField1)->asString();
    const QString value2 = link.hasSecondLink() ? master.fieldByName(link.masterField2)->asString() : QString();
    return DetailFilter(link, value1, value2);
}

QString ApplyDetailFilter(DataSet& detail, const QString& filter)
{
    try {
        if (!detail.isActive())
            detail.open();
        detail.checkBrowseMode();
        detail.setFilter(filter);
        detail.setFiltered(true);
        return {};
    } catch (const std::exception& e) {
        // A DbError carries its own text; other exceptions offer only the bytes of what(), which
        // are decoded with the local encoding.
        const QString reason = dynamic_cast<const DbError*>(&e) ? static_cast<const DbError&>(e).message()
                                                                : QString::fromLocal8Bit(e.what());
        try {
            if (detail.isActive()) {
                if (detail.state() != DataSet::State::Browse)
                    detail.cancel();
                detail.close();
            }
        } catch (...) {
        }
        return reason.isEmpty() ? QStringLiteral("子表记录无法按主表记录筛选") : reason;
    }
}

QString RefilterDetail(const DetailLink& link, const DataSet& master, DataSet& detail)
{
    if (!link.hasFirstLink())
        return {};
    // A master that is being inserted counts as a record whatever its recNo(). Its key may still
    // be blank, and then the range or filter shows no rows.
    const bool hasRecord = master.isActive() && (master.state() == DataSet::State::Insert || master.recNo() >= 1);
    if (!hasRecord) {
        // No master record: no detail row belongs to it.
        if (detail.isActive()) {
            detail.checkBrowseMode();
            detail.close();
        }
        return {};
    }
    // A Table can be limited while it is read; any other dataset goes the way of the text filter
    // further down.
    if (auto* table = qobject_cast<zel::db::Table*>(&detail)) {
        std::optional<DetailRange> range;
        try {
            const QVariant value1 = master.fieldByName(link.masterField1)->value();
            const QVariant value2 = link.hasSecondLink() ? master.fieldByName(link.masterField2)->value() : QVariant();
            range = DetailRangeFor(link, value1, value2);
        } catch (const DbError& e) {
            // A missing link field ends here: the detail is closed so that it does not go on
            // showing rows of the previous master.
            if (detail.isActive())
                detail.close();
            return e.message();
        }
        // The range is set for certain at this point, because DetailRangeFor returns nothing only
        // for a link without a first pair, and that case left at the top. The same holds for the
        // filter below.
        return applyDetailRange(*table, *range, link.filter);
    }
    std::optional<QString> filter;
    try {
        filter = DetailFilterForMaster(link, master);
    } catch (const DbError& e) {
        if (detail.isActive())
            detail.close();
        return e.message();
    }
    return ApplyDetailFilter(detail, *filter);
}

// Link fields are fetched with fieldByName, so a missing one is an error, while the unit columns
// are looked up with findField and are optional.
void FillDetailKeys(const DetailLink& link, const DataSet& master, DataSet& detail)
{
    if (link.hasFirstLink())
        detail.fieldByName(link.detailField1)->setAsString(master.fieldByName(link.masterField1)->asString());
    if (link.hasFirstLink() && link.hasSecondLink())
        detail.fieldByName(link.detailField2)->setAsString(master.fieldByName(link.masterField2)->asString());
    for (const char* unit : {"单位名称", "二级单位", "三级单位"}) {
        const QString name = QString::fromUtf8(unit);
        Field* from = master.findField(name);
        Field* to = detail.findField(name);
        // The units are copied from the top level down and stop at the first gap: if either table
        // lacks 二级单位, 三级单位 is not copied either, even where both have it.
        if (!from || !to)
            break;
        try {
            to->setValue(from->value());
        } catch (const DbError&) {
            break;
        }
    }
}

namespace {

// The columns before the unit and link rules: the saved list ("a,b,c", items trimmed) or, when
// it is empty, every field but auto-increment and calculated ones, "SHAREMEMO", "USERID" (any
// case) and, unless companions are kept, a "<x>kzm" field (any case) whose field <x> exists.
QStringList candidateColumns(const QString& savedList, const QList<DetailFieldInfo>& fields, bool keepCompanions)
{
    QStringList list;
    for (const QString& item : savedList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            list << item.trimmed();
    // A list holding only commas and blanks counts as empty and falls back to the fields. Saved
    // names are returned without a check that such fields exist.
    if (!list.isEmpty())
        return list;
    auto exists = [&](const QString& name) {
        for (const DetailFieldInfo& f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const DetailFieldInfo& f : fields) {
        if (f.autoIncrement || f.calculated)
            continue;
        if (f.name.compare(QLatin1String("SHAREMEMO"), Qt::CaseInsensitive) == 0
            || f.name.compare(QLatin1String("USERID"), Qt::CaseInsensitive) == 0)
            continue;
        if (!keepCompanions) {
            // The text before the first "kzm" must be a field: "photokzm" is left out when there
            // is a field "photo" and kept when there is none.
            const int kzm = f.name.indexOf(QLatin1String("kzm"), 0, Qt::CaseInsensitive);
            if (kzm >= 0 && exists(f.name.left(kzm)))
                continue;
        }
        list << f.name;
    }
    return list;
}

// The candidates without the unit columns (unless kept) and the link fields of one detail.
QStringList withoutUnitsAndLinks(const QStringList& candidates, bool keepUnits, const QString& link1,
                                 const QString& link2)
{
    QStringList result;
    for (const QString& name : candidates) {
        // The units are compared exactly, the link fields below without regard to case. Both rules
        // also apply to a saved list, so saving a link field's name does not bring its column
        // back.
        if (!keepUnits
            && (name == QStringLiteral("单位名称") || name == QStringLiteral("二级单位")
                || name == QStringLiteral("三级单位")))
            continue;
        if ((!link1.isEmpty() && name.compare(link1, Qt::CaseInsensitive) == 0)
            || (!link2.isEmpty() && name.compare(link2, Qt::CaseInsensitive) == 0))
            continue;
        result << name;
    }
    return result;
}

} // namespace

QStringList DetailColumnFields(const QString& savedList, const QList<DetailFieldInfo>& fields,
                               const DetailLink& firstDetail, const QString& windowCaption)
{
    // For this caption the link names are passed as empty texts, and an empty link name removes no
    // column.
    const bool keepLinks = windowCaption == QStringLiteral("培训资源");
    return withoutUnitsAndLinks(candidateColumns(savedList, fields, false), false,
                                keepLinks ? QString() : firstDetail.detailField1,
                                keepLinks ? QString() : firstDetail.detailField2);
}

// The number is read from the end of the grid's name: "DBGridEh2" gives 2 and "DBGridEh" gives 0.
// A rest that is not a positive number gives -1, which FormGridColumnFields treats as a grid
// without a link, whereas 0 is treated like the first detail.
int LinkDetailOfGrid(const QString& gridName)
{
    const QString upper = gridName.toUpper();
    const QString rest = upper.contains(QLatin1String("DBGRIDEHDETAIL")) ? upper.mid(15) : upper.mid(8);
    if (rest.isEmpty())
        return 0;
    bool number = false;
    const int k = rest.toInt(&number);
    return number && k > 0 ? k : -1;
}

QStringList FormGridColumnFields(const QString& gridName, const QString& savedList,
                                 const QList<DetailFieldInfo>& fields, const QList<DetailLink>& links,
                                 const QString& caption, bool displayTwin)
{
    const int detail = LinkDetailOfGrid(gridName);
    DetailLink dropped;
    // Details 0 and 1 both take index 0, detail 2 takes index 1. A number beyond the list yields
    // an empty link, which drops nothing.
    if (detail >= 0 && !(detail == 0 && !displayTwin && caption == QStringLiteral("培训资源")))
        dropped = links.value(qMax(detail, 1) - 1);
    // displayTwin serves twice: it keeps the "kzm" companions and the unit columns.
    return withoutUnitsAndLinks(candidateColumns(savedList, fields, displayTwin), displayTwin, dropped.detailField1,
                                dropped.detailField2);
}

QString DetailTitleSort(const QString& field, bool descending)
{
    return descending ? BracketName(field) + QStringLiteral(" DESC") : BracketName(field);
}

// Takes over each post of the detail: the hook hands the row to the engine, whose own write fires
// beforePost a second time. The flag posting_ lets that inner post through; without it the two
// would call each other endlessly.
DetailPosts::DetailPosts(DataSet& detail, const QString& table, std::function<void(DataSet&)> afterWrite,
                         QObject* parent, std::function<void(DataSet&)> beforeWrite)
    : QObject(parent)
{
    RecordRulesContext context;
    context.table = table; // no title: nothing of the master's application applies
    RecordRulesOptions options;
    options.afterEditRules = false;
    options.qrCode = false;
    options.idCardFields = false;
    options.afterWrite = std::move(afterWrite);
    options.beforeWrite = std::move(beforeWrite);
    rules_ = std::make_unique<RecordRules>(context, options);
    // The engine is not attached (its new-record and edit rules are the application's); only
    // the post goes through it.
    detail.beforePost.add(this, [this](DataSet& ds) {
        if (posting_)
            return; // the engine's own write
        posting_ = true;
        try {
            rules_->post(ds);
        } catch (...) {
            // The flag must be cleared on an error too, or the next post would pass by the rules
            // as if it were the engine's own.
            posting_ = false;
            throw;
        }
        posting_ = false;
        throw Abort{}; // the outer post ends quietly: the engine has written the row
    });
}

DetailPosts::~DetailPosts() = default;

void GuardDetailRows(DataSet& detail, QObject* owner, std::function<RecordEditRights()> rights)
{
    // The rights are asked for at each attempt and not once at registration, so a change in them
    // takes effect at once.
    detail.beforeInsert.add(owner, [rights](DataSet&) {
        if (!rights().add)
            throw Abort{};
    });
    detail.beforeEdit.add(owner, [rights](DataSet&) {
        if (!rights().update)
            throw Abort{};
    });
    detail.beforeDelete.add(owner, [rights](DataSet& ds) {
        if (!rights().remove)
            throw Abort{};
        // The right was checked before this question, so a quiet deletion skips only the question
        // and not the check.
        if (!RecordRules::deletingQuietly(ds) && !AskYesNo(QStringLiteral("确定要删除这条数据吗?")))
            throw Abort{};
    });
}

void RepostMaster(DataSet& master, RecordRules* rules)
{
    if (!master.isActive())
        return;
    // Remembers whether the edit is opened here. On failure only such an edit is cancelled; one
    // that was already under way stays open with its input.
    const bool wasBrowse = master.state() == DataSet::State::Browse;
    if (wasBrowse) {
        // Without a master row there is nothing to save again, and this counts as success.
        if (master.isEmpty())
            return;
        master.edit();
    }
    bool posted = false;
    if (rules) {
        posted = rules->post(master);
    } else {
        master.post();
        // Without an engine there is no result to ask for, so the return to browse state shows
        // that the row was written.
        posted = master.state() == DataSet::State::Browse;
    }
    if (posted)
        return;
    if (wasBrowse && master.state() != DataSet::State::Browse)
        master.cancel();
    throw DbError(QStringLiteral("主表记录没有保存，子表记录也没有保存。"));
}

} // namespace zel
