#include "recordform/RecordFormServices.h"

#include "library/core/Globals.h"
#include "library/core/RowFilterText.h"
#include "platform/ui/StandInWindow.h"

using namespace zel;

QString FormTableName;

// The record forms are not built yet: each opener does what its callers rely on before the form
// opens, then shows the form's stand-in.

void ShowMdiChildNew(const QString& tableName, bool inLibrary, const QString& caption, const QString& rowFilter,
                     const QString& mode, zel::db::DataSet* dataSet, zel::db::Bookmark startRecord)
{
    Q_UNUSED(inLibrary); // not read by the form
    Q_UNUSED(caption);   // the form's own caption is "自定义窗体" until it is built
    Q_UNUSED(mode);
    Q_UNUSED(dataSet);
    Q_UNUSED(startRecord);
    FormTableName = tableName;
    CurAppRowFilter = RewriteRowFilter(rowFilter);
    zel::ui::execStandIn(QStringLiteral("frmMdiChildNew"), QStringLiteral("自定义窗体"));
}

void ShowDisplayForm(const QString& tableName, const QString& condition)
{
    Q_UNUSED(condition);
    FormTableName = tableName;
    CurAppRowFilter = RewriteRowFilter(CurAppRowFilter);
    zel::ui::execStandIn(QStringLiteral("frmDisplayForm"), QStringLiteral("自定义窗体"));
}
