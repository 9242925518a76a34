#pragma once

#include <memory>

namespace platform {

class Window;
class UndoManager;

// What a window tells its delegate and asks of it. Every method has a default;
// a delegate overrides what it cares about. The delegate also stands in the
// action chain right after its window (when it is an Object with actions).
class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window &) { return true; }
    virtual void windowWillClose(Window &) {}
    virtual void windowDidBecomeKey(Window &) {}
    virtual void windowDidResignKey(Window &) {}
    virtual void windowDidBecomeMain(Window &) {}
    virtual void windowDidResignMain(Window &) {}
    virtual void windowDidResize(Window &) {}
    virtual void windowDidMove(Window &) {}
    // The undo manager of the window's contents; null lets the window look
    // further (its controller's document, then an undo manager of its own).
    virtual std::shared_ptr<UndoManager> windowWillReturnUndoManager(Window &) { return nullptr; }
};

} // namespace platform
