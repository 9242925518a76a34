/*
 * Runs a floating panel that switches an edit mode between content and mask, rescales the content
 * and ends the mode. showWindowForEditMode places the panel, fills in its state and then observes
 * the representations of the frame and the content; each later change refreshes the slider and
 * places the panel anew. In the other direction the control actions call the mode or process a
 * scale command, whose effect on the content comes back through that observation. While the knob
 * is held down the commands gather in one open sequence, which has to be ended or aborted before
 * the panel lets go of the mode. The mode is held weakly, so it is locked anew for each use and
 * may be gone.
 */
#include "VRNFrameMaskEditorWindowController.h"

#include "VRNFrameMaskEditMode.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "EditModes/Generic/VRNFrameCreationOverlayBackgroundView.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Interface/Button.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Slider.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"

#include <QAbstractSlider>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

// These action names have to match the strings that loadView gives to the controls; a control
// finds its method by that name.
PLATFORM_DEFINE_CLASS(VRNFrameMaskEditorWindowController, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("done:"), &VRNFrameMaskEditorWindowController::done);
    c.addAction(QStringLiteral("editStateOptionsDidChange:"),
                &VRNFrameMaskEditorWindowController::editStateOptionsDidChange);
    c.addAction(QStringLiteral("sizeSliderValueChanged:"),
                &VRNFrameMaskEditorWindowController::sizeSliderValueChanged);
})

namespace {

// The size fits the fixed control rectangles in loadView: the Done button ends at 236 + 54 = 290,
// and a control 22 high at y 11 sits in the middle of 44. Change them together.
constexpr double kMaskPanelWidth = 300;
constexpr double kMaskPanelHeight = 44;
// The panel's top edge lies this far under the frame.
constexpr double kMaskPanelGap = 16;
// Segment indexes, used both to label the control and to read its selection, so they have to stay
// below the segment count of 2.
constexpr int kContentSegment = 0;
constexpr int kMaskSegment = 1;

// Only the address counts: it marks the notifications this class asked for, apart from those of
// the base class.
int maskPanelObservationContext;

QString maskPanelString(const char *key)
{
    return VRNSorvinaAppKit::localizedString(QString::fromLatin1(key),
                                             QStringLiteral("VRNFrameMaskEditorWindow"));
}

// Null for a null view, for a view without a controller and for a controller of another kind, so
// callers test just the result.
std::shared_ptr<KPLRepresentation> representationOfView(const KPXAbstractView *view)
{
    const auto *controller =
        view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->representation() : nullptr;
}

// After a click on the panel the keys go to the document again (Return ends
// the mode, the arrows move the selection).
void giveKeysBackToDocument(const VRNFrameMaskEditMode *mode)
{
    const auto host = mode ? mode->hostingView() : nullptr;
    if (const auto window = host ? host->window() : nullptr)
        window->makeFirstResponder(host);
}

// Shown on the edited document's view, else by the application.
void presentMaskPanelError(const VRNFrameMaskEditMode *mode, const platform::Error &error)
{
    // A host whose presentError returns false has not shown the error, so the application's hook
    // gets it next; without a hook the text at least reaches the log.
    if (auto *host = mode ? mode->hostingDocViewHost() : nullptr; host && host->presentError(error))
        return;
    const auto &hooks = VRNAppKit::commandEntryHooks();
    if (hooks.presentError)
        hooks.presentError(error);
    else
        platform::log(error.localizedDescription());
}

} // namespace

VRNFrameMaskEditorWindowController::~VRNFrameMaskEditorWindowController()
{
    // The observed objects were given a plain this pointer, so they have to drop it before the
    // panel is gone, even if close was not called.
    stopObserving();
}

void VRNFrameMaskEditorWindowController::init()
{
    VRNOverlayViewController::init();
    // The panel appears and goes at once: it answers the user's click.
    setAnimate(false);
}

