/*
 * Shared base for commands that work on one guide of one spread. The spread is the item and the
 * guide is held beside it; subclasses call prepare first and then insertGuide and removeGuide to
 * change the spread. Indexes are places among the sub-representations of the spread's guide layer.
 */
#include "VRNHelplineShapeRepresentationCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNHelplineShapeRepresentationCmd, [](platform::Class &) {})

QString VRNHelplineShapeRepresentationCmd::nameForKey(const QString &key)
{
    return VRNCommandName(key, QStringLiteral("KPLPageCMDs"));
}

void VRNHelplineShapeRepresentationCmd::prepare(
    const KPLPageContainerPtr &spread, const std::shared_ptr<KPLHelplineShapeRepresentation> &guide)
{
    PLATFORM_ASSERT(spread,
                    QStringLiteral("Invalid parameter not satisfying: aPageContainer != nil"));
    PLATFORM_ASSERT(guide,
                    QStringLiteral("Invalid parameter not satisfying: aHelplineShapeRep != nil"));
    m_helplineShapeRep = guide;
    setItems({spread});
}

// Gives NotFound as well when there is no spread or no guide layer.
qint64 VRNHelplineShapeRepresentationCmd::indexInSpread() const
{
    const KPLPageContainerPtr spread = pageContainer();
    const auto guides = spread ? spread->guideLayerContainer() : nullptr;
    return guides ? guides->indexOfSubRepresentation(m_helplineShapeRep.get(),
                                                     &KPLRepresentation::staticClass())
                  : platform::Range::NotFound;
}

void VRNHelplineShapeRepresentationCmd::insertGuide(qint64 index)
{
    const KPLPageContainerPtr spread = pageContainer();
    const auto guides = spread ? spread->guideLayerContainer() : nullptr;
    if (!guides)
        return;
    // With 3 guides, 0 to 3 insert at that place, while -1 or 4 leaves the place to the spread's
    // own add method.
    if (index < 0 ||
        index > guides->subRepresentationsOfClass(&KPLRepresentation::staticClass()).size())
        spread->addHelplineShapeRepresentation(m_helplineShapeRep);
    else
        guides->insertSubRepresentation(m_helplineShapeRep, index,
                                        &KPLRepresentation::staticClass());
}

void VRNHelplineShapeRepresentationCmd::removeGuide()
{
    // The place must be read before the removal, as it cannot be found afterwards. NotFound is
    // stored as -1, which insertGuide accepts as no particular place.
    const qint64 index = indexInSpread();
    m_index = index == platform::Range::NotFound ? -1 : index;
    if (const KPLPageContainerPtr spread = pageContainer())
        spread->removeHelplineShapeRepresentation(m_helplineShapeRep.get());
}

void VRNHelplineShapeRepresentationCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("helplineShapeRepresentations")});
    VRNModelCommand::doNotify();
}
