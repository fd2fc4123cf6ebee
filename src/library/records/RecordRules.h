#pragma once
// The record-entry rules of an application's records, over a dataset: what a new record gets
// (tree value, category, automatic numbers, dictionary defaults with their date keywords, filter
// values), who may add and change records, and the checks and computations before a record is
// written (numbers, required and unique fields, the post statement, computed defaults, the QR
// picture, identity-card fields), the delete confirmation and the copy and carry of records.
//
// One engine serves the table window and the record forms: each window fills RecordRulesContext
// with its application's state, sets the differences of its kind in RecordRulesOptions and
// attaches the engine to its datasets. The engine's handlers are added listeners of the
// dataset's events, so several windows may listen to one dataset.
//
// Posting: a post of an attached dataset (the dataset's own post() as well as post() here) runs
// in one write transaction: the checks, the numbers taken by TakeNextNumber, the row and the
// post statement either all reach the library or none does. A refusal shows its message and ends
// the post silently; the record stays in edit or insert state, holding what the user typed.
// Waiting for another writer happens inside; a wait that runs out ends in a clear message.

#include "platform/db/DbTypes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace zel {

class HeldStatements;
struct NumberRule;

namespace db {
class Connection;
class DataSet;
class Field;
} // namespace db

// The application's state that the rules read, filled by the window.
struct RecordRulesContext {
    QString title;         // the application: key of the dictionary
    QString table;         // the table the records are written to
    QString fieldList;     // the application's field list (for the computed defaults)
    QString deptCondition; // the extra condition of automatic numbers (the user's department)
    QString deptField;     // the application's department column (numbers without a category)
    QString gridRowFilter; // the window's row filter, and the application's own filter:
    QString appRowFilter;  // a dataset filter that holds them has the latter cut out first
    bool rightAdd = true;  // rights, read for users other than the system administrator
    bool rightUpdate = true;
    QString postStatement; // run after each post ("OK": only the hint is shown)
    QString postHint;      // shown after the post statement ("记录更新成功!" when empty)
    QString lookupValue;   // the lookup table last picked in the window's combos, with a blank

    // The category column ("分类", else "类别") and its value in the record current before the
    // window's last insert; the new record and its numbers take them.
    QString categoryField;
    QString categoryValue;

    // Dictionary rules of the dataset's fields (one entry per item).
    QStringList requiredFieldNames;
    QStringList requiredFieldCaptions;
    QStringList uniqueFields;
    QStringList autoAddFields;
    QStringList defaultValues; // field name and default alternating
};

struct AppContext;
// The rules' context of a window's application: its title, table, post statement, filters,
// rights and dictionary rules.
RecordRulesContext RulesContextOf(const AppContext& app);

// What differs between the windows that use the engine.
struct RecordRulesOptions {
    // Every new record is refused at once (a window that only shows records).
    bool refuseNewRecords = false;
    // Only the required and unique checks of a post run (a window for laying out a form, which
    // still must not save a record those checks refuse); every other rule stands aside.
    bool checksOnly = false;
    // Before an insert the dataset moves to its last record (unless a copy is being made), so a
    // new record is entered at the end.
    bool insertAtEnd = false;
    // No category exception for the application "装备入库" before an insert.
    bool categoryForEveryTitle = false;
    // After an edit begins: a user without the Update right sees the edit cancelled; the field
    // 审批日期 gets the current time (with approvalDate); empty defaults get their values.
    bool afterEditRules = true;
    bool approvalDate = true;
    // The first number of an empty table is the stored highest itself when it holds "00001".
    bool firstNumberAsStored = true;
    // A new record takes the values of the dataset's whole filter; without it the application's
    // own row filter is cut out of the window's filter first.
    bool wholeFilterValues = false;
    // The post statement's "OK" is compared trimmed and the statement narrowed by the chosen
    // lookup table; the 设备维修 value substitution.
    bool fullPostStatement = true;
    // The QR picture "二维码" and the identity-card fields before a post.
    bool qrCode = true;
    bool idCardFields = true;
    // After the identity-card fields, the age and seniority are counted again (also without a
    // valid number).
    bool ageAndSeniority = false;

    // Fields whose value may carry a lookup description ("code | description"): cut at "|".
    QStringList moreChoiceFields;

