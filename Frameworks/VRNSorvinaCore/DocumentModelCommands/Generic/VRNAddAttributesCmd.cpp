/*
 * Merges one dictionary into the attributes of several objects and can put the earlier
 * dictionaries back. Preparation takes a snapshot of each object, doCommand and redo share merge,
 * and undo writes the snapshots back. Since they date from the preparation, attribute changes made
 * between preparing and doing are lost on undo.
 */
#include "VRNAddAttributesCmd.h"

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Foundation/Bundle.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNAddAttributesCmd, [](platform::Class &) {})

QString VRNAddAttributesCmd::defaultName()
{
    const platform::BundlePtr bundle = platform::Bundle::bundleForClass(staticClass());
    if (!bundle)
        return QString();
    return bundle->localizedStringForKey(QStringLiteral("ChangeAttributes"), QString(),
                                         QStringLiteral("KPLObjectCMDs"));
}

bool VRNAddAttributesCmd::prepareWithModelObjects(const QList<platform::ObjectPtr> &modelObjects,
                                                  const QVariantMap &attributes, platform::Error *)
{
    PLATFORM_ASSERT(!modelObjects.isEmpty(),
                    QStringLiteral("Invalid parameter not satisfying: modelObjects != nil && "
                                   "[modelObjects count] > 0"));
    // Preparing again must not leave snapshots of objects from an earlier list.
    m_oldAttributesByObject.clear();
    for (const platform::ObjectPtr &object : modelObjects) {
        auto *node = platform::cachedCast<KPLObject>(object.get());
        // Keeping the whole dictionary lets undo drop added keys as well: {a: 1} merged with {a:
        // 2, b: 3} goes back to {a: 1}. An object listed twice does no harm, as both snapshots are
        // taken before the first merge.
        m_oldAttributesByObject.insert(object.get(), node ? node->attributes() : QVariantMap());
    }
    m_newAttributes = attributes;
    setItems(modelObjects);
    return true;
}

void VRNAddAttributesCmd::merge()
{
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        if (auto *node = platform::cachedCast<KPLObject>(item.get()))
            node->addAttributesFromDictionary(m_newAttributes);
    }
}

bool VRNAddAttributesCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // Announced before the change (state "doing").
    doNotify();
    merge();
    return true;
}

bool VRNAddAttributesCmd::undo(platform::Error *)
{
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        if (auto *node = platform::cachedCast<KPLObject>(item.get()))
            node->setAttributes(m_oldAttributesByObject.value(item.get()));
    }
    return true;
}

bool VRNAddAttributesCmd::redo(platform::Error *)
{
    merge();
    return true;
}

// doCommand calls this itself before merging, while undo and redo contain no such call.
void VRNAddAttributesCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("attributes")});
    VRNCommand::doNotify();
}
