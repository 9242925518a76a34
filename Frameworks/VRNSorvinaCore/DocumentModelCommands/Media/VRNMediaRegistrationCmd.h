#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

class KPLShapeRepresentation;
class VRNMediaManager;
class VRNMediaProxy;

// The shape of the commands that keep a document's media index in step with
// its model: one frame as an occurrence of one medium. Their only item is
// the media manager, which is no command subject, so they post no
// model-change notification; their target is the document.
//
// Ownership: the command holds the frame, the medium and the manager
// strongly while it is on the undo stack (the manager does not own the
// command, so no cycle forms).
class VRNMediaRegistrationCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNMediaRegistrationCmd, VRNModelCommand)

    VRNMediaRegistrationCmd() = default;

    // Null arguments are assertion failures; never fails otherwise.
    bool prepareWithShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame,
                                        const std::shared_ptr<VRNMediaProxy> &proxy,
                                        const std::shared_ptr<VRNMediaManager> &manager,
                                        platform::Error *error);

    std::shared_ptr<KPLShapeRepresentation> shapeRepresentation() const { return m_frame; }
    std::shared_ptr<VRNMediaProxy> mediaProxy() const { return m_proxy; }
    std::shared_ptr<VRNMediaManager> mediaManager() const;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

protected:
    // True for the command that registers on do and redo.
    virtual bool registersWhenDone() const = 0;
    bool apply(bool registering);

private:
    std::shared_ptr<KPLShapeRepresentation> m_frame;
    std::shared_ptr<VRNMediaProxy> m_proxy;
};
