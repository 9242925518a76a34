#pragma once

#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

class KPLContentRepresentation;
class KPLDoc;

// Cuts the chain at a frame, after it or before it (with back piping the
// content stays with the frame and those after it), leaving the content
// whole, as one undo step. There must be a link to cut: cutting after the
// last frame of a chain or before the first is refused.
class VRNShapeRepresentationCutPipeCmd : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(VRNShapeRepresentationCutPipeCmd, VRNFollowUpCommand)

    VRNShapeRepresentationCutPipeCmd() = default;

    enum Mode : unsigned { NotPrepared = 0, CutAfter = 1, CutBefore = 2 };

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The frame must belong to a document model (an assertion failure
    // otherwise).
    bool prepareToCutAfter(const KPLShapeRepresentationPtr &frame, platform::Error *error);
    bool prepareToCutBefore(const KPLShapeRepresentationPtr &frame, bool isBackPiping,
                            platform::Error *error);

    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;
    unsigned mode() const { return m_mode; }

protected:
    bool doDirectModifications(platform::Error *) override
    {
        doNotify();
        return true;
    }
    bool undoDirectModifications(platform::Error *) override { return true; }
    bool processFollowUpCommands(platform::Error *error) override;
    bool givesSequenceItsTarget() const override { return true; }

private:
    void prepare(const KPLShapeRepresentationPtr &frame, unsigned mode, bool isBackPiping);

    std::shared_ptr<KPLDoc> m_documentModel;
    unsigned m_mode = NotPrepared;
    std::shared_ptr<KPLContentRepresentation> m_contentRep;
    bool m_isBackPiping = false;
};
