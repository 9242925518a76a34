/*
 * Decides, for each press, click or drag, whether to type in an existing frame, convert an empty
 * one or create a new one. Typing and drawing are done by two shared modes that this tool looks up
 * in the edit mode manager, hands its descriptors to and pushes with itself as sender. For a new
 * frame the creation mode calls back as delegate: first the frame gets text content, then its
 * views are remembered, and after the creation mode has left the stack typing starts in the
 * remembered view.
 */
#include "DDVTextCreationTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"
#include "EditModes/DDVTextEditMode/DDVTextEditMode.Private.h"
#include "EditModes/DDVTextEditMode/DDVTextEditMode.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Alert.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Runtime/Exception.h"

using namespace platform;

const QString DDVTextCreationToolIdentifier = QStringLiteral("DDVTextCreationToolIdentifier");

namespace {

const QString ViewArrayKey = QStringLiteral("viewArray");

// Looked up anew on each call; null when the manager has no such mode or it is of another class,
// and callers then do nothing.
std::shared_ptr<DDVTextEditMode> sharedTextEditMode()
{
    return std::dynamic_pointer_cast<DDVTextEditMode>(
        VRNEditModeManager::editModeWithIdentifierInShared(DDVTextEditModeIdentifier));
}

} // namespace

PLATFORM_DEFINE_CLASS(DDVTextCreationTool, [](Class &c) { c.setVersion(1); })

DDVTextCreationTool::DDVTextCreationTool() = default;

void DDVTextCreationTool::init()
{
    VRNGenericEditMode::init();
    setIdentifier(DDVTextCreationToolIdentifier);
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(0);
    setTitle(ddvLocalizedString(QStringLiteral("DDVTextEditToolTitle"), QStringLiteral("Tool"),
                                QStringLiteral("Text")));
    setToolTip(ddvLocalizedString(QStringLiteral("DDVTextEditToolTip"), QStringLiteral("Tool"),
                                  QStringLiteral("Draw text frames and type")));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolCreateTextFrame.pdf")));
    setKeyEquivalent(QStringLiteral("T"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(VRNAppKit::createTextFrameCursor());
}

// ---- Typing

void DDVTextCreationTool::startTextEditingWithEvent(const Event *event,
                                                    const std::shared_ptr<KPXAbstractView> &frame)
{
    PLATFORM_ASSERT(frame, "frameView");
    const auto mode = sharedTextEditMode();
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!mode || !manager)
        return;
    // Has to happen before the push, so that the text edit mode starts out with this tool's
    // descriptors.
    mode->prepareStartUsingDesciptorsOf(*this);
    // With an event, the mode finds its place from the mouse-down it receives, and the frame view
    // is not passed on.
    if (event) {
        manager->pushEditModeToStack(mode, *event, self());
        return;
    }
    // Without an event nothing tells the mode where to type, so it is given the frame view, but
    // only if the push succeeded.
    if (manager->pushEditModeToStack(mode, self()))
        mode->startEditingWithFrameView(frame);
}

void DDVTextCreationTool::startTextEditingWithEvent(const Event *event,
                                                    const std::shared_ptr<KPXAbstractView> &frame,
                                                    VRNEditMode &activeMode)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // When another mode is active, this tool goes onto the stack first and the text edit mode on
    // top of it. Leaving the typing then leads back to this tool rather than straight to the other
    // mode.
    if (manager && manager->activeEditMode().get() != this) {
        prepareStartUsingDesciptorsOf(activeMode);
        manager->pushEditModeToStack(std::static_pointer_cast<VRNEditMode>(self()),
                                     activeMode.self());
    }
    startTextEditingWithEvent(event, frame);
}

// ---- Mouse

void DDVTextCreationTool::mouseDown(const Event &event)
{
    // The generic handling comes first; the position used below is read only after it has seen
    // this press.
    VRNGenericEditMode::mouseDown(event);
    const auto position = posDescriptor();
    if (!position)
        return;
    const auto type = ddvtext::textContentType(position->docView().get());
    const auto frameView = position->topmostFrameViewOfType(type.get());
    if (frameView && ddvtext::isTextFrameView(frameView.get())) {
        // Typing starts at once: the text edit mode takes this mouse-down.
        startTextEditingWithEvent(&event, frameView);
        // The text edit mode now has the mouse-down, so this tool ends its own handling of the
        // press here.
        mouseUpFinished();
    }
}

