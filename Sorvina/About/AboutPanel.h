#pragma once

#include "Interface/Panel.h"
#include "Interface/Window.h"

// Decides about the about box's key and mouse-down events before they are
// dispatched; true consumes the event.
class AboutPanelEventDelegate
{
public:
    virtual ~AboutPanelEventDelegate() = default;
    virtual bool handlesKeyDown(const platform::Event &event, platform::Window &window) = 0;
    virtual bool handlesMouseDown(const platform::Event &event, platform::Window &window) = 0;
};

// The about box's borderless panel: it becomes key when clicked and hands
// key-down and left or right mouse-down events to its event delegate first.
// It never becomes the main window, so it carries no menu bar.
class AboutPanel : public platform::Panel
{
    PLATFORM_OBJECT(AboutPanel, platform::Panel)

    using Panel::Panel;
    bool canBecomeKeyWindow() const override { return true; }
    void sendEvent(const platform::Event &event) override;

    // Not owned; must outlive the panel or be reset.
    void setEventDelegate(AboutPanelEventDelegate *delegate) { m_eventDelegate = delegate; }

private:
    AboutPanelEventDelegate *m_eventDelegate = nullptr;
};
