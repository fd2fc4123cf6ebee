#include "library/core/RecordPass.h"

namespace zel {

RecordPass::RecordPass(zel::db::DataSet& dataSet)
    : dataSet_(dataSet), mark_(dataSet.isActive() && !dataSet.isEmpty() ? dataSet.bookmark() : zel::db::NoBookmark)
{
    dataSet_.disableControls();
}

RecordPass::~RecordPass()
{
    try {
        if (mark_ != zel::db::NoBookmark && dataSet_.bookmarkValid(mark_))
            dataSet_.gotoBookmark(mark_);
    } catch (const zel::db::DbError&) {
        // The record cannot be reached again (a refused post on the way); the dataset stays
        // where the pass left it.
    }
    dataSet_.enableControls();
}

} // namespace zel