void DDVTextCreationTool::handleFirstClick(const Event &event)
{
    const auto position = posDescriptor();
    if (position) {
        const auto type = ddvtext::textContentType(position->docView().get());
        // A click that hits a frame never goes on to the creation panel: it either starts typing
        // or beeps.
        if (const auto frameView = position->frameViewWithPreferredType(type.get())) {
            // The generic mode offers clicks on handles only to the modes
            // that drag them: a click on the area of an empty frame comes
            // here and makes it a text frame.
            if (!clickOnFrameArea(std::dynamic_pointer_cast<KPLFrameView>(frameView)))
                beep();
            return;
        }
    }
    // While frames are selected, a click on empty space opens no panel; the method just ends.
    const auto selection = docViewSelectionDescriptor();
    if (selection && !selection->selectedFrameViews().isEmpty())
        return;
    openFrameCreationPanel(event);
}

// Other tools use the same mode object, so every setting is written again on each use; otherwise a
// cursor, undo name or flag left by another tool would carry over. The null shape entry means that
// no list shape is chosen. Callers that do not go on to push the mode must take the delegate away
// again.
std::shared_ptr<VRNFrameCreationEditMode> DDVTextCreationTool::configuredFrameCreationMode()
{
    const auto mode = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        VRNEditModeManager::editModeWithIdentifierInShared(VRNFrameCreationEditModeIdentifier));
    if (!mode)
        return nullptr;
    mode->prepareForCreationWithShapeEntry(nullptr, nullptr);
    mode->setDefaultCursor(VRNAppKit::createTextFrameCursor());
    mode->setUndoActionName(ddvLocalizedString(QStringLiteral("AddNewTextFrame"),
                                               QStringLiteral("UndoAction"),
                                               QStringLiteral("New Text Frame")));
    mode->prepareStartUsingDesciptorsOf(*this);
    mode->setDelegate(this);
    mode->setFrameCreationFlags(0);
    mode->setFrameStyling(1);
    return mode;
}

void DDVTextCreationTool::openFrameCreationPanel(const Event &event)
{
    // The click's record goes to the creation mode: keep a copy for the
    // panel's proposed position.
    const VRNMouseDescriptor mouse = *mouseDescriptor();
    const auto mode = configuredFrameCreationMode();
    if (!mode)
        return;
    Error error;
    // On failure the delegate is cleared, so the shared mode does not keep calling this tool for a
    // creation that never began. A click has no caller to pass the error to, so it is presented
    // here.
    if (!mode->prepareForCreationDragging(event, &error)) {
        mode->setDelegate(nullptr);
        presentErrorOnHost(error);
        return;
    }
    // The mode has to be on the stack before its panel opens. The panel gets the copied record,
    // not the tool's current one.
    VRNEditModeManager::sharedEditModeManager()->pushEditModeToStack(mode, self());
    mode->showFrameCreationPanelForMouseDescriptor(mouse);
}

// Same preparation as for the panel, but the drag itself supplies the rectangle, and a failure
// goes back to the caller through the error argument instead of being presented here.
bool DDVTextCreationTool::prepareForCreationDragging(const Event &event, Error *error)
{
    const auto mode = configuredFrameCreationMode();
    if (!mode)
        return false;
    if (!mode->prepareForCreationDragging(event, error)) {
        mode->setDelegate(nullptr);
        return false;
    }
    VRNEditModeManager::sharedEditModeManager()->pushEditModeToStack(mode, self());
    return true;
}

bool DDVTextCreationTool::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const Event &)
{
    if (!grabpoint || grabpoint->style() != quint64(VRNGrabpointStyle::Area))
        return false;
    // If the handle's user is not a frame view, the cast gives null and the click counts as not
    // handled.
    return clickOnFrameArea(std::dynamic_pointer_cast<KPLFrameView>(grabpoint->user()));
}

// A text frame goes straight to typing. A frame with no content type is converted first, and so is
// one of another type as long as it is empty; a filled picture frame, for example, returns false.
// False also means that the conversion failed, in which case an error, if there is one, has
// already been presented.
bool DDVTextCreationTool::clickOnFrameArea(const std::shared_ptr<KPLFrameView> &frameView)
{
    const auto position = posDescriptor();
    if (!position || !frameView)
        return false;
    const auto docView = position->docView();
    const auto textType = ddvtext::textContentType(docView.get());
    const auto type = ddvtext::contentTypeOfFrameView(frameView.get());
    // The null test is needed on its own: if the text type were null too, the two would compare
    // equal and a frame without content would pass for a text frame.
    if (!type || type != textType) {
        const auto *controller =
            dynamic_cast<KPLShapeRepresentationController *>(frameView->controller());
        const auto frame = controller ? controller->shapeRepresentation() : nullptr;
        if (!frame || (type && !frame->isEmpty()))
            return false; // frames with other contents are not converted
        Error error;
        // The conversion must be complete before typing starts below, since the text edit mode is
        // then given this same frame view.
        if (!docView || !ddvtext::convertFrameToTextFrame(*frameView, *docView, &error)) {
            if (!error.isNull())
                presentErrorOnHost(error);
            return false;
        }
    }
    startTextEditingWithEvent(nullptr, frameView);
    return true;
}

