#include "VRNSelectEditMode.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Runtime/Log.h"

using platform::Point;
using platform::Rect;

PLATFORM_DEFINE_CLASS(VRNSelectEditMode, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr quint64 kSelectShiftFlag = 0x20000;
constexpr quint64 kSelectToggles = 0x20;
constexpr KPXEditState kOpenForContent = KPXEditState::OpenPath;
constexpr quint64 kKeepsSubviewsEditable = 8;

// The drag's undo step is named after the dragged handle.
void nameLastUndoStep(const QString &name)
{
    const auto &hooks = VRNAppKit::commandEntryHooks();
    auto document = hooks.currentDocument ? hooks.currentDocument() : nullptr;
    if (!document)
        document = VRNEditModeManager::sharedEditModeManager()->currentDocument();
    if (auto *owner = dynamic_cast<platform::UndoManagerOwner *>(document.get()))
        if (auto undo = owner->undoManager())
            undo->setActionName(name);
}

Rect outset(const Rect &rect, double by)
{
    return Rect(rect.minX() - by, rect.minY() - by, rect.width() + 2 * by, rect.height() + 2 * by);
}

} // namespace

VRNSelectEditMode::~VRNSelectEditMode() = default;

void VRNSelectEditMode::init()
{
    VRNGenericEditMode::init();
    setOwnerClass(&staticClass());
    setDefaultCursor(platform::Cursor::arrowCursor());
    m_modifierFlagsToIgnore = 0;
}

QList<std::shared_ptr<VRNGrabpointRepresentation>>
VRNSelectEditMode::validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &all)
{
    for (const auto &grabpoint : all)
        grabpoint->resetCurrentCursor();
    return all;
}

// ---- Clicks

void VRNSelectEditMode::handleFirstClick(const platform::Event &event)
{
    KPXAbstractViewPtr view;
    Point bias;
    auto grabpoint =
        posDescriptor() ? posDescriptor()->grabpointWithBiasOffset(&bias, &view) : nullptr;
    if (grabpoint && view)
        return;
    if (!((quint64(event.modifierFlags()) & ~m_modifierFlagsToIgnore) & kSelectShiftFlag))
        deselectAll(nullptr);
}

void VRNSelectEditMode::handleMultiClick(const platform::Event &event)
{
    if (event.clickCount() != 2 || !posDescriptor())
        return;
    auto view =
        posDescriptor()->topSelectedViewOfClass(&KPLFrameView::staticClass(), nullptr, true);
    auto *controller =
        view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
    if (controller && controller->shouldOpenForContentEditing())
        view->setEditState(kOpenForContent);
}

void VRNSelectEditMode::selectGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
    const std::shared_ptr<KPXAbstractView> &view, bool selected)
{
    grabpoint->setSelected(selected);
    // A handle that stands for the whole object selects its view with it.
    if (grabpoint->checkFlag(VRNGrabpointFlag::Area) && view && view->isSelected() != selected &&
        (!selected || view->isSelectable())) {
        view->setSelected(selected);
        view->recreateGrabpoints();
    }
    if (auto docView = hostedDocView())
        docView->selectionDescriptor()->update();
}

bool VRNSelectEditMode::applyClickRule(const std::shared_ptr<KPXAbstractView> &view,
                                       const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                                       quint64 flags)
{
    if (!view)
        return false;
    if (flags & kSelectShiftFlag) {
        if (grabpoint->isSelectable())
            selectGrabpoint(grabpoint, view, !grabpoint->isSelected());
        return true;
    }
    handleModifierClick(view, grabpoint, flags);
    return true;
}

void VRNSelectEditMode::handleModifierClick(
    const std::shared_ptr<KPXAbstractView> &view,
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, quint64 flags)
{
    if ((flags & kSelectShiftFlag) || !grabpoint || !grabpoint->isSelectable())
        return;
    if (grabpoint->isSelected() && grabpoint->checkFlag(VRNGrabpointFlag::Area)) {
        if (view && (view->editStateOptions() & kKeepsSubviewsEditable)) {
            deselectAll(nullptr);
            return;
        }
        // The next object under the click, below the last one hit.
        KPXAbstractViewPtr below;
        Point bias = mouseDescriptor()->mousePointOffset;
        auto next = posDescriptor()
                        ? posDescriptor()->previousGrabpointWithBiasOffset(&bias, &below)
                        : nullptr;
        if (next && next != grabpoint) {
            deselectAll(nullptr);
            selectGrabpoint(next, below, true);
        }
        return;
    }
    if (grabpoint->checkFlag(kSelectToggles)) {
        selectGrabpoint(grabpoint, view, !grabpoint->isSelected());
        return;
    }
    deselectAll(nullptr);
    selectGrabpoint(grabpoint, view, true);
}

bool VRNSelectEditMode::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event)
{
    auto view = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
    return applyClickRule(view, grabpoint, quint64(event.modifierFlags()));
}

void VRNSelectEditMode::grabpointClicked(const VRNEvent &event)
{
    auto grabpoint = event.grabpoint();
    auto view = grabpoint ? std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()) : nullptr;
    if (!grabpoint || !applyClickRule(view, grabpoint, quint64(event.modifierFlags())))
        VRNGenericEditMode::grabpointClicked(event);
}

