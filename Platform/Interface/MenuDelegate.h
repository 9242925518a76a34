#pragma once

namespace platform {

class Menu;

// Told before a menu shows, so it can rebuild its items. Not owned.
class MenuDelegate
{
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu &menu) = 0;
};

} // namespace platform