// Keeps only the area handles of frame views, so no resize handles remain while the tool is
// active, and uses the cursor to announce what a click will do. Frames with other contents stay in
// the list with the cursor they came with.
QList<std::shared_ptr<VRNGrabpointRepresentation>> DDVTextCreationTool::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    QList<std::shared_ptr<VRNGrabpointRepresentation>> kept;
    for (const auto &grabpoint : grabpoints) {
        const auto frameView = std::dynamic_pointer_cast<KPLFrameView>(grabpoint->user());
        if (grabpoint->style() != quint64(VRNGrabpointStyle::Area) || !frameView)
            continue;
        const auto *controller =
            dynamic_cast<KPLShapeRepresentationController *>(frameView->controller());
        const auto frame = controller ? controller->shapeRepresentation() : nullptr;
        if (!frameView->contentRepresentationView()) {
            grabpoint->setCurrentCursor(VRNAppKit::convertToTextFrameCursor());
        } else {
            if (ddvtext::isTextFrameView(frameView.get()))
                grabpoint->setCurrentCursor(Cursor::IBeamCursor());
            // Tested after the text case and therefore wins over it: an empty text frame ends up
            // with the conversion cursor, not the I-beam.
            if (frame && frame->isEmpty())
                grabpoint->setCurrentCursor(VRNAppKit::convertToTextFrameCursor());
        }
        kept.append(grabpoint);
    }
    return kept;
}

void DDVTextCreationTool::deselectAllItems()
{
    if (const auto docView = hostedDocView())
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
}

// ---- Frame creation delegate

bool DDVTextCreationTool::frameCreationEditModeDidCreateFrameRepresentation(
    VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame, Error *)
{
    // The document view is taken from the creation mode's own position, with its hosted view as
    // fallback, because that mode ran the drag.
    const auto position = mode.posDescriptor();
    const auto docView = position ? position->docView() : mode.hostedDocView();
    const auto textType = ddvtext::textContentType(docView.get());
    // If the text type, its handler or the content is not to be had, the frame stays without
    // content; the method still returns true and the creation goes on.
    if (textType && textType->contentTypeHandler() && frame)
        if (const auto content = KPLContent::contentOfContentType(textType))
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    return true;
}

void DDVTextCreationTool::didFinalizeCreationDragging(VRNCreationEditMode &mode)
{
    // Both the class and the identifier must match, since only the frame creation mode can name
    // the frame it has made.
    auto *frameMode = dynamic_cast<VRNFrameCreationEditMode *>(&mode);
    if (!frameMode || mode.identifier() != VRNFrameCreationEditModeIdentifier)
        return;
    const auto frame = frameMode->createdFrameRepresentation();
    const auto position = mode.posDescriptor();
    const auto docView = position ? position->docView() : mode.hostedDocView();
    if (!frame || !docView)
        return;
    // Typing cannot start yet, as the creation mode is still active. The views are looked up now,
    // while that mode still knows its frame, and kept until the finish callback.
    QVariantList views;
    for (const KPXAbstractViewPtr &view :
         KPXAbstractView::viewsOfControlledRepresentation(*frame, docView.get()))
        views.append(toVariant(view));
    userData().insert(ViewArrayKey, views);
}

void DDVTextCreationTool::didFinishCreationDragging(VRNCreationEditMode &)
{
    const QVariantList views = userData().value(ViewArrayKey).toList();
    // Removed before the count is checked, so that views from this creation can never be taken for
    // those of a later one.
    userData().remove(ViewArrayKey);
    // Typing needs one definite view. With none, or with two or more for the same frame, there is
    // no clear choice and the tool simply stays active.
    if (views.size() != 1)
        return;
    // The creation mode has left the stack: this tool is active again.
    if (const auto view = objectFromVariant<KPXAbstractView>(views.first()))
        startTextEditingWithEvent(nullptr, view);
}
