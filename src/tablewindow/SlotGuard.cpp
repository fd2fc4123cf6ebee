/*
 * Turns exceptions from a handler into message boxes, so that none reaches Qt's event loop.
 */
#include "tablewindow/SlotGuard.h"

#include "library/Messages.h"
#include "library/TextUtils.h"
#include "platform/db/DbTypes.h"

void ReportGridError(const QString& message)
{
    ShowMessageBox(QStringLiteral("错误如下：\n\n") + message, MessageIcon::Error, QStringLiteral("错误提示"));
}

void RunGuarded(const std::function<void()>& handler)
{
    // The first matching clause wins, so the specific types stand before std::exception, and the
    // catch-all comes last.
    try {
        handler();
    } catch (const zel::db::Abort&) {
    } catch (const zel::db::DbError& e) {
        ReportGridError(e.message());
    } catch (const ConversionError& e) {
        ReportGridError(e.message());
    } catch (const std::exception& e) {
        ReportGridError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportGridError(QStringLiteral("未知错误"));
    }
}
