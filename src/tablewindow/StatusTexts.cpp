/*
 * Builds the status texts from plain values, without access to the window; the result of
 * RecordPositionText is meant as the position given to RecordNumberText.
 */
#include "tablewindow/StatusTexts.h"

using State = zel::db::DataSet::State;

using namespace zel;

// Record 3 of 120 gives "3/120"; record number -1 gives "120".
QString RecordPositionText(int recNo, int recordCount)
{
    if (recNo == -1)
        return QString::number(recordCount);
    return QString::number(recNo) + QLatin1Char('/') + QString::number(recordCount);
}

QString DataSetStateText(const StateTextInput& in, const QString& current)
{
    const QString suffix = in.carryMode ? QStringLiteral("|携带模式") : QString();
    switch (in.state) {
    case State::Browse:
        // With both flags set this reads "只读|浏览|Ctrl+E 切换编辑模式"; carry mode is not mentioned while
        // browsing.
        return (in.gridReadOnly ? QStringLiteral("只读|") : QString()) + QStringLiteral("浏览")
            + (in.editModeEnabled ? QStringLiteral("|Ctrl+E 切换编辑模式") : QString());
    case State::Insert:
        return QStringLiteral("添加新记录") + suffix;
    case State::Edit:
        return QStringLiteral("编辑记录") + suffix;
    default:
        return current;
    }
}

QString RecordNumberText(const QString& recordHints, const QString& position)
{
    // An empty hint with "3/120" gives "记录数:3/120".
    return (recordHints.isEmpty() ? QStringLiteral("记录数") : recordHints) + QLatin1Char(':') + position;
}
