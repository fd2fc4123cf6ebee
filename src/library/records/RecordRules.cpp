#include "library/records/RecordRules.h"

#include "library/core/Clock.h"
#include "library/core/Expression.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/AppContext.h"
#include "library/directory/Dictionary.h"
#include "library/query/Conditions.h"
#include "library/records/IdCards.h"
#include "library/records/Numbering.h"
#include "library/records/RecordRulesStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"
#include "platform/text/JetCompare.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <optional>
#include <tuple>

using zel::db::Abort;
using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

const QString DateText = QStringLiteral("yyyy-MM-dd");
const QString TimeText = QStringLiteral("HH:mm:ss");
const QString LockTimeout = QStringLiteral("资源库正被其他用户写入，等待超时，请稍后再试。");

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::FixedChar;
}

// Runs f, ignoring any error of it (a step whose failure only skips that step).
template <typename F>
void quietly(F&& f)
{
    try {
        f();
    } catch (const DbError&) {
    } catch (const std::exception&) {
    }
}

// Whether a default may be one of keywordValue's words (TIME .. DATETIME, any case): else it is
// its own value.
bool mayBeKeyword(const QString& text)
{
    if (text.size() < 3 || text.size() > 8)
        return false;
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

// The values of the dataset's data fields, in field order.
QVariantList currentValues(const DataSet& ds)
{
    QVariantList v;
    for (Field* f : ds.fields())
        v << (f->isCalculated() ? QVariant() : f->value());
    return v;
}

} // namespace

// The fields of the dataset the engine works on, looked up once by the names the rules use.
// Checked against the dataset at the start of each event (its fields change when it is opened
// again); the fields kept are compared, never used, until they are found the same.
struct RecordRules::FieldIndex {
    const DataSet* ds = nullptr;
    std::vector<const Field*> fields;
    QStringList names;
    // The names looked up (mostly the same texts each time, so a lookup is mostly a pointer
    // comparison) and their fields, null where the dataset has none.
    std::vector<std::pair<QString, Field*>> found;
    // Whether the dataset has a field the identity-card fill reads or writes (unknown: -1).
    int idCardFields = -1;
};

void RecordRules::indexFields(DataSet& ds)
{
    FieldIndex& x = *index_;
    const int n = ds.fieldCount();
    bool same = x.ds == &ds && int(x.fields.size()) == n;
    // An attached dataset tells the engine when it is opened or closed, and fields made anew by
    // a reading are made while the old ones still exist: the same field objects are the same
    // fields. Of another dataset the names are compared as well.
    bool attachedHere = false;
    for (const QPointer<DataSet>& a : std::as_const(attached_))
        attachedHere = attachedHere || a == &ds;
    for (int i = 0; same && i < n; ++i) {
        const Field* f = ds.field(i);
        same = f == x.fields[size_t(i)] && (attachedHere || f->name() == x.names[i]);
    }
    if (same)
        return;
    x.ds = &ds;
    x.fields.clear();
    x.names.clear();
    x.found.clear();
    x.idCardFields = -1;
    for (int i = 0; i < n; ++i) {
        x.fields.push_back(ds.field(i));
        x.names << ds.field(i)->name();
    }
}

Field* RecordRules::field(DataSet& ds, const QString& name)
{
    FieldIndex& x = *index_;
    if (x.ds != &ds)
        return ds.findField(name);
    for (const auto& [key, f] : x.found)
        if (key.constData() == name.constData() && key.size() == name.size())
            return f;
    for (const auto& [key, f] : x.found)
        if (key == name)
            return f;
    Field* f = ds.findField(name);
    if (x.found.size() >= 256)
        x.found.clear();
    x.found.emplace_back(name, f);
    return f;
}

// The current time for the keywords of new records. Reading the local time costs a look at the
// time zone each time, so in a run of records the system clock's reading is kept for a second
// with its offset from UTC and moved on by a monotonic timer. A clock set by ClockHook is read
// every time.
QDateTime RecordRules::clockNow()
{
    if (ClockHook)
        return CurrentDateTime();
    const qint64 elapsed = clockTimer_.isValid() ? clockTimer_.elapsed() : -1;
    if (elapsed < 0 || elapsed >= 1000) {
        const QDateTime local = CurrentDateTime();
        clockBase_ = QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, local.offsetFromUtc());
        clockTimer_.start();
        clockNow_ = clockBase_;
        clockElapsed_ = 0;
        return clockBase_;
    }
    // Records follow each other within microseconds: the time is worked out once a millisecond.
    if (elapsed != clockElapsed_) {
        clockNow_ = clockBase_.addMSecs(elapsed);
        clockElapsed_ = elapsed;
    }
    return clockNow_;
}

namespace {

// Every engine with the datasets it is attached to, for attachedTo().
std::vector<std::pair<RecordRules*, const DataSet*>>& attachments()
{
    static std::vector<std::pair<RecordRules*, const DataSet*>> all;
    return all;
}

// The dataset's own mark that its records are being deleted by an engine without the question:
// the other handlers of its deletes (a detail grid's guard) ask nothing either.
const char* const QuietDeleteProperty = "zelQuietDelete";

// Sets the mark for as long as it lives and puts back what was there.
class QuietDeletes {
public:
    explicit QuietDeletes(DataSet& ds) : ds_(ds), old_(RecordRules::deletingQuietly(ds))
    {
        ds_.setProperty(QuietDeleteProperty, true);
    }
    ~QuietDeletes() { ds_.setProperty(QuietDeleteProperty, old_); }
    QuietDeletes(const QuietDeletes&) = delete;
    QuietDeletes& operator=(const QuietDeletes&) = delete;

private:
    DataSet& ds_;
    bool old_;
};

} // namespace

bool RecordRules::deletingQuietly(const DataSet& dataSet)
{
    return dataSet.property(QuietDeleteProperty).toBool();
}

RecordRules::RecordRules(RecordRulesContext context, RecordRulesOptions options, QObject* parent)
    : QObject(parent), ctx_(std::move(context)), opt_(std::move(options)), held_(std::make_unique<HeldStatements>()),
      index_(std::make_unique<FieldIndex>())
{}

RecordRules::~RecordRules()
{
    for (const QPointer<DataSet>& ds : std::as_const(attached_))
        if (ds)
            detach(*ds);
    std::erase_if(attachments(), [this](const auto& entry) { return entry.first == this; });
}

void RecordRules::loadFieldRules(const DataSet& dataSet)
{
    QStringList names;
    for (Field* f : dataSet.fields())
        if (!f->isCalculated())
            names << f->name();
    FieldRuleLists lists = ReadFieldRuleLists(ctx_.title, names.join(QLatin1Char(',')));
    ctx_.requiredFieldNames = std::move(lists.requiredNames);
    ctx_.requiredFieldCaptions = std::move(lists.requiredCaptions);
    ctx_.uniqueFields = std::move(lists.unique);
    ctx_.autoAddFields = std::move(lists.autoAdd);
    ctx_.defaultValues = std::move(lists.defaults);
    computedKnown_ = false;
}

