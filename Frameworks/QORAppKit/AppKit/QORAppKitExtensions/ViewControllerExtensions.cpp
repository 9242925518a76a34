#include "ViewControllerExtensions.h"

#include "Documents/ViewController.h"
#include "Interface/View.h"

#include <map>

namespace qor {

namespace {

// The views kept for controllers, by controller; entries of controllers
// that have gone are dropped at the next use. Main thread only.
struct Kept
{
    std::weak_ptr<const platform::Object> controller;
    std::shared_ptr<platform::View> view;
};

std::map<const platform::ViewController *, Kept> &kept()
{
    static std::map<const platform::ViewController *, Kept> table;
    for (auto it = table.begin(); it != table.end();)
        it = it->second.controller.expired() ? table.erase(it) : std::next(it);
    return table;
}

} // namespace

std::shared_ptr<platform::View> initialFirstResponder(const platform::ViewController &controller)
{
    auto &table = kept();
    auto it = table.find(&controller);
    return it == table.end() ? nullptr : it->second.view;
}

void setInitialFirstResponder(platform::ViewController &controller,
                              const std::shared_ptr<platform::View> &view)
{
    auto &table = kept();
    if (!view) {
        table.erase(&controller);
        return;
    }
    table[&controller] = {controller.weak_from_this(), view};
}

} // namespace qor
