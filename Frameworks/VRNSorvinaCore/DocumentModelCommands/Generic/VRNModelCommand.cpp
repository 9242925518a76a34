/*
 * Finds the document model behind the command's target and refuses objects owned by a different
 * one. verifyArguments lets the base class check first and then compares the owner of the items
 * with that model.
 */
#include "VRNModelCommand.h"

#include "VRNCommandArguments.h"

#include "Commands/VRNCommandProcessor/VRNCommandManager.h"
#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNModelCommand, [](platform::Class &) {})

platform::ObjectPtr VRNModelCommand::targetDataModel() const
{
    // A target that is no VRNCommandManager, or a manager without a target document, gives null
    // here.
    auto *manager = platform::cachedCast<VRNCommandManager>(target().get());
    VRNCommandTargetDocument *document = manager ? manager->targetDocument() : nullptr;
    return document ? document->dataModel() : nullptr;
}

bool VRNModelCommand::verifyObjectsBelongToTarget(const QList<platform::ObjectPtr> &objects,
                                                  const QString &argument,
                                                  platform::Error *error) const
{
    const platform::ObjectPtr model = targetDataModel();
    // Without a target model there is nothing to compare with, so the objects are accepted.
    if (!model)
        return true;
    for (const platform::ObjectPtr &object : objects) {
        const auto *node = platform::cachedCast<const KPLObject>(object.get());
        // Objects of other kinds are passed over, not refused, since documentModel() is asked only
        // of the model class layer.
        if (!node || node->classLayer() != KPLObjectModelClassLayer)
            continue;
        const KPLObjectPtr owner = node->documentModel();
        if (owner && owner != model)
            return VRNRefuseCommandArgument(error, className(), argument,
                                            QStringLiteral("it belongs to another document"));
    }
    return true;
}

bool VRNModelCommand::verifyArguments(platform::Error *error)
{
    if (!VRNCommand::verifyArguments(error))
        return false;
    return verifyObjectsBelongToTarget(items(), QStringLiteral("items"), error);
}