// ---- Rubber band

bool VRNSelectEditMode::prepareForCreationDragging(const platform::Event &, platform::Error *)
{
    return true;
}

void VRNSelectEditMode::redisplayRubberBand(const VRNDraggingDescriptor &descriptor)
{
    setNeedsDisplayInDocRect(
        outset(descriptor.mouseDraggedRect.united(descriptor.previousDraggingRect), 2));
}

void VRNSelectEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    redisplayRubberBand(*descriptor);
}

void VRNSelectEditMode::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (descriptor)
        redisplayRubberBand(*descriptor);
}

void VRNSelectEditMode::finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    auto docView = hostedDocView();
    if (!docView)
        return;
    const bool shift = quint64(platform::Application::currentModifierFlags()) & kSelectShiftFlag;
    if (!shift)
        deselectAll(nullptr);
    docView->selectGrabpointsByRect(descriptor->mouseDraggedRect, shift);
    docView->selectionDescriptor()->update();
    redisplayRubberBand(*descriptor);
}

void VRNSelectEditMode::drawRect(const Rect &rect)
{
    VRNGenericEditMode::drawRect(rect); // a flow handle's drag line
    VRNDraggingDescriptor *drag = draggingDescriptor();
    auto *context = platform::GraphicsContext::current();
    if (!drag->valid || !context || m_operation)
        return;
    auto grabpoint = grabpointUnderMouseDown();
    if (grabpoint && !(grabpoint->isSelectable() && !grabpoint->isSelected()))
        return;
    context->saveGState();
    context->setFillColor(platform::Color::calibratedRGB(0, 0, 1, 0.3));
    context->fillRect(drag->mouseDraggedRect);
    context->restoreGState();
}

// ---- Handle dragging

bool VRNSelectEditMode::prepareForDraggingGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
    const std::shared_ptr<KPXAbstractView> &owner, const platform::Event &event,
    platform::Error *error)
{
    auto docView = hostedDocView();
    if (!docView || !owner)
        return false;
    owner->handleAutoselectGrabpoint(grabpoint, [docView] {
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    });
    if (m_sequence) {
        VRNAppKit::abortCommandSequence(m_sequence, nullptr);
        m_sequence.reset();
    }
    m_sequence = VRNAppKit::beginCommandSequence();
    docView->selectionDescriptor()->update();
    m_operation =
        docView->prepareGrabpointDragging(grabpoint, owner, quint64(event.modifierFlags()), error);
    if (!m_operation) {
        // Nothing was dragged: the sequence ends here, so that no later
        // command joins it and no other drag's abort takes that command back.
        VRNAppKit::abortCommandSequence(m_sequence, nullptr);
        m_sequence.reset();
        return false;
    }
    return true;
}

void VRNSelectEditMode::flagsChanged(const platform::Event &event)
{
    auto docView = hostedDocView();
    if (draggingDescriptor()->valid && m_operation && docView)
        docView->grabpointOperationModifierFlagsChanged(*m_operation,
                                                        quint64(event.modifierFlags()));
    VRNGenericEditMode::flagsChanged(event);
}

void VRNSelectEditMode::handleDraggingOfGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const Point &position)
{
    auto docView = hostedDocView();
    if (!m_operation || !docView)
        return;
    if (grabpoint != m_operation->masterGrab()) {
        VRN_REPORT_ERROR(self(), &staticClass(),
                         QStringLiteral("Grabpoint to move is not master grabpoint of stored "
                                        "grab move context!"));
        return;
    }
    docView->masterGrabpointOfOperationHasBeenMovedTo(*m_operation, position);
    if (auto *host = hostingDocViewHost())
        host->currentTransformDidChange();
}

void VRNSelectEditMode::finishGrabpointDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    auto docView = hostedDocView();
    QString name;
    if (auto operation = std::move(m_operation); operation && docView) {
        docView->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                          descriptor->mouseDraggedPoint);
        docView->finishGrabpointDragging(*operation);
        name = operation->masterGrab() ? operation->masterGrab()->name() : QString();
        if (m_sequence && !name.isEmpty())
            m_sequence->setName(name);
    }
    if (auto sequence = std::move(m_sequence)) {
        platform::Error error;
        if (!VRNAppKit::endCommandSequence(sequence, &error))
            presentErrorOnHost(error);
        else if (!name.isEmpty())
            nameLastUndoStep(name);
    }
    if (docView)
        docView->removeSmartGuides();
}

void VRNSelectEditMode::abortGrabpointDragging(VRNDraggingDescriptor *)
{
    auto docView = hostedDocView();
    if (auto operation = std::move(m_operation); operation && docView)
        docView->abortGrabpointDragging(*operation);
    if (auto sequence = std::move(m_sequence)) {
        platform::Error error;
        if (!VRNAppKit::abortCommandSequence(sequence, &error))
            presentErrorOnHost(error);
    }
    if (docView)
        docView->removeSmartGuides();
}
