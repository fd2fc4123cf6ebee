#pragma once
// The state of the Caps Lock and Num Lock keys, read from the X11 keyboard where the program runs
// on an X11 display; elsewhere it is not known and the window hides its lock-key panels.

struct LockKeyState {
    bool known = false;
    bool capsLock = false;
    bool numLock = false;
};

LockKeyState ReadLockKeys();
