#include "library/directory/OrgTree.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>
#include <vector>

using zel::db::Connection;
using zel::db::DbError;

namespace zel {

namespace {

const QString RootCode = QStringLiteral("00");

// Codes are compared as the library compares texts: letter case and trailing blanks ignored.
QString codeKey(const QString& code)
{
    return code.trimmed().toUpper();
}

// True when the statement can be opened on the library.
bool opens(Connection& c, const QString& sql)
{
    try {
        zel::db::Statement st = c.prepare(sql);
        st.step();
        return true;
    } catch (const DbError&) {
        return false; // a probe: the statement not opening is the answer
    }
}

bool columnInTable(Connection& c, const QString& table, const QString& column)
{
    // A table of the library is asked of its schema: a failing statement would leave an error
    // in a server's log.
    if (c.tableExists(zel::db::unbracketed(table.trimmed())))
        return c.columnExists(zel::db::unbracketed(table.trimmed()), column);
    return opens(c, QStringLiteral("select ") + BracketName(column) + QStringLiteral(" from  ") + table)
        || opens(c, QStringLiteral("select ") + column + QStringLiteral(" from  ") + table);
}

// The non-empty level column names of usys_orginfo, in table order.
QStringList readLevelColumns()
{
    LibraryQuery q(QStringLiteral("Select * from usys_orginfo"));
    QStringList names;
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.trimmed(QStringLiteral("字段名称"));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

struct OrgRow {
    QString name;
    qint64 id = 0;
    QString child;
};

void fillBelow(const QString& code, QStandardItemModel& tree, QStandardItem* parent, int depth, QStringList& path)
{
    std::vector<OrgRow> rows;
    {
        LibraryQuery q(QStringLiteral("Select * from usys_ORG where Parent=:hostid Order by orderid, ID"),
                       {{QStringLiteral("hostid"), code}});
        for (q.first(); !q.eof(); q.next())
            rows.push_back({q.trimmed(QStringLiteral("NAME")), q.fieldByName(QStringLiteral("ID"))->asInteger(),
                            q.trimmed(QStringLiteral("child"))});
    }
    const bool descend = session().OrgLevelCount == 3 || (session().OrgLevelCount == 2 && depth == 0);
    for (const OrgRow& row : rows) {
        auto* item = new QStandardItem(row.name);
        item->setData(row.id, OrgIdRole);
        item->setData(0, OrgImageRole);
        item->setData(1, OrgSelectedImageRole);
        if (parent)
            parent->appendRow(item);
        else
            tree.appendRow(item);
        const QString key = codeKey(row.child);
        if (!descend || key.isEmpty() || path.contains(key))
            continue;
        path << key;
        fillBelow(row.child, tree, item, depth + 1, path);
        path.removeLast();
    }
}

} // namespace

void CreateOrgTables()
{
    Connection* library = OpenLibraryConnection();
    if (!library)
        return;
    Connection& c = *library;
    try {
        zel::db::Transaction work(c);
        c.execute(QStringLiteral("Create Table usys_org (ID int IDENTITY(1,1) PRIMARY KEY, Parent char(10) NULL, "
                                 "child char(10) NULL, NAME char(16) NULL, orderid integer)"));
        c.execute(QStringLiteral("insert into usys_org (Parent,child,NAME) values (:Parent,:child,:NAME)"),
                  {{QStringLiteral("Parent"), RootCode},
                   {QStringLiteral("child"), QStringLiteral("1")},
                   {QStringLiteral("NAME"), QStringLiteral("机构名称")}});
        work.commit();
    } catch (const DbError&) {
        // The table exists already. Each step here is tried on its own; the callers read the
        // tables again afterwards, and that read reports a library where they cannot be made.
    }
    for (const QString& sql : {QStringLiteral("Create Table usys_orginfo (ID int IDENTITY(1,1) PRIMARY KEY, "
                                              "字段名称 char(40) NULL)"),
                               QStringLiteral("alter table  usys_users add pid char(10) null"),
                               QStringLiteral("alter table  usys_org add bm char(8) null")}) {
        try {
            c.execute(sql);
        } catch (const DbError&) {
            // The table or column exists already (see above).
        }
    }
}

void GetDeptChain(const QString& loginId, QStringList& list)
{
    QString code = LibraryConnection()
                       .scalar(QStringLiteral("Select pid from usys_users where uid=:hostid"),
                               {{QStringLiteral("hostid"), loginId}})
                       .toString()
                       .trimmed();
    QSet<QString> visited;
    QString parent;
    while (parent != RootCode) {
        if (code.isEmpty() || visited.contains(codeKey(code)))
            break; // no code, or a cycle leading back to a node already walked
        visited.insert(codeKey(code));
        QString name;
        parent.clear();
        const LibraryQuery q(QStringLiteral("Select * from usys_org where child=:hostid"),
                             {{QStringLiteral("hostid"), code}});
        if (!q.isEmpty()) {
            name = q.trimmed(QStringLiteral("NAME"));
            parent = q.trimmed(QStringLiteral("Parent"));
        }
        list << name;
        code = parent;
    }
}

void BuildDeptFilter(const QString& appTitle, const QString& table, QString& filter)
{
    filter.clear();
    session().UserDeptChain = QStringList();
    session().OrgLevelFields = QStringList();
    session().DeptFilterActive = false;
    Connection& c = LibraryConnection();

    if (appTitle == QStringLiteral("遗属精简人员") || appTitle == QStringLiteral("二线离休干部")) {
        session().OrgLevelFields << QStringLiteral("管理部门");
    } else {
        try {
            session().OrgLevelFields = readLevelColumns();
        } catch (const DbError&) {
            // No organisation tables yet: make them and read again (a second failure is thrown).
            CreateOrgTables();
            session().OrgLevelFields = readLevelColumns();
        }
    }

    QStringList chain;
    GetDeptChain(session().LoggedInUser, chain);
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        session().UserDeptChain << *it;

    qsizetype n = qMin(session().OrgLevelFields.size(), session().UserDeptChain.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!columnInTable(c, table, session().OrgLevelFields[i])) {
            n = i;
            break;
        }
    }
    if (n == 0)
        return;

