/*
 * Carries out grouping as a command whose steps hand state to one another. prepareWithContent()
 * checks and stores the arguments, with the content as the command's item; doCommand() notes the
 * frames' indexes, groups them and sets the styles. undo() takes the group apart and stores the
 * loose frames and the group's index, which redo() needs, so redo() works only after an undo.
 */
#include "DDVGroupFramesCmd.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

#include <algorithm>
#include <numeric>

PLATFORM_DEFINE_CLASS(DDVGroupFramesCmd, [](platform::Class &) {})

bool DDVGroupFramesCmd::prepareWithContent(
    const std::shared_ptr<KPLContent> &content,
    const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
    const std::shared_ptr<KPLContentType> &groupType, const KPLObjectPtr &documentModel,
    platform::Error *error)
{
    if (!content || !groupType || frames.size() < 2)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("frames"),
                                        QStringLiteral("two frames of one content are needed"));
    // Frames are looked up by identity, so an equal copy does not count. The checks come before
    // the members are set, and a refused call stores nothing.
    for (const auto &frame : frames)
        if (!frame || content->indexOfObjectIdenticalTo(frame.get()) == platform::Range::NotFound)
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("frames"),
                                            QStringLiteral("a frame is not in the content"));
    m_frames = frames;
    m_groupType = groupType;
    m_documentModel = std::dynamic_pointer_cast<KPLObject>(documentModel);
    setItems({content});
    return true;
}

bool DDVGroupFramesCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const auto content = firstItem<KPLContent>();
    if (!content)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("content"),
                                        QStringLiteral("no content"));
    // The indexes are read before grouping changes the content, in the order of m_frames. Clearing
    // first keeps a repeated run from appending a second set.
    m_originalIndexes.clear();
    for (const auto &frame : std::as_const(m_frames))
        m_originalIndexes.append(content->indexOfObjectIdenticalTo(frame.get()));
    // The model is held weakly and may be null here; then, or when it is no KPLDoc, the group gets
    // no styles from it.
    const KPLObjectPtr model = m_documentModel.lock();
    doNotify();
    m_group = content->groupShapeRepresentations(m_frames, m_groupType,
                                                 KPLFrameRepresentation::staticClass(), 0, model);
    if (!m_group)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("frames"),
                                        QStringLiteral("the frames cannot be grouped"));
    if (auto root = platform::cachedPointerCast<KPLDoc>(model)) {
        if (const auto fills = root->fillStyleManager())
            m_group->setFillStyle(
                platform::cachedPointerCast<KPLFillStyle>(fills->currentStyleForLinkOperation()));
        if (const auto lines = root->lineStyleManager())
            m_group->setLineStyle(
                platform::cachedPointerCast<KPLLineStyle>(lines->currentStyleForLinkOperation()));
    }
    return true;
}

bool DDVGroupFramesCmd::undo(platform::Error *)
{
    const auto content = firstItem<KPLContent>();
    if (!content || !m_group)
        return false;
    // Looked up now, while the group is still in the content, so that redo() can put it back at
    // the same place.
    m_groupIndex = content->indexOfObjectIdenticalTo(m_group.get());
    if (m_groupIndex == platform::Range::NotFound)
        return false;
    m_ungrouped = content->ungroupShapeRepresentation(m_group);
    // Ascending original indexes: each move leaves the earlier ones in place.
    QList<qsizetype> order(m_ungrouped.size());
    // Sorts positions, not frames, because m_ungrouped[i] and m_originalIndexes[i] belong
    // together. With original indexes 4 and 1 the order becomes 1, 0: the second frame moves to
    // index 1 first, then the first one to index 4.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return m_originalIndexes.value(a) < m_originalIndexes.value(b);
    });
    for (qsizetype i : order)
        if (i < m_originalIndexes.size())
            content->moveObjectFromIndex(content->indexOfObjectIdenticalTo(m_ungrouped[i].get()),
                                         m_originalIndexes[i]);
    return true;
}

bool DDVGroupFramesCmd::redo(platform::Error *)
{
    const auto content = firstItem<KPLContent>();
    if (!content || !m_group || m_ungrouped.isEmpty())
        return false;
    content->regroupShapeRepresentation(m_ungrouped, m_group, m_groupIndex);
    return true;
}

void DDVGroupFramesCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}