void VRNFrameMaskEditorWindowController::loadView()
{
    using platform::create;
    auto plate = create<VRNFrameCreationOverlayBackgroundView>(
        Rect(0, 0, kMaskPanelWidth, kMaskPanelHeight));
    const auto target = self();

    m_editStateOptionsControl = create<platform::SegmentedControl>(Rect(12, 11, 112, 22));
    m_editStateOptionsControl->setSegmentCount(2);
    m_editStateOptionsControl->setLabel(maskPanelString("Content"), kContentSegment);
    m_editStateOptionsControl->setLabel(maskPanelString("Mask"), kMaskSegment);
    // Just a starting value: showWindowForEditMode sets the segment from the frame through
    // editStateDidChange.
    m_editStateOptionsControl->setSelectedSegment(kMaskSegment);
    m_editStateOptionsControl->setTarget(target);
    m_editStateOptionsControl->setAction(QStringLiteral("editStateOptionsDidChange:"));
    plate->addSubview(m_editStateOptionsControl);

    m_scalingSlider = create<platform::Slider>(Rect(132, 11, 96, 22));
    // The values are percent, and sizeSliderValueChanged divides them by 100. The minimum of 1
    // keeps the scale at 0.01 or more; a scale of 0 could not be scaled up again by a factor.
    m_scalingSlider->setMinValue(1);
    m_scalingSlider->setMaxValue(100);
    m_scalingSlider->setDoubleValue(100);
    // The action has to arrive during the drag as well: sizeSliderValueChanged opens its command
    // sequence when it is called with the knob down.
    m_scalingSlider->setContinuous(true);
    m_scalingSlider->setToolTip(maskPanelString("Scale"));
    m_scalingSlider->setTarget(target);
    m_scalingSlider->setAction(QStringLiteral("sizeSliderValueChanged:"));
    plate->addSubview(m_scalingSlider);

    m_doneButton = create<platform::Button>(Rect(236, 9, 54, 26), maskPanelString("Done"));
    m_doneButton->setTarget(target);
    m_doneButton->setAction(QStringLiteral("done:"));
    plate->addSubview(m_doneButton);
    setView(plate);
}

std::shared_ptr<platform::SegmentedControl>
VRNFrameMaskEditorWindowController::editStateOptionsControl()
{
    // Called for its effect: the controls are created in loadView, so the view has to be loaded
    // before the member is read. The two accessors below do the same.
    view();
    return m_editStateOptionsControl;
}

std::shared_ptr<platform::Slider> VRNFrameMaskEditorWindowController::scalingSlider()
{
    view();
    return m_scalingSlider;
}

std::shared_ptr<platform::Button> VRNFrameMaskEditorWindowController::doneButton()
{
    view();
    return m_doneButton;
}

// ---- Showing and closing

void VRNFrameMaskEditorWindowController::showWindowForEditMode(
    const std::shared_ptr<VRNFrameMaskEditMode> &mode)
{
    // Observations of an earlier showing go first; overwriting the two members while they are
    // registered would leave observers that nobody removes.
    stopObserving();
    m_editMode = mode;
    view();
    const auto frame = mode ? mode->frameView() : nullptr;
    if (!frame)
        return;
    // Position and segment are set before the observers are added, so the panel is complete when
    // the first change arrives.
    placeUnderFrame();
    editStateDidChange();
    m_observedFrame = representationOfView(frame.get());
    if (const auto controller = mode->contentRepresentationController())
        m_observedContent = controller->contentRepresentation();
    // The frame is observed because moving or resizing it moves the panel, the content because its
    // scale moves the slider. Either may be null. stopObserving has to name the same key and
    // context.
    for (const auto &observed : {m_observedFrame, m_observedContent})
        if (observed)
            observed->addObserver(this, VRNProcessingObjectChangesVPKey, 0,
                                  &maskPanelObservationContext);
    // Gives the slider its first value; later ones come through observeValueForKeyPath.
    contentRepresentationDidChange();
}

// Also moves a panel that is already up: each observed change calls this again with the frame's
// new extent. Without a frame, a document view or an enclosing scroll view nothing happens and the
// panel stays as it is.
void VRNFrameMaskEditorWindowController::placeUnderFrame()
{
    const auto mode = m_editMode.lock();
    const auto frame = mode ? mode->frameView() : nullptr;
    const auto docView = mode ? mode->hostedDocView() : nullptr;
    const auto host = mode ? mode->hostingView() : nullptr;
    auto *scrollView = host ? dynamic_cast<VRNScrollView *>(host->enclosingScrollView()) : nullptr;
    if (!frame || !docView || !scrollView)
        return;
    // The frame's extent in the model, then in the hosting view.
    const Rect bounds = frame->boundsOversize();
    const platform::AffineTransform toModel = frame->toDocTransform();
    // All four corners are needed because the transform may rotate. For a square of side 100
    // turned by 45 degrees, two opposite corners can lie straight above each other and give a box
    // of width 0, while the true one is about 141 wide.
    const Point corners[] = {
        toModel.transformPoint(Point(bounds.minX(), bounds.minY())),
        toModel.transformPoint(Point(bounds.maxX(), bounds.minY())),
        toModel.transformPoint(Point(bounds.minX(), bounds.maxY())),
        toModel.transformPoint(Point(bounds.maxX(), bounds.maxY())),
    };
    // Starts from a real corner and not from 0, which would stretch the box of a distant frame to
    // the origin.
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point &corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    const Rect inHost = docView->transformRect(Rect(minX, minY, maxX - minX, maxY - minY));
    scrollView->showOverlay(std::static_pointer_cast<VRNOverlayViewController>(self()), inHost,
                            VRNOverlayPositionBottomCenter);
}