    QString terms;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            terms += QStringLiteral(" and ");
        terms += session().OrgLevelFields[i] + QLatin1Char('=') + QuotedStr(session().UserDeptChain[i])
            + QStringLiteral("\r\n");
    }
    // In parentheses, so that a condition joined to it cannot widen it.
    filter = QLatin1Char('(') + terms + QLatin1Char(')');
    session().DeptFilterActive = true;
}

bool DetectDeptLevels(const QString& table)
{
    Connection& c = LibraryConnection();
    static const char* const levels[] = {"三级部门", "二级部门", "部门"};
    for (int i = 0; i < 3; ++i) {
        if (columnInTable(c, table, QString::fromUtf8(levels[i]))) {
            session().OrgLevelCount = 3 - i;
            session().DeptFilterActive = true;
            return true;
        }
    }
    session().OrgLevelCount = 0;
    session().DeptFilterActive = false;
    return false;
}

void GetUserOrgCode(const QString& loginId, QString& code)
{
    const LibraryQuery q(QStringLiteral("Select * from usys_Users where uid=:hostid"),
                         {{QStringLiteral("hostid"), loginId}});
    const QString pid = q.isEmpty() ? QString() : q.trimmed(QStringLiteral("pid"));
    const QString level = q.isEmpty() ? QString() : q.trimmed(QStringLiteral("ulevel"));
    code = (pid.isEmpty() || level == QStringLiteral("0")) ? RootCode : pid;
}

void FillOrgTree(const QString& code, QStandardItemModel& tree, QStandardItem* parent)
{
    QStringList path{codeKey(code)};
    fillBelow(code.trimmed(), tree, parent, 0, path);
}

void AssignDeptCodes()
{
    try {
        Connection& c = LibraryConnection();
        // The column and the numbers go together: when the numbering fails the column is not
        // kept either, so the next call adds it and numbers again.
        zel::db::Transaction work(c);
        c.execute(QStringLiteral("alter table  usys_org add bmid  char(8) null"));

        std::vector<qint64> ids;
        {
            LibraryQuery q(QStringLiteral("select * from   usys_org order by orderid, ID"));
            for (q.first(); !q.eof(); q.next())
                ids.push_back(q.fieldByName(QStringLiteral("ID"))->asInteger());
        }
        for (size_t i = 0; i < ids.size(); ++i)
            c.execute(QStringLiteral("update usys_org set bmid=:bmid where ID=:ID"),
                      {{QStringLiteral("bmid"), PadLeftZeros(QString::number(i + 1), 2)},
                       {QStringLiteral("ID"), ids[i]}});
        work.commit();
    } catch (const DbError&) {
        // Usually the column exists: the departments are numbered already and keep their numbers.
        // The callers run their own statement on bmid again afterwards, which reports any other
        // failure.
    }
}

void NextDeptCode(QString& code)
{
    try {
        LibraryQuery q(QStringLiteral("select bmid from usys_org"));
        // The highest number: a longer one is higher, so "100" follows "99" as the text maximum
        // would not see.
        QString highest;
        for (q.first(); !q.eof(); q.next()) {
            const QString bmid = q.field(0)->asString().trimmed();
            if (bmid.size() > highest.size()
                || (bmid.size() == highest.size() && bmid.compare(highest, Qt::CaseInsensitive) > 0))
                highest = bmid;
        }
        code = highest.isEmpty() ? QStringLiteral("01") : IncrementCode(highest);
    } catch (const DbError&) {
        // No bmid column yet: the caller's insert of the number then fails, numbers the
        // departments (AssignDeptCodes) and tries again.
    }
}

} // namespace zel
