#pragma once

#include "DocumentSystem/VRNDocumentService/VRNDocumentService.h"

class KPLContentRepresentation;
class KPLObject;
class VRNCommand;

// The per-document keeper of content pipes. It follows the model changes
// that commands announce on the document's centre and answers only the
// forward run of a command (undo and redo of the structural commands are
// matched by the undo and redo of the pipe commands it issued then):
// - representations a command added (frames, layers, spreads, pages): every
//   pipeable content representation among them is put into its pipe by an
//   insert-into-pipe command (usually a member already: the command gives
//   the undo step that takes it out again), after automatic piping;
// - representations a command is about to remove: every pipeable content
//   representation among them leaves its pipe first, so the chain closes
//   over the gap and the content stays with the other frames;
// - a switched automatic supply or discharge flag: the representation is
//   piped from a matching frame on an earlier page, to one on a later page,
//   or cut from its neighbour.
// Master elements and everything inside them are left alone: they show the
// master spread's own items. A failure is shown through the application.
class VRNContentPipeManager : public VRNDocumentService
{
    PLATFORM_OBJECT(VRNContentPipeManager, VRNDocumentService)

    VRNContentPipeManager() = default;

    // The steps, for the document's model (each false with the error of
    // the command that failed).
    bool handleHierarchyChange(VRNCommand &command, platform::Error *error);
    bool didAddRepresentationToModel(const std::shared_ptr<KPLObject> &representation,
                                     platform::Error *error);
    bool willRemoveRepresentationFromModel(const std::shared_ptr<KPLObject> &representation,
                                           platform::Error *error);
    bool updateAutoPipingOfContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error);
    bool updateAutoPipeSupplyOfContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error);
    bool updateAutoPipeDischargeOfContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error);

protected:
    void modelDidChange(const platform::NotificationPtr &notification) override;

private:
    // Every pipeable content representation of the subtree (the object
    // itself first), master elements and what they show left out.
    static QList<std::shared_ptr<KPLContentRepresentation>>
    pipeableContentRepresentationsIn(const std::shared_ptr<KPLObject> &representation);
    bool processMembership(bool insert,
                           const std::shared_ptr<KPLContentRepresentation> &representation,
                           platform::Error *error);
    bool updateAutoPiping(bool supply,
                          const std::shared_ptr<KPLContentRepresentation> &representation,
                          platform::Error *error);
};
