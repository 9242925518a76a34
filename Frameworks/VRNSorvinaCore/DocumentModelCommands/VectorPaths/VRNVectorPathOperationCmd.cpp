/*
 * Runs one operation, given by the subclass as apply, over a list of paths. Preparing stores the
 * old outlines, doCommand computes the new ones, and setPaths writes either list back for do, undo
 * and redo. Both lists run parallel to items(), matched by position.
 */
#include "VRNVectorPathOperationCmd.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNVectorPathOperationCmd, [](platform::Class &) {})

bool VRNVectorPathOperationCmd::prepareWithVectorPaths(const QList<KPLVectorPathPtr> &paths,
                                                       platform::Error *)
{
    QList<platform::ObjectPtr> objects;
    m_oldPaths.clear();
    for (const KPLVectorPathPtr &path : paths) {
        objects.append(path);
        // A null path still takes a slot, so later outlines keep the index of their own item.
        m_oldPaths.append(path ? std::optional(path->bezierPath()) : std::nullopt);
    }
    setItems(objects);
    return true;
}

bool VRNVectorPathOperationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    // All results are computed before setPaths changes the first path.
    m_newPaths.clear();
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        auto *path = platform::cachedCast<KPLVectorPath>(item.get());
        m_newPaths.append(path ? std::optional(apply(path->bezierPath())) : std::nullopt);
    }
    setPaths(m_newPaths);
    return true;
}

void VRNVectorPathOperationCmd::setPaths(const QList<std::optional<platform::BezierPath>> &paths)
{
    const QList<platform::ObjectPtr> all = items();
    // Stops at the shorter list, and an empty slot leaves its item untouched.
    for (qsizetype i = 0; i < all.size() && i < paths.size(); ++i)
        if (auto *path = platform::cachedCast<KPLVectorPath>(all.at(i).get()); path && paths.at(i))
            path->setBezierPath(*paths.at(i));
}

bool VRNVectorPathOperationCmd::undo(platform::Error *)
{
    setPaths(m_oldPaths);
    return true;
}

bool VRNVectorPathOperationCmd::redo(platform::Error *)
{
    setPaths(m_newPaths);
    return true;
}

void VRNVectorPathOperationCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("bezierPath")});
    VRNModelCommand::doNotify();
}
