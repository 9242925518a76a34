#pragma once

#include <QString>

#include <memory>

class KPLFrameRepresentation;

extern const QString VRNPipingEditModeGroupIdentifier; // "VRNPipingEditModeGroupIdentifier"
extern const QString VRNPipingToEditModeIdentifier;    // "VRNPipingToEditModeIdentifier"
extern const QString VRNPipingFromEditModeIdentifier;  // "VRNPipingFromEditModeIdentifier"

// What the frame grab point controller asks of the piping edit mode that the
// edit-mode manager holds under VRNPipingEditModeGroupIdentifier: a click on
// a flow handle sets the frame the piping starts from, then pushes the
// sub-mode of the handle's direction. The mode itself (VRNPipingEditMode)
// belongs to the core's edit modes, which the model's folders never include.
class KPLPipingEditModeProtocol
{
public:
    virtual ~KPLPipingEditModeProtocol() = default;

    virtual void setStartRepresentation(const std::shared_ptr<KPLFrameRepresentation> &frame) = 0;
};
