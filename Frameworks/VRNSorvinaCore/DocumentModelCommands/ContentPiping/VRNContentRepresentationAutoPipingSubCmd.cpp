/*
 * Writes one of two boolean flags of a content representation, picked by the mode, and can write
 * the former value back. The prepare methods record the document model, the mode and both values,
 * and make the representation the only item. doCommand, undo and redo then all go through setFlag,
 * which takes the representation from the items again.
 */
#include "VRNContentRepresentationAutoPipingSubCmd.h"

#include "VRNContentRepresentationCutPipeCmd.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationAutoPipingSubCmd, [](platform::Class &) {})

QString VRNContentRepresentationAutoPipingSubCmd::defaultName()
{
    return VRNContentRepresentationCutPipeCmd::defaultName();
}

void VRNContentRepresentationAutoPipingSubCmd::prepare(
    const std::shared_ptr<KPLContentRepresentation> &representation, unsigned mode, bool flag)
{
    // A null representation gives a null model here, so the assertion below catches it along with
    // a missing model.
    const auto model = representation
                           ? platform::cachedPointerCast<KPLDoc>(representation->documentModel())
                           : nullptr;
    PLATFORM_ASSERT(representation && model,
                    QStringLiteral("Invalid parameter not satisfying: aContentRep != nil && "
                                   "documentModel != nil"));
    m_documentModel = model;
    m_mode = mode;
    m_newFlag = flag;
    // The old value is read at preparation, so a change of the flag between preparing and doing is
    // not noticed by undo.
    m_oldFlag = mode == Supply ? representation->hasAutoPipeSupply()
                               : representation->hasAutoPipeDischarge();
    setItems({representation});
}

bool VRNContentRepresentationAutoPipingSubCmd::prepareWithContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation, bool autoSupply,
    platform::Error *)
{
    prepare(representation, Supply, autoSupply);
    return true;
}

bool VRNContentRepresentationAutoPipingSubCmd::prepareWithContentRepresentationAutoDischarge(
    const std::shared_ptr<KPLContentRepresentation> &representation, bool autoDischarge,
    platform::Error *)
{
    prepare(representation, Discharge, autoDischarge);
    return true;
}

std::shared_ptr<KPLContentRepresentation>
VRNContentRepresentationAutoPipingSubCmd::contentRepresentation() const
{
    const QList<platform::ObjectPtr> all = items();
    return all.isEmpty() ? nullptr
                         : platform::cachedPointerCast<KPLContentRepresentation>(all.first());
}

void VRNContentRepresentationAutoPipingSubCmd::setFlag(bool flag)
{
    const auto representation = contentRepresentation();
    // Without an item nothing is written, though doCommand, undo and redo still answer true.
    if (!representation)
        return;
    if (m_mode == Supply)
        representation->setHasAutoPipeSupply(flag);
    else if (m_mode == Discharge)
        representation->setHasAutoPipeDischarge(flag);
}

bool VRNContentRepresentationAutoPipingSubCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // The announcement has to come while the old value is still in place.
    doNotify();
    setFlag(m_newFlag);
    return true;
}

bool VRNContentRepresentationAutoPipingSubCmd::undo(platform::Error *)
{
    // Undo writes the recorded value instead of inverting the new one: switching on a flag that
    // was already on leaves it on after undo.
    setFlag(m_oldFlag);
    return true;
}

bool VRNContentRepresentationAutoPipingSubCmd::redo(platform::Error *)
{
    setFlag(m_newFlag);
    return true;
}

void VRNContentRepresentationAutoPipingSubCmd::doNotify()
{
    // An unprepared command announces nothing, not even through the base class.
    if (m_mode == Supply)
        doNotifyItemsWithAffectedKeyPaths({QStringLiteral("hasAutoPipeSupply")});
    else if (m_mode == Discharge)
        doNotifyItemsWithAffectedKeyPaths({QStringLiteral("hasAutoPipeDischarge")});
    else
        return;
    VRNCommand::doNotify();
}