    // Seams to the window's own parts (empty: the step does nothing).
    // The condition of the grouping tree's selected nodes.
    std::function<QString()> treeCondition;
    // Writes the picture controls into their fields before a post; resets them for a new record.
    std::function<void(zel::db::DataSet&)> writePictures;
    std::function<void(zel::db::DataSet&)> resetPictures;
    // The QR picture of a text as the bytes to store (throws on failure).
    std::function<QByteArray(const QString& text)> qrPicture;
    // The displayed text of a field with a computed default (an empty function, or a null text
    // for a field it does not compute: the default expression of the view settings evaluated
    // over the record).
    std::function<QString(zel::db::DataSet&, const QString& field)> computedText;
    // The title-keyed computations before a post (their errors are ignored).
    std::function<void(zel::db::DataSet&)> titleRules;
    // Runs inside the post's unit of work after the checks and computations, just before the row
    // is written: a rule that decides on values read at that moment. Throwing zel::db::Abort
    // (after its own message) or zel::db::DbError (its message is shown) refuses the post;
    // nothing is written and the record stays as typed.
    std::function<void(zel::db::DataSet&)> beforeWrite;
    // Runs inside the post's transaction once the row is written, before the post statement:
    // work kept or undone together with the row (a master record posted again after its detail).
    // Throwing zel::db::DbError (its message is shown) or zel::db::Abort (silent) rolls the
    // post back; the record stays as the user typed it.
    std::function<void(zel::db::DataSet&)> afterWrite;
    // The window's own flag of imports and batch appends: while it gives true, the per-record
    // rules stand aside as with setBulk(true).
    std::function<bool()> bulkInProgress;
    // Asks a yes/no question (default: AskYesNo of OfficeHooks.h).
    std::function<bool(const QString& text)> ask;
};

class RecordRules : public QObject {
public:
    RecordRules(RecordRulesContext context, RecordRulesOptions options, QObject* parent = nullptr);
    ~RecordRules() override;

    RecordRulesContext& context() { return ctx_; }
    // A new context (the window re-pointed at another application).
    void setContext(RecordRulesContext context)
    {
        ctx_ = std::move(context);
        computedKnown_ = false;
    }
    RecordRulesOptions& options() { return opt_; }

    // Fills the dictionary rules of the context for the dataset's fields (not calculated).
    void loadFieldRules(const zel::db::DataSet& dataSet);

    // Adds the engine's handlers to the dataset's events; detach() removes them (destroying the
    // engine does too).
    void attach(zel::db::DataSet& dataSet);
    void detach(zel::db::DataSet& dataSet);
    // The engine attached to the dataset, when exactly one is (null for none or several): a
    // routine that appends many records posts them through it, in one Run.
    static RecordRules* attachedTo(const zel::db::DataSet& dataSet);
    // Whether an engine is deleting the dataset's records without asking (a restore after a
    // rollback, deleteRecords, deleteAll): other handlers of its deletes ask nothing either.
    static bool deletingQuietly(const zel::db::DataSet& dataSet);
    // Whether posting a new record to the dataset reads the library (numbers, unique values
    // not deferred, computed values, steps after the row): a batch of appends is then of no use.
    bool postsReadTheLibrary(zel::db::DataSet& dataSet);

    // While set (imports and batch appends), the per-record rules of inserts, new records and
    // posts stand aside: records are written as given.
    void setBulk(bool on) { bulk_ = on; }
    bool bulk() const { return bulk_ || (opt_.bulkInProgress && opt_.bulkInProgress()); }
    // A special layout of the window (birthday, students): no checks before a post.
    void setSpecialLayout(bool on) { specialLayout_ = on; }

    // A run of records posted in one transaction (a batch of new records, a multi-row copy):
    // the transaction begins with the run and is kept by commit(); leaving the run without
    // commit() undoes it. Within a run the engine proposes a new record's automatic number from
    // the number it posted last, instead of reading the highest stored number again: the run's
    // transaction holds the write lock, and a change the engine did not make itself ends this.
    // The number is checked at the post as always.
    class Run {
    public:
        Run(RecordRules& rules, zel::db::Connection& connection);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        void commit();
        // For a run of new records that is kept or undone as a whole (an import): the unique
        // text fields of the records posted from here on are checked once for all of them,
        // by checkDeferred(), instead of by a lookup per record; a unique field without an
        // index no longer costs a reading of the table per record. The check is done at once
        // as before when the table has triggers or the rules write after the row.
        void deferUniqueChecks(zel::db::DataSet& dataSet);
        // The deferred check: 0 when it refuses no record, else the number (from 1) of the first
        // record posted since deferUniqueChecks() that the check at its post would have
        // refused, after the same message. commit() runs it first and throws
        // zel::db::DbError, undoing the run, when it refuses a record.
        qint64 checkDeferred();

    private:
        RecordRules& rules_;
        zel::db::Connection& connection_;
        bool done_ = false;
        bool defers_ = false;
    };

