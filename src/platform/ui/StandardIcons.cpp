#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>

namespace zel::ui {

namespace {

// The styles make a standard icon from the pixmap and the layout direction alone (Qt's tool bar
// extension passes a plain option only for the direction); an icon asked with an option of
// another kind is made each time, as before.
class IconKeepingStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        if (option && option->type != QStyleOption::SO_Default)
            return QProxyStyle::standardIcon(pixmap, option, widget);
        const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        const int key = int(pixmap) * 2 + (rtl ? 1 : 0);
        auto it = icons_.constFind(key);
        if (it == icons_.constEnd())
            it = icons_.insert(key, QProxyStyle::standardIcon(pixmap, option, widget));
        return *it;
    }

private:
    mutable QHash<int, QIcon> icons_;
};

} // namespace

void installIconKeepingStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || dynamic_cast<IconKeepingStyle*>(QApplication::style()))
        return;
    // Without a base the proxy makes the desktop's own style, as QApplication would.
    QApplication::setStyle(new IconKeepingStyle);
}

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
