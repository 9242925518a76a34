#include "ColorPanelExtensions.h"

#include "Interface/ColorPanel.h"

#include <mutex>
#include <unordered_set>

namespace qor {

namespace {

// The panels being updated. Recursive: the panel's "changeColor:" runs on
// the thread that set the colour, and its receiver asks for the mark while
// setSelectedColor still holds the lock.
std::recursive_mutex &panelLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::unordered_set<const platform::ColorPanel *> &updatingPanels()
{
    static std::unordered_set<const platform::ColorPanel *> panels;
    return panels;
}

void setUpdating(const platform::ColorPanel &panel, bool updating)
{
    if (updating)
        updatingPanels().insert(&panel);
    else
        updatingPanels().erase(&panel);
}

} // namespace

void setSelectedColor(platform::ColorPanel &panel, const platform::Color &color)
{
    std::lock_guard lock(panelLock());
    setUpdating(panel, true);
    struct Clear
    {
        const platform::ColorPanel &panel;
        ~Clear() { setUpdating(panel, false); }
    } clear{panel};
    panel.setColor(color);
}

bool isUpdatingColorSelection(const platform::ColorPanel &panel)
{
    std::lock_guard lock(panelLock());
    return updatingPanels().count(&panel) > 0;
}

} // namespace qor
