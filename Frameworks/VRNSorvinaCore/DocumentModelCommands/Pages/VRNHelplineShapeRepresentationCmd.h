#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"

// The shape of the two guide commands: one guide of one spread (the only
// item), its index among the spread's guides, and the change announced to
// the spread under "helplineShapeRepresentations". Putting a guide back
// puts it at the index it had, so undo restores the spread exactly.
class VRNHelplineShapeRepresentationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNHelplineShapeRepresentationCmd, VRNModelCommand)

    VRNHelplineShapeRepresentationCmd() = default;

    std::shared_ptr<KPLHelplineShapeRepresentation> helplineShapeRepresentation() const
    {
        return m_helplineShapeRep;
    }
    KPLPageContainerPtr pageContainer() const { return firstItem<KPLPageContainer>(); }

    void doNotify() override;

protected:
    static QString nameForKey(const QString &key);
    // Keeps the guide and the spread; neither may be null.
    void prepare(const KPLPageContainerPtr &spread,
                 const std::shared_ptr<KPLHelplineShapeRepresentation> &guide);
    qint64 indexInSpread() const;
    // At the end without an index.
    void insertGuide(qint64 index);
    // Records the index the guide had.
    void removeGuide();

    std::shared_ptr<KPLHelplineShapeRepresentation> m_helplineShapeRep;
    qint64 m_index = -1;
};