RecordRules* RecordRules::attachedTo(const DataSet& ds)
{
    RecordRules* found = nullptr;
    for (const auto& [rules, dataSet] : attachments()) {
        if (dataSet != &ds)
            continue;
        if (found)
            return nullptr;
        found = rules;
    }
    return found;
}

void RecordRules::attach(DataSet& ds)
{
    for (const QPointer<DataSet>& a : std::as_const(attached_))
        if (a == &ds)
            return;
    attached_ << &ds;
    attachments().emplace_back(this, &ds);
    const DataSet* key = &ds;
    connect(&ds, &QObject::destroyed, this,
            [this, key] { std::erase(attachments(), std::pair<RecordRules*, const DataSet*>(this, key)); });
    if (index_->ds == &ds)
        index_->ds = nullptr; // another dataset where a former one was
    // Opened or closed, the dataset has other fields: the ones looked up are looked up again.
    for (auto* e : {&ds.afterOpen, &ds.afterClose})
        e->add(this, [this](DataSet&) {
            index_->ds = nullptr;
            indexedForInsert_ = nullptr;
        });
    if (opt_.checksOnly) {
        ds.beforeEdit.add(this, [this](DataSet& d) { beforeEdit(d); }); // the unique values as read
        ds.beforeInsert.add(this, [this](DataSet&) { uniqueOldValues_.clear(); });
        ds.beforePost.add(this, [this](DataSet& d) {
            if (!bulk())
                checkRecord(d);
        });
        return;
    }
    ds.beforeInsert.add(this, [this](DataSet& d) { beforeInsert(d); });
    ds.onNewRecord.add(this, [this](DataSet& d) { newRecord(d); });
    ds.beforeEdit.add(this, [this](DataSet& d) { beforeEdit(d); });
    ds.afterEdit.add(this, [this](DataSet& d) { afterEdit(d); });
    ds.beforePost.add(this, [this](DataSet& d) { beforePost(d); });
    ds.beforeDelete.add(this, [this](DataSet& d) { beforeDelete(d); });
}

void RecordRules::detach(DataSet& ds)
{
    for (auto* e : {&ds.beforeInsert, &ds.onNewRecord, &ds.beforeEdit, &ds.afterEdit, &ds.beforePost, &ds.beforeDelete,
                    &ds.afterOpen, &ds.afterClose})
        e->removeAll(this);
    attached_.removeAll(QPointer<DataSet>(&ds));
    std::erase(attachments(), std::pair<RecordRules*, const DataSet*>(this, &ds));
    disconnect(&ds, &QObject::destroyed, this, nullptr);
    if (index_->ds == &ds)
        index_->ds = nullptr;
}

QString RecordRules::keywordValue(const QString& defaultText, const QDateTime& now)
{
    const QString k = defaultText.toUpper();
    if (k == QLatin1String("TIME"))
        return now.time().toString(TimeText);
    if (k == QLatin1String("DATETIME"))
        return now.toString(DateText + QLatin1Char(' ') + TimeText);
    if (k == QLatin1String("DATE"))
        return now.date().toString(DateText);
    if (k == QLatin1String("YEAR"))
        return QString::number(now.date().year());
    if (k == QLatin1String("MONTH"))
        return QString::number(now.date().month());
    if (k == QLatin1String("DAY"))
        return QString::number(now.date().day());
    if (k == QLatin1String("WEEK"))
        return WeekDayNames()[size_t(now.date().dayOfWeek() % 7 + 1)];
    return defaultText;
}

RecordRulesContext RulesContextOf(const AppContext& g)
{
    RecordRulesContext c;
    c.title = g.title;
    c.table = g.openedTable;
    c.fieldList = g.fieldList;
    c.deptCondition = g.deptRowFilter;
    c.deptField = g.deptField;
    c.postStatement = g.ddlSql;
    c.postHint = g.ddlHint;
    c.gridRowFilter = g.gridRowFilter;
    c.appRowFilter = g.appRowFilter;
    c.rightAdd = g.rights.Add;
    c.rightUpdate = g.rights.Update;
    c.requiredFieldNames = g.requiredFieldNames;
    c.requiredFieldCaptions = g.requiredFieldCaptions;
    c.uniqueFields = g.uniqueFields;
    c.autoAddFields = g.autoAddFields;
    c.defaultValues = g.defaultValues;
    return c;
}

// ---- Events ----

void RecordRules::beforeInsert(DataSet& ds)
{
    if (bulk() || restoring_)
        return;
    indexFields(ds);
    indexedForInsert_ = &ds; // the new record's handler that follows needs no second look
    // The category is the one of the record the user was on; then, with insertAtEnd, the new
    // record goes to the end.
    const bool toTheEnd = opt_.insertAtEnd && !copying_;
    if (!opt_.categoryForEveryTitle && ctx_.title == QStringLiteral("装备入库")) {
        if (toTheEnd)
            ds.last();
        return;
    }
    ctx_.categoryField.clear();
    insertCategoryValue_.clear();
    for (const QString& name : {QStringLiteral("分类"), QStringLiteral("类别")}) {
        if (Field* f = field(ds, name)) {
            ctx_.categoryField = name;
            insertCategoryValue_ = ds.isEmpty() ? QString() : f->asString();
            break;
        }
    }
    if (!ctx_.categoryField.isEmpty())
        ctx_.categoryValue = insertCategoryValue_;
    if (toTheEnd)
        ds.last();
}

QString RecordRules::highestNumber(DataSet& ds, const QString& field, const QString& conditionValue,
                                   const QString& fallbackValue, QString* usedValue)
{
    zel::db::Connection& c = *ds.connection();
    try {
        if (usedValue)
            *usedValue = conditionValue;
        return MaxAutoNumber(c, ctx_.categoryField, ctx_.table, field, conditionValue, ctx_.deptCondition,
                             ctx_.deptField, *held_);
    } catch (const DbError&) {
        if (usedValue)
            *usedValue = fallbackValue;
        return MaxAutoNumber(c, ctx_.categoryField, ctx_.table, field, fallbackValue, ctx_.deptCondition,
                             ctx_.deptField, *held_);
    }
}

