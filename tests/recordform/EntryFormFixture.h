#pragma once
// A library with the table 设备 (prices, counts, a date and a date-time), the application
// 设备登记 (id 7) on it and its registry row holding a layout text, for record forms that enter
// values.

#include "FormFixture.h"

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QLineEdit>
#include <memory>

class EntryFormFixture : public FormLibrary {
public:
    // layout: the text after the section line "[设备-7]" (the section's keys, then other sections).
    explicit EntryFormFixture(const QString& layout = QString())
    {
        zel::ClockHook = [] { return QDateTime(QDate(2024, 5, 6), QTime(9, 15)); };
        db().execute(QStringLiteral("create table 设备 (编号 char(10), 单价 float, 数量 integer, 金额 float, "
                                    "启用 date, 登记时间 datetime)"));
        db().execute(QStringLiteral("insert into 设备 values ('A1', 2.5, 1, null, '2023-12-31', "
                                    "'2020-01-02 08:30:15')"));
        db().execute(QStringLiteral("insert into 设备 values ('A2', 0.25, 2, null, null, null)"));
        db().execute(QStringLiteral("insert into 设备 values ('A3', 3, 1, null, '2024-01-01', null)"));
        db().execute(QStringLiteral("create table 登记 (ID integer, FormData memo)"));
        db().execute(QStringLiteral("insert into 登记 values (7, :t)"),
                     {{"t", QStringLiteral("[设备-7]\r\n") + layout}});
        registry = std::make_unique<zel::db::Table>(&db());
        registry->setTableName(QStringLiteral("登记"));
        registry->open();
        RecordFormHost().registry = [this] { return registry.get(); };
        openApplication(QStringLiteral("设备登记"), 7, QStringLiteral("设备"));
    }
    ~EntryFormFixture()
    {
        RecordFormHost().registry = nullptr;
        zel::ClockHook = nullptr;
    }

    // The form's control of a field, or of a calculated field "CalcField<c>".
    static QLineEdit* editOf(TfrmMdiChildNew& form, const QString& field)
    {
        for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
            const int order = form.elementIndex(edit);
            if (order >= 0 && form.PlannedElements[order].field == field)
                return edit;
        }
        return nullptr;
    }

    std::unique_ptr<zel::db::Table> registry;
};