    // Posts the record being edited under the rules; false when it was refused (the message was
    // shown) or nothing was to post. Never throws for a refusal or a failed write.
    bool post(zel::db::DataSet& dataSet);
    // As post(), with `withRow` run inside the post's transaction once the row is written (after
    // the afterWrite of the options): work kept or undone together with this record, such as a
    // history row of the change. Its DbError is shown and rolls the post back.
    bool postWith(zel::db::DataSet& dataSet, std::function<void(zel::db::DataSet&)> withRow);
    // Cancels the pending change.
    void cancel(zel::db::DataSet& dataSet);

    // Copies and carries. Values are copied as they are (texts, numbers, dates and blobs alike);
    // auto-increment fields, nulls and (in a copy) empty texts are not copied, so the new record
    // keeps its defaults there.
    // A new record copying the current one (appended, or inserted at the current position);
    // false with the message when the dataset takes no new record.
    bool copyCurrentRecord(zel::db::DataSet& dataSet, bool insert);
    // A new record carrying the listed fields of the current one; a carried null becomes an
    // empty value.
    bool carryNewRecord(zel::db::DataSet& dataSet, const QStringList& fields, bool insert);
    // Appends a copy of each bookmarked record, all in one transaction: every copy is posted
    // under the rules, or (after the message of the first refusal or failure) none is. Returns
    // the number of copies.
    int copyRecords(zel::db::DataSet& dataSet, const QList<qint64>& bookmarks);
    // Deletes the bookmarked records in one transaction, without the per-record question;
    // all or nothing. Returns the number deleted (0 after the failure's message).
    int deleteRecords(zel::db::DataSet& dataSet, const QList<qint64>& bookmarks);
    // Deletes every record of the dataset in one transaction, calling progress(done, total)
    // now and then; all or nothing. Returns the number deleted (0 after the failure's message).
    int deleteAll(zel::db::DataSet& dataSet, const std::function<void(int, int)>& progress = {});

    // The values of the default keywords at a moment: TIME, DATETIME, DATE, YEAR, MONTH, DAY,
    // WEEK (letter case ignored); any other default is its own text.
    static QString keywordValue(const QString& defaultText, const QDateTime& now);

    // How long a post waits for other writers in all (the connection waits its lock wait each
    // time; the engine tries again until this runs out).
    void setPostWait(int milliseconds) { postWaitMs_ = milliseconds; }

private:
    void beforeInsert(zel::db::DataSet& ds);
    void newRecord(zel::db::DataSet& ds);
    void beforeEdit(zel::db::DataSet& ds);
    void afterEdit(zel::db::DataSet& ds);
    void beforePost(zel::db::DataSet& ds);
    void beforeDelete(zel::db::DataSet& ds);

    void checkRecord(zel::db::DataSet& ds);
    void takeNumbers(zel::db::DataSet& ds);
    bool valueIsUnique(zel::db::DataSet& ds, const QString& field, const QString& value);
    void runPostStatement(zel::db::DataSet& ds, bool& showHint);
    bool hasPostStatement() const;
    // The steps after the row is written, inside the post's unit of work (the post statement);
    // a step added there is counted by writesAfterRow(), so that a failure takes the row back.
    void afterRowWritten(zel::db::DataSet& ds, bool& showHint);
    bool writesAfterRow() const;
    void computeFields(zel::db::DataSet& ds);
    bool computesFields(zel::db::DataSet& ds);
    bool postOnce(zel::db::DataSet& ds, bool& retry);
    void restoreAfterRollback(zel::db::DataSet& ds, bool wasInsert, const QVariantList& typed);
    QString highestNumber(zel::db::DataSet& ds, const QString& field, const QString& conditionValue,
                          const QString& fallbackValue, QString* usedValue = nullptr);
    bool startRecord(zel::db::DataSet& ds, bool insert);

    RecordRulesContext ctx_;
    RecordRulesOptions opt_;
    QList<QPointer<zel::db::DataSet>> attached_;
    QStringList uniqueOldValues_;
    QString insertCategoryValue_;
    bool copying_ = false;       // a copy of a record is being started: no move to the last record
    QStringList computedFields_; // fields with a computed default
    bool computedKnown_ = false;
    bool bulk_ = false;
    bool specialLayout_ = false;
    bool posting_ = false;                           // the engine's own post of the dataset is under way
    std::function<void(zel::db::DataSet&)> withRow_; // postWith's work, for that post only
    bool restoring_ = false;                         // the dataset is put back after a rolled-back post
    bool quietDelete_ = false;
    int postWaitMs_ = 60000;