bool RecordRules::proposedStillFree(zel::db::Connection& c, const NumberRule& rule, const QString& number)
{
    if (number.isEmpty() || !HighestReadsHeldRows(rule))
        return false;
    for (ProposedNumber& p : proposed_) {
        if (p.field != rule.field)
            continue;
        p.verified = p.number == number && p.connection == &c && p.condition == rule.conditionValue
            && sameSequence(p.sequence) && !p.highest.isEmpty() && c.isJetTextColumn(rule.table, rule.field)
            && zel::text::compareJetText(number, p.highest) > 0 && c.totalChanges() == p.own
            && c.othersVersion() == p.others;
        return p.verified;
    }
    return false;
}

const QString* RecordRules::knownHighest(zel::db::Connection& c, const QString& field, const QString& condition) const
{
    for (const ProposedNumber& k : knownHighest_)
        if (k.field == field)
            return k.connection == &c && k.condition == condition && sameSequence(k.sequence)
                    && c.totalChanges() == k.own && c.othersVersion() == k.others
                ? &k.highest
                : nullptr;
    return nullptr;
}

// After a new record's post (committed, outside a run): a number proposed and found free, whose
// row was the post's only change, is the highest held number now.
void RecordRules::rememberHighest(DataSet& ds)
{
    knownHighest_.clear();
    zel::db::Connection& c = *ds.connection();
    for (ProposedNumber& p : proposed_) {
        Field* f = field(ds, p.field);
        if (!p.verified || !f || f->asString() != p.number || c.totalChanges() != p.own + 1)
            continue;
        p.highest = p.number;
        p.own = c.totalChanges();
        p.verified = false;
        knownHighest_.push_back(p);
    }
    proposed_.clear();
}

void RecordRules::newRecord(DataSet& ds)
{
    if (bulk() || restoring_)
        return;
    if (opt_.refuseNewRecords || (session().UserLevel != 0 && !ctx_.rightAdd))
        throw Abort{};
    if (indexedForInsert_ != &ds)
        indexFields(ds);
    indexedForInsert_ = nullptr;
    uniqueOldValues_.clear();
    proposed_.clear();
    // The clock is read once, and only when a rule needs it.
    std::optional<QDateTime> clock;
    const auto now = [this, &clock]() -> const QDateTime& {
        if (!clock)
            clock = clockNow();
        return *clock;
    };

    // The value of the grouping tree's node, when it names one field and one value.
    if (opt_.treeCondition)
        quietly([&] {
            const QString cond = opt_.treeCondition();
            const QString upper = cond.toUpper();
            if (!cond.isEmpty() && !upper.contains(QLatin1String(" OR ")) && !upper.contains(QLatin1String(" AND "))) {
                QString name, value;
                SplitFieldValue(cond, name, value);
                if (Field* f = field(ds, name))
                    f->setAsString(value);
            }
        });
    if (!ctx_.categoryField.isEmpty() && !ctx_.categoryValue.isEmpty())
        quietly([&] {
            if (Field* f = field(ds, ctx_.categoryField))
                f->setAsString(ctx_.categoryValue);
        });

    // Automatic numbers: the number the record will probably get; the post makes sure of it.
    for (const QString& name : std::as_const(ctx_.autoAddFields)) {
        quietly([&] {
            Field* f = field(ds, name);
            if (!f)
                return;
            switch (f->type()) {
            case FieldType::Date:
            case FieldType::DateTime:
                f->setAsString(now().date().toString(DateText));
                return;
            case FieldType::Time:
                f->setAsString(now().time().toString(TimeText));
                return;
            default:
                break;
            }
            if (const QString next = nextInRun(ds, name); !next.isEmpty()) {
                f->setAsString(next);
                return;
            }
            // The library's marks are read before the highest number: a change committed after
            // them, even while the number is read, makes the post look for the number again.
            zel::db::Connection& c = *ds.connection();
            ProposedNumber p{name, {}, {}, {}, numberSequence(), &c, c.othersVersion(), c.totalChanges()};
            const QString* known = knownHighest(c, name, insertCategoryValue_);
            if (known)
                p.condition = insertCategoryValue_;
            const QString highest = known
                ? *known
                : highestNumber(ds, name, insertCategoryValue_, ctx_.categoryValue, &p.condition);
            if (highest.isEmpty()) {
                if (f->asString().isEmpty())
                    f->setAsString(QStringLiteral("1"));
            } else if (opt_.firstNumberAsStored && ds.recordCount() == 0 && highest.contains(QLatin1String("00001"))) {
                f->setAsString(highest);
            } else {
                f->setAsString(IncrementCode(highest));
                p.number = f->asString();
                p.highest = highest;
                proposed_.push_back(std::move(p));
            }
        });
    }

    // Dictionary defaults and their keywords.
    quietly([&] {
        for (qsizetype i = 0; i + 1 < ctx_.defaultValues.size(); i += 2) {
            const QString& name = ctx_.defaultValues[i];
            const QString& def = ctx_.defaultValues[i + 1];
            Field* f = field(ds, name);
            if (!f)
                continue;
            if (def.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0
                && ctx_.autoAddFields.contains(name, Qt::CaseInsensitive))
                f->setAsString(NextDatedNumber(*ds.connection(), name, ctx_.table));
            else if (mayBeKeyword(def))
                f->setAsString(keywordValue(def, now()));
            else
                f->setAsString(def); // a plain value: the clock is not read
        }
    });

    if (opt_.resetPictures)
        quietly([&] { opt_.resetPictures(ds); });

    // Values of the dataset's own filter, without the application's row filter.
    quietly([&] {
        QString filter = ds.filter();
        if (!opt_.wholeFilterValues && !ctx_.gridRowFilter.isEmpty() && filter.contains(ctx_.gridRowFilter)
            && !ctx_.appRowFilter.isEmpty()) {
            const qsizetype at = filter.indexOf(ctx_.appRowFilter);
            if (at >= 0)
                filter.remove(at, ctx_.appRowFilter.size());
        }
        filter = filter.trimmed();
        if (filter.startsWith(QLatin1String("and"), Qt::CaseInsensitive))
            filter = filter.mid(3).trimmed();
        if (!filter.isEmpty())
            FillFieldsFromFilter(filter, &ds);
    });
}

void RecordRules::beforeEdit(DataSet& ds)
{
    if (restoring_)
        return;
    indexFields(ds);
    uniqueOldValues_.clear();
    for (const QString& name : std::as_const(ctx_.uniqueFields)) {
        Field* f = field(ds, name);
        uniqueOldValues_ << (f ? f->asString() : QString());
    }
}

