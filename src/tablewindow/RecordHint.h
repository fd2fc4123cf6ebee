#pragma once
// The whole-record tooltip of the table window's grid, cut to a readable length.

#include <QFont>
#include <QString>

// The text as a memo 193 pixels wide shows it in the font: each line wrapped at that width, at
// most 60 lines, followed by a line "......" when there were more.
QString LimitHintLines(const QString& text, const QFont& font = QFont());
