#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include "DocumentModel/KPLObject/KPLObject.h"

// The base of the document model's commands: besides a target, their check
// of arguments refuses items of another document than the target's, so that
// a command never changes a document through another document's undo stack.
// Items outside every document are allowed (clipboard and template objects).
class VRNModelCommand : public VRNCommand
{
    PLATFORM_OBJECT(VRNModelCommand, VRNCommand)

    VRNModelCommand() = default;

    bool verifyArguments(platform::Error *error) override;

    // The document model of the target, or null when the target has none.
    platform::ObjectPtr targetDataModel() const;
    // False with the error naming the argument when one of the objects
    // belongs to a document model other than the target's.
    bool verifyObjectsBelongToTarget(const QList<platform::ObjectPtr> &objects,
                                     const QString &argument, platform::Error *error) const;
    // Items as model objects (others are left out).
    template <typename T = KPLObject> QList<std::shared_ptr<T>> itemsOfClass() const
    {
        QList<std::shared_ptr<T>> result;
        for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all)
            if (auto typed = std::dynamic_pointer_cast<T>(item))
                result.append(typed);
        return result;
    }
    // The first item of the class, or null.
    template <typename T> std::shared_ptr<T> firstItem() const
    {
        const QList<platform::ObjectPtr> all = items();
        return all.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(all.first());
    }
};