void RecordRules::afterEdit(DataSet& ds)
{
    if (restoring_ || !opt_.afterEditRules || session().ExternalSourceMode)
        return;
    if (session().UserLevel != 0 && ds.state() == DataSet::State::Edit && !ctx_.rightUpdate) {
        ds.cancel();
        return;
    }
    indexFields(ds);
    if (opt_.approvalDate)
        quietly([&] {
            if (Field* f = field(ds, QStringLiteral("审批日期")); f && f->isNull())
                f->setAsString(CurrentDateTime().toString(DateText + QLatin1Char(' ') + TimeText));
        });
    const QDateTime now = CurrentDateTime();
    quietly([&] {
        for (qsizetype i = 0; i + 1 < ctx_.defaultValues.size(); i += 2) {
            Field* f = field(ds, ctx_.defaultValues[i]);
            if (f && f->asString().isEmpty())
                f->setAsString(keywordValue(ctx_.defaultValues[i + 1], now));
        }
    });
}

void RecordRules::beforeDelete(DataSet& ds)
{
    if (quietDelete_ || deletingQuietly(ds))
        return;
    const bool yes = opt_.ask ? opt_.ask(QStringLiteral("确定要删除这条数据吗?"))
                              : AskYesNo(QStringLiteral("确定要删除这条数据吗?"));
    if (!yes)
        throw Abort{};
}

// A post that does not come from the engine (the grid's own post, a record form's) is run by the
// engine instead: the inner post does the writing, the outer one ends quietly.
void RecordRules::beforePost(DataSet& ds)
{
    if (posting_ || restoring_ || bulk())
        return;
    post(ds);
    throw Abort{};
}

// ---- Posting ----

