#pragma once

#include "EditModes/Generic/VRNCreationEditMode.h"

#include "Geometry/Rect.h"

class KPLFrameRepresentation;
class VRNFrameCreationEditMode;
class VRNFrameCreationOverlayViewController;

extern const QString VRNFrameCreationEditModeIdentifier; // "VRNFrameCreationEditModeIdentifier"

// Bits of a frame creation's flags.
enum VRNFrameCreationFlag : quint64 {
    VRNFrameCreationNoOutline = 0x1,
    VRNFrameCreationNoInterior = 0x2,
    VRNFrameCreationKeepProportions = 0x4,
};

// A delegate that may also see (and refuse) a made frame before it is added.
class VRNFrameCreationEditModeDelegate : public VRNCreationEditModeDelegate
{
public:
    // False refuses the frame; the error, when set, is shown to the user.
    virtual bool frameCreationEditModeDidCreateFrameRepresentation(
        VRNFrameCreationEditMode &, const std::shared_ptr<KPLFrameRepresentation> &,
        platform::Error *)
    {
        return true;
    }
};

// The creation mode that makes a new frame: of a shape-list entry with the
// document's default graphics or text frame style, or as a copy of a
// template frame. The user drags the frame's rectangle (its size shows in a
// floating overlay while the host lies in a VRNScrollView) or Option-clicks
// and types the rectangle into a modal panel. The frame goes to the selected
// layer of the spread under its centre through one VRNAddSubRepresentationCmd
// named undoActionName; a frame whose centre lies over no selectable,
// unprotected layer is refused with an error. A dragged side of zero length
// takes the initial size (200 x 200) centred on the click.
//
// One instance is registered with the edit-mode manager; a tool prepares it,
// makes itself the delegate and pushes it. The clean-up at the end of a
// creation drops the made frame and the undo name and keeps the other
// fields. Main thread only.
class VRNFrameCreationEditMode : public VRNCreationEditMode
{
    PLATFORM_OBJECT(VRNFrameCreationEditMode, VRNCreationEditMode)

    VRNFrameCreationEditMode();
    ~VRNFrameCreationEditMode() override;
    void init() override;

    void prepareForCreationWithShapeEntry(
        const std::shared_ptr<KPLVectorShapeListEntry> &entry,
        const std::shared_ptr<KPLFrameRepresentation> &templateFrameRepresentation);

    QString undoActionName() const;
    void setUndoActionName(const QString &name);
    std::shared_ptr<KPLFrameRepresentation> createdFrameRepresentation() const
    {
        return m_createdFrameRepresentation;
    }
    std::shared_ptr<KPLFrameRepresentation> templateFrameRepresentation() const;
    void setTemplateFrameRepresentation(const std::shared_ptr<KPLFrameRepresentation> &frame);
    platform::Size initialFrameSize() const { return m_initialFrameSize; }
    void setInitialFrameSize(const platform::Size &size) { m_initialFrameSize = size; }
    quint64 frameCreationFlags() const { return m_frameCreationFlags; }
    void setFrameCreationFlags(quint64 flags) { m_frameCreationFlags = flags; }
    // 0 the default graphics frame style, 1 the default text frame style.
    quint64 frameStyling() const { return m_frameStyling; }
    void setFrameStyling(quint64 styling) { m_frameStyling = styling; }
    std::shared_ptr<VRNFrameCreationOverlayViewController> overlayController() const
    {
        return m_overlayController;
    }

    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void handleFirstClick(const platform::Event &event) override;
    bool shouldFinalizeCreationDragging() override;
    void finalizeCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void cleanUp() override;

    // The typed-rectangle path: the panel proposes initialFrameSize at the
    // mouse-down point, shown relative to the display origin; OK finishes a
    // creation with the typed rectangle, Cancel aborts it.
    void showFrameCreationPanelForMouseDescriptor(const VRNMouseDescriptor &descriptor);
    // Makes the frame for the descriptor's dragged rectangle (document
    // coordinates) and adds it to the selected layer under its centre.
    std::shared_ptr<KPLFrameRepresentation>
    addFrameToDocView(KPLDocView &docView, const VRNDraggingDescriptor &descriptor,
                      platform::Error *error);

private:
    std::shared_ptr<VRNFrameCreationOverlayViewController> m_overlayController;
    std::shared_ptr<KPLFrameRepresentation> m_createdFrameRepresentation;
    mutable std::mutex m_fieldLock;
    QString m_undoActionName;
    std::shared_ptr<KPLFrameRepresentation> m_templateFrameRepresentation;
    platform::Size m_initialFrameSize{200, 200};
    quint64 m_frameCreationFlags = 0;
    quint64 m_frameStyling = 0;
};
