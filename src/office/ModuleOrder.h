#pragma once
// The display order of navigator entries: the siblings of an entry (the usys_system rows with the
// same parent code) and their new order, written by id, so that entries of the same title in other
// folders keep their own order. QtCore only; database errors throw zel::db::DbError.

#include <QList>
#include <QString>

struct ModuleEntry {
    int id = 0;
    QString title;
    bool operator==(const ModuleEntry&) const = default;
};

// The rows with the parent code of the entry's row, in DispId order (rows of equal DispId by id);
// empty when the entry does not exist.
QList<ModuleEntry> SiblingModules(int appId);

// Writes each id's position in the list (0, 1, ...) as its DispId, in one transaction.
void SaveModuleOrder(const QList<int>& ids);
