#pragma once
// Detail tables of an application: the rows of usys_mastdetail that link a detail table to the
// master record, the filter that keeps a detail dataset on the master's rows, the link values a
// new detail row receives, the columns a detail grid shows, and the user's rights held on the
// detail rows. The table window's detail pages and the record forms' detail pages both use these;
// none of them shows a message, save the delete question of GuardDetailRows.
//
// The filter is built from the master's values through ConditionFieldName and QuotedStr, so a
// value with a quote selects exactly itself. A detail whose filter cannot be applied is closed:
// it shows no rows (never every master's rows) and the caller is told why.

#include "library/directory/Rights.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

class RecordRules;
namespace db {
class DataSet;
}

// The most detail tables one application shows.
inline constexpr int MaxDetailTables = 10;

struct DetailLink {
    int number = 0;                     // 1 .. MaxDetailTables, counting the rows with a table
    QString table;                      // SecondTable
    QString title;                      // DetailTitle: the page caption
    QString masterField1, detailField1; // first link pair (either may be empty)
    QString masterField2, detailField2; // second link pair
    QString filter;                     // sFilter: the detail's own filter (dataset filter syntax)

    bool hasFirstLink() const { return !masterField1.isEmpty() && !detailField1.isEmpty(); }
    bool hasSecondLink() const { return !masterField2.isEmpty() && !detailField2.isEmpty(); }
};

// The detail tables of the application (usys_mastdetail rows of the id, in DetailId order); rows
// without a table give no entry and take no number; at most MaxDetailTables. Empty when the rows
// cannot be read.
// `tablesFound`, when given, gets the number of rows with a table, also those beyond the limit.
QList<DetailLink> ReadDetailLinks(int applicationId, int* tablesFound = nullptr);

// The filter of a detail for the master's link values (as texts): "[d1]='v1'", " and
// [d2]='v2'" when the second pair is set, then the detail's own filter joined with " and " (in
// brackets). An empty master value (of either pair in use) gives a filter no row matches. No value
// without a first link pair: such a detail is left as it is.
std::optional<QString> DetailFilter(const DetailLink& link, const QString& masterValue1, const QString& masterValue2);

// The master's link values read from its current record and the filter built from them. Throws
// zel::db::DbError when a master link field is missing.
std::optional<QString> DetailFilterForMaster(const DetailLink& link, const zel::db::DataSet& master);

// The rows of a detail table that belong to the master's link values, as the range its table is
// read in: "[d1]=:link1" (and "[d2]=:link2") with the master's values bound as they are typed;
// an empty key owns no rows ("1=0"). No value without a first link pair.
struct DetailRange {
    QString condition;
    QList<QPair<QString, QVariant>> params;
};
std::optional<DetailRange> DetailRangeFor(const DetailLink& link, const QVariant& masterValue1,
                                          const QVariant& masterValue2);

// Puts the detail dataset on the filter: opens it when it is closed, posts a pending edit,
// applies the filter. Returns an empty text when it worked; otherwise the dataset is closed (it
// shows no rows) and the reason is returned.
QString ApplyDetailFilter(zel::db::DataSet& detail, const QString& filter);

// Follows the master: a detail table (zel::db::Table) is read again in the range of the master's
// link values (DetailRangeFor; only when they changed), with the detail's own filter applied; any
// other dataset takes the filter of DetailFilterForMaster. A master without a current record
// closes the detail. Returns the reason when the detail shows no rows because
// of a failure, empty otherwise (also when the detail has no first link and is left alone).
QString RefilterDetail(const DetailLink& link, const zel::db::DataSet& master, zel::db::DataSet& detail);

// The new detail row's link values from the master's current record: DField1 := MField1 when the
// first pair is set, DField2 := MField2 when the second is set as well; then 单位名称, 二级单位
// and 三级单位 are copied while both sides have the field (the first one missing ends the copy).
// A link field missing on either side throws zel::db::DbError to the code that started the row.
void FillDetailKeys(const DetailLink& link, const zel::db::DataSet& master, zel::db::DataSet& detail);

