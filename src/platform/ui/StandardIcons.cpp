#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace zel::ui {

QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    struct Cache {
        QPointer<QStyle> style;
        QHash<int, QIcon> icons;
    };
    // Kept until the application goes: its icons must not outlive it.
    static Cache* cache = nullptr;
    if (!cache) {
        cache = new Cache;
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete cache;
            cache = nullptr;
        });
    }
    QStyle* style = QApplication::style();
    if (cache->style != style) {
        cache->style = style;
        cache->icons.clear();
    }
    auto it = cache->icons.constFind(int(pixmap));
    if (it == cache->icons.constEnd())
        it = cache->icons.insert(int(pixmap), style->standardIcon(pixmap));
    return *it;
}

} // namespace zel::ui
