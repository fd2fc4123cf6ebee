#include "recordform/RecordFormServices.h"

#include "library/core/Globals.h"
#include "library/core/RowFilterText.h"
#include "platform/ui/StandInWindow.h"

using namespace zel;

// The display form is not built yet: its opener does what its callers rely on, then shows the
// form's stand-in.

void ShowDisplayForm(const QString& tableName, const QString& condition)
{
    Q_UNUSED(condition);
    FormTableName = tableName;
    CurAppRowFilter = RewriteRowFilter(CurAppRowFilter);
    zel::ui::execStandIn(QStringLiteral("frmDisplayForm"), QStringLiteral("自定义窗体"));
}
