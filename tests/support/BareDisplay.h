#pragma once

#include <X11/Xlib.h>

#include <cstdlib>

namespace greel::testing
{
// A bare X server (Xvfb with no window manager) has never heard of the window-manager atoms
// the framework looks up without creating, and it refuses windows that name atom 0. A desktop's
// window manager makes these; here one connection makes them and stays open, so they live on.
inline void makeWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    static Display* const keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                              "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "KWM_WIN_DECORATION", "_WIN_HINTS" })
        XInternAtom (keeper, name, False);
    XSync (keeper, False);
}
} // namespace greel::testing
