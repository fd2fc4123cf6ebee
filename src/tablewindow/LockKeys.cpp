/*
 * Asks the X server for the two lock indicators and returns them as a plain value; built without
 * XKB, or run without an X11 display, it returns the default state with known false.
 */
#include "tablewindow/LockKeys.h"

#include <QGuiApplication>

#ifdef ZEL_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

LockKeyState ReadLockKeys()
{
    LockKeyState s;
#ifdef ZEL_HAVE_XKB
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = app ? app->display() : nullptr;
    if (!display)
        return s;
    // Indicators by name, so that the keyboard's own numbering does not matter.
    auto indicator = [display](const char* name, bool& on) {
        // True means look up only: a name that nobody has interned gives None instead of creating
        // an atom.
        const Atom atom = XInternAtom(display, name, True);
        Bool state = False;
        if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
            return false;
        on = state;
        return true;
    };
    // Both reads must succeed before known is set; a failed Caps Lock read skips Num Lock.
    s.known = indicator("Caps Lock", s.capsLock) && indicator("Num Lock", s.numLock);
#endif
    return s;
}