Rect VRNFrameMaskEditorWindowController::overlayRectForProposedRect(const Rect &rect)
{
    // An unloaded panel counts as empty, so asking for a place does not load it. For a frame from
    // x 100 to 300 with its lower edge at 200, a panel 300 wide gets x = 200 - 150 = 50 and y =
    // 200 + 16 = 216.
    const Size size = isViewLoaded() ? view()->frame().size : Size();
    // Centred under the frame, a little lower (the container is flipped).
    Rect placed =
        Rect(Point(rect.midX() - size.width / 2, rect.maxY() + kMaskPanelGap), size).integral();
    const auto scroll = scrollView();
    const auto container = scroll ? scroll->overlayViewContainer() : nullptr;
    if (!container)
        return placed;
    // Kept inside the visible area.
    const Rect visible = container->bounds();
    if (visible.containsRect(placed))
        return placed;
    // The right edge is corrected first and the left edge after it, so the left one has the last
    // word. With 800 visible, a panel from 600 to 900 is 100 over and moves to 500.
    if (visible.width() > placed.width() && placed.maxX() > visible.maxX())
        placed.origin.x -= placed.maxX() - visible.maxX();
    if (placed.minX() < visible.minX())
        placed.origin.x = visible.minX();
    // A frame near the lower edge gets the panel drawn over it: with 600 visible and the frame
    // ending at 590, y goes from 606 to 600 - 44 = 556. The top edge is tested last and wins when
    // the area is too low for the panel.
    if (placed.maxY() > visible.maxY())
        placed.origin.y = visible.maxY() - placed.height();
    if (placed.minY() < visible.minY())
        placed.origin.y = visible.minY();
    return placed;
}

// The order matters: ending the sequence may refresh the slider and show an error, and both need
// the mode, so the mode is forgotten last. A second call finds no sequence and no observers left.
void VRNFrameMaskEditorWindowController::close()
{
    endSliderSequence();
    if (const auto scroll = scrollView(); scroll && isShown())
        scroll->closeOverlay(std::static_pointer_cast<VRNOverlayViewController>(self()));
    else if (isViewLoaded())
        view()->removeFromSuperview();
    setShown(false);
    stopObserving();
    m_editMode.reset();
}

void VRNFrameMaskEditorWindowController::stopObserving()
{
    // The member is emptied before the observer is removed, so a repeated call does nothing, and
    // the local pointer keeps the object alive until the removal is done.
    for (auto *observed : {&m_observedFrame, &m_observedContent})
        if (const auto object = std::move(*observed))
            object->removeObserver(this, VRNProcessingObjectChangesVPKey,
                                   &maskPanelObservationContext);
}

