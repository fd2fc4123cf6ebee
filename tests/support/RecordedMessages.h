#pragma once
// Records the messages the shared routines show, in place of message boxes, so that a test can
// check their texts: set ShowMessageHook = recordMessage and clear `messages` before each case.

#include "library/core/Messages.h"

#include <QList>
#include <QString>
#include <QStringList>

using namespace zel;

namespace testsupport {

struct Message {
    QString text;
    QString caption;
    zel::MessageIcon icon;
};

inline QList<Message> messages;

inline void recordMessage(const QString& text, const QString& caption, zel::MessageIcon icon)
{
    messages.append({text, caption, icon});
}

// The recorded messages as "caption:text".
inline QStringList messageTexts()
{
    QStringList out;
    for (const Message& m : messages)
        out << m.caption + QLatin1Char(':') + m.text;
    return out;
}

} // namespace testsupport
