/*
 * Reads the dictionary's value lists into pages, one per kept row, and writes pages back by title
 * and field name. Reading keeps the list text untrimmed, while captions and field names are
 * trimmed. Saving runs all updates in one transaction and reports a database failure as text
 * instead of throwing. Two helpers convert line ends between the stored form and that of an edit
 * box.
 */
#include "definition/ValueLists.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

namespace zel::def {

QList<ListPage> ReadListPages(const QString& title)
{
    QList<ListPage> pages;
    LibraryQuery q(QStringLiteral("Select range,Efield,Type,CField from usys_dict where TableName=:Apptitle"),
                   {{QStringLiteral("Apptitle"), title}});
    for (q.first(); !q.eof(); q.next()) {
        const QString range = q.text(QStringLiteral("range"));
        // A blank range passes only when the type is blank too. The test trims a copy, so the page
        // keeps the text as read.
        if (range.trimmed().isEmpty() && !q.trimmed(QStringLiteral("Type")).isEmpty())
            continue;
        const QString field = q.trimmed(QStringLiteral("Efield"));
        const QString caption = q.trimmed(QStringLiteral("CField"));
        pages.append({caption.isEmpty() ? field : caption, field, range});
    }
    return pages;
}

QString SaveListPages(const QString& title, const QList<ListPage>& pages)
{
    zel::db::Connection& c = LibraryConnection();
    const ListPage* current = nullptr;
    try {
        zel::db::Transaction unit(c);
        for (const ListPage& page : pages) {
            current = &page;
            c.execute(QStringLiteral("update usys_dict set range = :range where TableName=:title and EField=:EField"),
                      {{QStringLiteral("range"), page.text},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("EField"), page.field}});
        }
        // Cleared before the commit, so that a failure there is not blamed on the last page
        // written.
        current = nullptr;
        unit.commit();
        return {};
    } catch (const zel::db::DbError& e) {
        return (current ? QStringLiteral("【") + current->caption + QStringLiteral("】") : QString())
            + QStringLiteral("列表没有保存：") + e.message();
    }
}

QStringList TitlesWithLists()
{
    LibraryQuery q(session().NetworkMode
                       ? QStringLiteral("select distinct tablename from usys_dict where range is not null ")
                       : QStringLiteral("select distinct tablename from usys_dict where range<>''"));
    QStringList titles;
    for (q.first(); !q.eof(); q.next())
        if (const QString t = q.trimmed(QStringLiteral("tablename")); !t.isEmpty())
            titles << t;
    return titles;
}

QString StoredListText(const QString& boxText)
{
    QString s = boxText;
    // Existing pairs are reduced first; otherwise the next step would turn CR LF into CR CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

QString BoxListText(const QString& stored)
{
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

} // namespace zel::def
