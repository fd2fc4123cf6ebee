#include "recordform/RecordFormServices.h"

#include "library/core/Messages.h"
#include "library/core/RowFilterText.h"
#include "library/core/Session.h"
#include "platform/db/Query.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormKinds.h"

#include <memory>

using namespace zel;

void ShowDisplayForm(const AppContext& app, const QString& tableName, const QString& condition)
{
    // Only every record or one record by its id: no text of the caller reaches the statement.
    const zel::form::RecordCondition record = zel::form::ParseRecordCondition(condition);
    if (!record.accepted) {
        ShowMessageBox(QStringLiteral("链接的记录条件无效，窗体没有打开：") + condition.trimmed(), MessageIcon::Error);
        return;
    }
    // The portal's rule: a link opens only an application the user, or a visitor, may use.
    if (!session().PermittedModules.contains(app.title)) {
        ShowMessageBox(QStringLiteral("没有使用【%1】的权限，窗体没有打开！").arg(app.title), MessageIcon::Warning);
        return;
    }
    FormTableName = tableName;
    AppContext context = app;
    context.appRowFilter = RewriteRowFilter(app.appRowFilter);
    const FormOpening opening{QString(), nullptr, zel::db::NoBookmark, app.title, zel::form::FormKind::Display,
                              record.id};
    std::unique_ptr<TfrmMdiChildNew> form;
    try {
        form = std::make_unique<TfrmMdiChildNew>(context, opening);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return;
    }
    form->setWindowTitle(app.title);
    form->ApplyLayoutBounds();
    form->exec();
}
