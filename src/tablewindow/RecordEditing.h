#pragma once
// Editing records in the table window: the record-entry rules (library/records/RecordRules.h) attached
// to the window's datasets, the editing switch, add, insert, delete, save and cancel, the record
// form for adding, changing and showing a record, copies of records, multi-row copy and delete,
// deleting the whole record set with a progress bar, select all, refresh and the Enter key.

class TfrmDBGrid;
namespace zel {
class RecordRules;
}

// Fills the window's seams and commands of record editing.
void InstallRecordEditing();

// The rules engine attached to the window (null before its field rules are read).
zel::RecordRules* WindowRecordRules(TfrmDBGrid& window);