// The numbering rule of each numbered field, made again when the rule lists change.
const std::vector<NumberRule>& RecordRules::numberRules()
{
    // The lists kept share their data with the context's until the context changes them: the
    // same data is the same list, and only a changed one is compared.
    const auto same = [](const auto& kept, const auto& now) {
        return (kept.constData() == now.constData() && kept.size() == now.size()) || kept == now;
    };
    const auto& [table, autoAdd, unique, defaults] = numberRulesFor_;
    if (same(table, ctx_.table) && same(autoAdd, ctx_.autoAddFields) && same(unique, ctx_.uniqueFields)
        && same(defaults, ctx_.defaultValues))
        return numberRules_;
    numberRules_.clear();
    for (const QString& name : std::as_const(ctx_.autoAddFields)) {
        NumberRule rule;
        rule.table = ctx_.table;
        rule.field = name;
        rule.wholeTable = ctx_.uniqueFields.contains(name, Qt::CaseInsensitive);
        for (qsizetype i = 0; i + 1 < ctx_.defaultValues.size(); i += 2)
            if (ctx_.defaultValues[i].compare(name, Qt::CaseInsensitive) == 0
                && ctx_.defaultValues[i + 1].compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                rule.kind = NumberRule::Kind::Dated;
        numberRules_.push_back(rule);
    }
    numberRulesFor_ = {ctx_.table, ctx_.autoAddFields, ctx_.uniqueFields, ctx_.defaultValues};
    return numberRules_;
}

// The category the record's number is read among.
QString RecordRules::numberCondition(DataSet& ds, const NumberRule& rule)
{
    if (rule.kind == NumberRule::Kind::Dated || ctx_.categoryField.isEmpty())
        return {};
    Field* cf = field(ds, ctx_.categoryField);
    return cf ? cf->asString() : QString();
}

void RecordRules::takeNumbers(DataSet& ds)
{
    zel::db::Connection& c = *ds.connection();
    if (!numberRules().empty())
        ds.flushAppends(); // the numbers are looked for among the rows kept back as well
    for (NumberRule rule : numberRules()) {
        Field* f = field(ds, rule.field);
        if (!f || isDateType(f->type()) || f->type() == FieldType::AutoInc)
            continue;
        if (rule.kind != NumberRule::Kind::Dated) {
            rule.conditionField = ctx_.categoryField;
            rule.conditionValue = numberCondition(ds, rule);
            rule.extraCondition = ctx_.deptCondition;
            rule.deptField = ctx_.deptField;
        }
        const QString proposed = f->asString();
        if (LastNumber* last = followedNumber(ds, rule)) {
            if (!last->highestTried) {
                last->highest = HighestHeldNumber(c, rule, held_.get());
                last->highestTried = true;
            }
            if (!proposed.isEmpty() && last->highest && zel::text::compareJetText(proposed, *last->highest) > 0)
                continue; // above every held number: free
        }
        if (proposedStillFree(c, rule, proposed))
            continue; // above the highest held number, and the library unchanged since
        const QString number = TakeNextNumber(c, rule, proposed, held_.get());
        if (!number.isEmpty() && number != proposed) {
            keepTyped(ds);
            f->setAsString(number);
        }
    }
}

void RecordRules::checkRecord(DataSet& ds)
{
    for (qsizetype i = 0; i < ctx_.requiredFieldNames.size(); ++i) {
        const QString& name = ctx_.requiredFieldNames[i];
        Field* f = field(ds, name);
        if (!f || !f->asString().isEmpty())
            continue;
        const QString caption = i < ctx_.requiredFieldCaptions.size() ? ctx_.requiredFieldCaptions[i] : name;
        if (caption != name)
            ShowMessageBox(name + QLatin1Char('(') + caption + QStringLiteral(")字段不能为空,请检查!"),
                           MessageIcon::Warning);
        else
            ShowMessageBox(QStringLiteral("【") + caption + QStringLiteral("】字段不能为空,请检查!"),
                           MessageIcon::Error);
        throw Abort{};
    }
    for (qsizetype i = 0; i < ctx_.uniqueFields.size(); ++i) {
        const QString& name = ctx_.uniqueFields[i];
        Field* f = field(ds, name);
        if (!f || uniqueCheckWaits(ds, name))
            continue;
        const QString value = f->asString();
        if (valueIsUnique(ds, name, value))
            continue;
        if (ds.state() == DataSet::State::Edit && i < uniqueOldValues_.size() && uniqueOldValues_[i] == value)
            continue;
        ShowMessageBox(QStringLiteral("【") + name + QStringLiteral("】字段内容不能重复,请检查!"), MessageIcon::Error);
        throw Abort{};
    }
}

// Whether no stored row holds the value in the field (as ValueIsUnique, on the dataset's own
// connection: the one the post's transaction is on).
bool RecordRules::valueIsUnique(DataSet& ds, const QString& field, const QString& value)
{
    ds.flushAppends(); // the rows kept back are stored rows as well
    if (uniqueTable_ != ctx_.table) {
        uniqueStatements_.clear();
        uniqueTable_ = ctx_.table;
    }
    const QString* sql = nullptr;
    for (const auto& [name, text] : uniqueStatements_)
        if (name == field)
            sql = &text;
    if (!sql) {
        const QString name = field.trimmed();
        const bool plain = name == QLatin1String("*")
            || (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')));
        uniqueStatements_.emplace_back(field,
                                       QStringLiteral("Select 1 from ") + ctx_.table + QStringLiteral(" where ")
                                           + (plain ? name : BracketName(name)) + QStringLiteral("=:Hostvalue"));
        sql = &uniqueStatements_.back().second;
    }
    return !held_->exists(*ds.connection(), *sql, {{QStringLiteral("Hostvalue"), value}});
}

// Whether the post computes values of the record (see computeFields).
bool RecordRules::computesFields(DataSet& ds)
{
    quietly([&] {
        if (!computedKnown_) {
            // The dictionary's computed defaults of the application, read (and recorded in the
            // view settings) once for the engine's life.
            computedFields_.clear();
            WriteComputedDefaults(ctx_.title, computedFields_);
            computedKnown_ = true;
        }
    });
    // The ages and seniority are counted by FillFromIdNumber as well; a dataset without any of
    // the fields it reads or writes is left alone.
    int& known = index_->idCardFields;
    if (known < 0 || index_->ds != &ds)
        known = field(ds, QStringLiteral("身份证号")) || field(ds, QStringLiteral("年龄"))
            || field(ds, QStringLiteral("工龄")) || field(ds, QStringLiteral("退休时间"));
    const bool idCards = (opt_.idCardFields || opt_.ageAndSeniority) && known > 0;
    return !opt_.moreChoiceFields.isEmpty() || (opt_.qrCode && opt_.qrPicture) || !computedFields_.isEmpty()
        || opt_.titleRules || idCards;
}

// Whether a post of a new record reads the library beyond writing its row: then the rows a
// batch of appends keeps back must be written first (see DataSet::setAppendBatch).
bool RecordRules::postsReadTheLibrary(DataSet& ds)
{
    if (bulk() || specialLayout_ || session().ExternalSourceMode)
        return false;
    indexFields(ds);
    for (const QString& name : std::as_const(ctx_.uniqueFields))
        if (field(ds, name) && (deferred_.ds != &ds || !deferred_.fields.contains(name)))
            return true;
    return !ctx_.autoAddFields.isEmpty() || writesAfterRow() || opt_.writePictures || computesFields(ds);
}

void RecordRules::computeFields(DataSet& ds)
{
    const bool computes = computesFields(ds);
    if (computes) {
        ds.flushAppends(); // the computations may read the library
        keepTyped(ds);
    }
    const bool idCards = index_->idCardFields > 0;

    for (const QString& name : std::as_const(opt_.moreChoiceFields))
        quietly([&] {
            Field* f = field(ds, name);
            if (f && f->asString().contains(QLatin1Char('|')))
                f->setAsString(f->asString().section(QLatin1Char('|'), 0, 0).trimmed());
        });

    if (opt_.qrCode && opt_.qrPicture)
        quietly([&] {
            Field* qr = field(ds, QStringLiteral("二维码"));
            if (!qr)
                return;
            Field* number = field(ds, QStringLiteral("编号"));
            qr->setAsBytes(opt_.qrPicture(number ? number->asString() : QString()));
        });

    quietly([&] {
        for (const QString& name : std::as_const(computedFields_))
            quietly([&] {
                Field* f = field(ds, name);
                if (!f)
                    return;
                if (opt_.computedText) {
                    const QString text = opt_.computedText(ds, name);
                    if (!text.isNull()) {
                        f->setAsString(text);
                        return;
                    }
                }
                zel::text::IniFile ini(settings::viewFilePath());
                const QString setting = ini.readString(ctx_.title, name, QString());
                const QString expression = setting.section(QLatin1Char(':'), 1);
                if (!expression.isEmpty())
                    f->setAsString(QString::number(EvaluateExpression(expression, &ds), 'g', 15));
            });
    });

    if (opt_.titleRules)
        quietly([&] { opt_.titleRules(ds); });

    if (idCards && opt_.idCardFields)
        quietly([&] { FillFromIdNumber(ds, ctx_.title); });
    if (idCards && opt_.ageAndSeniority)
        quietly([&] { FillAgeAndSeniority(ds); });
}

// The application's post statement, run after the row is written, in the post's transaction.
// A failing statement throws, so the post is rolled back.
void RecordRules::runPostStatement(DataSet& ds, bool& showHint)
{
    if (ctx_.title.isEmpty())
        return; // records of no application (a detail table): the statement is not theirs
    if (ctx_.postHint.isEmpty())
        ctx_.postHint = QStringLiteral("记录更新成功!");
    if (ctx_.postStatement.isEmpty())
        return;
    const QString okText = opt_.fullPostStatement ? ctx_.postStatement.trimmed() : ctx_.postStatement;
    if (okText.toUpper() == QLatin1String("OK")) {
        showHint = true;
        return;
    }
    // Narrowed to the statement of the picked lookup table, for this post only: the next post
    // narrows the application's whole statement again by its own pick.
    QString sql = ctx_.postStatement;
    if (opt_.fullPostStatement && sql.contains(QLatin1Char(';')) && !ctx_.lookupValue.isEmpty()
        && sql.contains(ctx_.lookupValue)) {
        for (const QString& part : sql.split(QLatin1Char(';')))
            if (part.contains(ctx_.lookupValue)) {
                sql = part;
                break;
            }
    }
    QStringList names, values;
    SqlParamNames(sql, names);
    for (const QString& name : std::as_const(names)) {
        Field* f = ds.findField(name);
        QString v = f ? f->asString() : QString();
        if (opt_.fullPostStatement && ctx_.title == QStringLiteral("设备维修") && v == QStringLiteral("维修完成"))
            v = QStringLiteral("使用");
        values << v;
    }
    if (!ExecParamSql(sql, names, values))
        throw DbError(QStringLiteral("保存后执行的语句出错，记录没有保存：\n") + sql);
    showHint = true;
}

bool RecordRules::hasPostStatement() const
{
    if (ctx_.title.isEmpty() || ctx_.postStatement.isEmpty())
        return false;
    const QString okText = opt_.fullPostStatement ? ctx_.postStatement.trimmed() : ctx_.postStatement;
    return okText.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0;
}

// What runs after the row is written, inside the post's unit of work: a failure here throws and
// takes the row back with everything else. A step added here must also be counted by
// writesAfterRow().
void RecordRules::afterRowWritten(DataSet& ds, bool& showHint)
{
    if (opt_.afterWrite)
        opt_.afterWrite(ds);
    if (withRow_)
        withRow_(ds);
    runPostStatement(ds, showHint);
}

bool RecordRules::writesAfterRow() const
{
    return opt_.afterWrite || withRow_ || hasPostStatement();
}

bool RecordRules::postOnce(DataSet& ds, bool& retry)
{
    retry = false;
    zel::db::Connection& c = *ds.connection();
    const bool wasInsert = ds.state() == DataSet::State::Insert;
    // What the user typed, kept before the engine changes a value, so that a failed post puts
    // it back. A step after the row is written may fail and take the row back: then the whole
    // record is needed, so it is kept at once.
    typedKept_ = false;
    if (writesAfterRow() || opt_.writePictures)
        keepTyped(ds);
    bool written = false;
    bool showHint = false;
    const QList<OwnChange> own = wasInsert ? QList<OwnChange>() : ownChanges(ds);
    const zel::db::Bookmark record = wasInsert ? zel::db::NoBookmark : ds.bookmark();
    indexFields(ds);
    try {
        // The post's unit of work. Without an open transaction it begins one, which takes the
        // write lock: the numbers taken stay free until the row is written. Inside an open
        // transaction (a run of posts) the lock is held already; a savepoint is needed only when
        // something after the row writes as well, so that its failure takes the row back. The
        // row's own statement is all or nothing by itself.
        std::optional<zel::db::Transaction> unit;
        if (!c.inTransaction() || writesAfterRow())
            unit.emplace(c);
        if (opt_.writePictures)
            opt_.writePictures(ds);
        if (wasInsert)
            takeNumbers(ds);
        checkRecord(ds);
        computeFields(ds);
        if (opt_.beforeWrite)
            opt_.beforeWrite(ds);
        posting_ = true;
        ds.post();
        posting_ = false;
        if (ds.state() != DataSet::State::Browse)
            return false; // another listener refused
        written = true;
        if (writesAfterRow())
            ds.flushAppends(); // what follows the row may read or change it
        afterRowWritten(ds, showHint);
        if (unit)
            unit->commit();
    } catch (const Abort&) {
        posting_ = false;
        lastNumbers_.clear();
        if (written)
            restoreAfterRollback(ds, wasInsert, typed_);
        return false;
    } catch (const DbError& e) {
        posting_ = false;
        lastNumbers_.clear();
        const bool changedMeanwhile = dynamic_cast<const zel::db::RecordChangedError*>(&e) != nullptr;
        // Another computer changed other fields of the record (or the same to the same values):
        // this save is made again on the record as stored, its fields computed anew from it.
        if (changedMeanwhile && !wasInsert && !written && !c.inTransaction() && merges_ < 3
            && mergeAgain(ds, record, own)) {
            ++merges_;
            retry = true;
            return false;
        }
        if (changedMeanwhile && !c.inTransaction())
            quietly([&] { ds.refreshRecord(); }); // as stored now that the post is rolled back
        if (written)
            restoreAfterRollback(ds, wasInsert, typed_);
        else if (typedKept_ && ds.state() != DataSet::State::Browse)
            quietly([&] {
                // Put back what the user typed (numbers taken in the rolled-back transaction).
                const QList<Field*> fields = ds.fields();
                for (int i = 0; i < fields.size() && i < typed_.size(); ++i)
                    if (!fields[i]->isCalculated() && fields[i]->value() != typed_[i])
                        fields[i]->setValue(typed_[i]);
            });
        if (e.message().startsWith(LockTimeout)) {
            retry = true;
            return false;
        }
        if (dynamic_cast<const zel::db::LockWaitStopped*>(&e)) {
            ShowMessageBox(QStringLiteral("已停止等待：记录没有保存，输入的内容仍在窗口中，可以稍后再保存。"),
                           MessageIcon::Information);
            return false;
        }
        ShowMessageBox(e.message(), changedMeanwhile ? MessageIcon::Warning : MessageIcon::Error);
        return false;
    }
    if (wasInsert) {
        rememberNumbers(ds);
        deferredRowWritten(ds);
        if (runDepth_ == 0 && !c.inTransaction())
            rememberHighest(ds);
    }
    // The post statement may have changed the row itself, and a saved change wrote only its own
    // fields, where another computer may have changed others meanwhile: the record shows the row
    // as stored, so that the next change of it is not taken for another user's.
    if (((showHint && hasPostStatement()) || !wasInsert) && !c.inTransaction())
        quietly([&] { ds.refreshRecord(); });
    if (showHint)
        ShowMessageBox(opt_.fullPostStatement ? ctx_.postHint.trimmed() : ctx_.postHint, MessageIcon::Information);
    return true;
}

// ---- Runs ----

RecordRules::Run::Run(RecordRules& rules, zel::db::Connection& connection) : rules_(rules), connection_(connection)
{
    connection_.beginTransaction();
    if (rules_.runDepth_++ == 0)
        rules_.runConnection_ = &connection_;
}

RecordRules::Run::~Run()
{
    if (defers_)
        rules_.deferred_ = DeferredUnique{};
    if (--rules_.runDepth_ == 0 || !done_)
        rules_.lastNumbers_.clear();
    if (rules_.runDepth_ == 0)
        rules_.runConnection_ = nullptr;
    if (done_)
        return;
    try {
        connection_.rollback();
    } catch (const DbError&) {
        // The connection was closed or the engine already rolled back.
    }
}

void RecordRules::Run::commit()
{
    if (const qint64 refused = checkDeferred())
        throw DbError(QStringLiteral("第 %1 条记录不能保存。").arg(refused));
    done_ = true;
    connection_.commit();
}

// What the highest number of a field's sequence is read by (MaxAutoNumber's conditions).
bool RecordRules::sameSequence(const NumberSequence& q) const
{
    return q.table == ctx_.table && q.categoryField == ctx_.categoryField && q.insertCategory == insertCategoryValue_
        && q.category == ctx_.categoryValue && q.deptCondition == ctx_.deptCondition && q.deptField == ctx_.deptField
        && q.group == session().CurrentUserGroup && q.deptChain == session().UserDeptChain;
}

RecordRules::NumberSequence RecordRules::numberSequence() const
{
    return {ctx_.table,         ctx_.categoryField, insertCategoryValue_,       ctx_.categoryValue,
            ctx_.deptCondition, ctx_.deptField,     session().CurrentUserGroup, session().UserDeptChain};
}

// Within a run, the next number after the one the engine posted last in the same sequence, when
// nothing but the engine's own posts changed the library since: the highest stored number is
// then that one or the one it followed, and the number proposed either way is checked at the
// post. Empty otherwise.
QString RecordRules::nextInRun(DataSet& ds, const QString& field)
{
    if (runDepth_ == 0 || ds.connection() != runConnection_ || !runConnection_->inTransaction())
        return {};
    for (const LastNumber& last : lastNumbers_) {
        if (last.field != field)
            continue;
        if (last.changes != ds.connection()->totalChanges() || !sameSequence(last.sequence)
            || (ds.recordCount() == 0 && last.number.contains(QLatin1String("00001"))))
            return {};
        return IncrementCode(last.number);
    }
    return {};
}

// The entry of a field whose last number was posted in this run when nothing but the engine's
// posts has changed the library since and the record's number is read among the same rows.
RecordRules::LastNumber* RecordRules::followedNumber(DataSet& ds, const NumberRule& rule)
{
    if (runDepth_ == 0 || ds.connection() != runConnection_ || !runConnection_->inTransaction())
        return nullptr;
    const qint64 changes = ds.connection()->totalChanges();
    for (LastNumber& last : lastNumbers_) {
        if (last.field != rule.field)
            continue;
        if (last.changes != changes || !sameSequence(last.sequence) || last.condition != rule.conditionValue) {
            last.highest.reset();
            last.highestTried = false;
            last.changesAtTake = -1;
            return nullptr;
        }
        last.changesAtTake = changes;
        return &last;
    }
    return nullptr;
}

void RecordRules::rememberNumbers(DataSet& ds)
{
    if (runDepth_ == 0 || ds.connection() != runConnection_)
        return;
    const qint64 changes = ds.connection()->totalChanges();
    for (const NumberRule& rule : numberRules()) {
        const QString& name = rule.field;
        Field* f = field(ds, name);
        if (!f || isDateType(f->type()) || f->type() == FieldType::AutoInc)
            continue;
        LastNumber* entry = nullptr;
        for (LastNumber& last : lastNumbers_)
            if (last.field == name)
                entry = &last;
        if (!entry) {
            lastNumbers_.emplace_back();
            lastNumbers_.back().field = name;
            entry = &lastNumbers_.back();
        }
        if (!sameSequence(entry->sequence))
            entry->sequence = numberSequence();
        entry->number = f->asString();
        // The highest held number stays known when the post wrote this one row alone; a post
        // that writes more (a statement after the row) leaves it unknown for the rest of the run.
        const QString condition = numberCondition(ds, rule);
        if (entry->changesAtTake < 0 || entry->condition != condition) {
            entry->highest.reset();
            entry->highestTried = false;
        } else if (changes != entry->changesAtTake + 1) {
            entry->highest.reset();
            entry->highestTried = true;
        } else if (entry->highest && zel::text::compareJetText(entry->number, *entry->highest) > 0) {
            entry->highest = entry->number;
        }
        entry->condition = condition;
        entry->changesAtTake = -1;
        entry->changes = changes;
        if (entry->number.isEmpty())
            lastNumbers_.clear(); // nothing to follow
    }
}

bool RecordRules::post(DataSet& ds)
{
    if (!ds.isActive())
        return false;
    ds.updateRecord(); // a value still in a cell editor belongs to the record checked below
    const auto st = ds.state();
    if (st != DataSet::State::Edit && st != DataSet::State::Insert)
        return false;
    if (bulk() || specialLayout_ || session().ExternalSourceMode) {
        posting_ = true;
        try {
            ds.post();
        } catch (...) {
            posting_ = false;
            throw;
        }
        posting_ = false;
        return ds.state() == DataSet::State::Browse;
    }
    QElapsedTimer waited;
    waited.start();
    merges_ = 0;
    // While the post waits for another computer's write lock, the user sees that it waits and
    // may stop waiting: the record stays as typed, unsaved.
    zel::db::Connection& c = *ds.connection();
    struct Watch {
        zel::db::Connection& c;
        std::function<bool(int)> previous;
        bool shown = false;
        ~Watch()
        {
            c.setLockWaitHook(previous);
            if (shown && WaitNoticeHook.hide)
                WaitNoticeHook.hide();
        }
    } watch{c, c.lockWaitHook()};
    if (WaitNoticeHook.show && WaitNoticeHook.keepWaiting)
        c.setLockWaitHook([&](int) {
            if (!watch.shown && waited.elapsed() >= 300) {
                WaitNoticeHook.show(QStringLiteral("其他用户正在写入资源库，正在等待其写入完成……"));
                watch.shown = true;
            }
            return WaitNoticeHook.keepWaiting();
        });
    for (;;) {
        bool retry = false;
        const int merges = merges_;
        if (postOnce(ds, retry))
            return true;
        if (!retry)
            return false;
        if (merges_ > merges)
            continue; // made again on the record as stored, not waiting for the lock
        if (waited.elapsed() >= postWaitMs_) {
            ShowMessageBox(LockTimeout, MessageIcon::Error);
            return false;
        }
    }
}

bool RecordRules::postWith(DataSet& ds, std::function<void(DataSet&)> withRow)
{
    struct Reset {
        std::function<void(DataSet&)>& work;
        ~Reset() { work = nullptr; }
    } reset{withRow_};
    withRow_ = std::move(withRow);
    if (bulk() || specialLayout_ || session().ExternalSourceMode) {
        // No rules: the row and the work still go together.
        zel::db::Transaction unit(*ds.connection());
        if (!post(ds))
            return false;
        try {
            withRow_(ds);
            unit.commit();
        } catch (const DbError& e) {
            quietly([&] { ds.refreshRecord(); });
            ShowMessageBox(e.message(), MessageIcon::Error);
            return false;
        }
        return true;
    }
    return post(ds);
}

QList<RecordRules::OwnChange> RecordRules::ownChanges(const DataSet& ds)
{
    QList<OwnChange> own;
    const QList<Field*> fields = ds.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const Field* f = fields[i];
        if (f->isCalculated())
            continue;
        const QVariant value = f->value();
        const QVariant read = f->readValue();
        if (value != read)
            own << OwnChange{i, value, read};
    }
    return own;
}

// The refused save left the record as stored now. When each field the save changed still holds
// its value as read there (or the value this save gives it), no change of the other computer's
// is lost by saving again: the record is edited anew with this save's changes.
bool RecordRules::mergeAgain(DataSet& ds, zel::db::Bookmark record, const QList<OwnChange>& own)
{
    if (own.isEmpty() || record == zel::db::NoBookmark || ds.state() != DataSet::State::Browse
        || !ds.bookmarkValid(record) || ds.bookmark() != record)
        return false; // deleted meanwhile, or not left as stored
    const QList<Field*> fields = ds.fields();
    for (const OwnChange& change : own) {
        const QVariant stored = fields[change.index]->value();
        if (stored != change.read && stored != change.value)
            return false;
    }
    bool merged = false;
    quietly([&] {
        ds.edit();
        if (ds.state() != DataSet::State::Edit)
            return;
        for (const OwnChange& change : own)
            fields[change.index]->setValue(change.value);
        merged = true;
    });
    if (!merged && ds.state() != DataSet::State::Browse)
        quietly([&] { ds.cancel(); });
    return merged;
}

void RecordRules::keepTyped(DataSet& ds)
{
    if (typedKept_)
        return;
    typed_ = currentValues(ds);
    typedKept_ = true;
}

// After a rollback the dataset still shows the row as written: the row is taken back and the
// record returns to its state with the values the user typed.
void RecordRules::restoreAfterRollback(DataSet& ds, bool wasInsert, const QVariantList& typed)
{
    restoring_ = true;
    quietDelete_ = true;
    QuietDeletes quiet(ds);
    quietly([&] {
        const QList<Field*> fields = ds.fields();
        if (wasInsert) {
            ds.forgetRecord(); // the row is no longer in the table: only the shown record goes
            ds.append();
        } else {
            ds.refreshRecord(); // the row as the rollback left it
            ds.edit();
        }
        for (int i = 0; i < fields.size() && i < typed.size(); ++i)
            if (!fields[i]->isCalculated() && !fields[i]->isReadOnly() && fields[i]->type() != FieldType::AutoInc)
                quietly([&] { fields[i]->setValue(typed[i]); });
    });
    posting_ = false;
    quietDelete_ = false;
    restoring_ = false;
}

void RecordRules::cancel(DataSet& ds)
{
    if (ds.isActive())
        ds.cancel();
}

// ---- Copies ----

bool RecordRules::startRecord(DataSet& ds, bool insert)
{
    copying_ = true;
    try {
        insert ? ds.insert() : ds.append();
    } catch (const DbError&) {
        copying_ = false;
        ShowMessageBox(QStringLiteral("当前数据表为只读或浏览状态，无法复制!"), MessageIcon::Error);
        return false;
    }
    copying_ = false;
    if (ds.state() != DataSet::State::Insert) {
        ShowMessageBox(QStringLiteral("当前数据表为只读或浏览状态，无法复制!"), MessageIcon::Error);
        return false;
    }
    return true;
}

bool RecordRules::copyCurrentRecord(DataSet& ds, bool insert)
{
    if (!ds.isActive() || ds.isEmpty())
        return false;
    if (!ds.checkBrowseMode())
        return false;
    const QVariantList values = currentValues(ds);
    if (!startRecord(ds, insert))
        return false;
    const QList<Field*> fields = ds.fields();
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        Field* f = fields[i];
        // An empty value is not copied either: the field keeps the default the new record got.
        const QVariant& v = values[i];
        if (f->isCalculated() || f->type() == FieldType::AutoInc || v.isNull()
            || (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty()))
            continue;
        quietly([&] { f->setValue(v); });
    }
    return true;
}