void VRNFrameMaskEditorWindowController::observeValueForKeyPath(
    const QString &keyPath, platform::Object *object, const platform::KeyValueChange &change,
    void *context)
{
    if (context != &maskPanelObservationContext) {
        VRNOverlayViewController::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // A prior notice comes before the value changes; refreshing then would show the old scale and
    // place.
    if (change.isPrior)
        return;
    contentRepresentationDidChange();
    placeUnderFrame();
}

// ---- Showing the state

void VRNFrameMaskEditorWindowController::editStateDidChange()
{
    const auto mode = m_editMode.lock();
    const auto frame = mode ? mode->frameView() : nullptr;
    if (!frame)
        return;
    // Just the lowest bit of the options decides; other bits may be set without changing the
    // segment.
    editStateOptionsControl()->setSelectedSegment(
        (frame->editStateOptions() & 1) ? kMaskSegment : kContentSegment);
}

void VRNFrameMaskEditorWindowController::contentRepresentationDidChange()
{
    const auto mode = m_editMode.lock();
    const auto controller = mode ? mode->contentRepresentationController() : nullptr;
    const auto content = controller ? controller->contentRepresentation() : nullptr;
    const auto prefix = content ? content->transformPrefix() : nullptr;
    if (!prefix)
        return;
    // Not while the user drags the slider: it shows what the user chose.
    if (m_commandSequence)
        return;
    // Absolute values, since a mirrored content has a negative scale: -0.5 and 0.3 show as 50. A
    // scale of 1.5 shows as 100, and the next move of the knob then brings the real scale down
    // into the slider's range.
    const double scale = std::max(std::abs(prefix->xScale()), std::abs(prefix->yScale()));
    scalingSlider()->setDoubleValue(std::min(scale * 100, 100.0));
}

// ---- Actions

void VRNFrameMaskEditorWindowController::done(platform::Object *)
{
    // When another mode is active, or this one is gone, the stack is left alone and just the panel
    // closes.
    const auto mode = m_editMode.lock();
    if (mode && VRNEditModeManager::sharedEditModeManager()->activeEditMode() == mode)
        mode->popFromStack(); // which closes the panel
    else
        close();
}

void VRNFrameMaskEditorWindowController::editStateOptionsDidChange(platform::Object *)
{
    const auto mode = m_editMode.lock();
    if (!mode)
        return;
    if (editStateOptionsControl()->selectedSegment() == kMaskSegment)
        mode->editMask();
    else
        mode->editContent();
    giveKeysBackToDocument(mode.get());
}

// Called for each value during a drag and for single changes. The first call with the knob down
// opens the sequence, later ones add their commands to it, and a call with the knob up still
// applies its value before it ends the sequence.
void VRNFrameMaskEditorWindowController::sizeSliderValueChanged(platform::Object *)
{
    // The knob held down: a drag is under way, and its scalings become one
    // undo step that ends when the knob is let go. A change by the keys or
    // a click beside the knob is a step of its own.
    const auto *knob = qobject_cast<QAbstractSlider *>(scalingSlider()->controlWidget());
    const bool dragging = knob && knob->isSliderDown();
    if (dragging && !m_commandSequence)
        m_commandSequence = VRNAppKit::beginCommandSequence();
    const auto mode = m_editMode.lock();
    const auto controller = mode ? mode->contentRepresentationController() : nullptr;
    const auto content = controller ? controller->contentRepresentation() : nullptr;
    const auto prefix = content ? content->transformPrefix() : nullptr;
    const double s = scalingSlider()->doubleValue() / 100;
    // The command takes factors relative to the present scale, so a scale of 0 leaves nothing to
    // divide by. With the slider at 50, s is 0.5; present scales of -0.25 and 0.2 give the factors
    // 2 and 2.5, and so -0.5 and 0.5.
    if (prefix && prefix->xScale() != 0 && prefix->yScale() != 0 && std::isfinite(s) && s > 0) {
        platform::ObjectPtr target;
        const auto host = mode->currentDocumentView();
        if (const auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(host.get()))
            target = editor->document();
        // Both scales become s; a mirrored content stays mirrored.
        const double xFactor = s / std::abs(prefix->xScale());
        const double yFactor = s / std::abs(prefix->yScale());
        // A scaling the command refuses changes nothing and is not shown.
        VRNAppKit::createAndProcessCommandOfClass(
            VRNScaleItemCmd::staticClass(),
            [&](const VRNCommandPtr &created, platform::Error *error) {
                const auto scale = std::static_pointer_cast<VRNScaleItemCmd>(created);
                if (target)
                    scale->setTarget(target);
                // Returning false with the error filled in stops the command before it is
                // processed.
                if (!scale->prepareWithItem(content, xFactor, yFactor, Point(0, 0), error))
                    return false;
                scale->setTransformMode(KPLTransformMode::Carry);
                return true;
            },
            nullptr);
    }
    // Without an open sequence, as after a key press, endSliderSequence returns at once. The keys
    // go back to the document only now, so the slider does not lose them in the middle of a drag.
    if (!dragging) {
        endSliderSequence();
        giveKeysBackToDocument(mode.get());
    }
}

void VRNFrameMaskEditorWindowController::endSliderSequence()
{
    // The member is emptied first because contentRepresentationDidChange leaves the slider alone
    // while a sequence is set; the calls below would otherwise have no effect.
    const auto sequence = std::move(m_commandSequence);
    if (!sequence)
        return;
    platform::Error error;
    if (VRNAppKit::endCommandSequence(sequence, &error)) {
        // Brings the knob back to the content's real scale, which differs from the chosen value if
        // the last scaling was refused.
        contentRepresentationDidChange();
        return;
    }
    if (error.isNull())
        error = platform::Error::withDescription(platform::PlatformErrorDomain, 0,
                                                 maskPanelString("ScaleFailed"));
    // A sequence left open would take every later command of the document
    // into it: it is aborted now, taking the drag's scalings back.
    platform::Error abortError;
    // A failed abort is just logged; the user is shown the error that stopped the sequence from
    // ending.
    if (!VRNAppKit::abortCommandSequence(sequence, &abortError))
        platform::log(abortError.localizedDescription());
    contentRepresentationDidChange();
    // The locked pointer lives until the end of this statement, so the mode cannot vanish while
    // the error is shown.
    presentMaskPanelError(m_editMode.lock().get(), error);
}
