#pragma once

#include "Foundation/NotificationCenter.h"
#include "Foundation/NotificationQueue.h"
#include "Foundation/UndoManager.h"

#include <memory>

// What supplies the centres that model-change notifications go to: the
// document, or the application for commands aimed at no document.
class VRNModelChangeNotificationCenterProvider
{
public:
    virtual ~VRNModelChangeNotificationCenterProvider() = default;

    // Hears model changes at once (not while the undo manager undoes or redoes).
    virtual std::shared_ptr<platform::NotificationCenter> notificationCenter() const = 0;
    // Hears what the lazy queue posts.
    virtual std::shared_ptr<platform::NotificationCenter> lazyNotificationCenter() const = 0;
    // Posts to lazyNotificationCenter; collects completed command steps.
    virtual platform::NotificationQueue &lazyNotificationQueue() const = 0;
    // Tells whether an undo or redo is in progress.
    virtual platform::UndoManagerPtr undoManager() const = 0;
};