    // What a run of records carries from one record to the next.
    struct NumberSequence { // what the highest number of a field is read by
        QString table, categoryField, insertCategory, category, deptCondition, deptField, group;
        QStringList deptChain;
        bool operator==(const NumberSequence&) const = default;
    };
    struct LastNumber { // the number posted last for a field, and the library's count of changes then
        QString field;
        NumberSequence sequence;
        QString number;
        qint64 changes = 0;
        // The highest number held among the rows the field's numbers must be free among, kept
        // while only the engine's posts change the library: a number above it needs no look.
        QString condition; // the record's category the highest was read for
        std::optional<QString> highest;
        bool highestTried = false;
        qint64 changesAtTake = -1; // the count when the number was taken, -1: not followed then
    };
    LastNumber* followedNumber(zel::db::DataSet& ds, const NumberRule& rule);
    QString numberCondition(zel::db::DataSet& ds, const NumberRule& rule);
    NumberSequence numberSequence() const;
    bool sameSequence(const NumberSequence& sequence) const;
    QString nextInRun(zel::db::DataSet& ds, const QString& field);
    void rememberNumbers(zel::db::DataSet& ds);
    // The numbers the last new record was given outside a run, with what they were made from: while
    // the library is as it was then (no change of this connection or another), a number above
    // the highest held one is still free when the record is posted, and is not looked for again.
    // Such a record posted alone (its row the only change) leaves the highest number known for
    // the next new record, while the library stays as the post left it.
    struct ProposedNumber {
        QString field, number, highest, condition;
        NumberSequence sequence;
        const zel::db::Connection* connection = nullptr;
        qint64 others = -1, own = -1;
        bool verified = false; // found still free by the post under way
    };
    std::vector<ProposedNumber> proposed_;
    std::vector<ProposedNumber> knownHighest_;
    bool proposedStillFree(zel::db::Connection& c, const NumberRule& rule, const QString& number);
    const QString* knownHighest(zel::db::Connection& c, const QString& field, const QString& condition) const;
    void rememberHighest(zel::db::DataSet& ds);
    int runDepth_ = 0;
    zel::db::Connection* runConnection_ = nullptr; // the connection of the outermost run
    std::vector<LastNumber> lastNumbers_;

    // The unique checks a run defers (RecordRulesUnique.cpp): the records posted since are the
    // rows above the table's highest rowid of before, while nothing but these posts changes the
    // library.
    struct DeferredUnique {
        zel::db::DataSet* ds = nullptr; // null: nothing is deferred
        QString table;
        QStringList fields; // the unique text fields whose checks wait
        qint64 rowidBefore = 0;
        qint64 changesBefore = 0; // the library's count of changes when the deferral began
        qint64 posts = 0;         // records posted since
        qint64 refused = 0;       // the first refused record (from 1), 0: none yet
        QString refusedField;
        qint64 recordsBefore = 0; // records posted before an earlier end of the deferral
    };
    DeferredUnique deferred_;
    bool uniqueCheckWaits(zel::db::DataSet& ds, const QString& field);
    void deferredRowWritten(zel::db::DataSet& ds);
    void settleDeferred();
    bool onlyTheRunChanged(zel::db::DataSet& ds) const;

    // What each record needs, kept from record to record: the statements run once per record
    // (numbers, unique values), prepared once; the texts of the uniqueness statements of
    // uniqueTable_; the dataset's fields by the names the rules use; the clock.
    std::unique_ptr<HeldStatements> held_;
    const std::vector<NumberRule>& numberRules();
    std::vector<NumberRule> numberRules_;
    std::tuple<QString, QStringList, QStringList, QStringList> numberRulesFor_;
    std::vector<std::pair<QString, QString>> uniqueStatements_;
    QString uniqueTable_;
    struct FieldIndex;
    std::unique_ptr<FieldIndex> index_;
    const zel::db::DataSet* indexedForInsert_ = nullptr; // looked at by the insert under way
    void indexFields(zel::db::DataSet& ds);
    zel::db::Field* field(zel::db::DataSet& ds, const QString& name);
    QDateTime clockNow();
    QDateTime clockBase_;
    QDateTime clockNow_;
    qint64 clockElapsed_ = 0;
    QElapsedTimer clockTimer_;

    // The values the user typed, kept by keepTyped during a post before the engine changes one.
    void keepTyped(zel::db::DataSet& ds);
    QVariantList typed_;
    bool typedKept_ = false;

    // A field a save of a stored record changes, with its value as read.
    struct OwnChange {
        int index = 0;
        QVariant value;
        QVariant read;
    };
    static QList<OwnChange> ownChanges(const zel::db::DataSet& ds);
    bool mergeAgain(zel::db::DataSet& ds, zel::db::Bookmark record, const QList<OwnChange>& own);
    int merges_ = 0; // saves made again in this post after another computer's change
};

} // namespace zel
