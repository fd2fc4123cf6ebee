#pragma once
// A pass of a routine over a dataset's records: the controls are disabled for its duration and
// the record that was current becomes current again at its end, also when the pass fails.

#include "platform/db/DataSet.h"

namespace zel {

class RecordPass {
public:
    explicit RecordPass(zel::db::DataSet& dataSet);
    ~RecordPass();
    RecordPass(const RecordPass&) = delete;
    RecordPass& operator=(const RecordPass&) = delete;

private:
    zel::db::DataSet& dataSet_;
    zel::db::Bookmark mark_;
};

} // namespace zel