bool RecordRules::carryNewRecord(DataSet& ds, const QStringList& names, bool insert)
{
    if (!ds.isActive())
        return false;
    if (!ds.checkBrowseMode())
        return false;
    QVariantList values;
    for (const QString& name : names) {
        Field* f = ds.isEmpty() ? nullptr : ds.findField(name);
        values << (f && !f->isNull() ? f->value() : QVariant());
    }
    if (!startRecord(ds, insert))
        return false;
    for (qsizetype i = 0; i < names.size(); ++i)
        quietly([&] {
            Field* f = ds.findField(names[i]);
            if (!f)
                return;
            if (values[i].isNull())
                f->setValue(isTextType(f->type()) ? QVariant(QStringLiteral("")) : QVariant());
            else
                f->setValue(values[i]);
        });
    return true;
}

int RecordRules::copyRecords(DataSet& ds, const QList<qint64>& bookmarks)
{
    if (bookmarks.isEmpty() || !ds.isActive() || !ds.checkBrowseMode())
        return 0;
    // The values first: appending changes nothing in the copied rows, but the bookmarks are read
    // while no record is being inserted.
    std::vector<QVariantList> rows;
    rows.reserve(size_t(bookmarks.size()));
    for (qint64 b : bookmarks) {
        if (!ds.bookmarkValid(b))
            continue;
        ds.gotoBookmark(b);
        rows.push_back(currentValues(ds));
    }
    const QList<Field*> fields = ds.fields();
    int copied = 0;
    ds.disableControls();
    try {
        Run t(*this, *ds.connection());
        for (const QVariantList& values : rows) {
            if (!startRecord(ds, false))
                throw Abort{};
            for (int i = 0; i < fields.size() && i < values.size(); ++i) {
                Field* f = fields[i];
                if (f->isCalculated() || f->type() == FieldType::AutoInc || values[i].isNull())
                    continue;
                quietly([&] { f->setValue(values[i]); });
            }
            if (!post(ds))
                throw Abort{};
            ++copied;
        }
        t.commit();
    } catch (const Abort&) {
        copied = -1;
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        copied = -1;
    }
    if (copied < 0) {
        // The transaction is rolled back: the copies shown are taken back by reading again.
        quietly([&] { ds.cancel(); });
        quietly([&] { ds.requery(); });
        copied = 0;
    }
    ds.enableControls();
    return copied;
}

