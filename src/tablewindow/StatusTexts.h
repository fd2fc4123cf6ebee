#pragma once
// The texts of the table window's status bar and record-count label.

#include "platform/db/DataSet.h"

#include <QString>

// Status panel 2: the record count alone without a current record (record number -1), else the
// record number, "/" and the count.
QString RecordPositionText(int recNo, int recordCount);

struct StateTextInput {
    zel::db::DataSet::State state = zel::db::DataSet::State::Inactive;
    bool gridReadOnly = false;    // browsing is read-only: "只读|" before the state
    bool editModeEnabled = false; // the editing switch is offered: its key after the state
    bool carryMode = false;       // carry mode: "|携带模式" after the editing states
};

// Status panel 4: "浏览" (with the read-only prefix and the editing-switch suffix), "添加新记录"
// or "编辑记录" (with the carry-mode suffix); another state keeps the current text.
QString DataSetStateText(const StateTextInput& in, const QString& current);

// The record-count label: the hint ("记录数" when empty), ":" and panel 2's text.
QString RecordNumberText(const QString& recordHints, const QString& position);
