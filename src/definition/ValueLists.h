#pragma once
// The value lists of an application's fields (usys_dict.Range) as the list editors show them: one
// page per dictionary row that has a list, or that has no type yet (an empty code list to fill),
// and their saving, every page of a title in one transaction.

#include <QList>
#include <QString>
#include <QStringList>

namespace zel::def {

struct ListPage {
    QString caption; // the field's caption, else its name
    QString field;   // the key the list is saved under
    QString text;    // the values, one a line, lines separated by CR LF as stored
};

// The pages of the title, in the dictionary's order. Throws zel::db::DbError when the rows
// cannot be read.
QList<ListPage> ReadListPages(const QString& title);

// Writes every page's text for the title in one transaction. Empty when it was written;
// otherwise nothing is, and the text says which list failed and why.
QString SaveListPages(const QString& title, const QList<ListPage>& pages);

// The titles that have a list, in the library's order.
QStringList TitlesWithLists();

// A box's text as stored (CR LF between lines) and back.
QString StoredListText(const QString& boxText);
QString BoxListText(const QString& stored);

} // namespace zel::def