int RecordRules::deleteRecords(DataSet& ds, const QList<qint64>& bookmarks)
{
    if (bookmarks.isEmpty() || !ds.isActive() || !ds.checkBrowseMode())
        return 0;
    int deleted = 0;
    std::optional<QuietDeletes> quiet(std::in_place, ds);
    ds.disableControls();
    try {
        zel::db::Transaction t(*ds.connection());
        for (qsizetype i = bookmarks.size() - 1; i >= 0; --i) {
            if (!ds.bookmarkValid(bookmarks[i]))
                continue;
            ds.gotoBookmark(bookmarks[i]);
            ds.remove();
            ++deleted;
        }
        t.commit();
    } catch (const zel::db::RecordChangedError& e) {
        ShowMessageBox(e.message(), MessageIcon::Warning);
        deleted = -1;
    } catch (const DbError&) {
        ShowMessageBox(QStringLiteral("当前数据表为只读或浏览状态，数据无法删除!"), MessageIcon::Error);
        deleted = -1;
    }
    quiet.reset();
    if (deleted < 0) {
        quietly([&] { ds.requery(); });
        deleted = 0;
    }
    ds.enableControls();
    return deleted;
}

int RecordRules::deleteAll(DataSet& ds, const std::function<void(int, int)>& progress)
{
    if (!ds.isActive() || !ds.checkBrowseMode())
        return 0;
    ds.waitForLoaded();
    const int total = ds.recordCount();
    if (total == 0)
        return 0;
    // The dataset's listeners hear of the deletion once; the per-record question stands aside.
    int deleted = 0;
    std::optional<QuietDeletes> quiet(std::in_place, ds);
    try {
        deleted = ds.removeAll(progress);
    } catch (const DbError&) {
        ShowMessageBox(QStringLiteral("当前数据表为只读或浏览状态，不能清空当前记录集合!"), MessageIcon::Error);
        deleted = 0;
    }
    quiet.reset();
    if (progress)
        progress(total, total);
    return deleted;
}

} // namespace zel
