#pragma once

#include "Documents/ViewController.h"

#include <QIcon>

#include <memory>

// A pane of the preferences window: its identifier, and the image and label
// of its toolbar item; the rest is optional.
class VRNPreferencesViewController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNPreferencesViewController, platform::ViewController)

    virtual QString identifier() const { return className(); }
    virtual QIcon toolbarItemImage() const { return {}; }
    virtual QString toolbarItemLabel() const { return title(); }
    // The tool tip of the pane's toolbar item; none by default.
    virtual QString toolTip() const { return {}; }
    // Around showing and hiding the pane; the base does nothing.
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear() {}
    // The view that takes the keyboard when the pane shows, or null.
    virtual std::shared_ptr<platform::View> initialKeyView() { return nullptr; }
    virtual bool hasResizableWidth() const { return false; }
    virtual bool hasResizableHeight() const { return false; }
};

using VRNPreferencesViewControllerPtr = std::shared_ptr<VRNPreferencesViewController>;