// A field of the detail table as the column chooser sees it.
struct DetailFieldInfo {
    QString name;
    bool autoIncrement = false;
    bool calculated = false;
};

// The fields a detail grid shows: the saved list ("a,b,c", items trimmed) or, when it is empty,
// every field except auto-increment and calculated ones, "SHAREMEMO", "USERID" (any case) and a
// "<x>kzm" field (any case) whose field <x> exists. Then 单位名称, 二级单位 and 三级单位 are
// left out, and the detail-side link fields of the first detail unless the window is
// "培训资源".
QStringList DetailColumnFields(const QString& savedList, const QList<DetailFieldInfo>& fields,
                               const DetailLink& firstDetail, const QString& windowCaption);

// The record form's grids (the grid view, the embedded detail grids and the detail tab grids):
// the detail (from 1) whose link fields a grid leaves out, read from its name. The upper-case
// name loses "DBGRIDEHDETAIL" and one more character when it holds that, else its first eight
// characters; a number left selects that detail, nothing left the first detail (0 then: the grid
// follows the rule of the detail grids), anything else none (-1).
int LinkDetailOfGrid(const QString& gridName);

// The fields a record form's grid shows, in order: the candidates as for DetailColumnFields,
// then without 单位名称, 二级单位, 三级单位 and the link fields of the grid's detail
// (LinkDetailOfGrid; links[k - 1] is detail k): always for a grid naming its detail, unless the
// caption is "培训资源" for the others. The display twin keeps the "kzm" fields and the unit
// columns and knows no "培训资源" exception.
QStringList FormGridColumnFields(const QString& gridName, const QString& savedList,
                                 const QList<DetailFieldInfo>& fields, const QList<DetailLink>& links,
                                 const QString& caption, bool displayTwin);

// The sort text of a detail grid's title click: "[f] DESC" or "[f]".
QString DetailTitleSort(const QString& field, bool descending);

// Posts of a detail dataset, each in one write transaction with the work that must go with it:
// every post of the dataset (its own post() as well as a grid's) is run by a rules engine that
// belongs to no application (no numbers, checks, defaults or post statement of the master's
// application), and `afterWrite` runs inside that transaction once the row is written. When
// afterWrite throws, the row is not written either and the detail keeps what the user typed.
// `beforeWrite`, when given, runs in the same transaction just before the row is written; its
// zel::db::Abort (after its own message) refuses the row.
class DetailPosts : public QObject {
public:
    DetailPosts(zel::db::DataSet& detail, const QString& table, std::function<void(zel::db::DataSet&)> afterWrite,
                QObject* parent = nullptr, std::function<void(zel::db::DataSet&)> beforeWrite = {});
    ~DetailPosts() override;

    // Whether a post of the detail is under way (its afterWrite may be running).
    bool posting() const { return posting_; }

private:
    std::unique_ptr<RecordRules> rules_;
    bool posting_ = false;
};

// Holds a detail dataset to what the user may do with its rows, asked at each insert, edit and
// delete (the window's rights may change meanwhile): a new row without the add right, a change
// without the update right and a delete without the delete right are refused silently
// (zel::db::Abort), as the main grid's are; a delete the user may make is asked about first
// ("确定要删除这条数据吗?", not while an engine deletes the detail's records quietly). The handlers end with owner.
void GuardDetailRows(zel::db::DataSet& detail, QObject* owner, std::function<RecordEditRights()> rights);

// The master posted again inside a detail's post, so that its computations see the new detail
// row: a master in browse state is put in edit state first. Posted through `rules` when given
// (the master's own checks, computations and post statement), else by the dataset itself. A
// master post that is refused or fails leaves the master as it was stored and throws
// zel::db::DbError, so that the detail's post is undone as well.
void RepostMaster(zel::db::DataSet& master, RecordRules* rules);

} // namespace zel
