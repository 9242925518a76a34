#pragma once

#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/NotificationQueue.h"
#include "Runtime/Object.h"

#include <memory>

namespace testsupport {

// A small document for model and command tests: a command manager with its
// own undo manager and model-change centres, and a weak link to the model
// it answers as its data model (none by default). Programs that use it link
// SorvinaCommandTestDocument.
class CommandTestDocument : public platform::Object,
                            public VRNStandardCommandManager,
                            public VRNCommandTargetDocument,
                            public VRNModelChangeNotificationCenterProvider
{
    PLATFORM_OBJECT(CommandTestDocument, platform::Object)

    CommandTestDocument();

    platform::ObjectPtr dataModel() const override { return model.lock(); }
    VRNCommandTargetDocument *targetDocument() const override
    {
        return const_cast<CommandTestDocument *>(this);
    }
    std::shared_ptr<platform::NotificationCenter> notificationCenter() const override
    {
        return m_center;
    }
    std::shared_ptr<platform::NotificationCenter> lazyNotificationCenter() const override
    {
        return m_lazyCenter;
    }
    platform::NotificationQueue &lazyNotificationQueue() const override { return *m_lazyQueue; }
    platform::UndoManagerPtr undoManager() const override
    {
        return VRNStandardCommandManager::undoManager();
    }

    std::weak_ptr<platform::Object> model;

private:
    std::shared_ptr<platform::NotificationCenter> m_center;
    std::shared_ptr<platform::NotificationCenter> m_lazyCenter;
    std::unique_ptr<platform::NotificationQueue> m_lazyQueue;
};

} // namespace testsupport
