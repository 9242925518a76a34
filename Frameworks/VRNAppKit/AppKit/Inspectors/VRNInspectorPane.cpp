/*
 * Stacks inspector panes in a list where each can be collapsed or dragged taller, and ties each
 * pane's controller to the document and editor of the inspected window. The controller takes
 * objects and window parts, commits open edits before it changes window parts, and reads its
 * values from the most specific data source it finds. On the view side, a click on the header or
 * triangle, a new content size or a divider drag ends in a new frame for one pane view. If its
 * height changed, that view calls heightDidChange, and the list restacks the panes, fits its own
 * height and moves the dividers. In maximum sizes, a zero component means no limit.
 */
#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/Inspectors/VRNInspectorDisclosureButton.h"
#include "AppKit/Inspectors/VRNInspectorPaneBodyView.h"
#include "AppKit/Inspectors/VRNInspectorPaneDividerView.h"
#include "AppKit/Inspectors/VRNInspectorPaneHeaderView.h"
#include "AppKit/Inspectors/VRNInspectorPaneListView.h"
#include "AppKit/Inspectors/VRNInspectorPaneView.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/Inspectors/VRNInspectedWindowFollower.h"
#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "Documents/Document.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Control.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectorPaneController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorDisclosureButton, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneHeaderView, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneBodyView, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneView, [](Class &c) {
    c.addAction(QStringLiteral("toggleCollapsed:"), &VRNInspectorPaneView::toggleCollapsed);
    // Observers of this property rely on setCollapsed, the one place here that changes the flag,
    // to announce the change before and after it.
    c.addProperty(QStringLiteral("collapsed"), &VRNInspectorPaneView::isCollapsed);
})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneDividerView, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneListView, [](Class &) {})

namespace {

bool isHeightSizableView(const View &view)
{
    return (view.autoresizingMask() & ViewHeightSizable) != 0;
}

bool isWidthSizableView(const View &view)
{
    return (view.autoresizingMask() & ViewWidthSizable) != 0;
}

} // namespace

// --- pane controller --------------------------------------------------------

VRNInspectorPaneController::VRNInspectorPaneController() = default;

// Defined in this file because the follower's full type is included here; deleting it through its
// unique_ptr needs that type.
VRNInspectorPaneController::~VRNInspectorPaneController() = default;

// Sets up the objects controller first, then the follower, whose start calls the callbacks at
// once. Whatever start reported is then cleared by the two calls with nullptr, so a fresh pane
// begins without a document or an editor.
void VRNInspectorPaneController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (!m_objectsController)
        m_objectsController = create<VRNInspectedObjectsController>();
    // The pane owns the follower and the follower owns these callbacks, so a strong pointer here
    // would form a cycle and keep the pane alive for good.
    std::weak_ptr<VRNInspectorPaneController> weak =
        std::static_pointer_cast<VRNInspectorPaneController>(self());
    VRNInspectedWindowFollower::Callbacks callbacks;
    callbacks.document = [weak](const std::shared_ptr<Document> &document) {
        if (auto pane = weak.lock())
            if (document != pane->inspectedDocument())
                pane->inspectDocument(document);
    };
    callbacks.editorViewController = [weak](const ObjectPtr &controller) {
        if (auto pane = weak.lock()) {
            // A controller of another kind casts to null, so the pane lets go of its former editor
            // instead of keeping a stale one.
            auto editor = std::dynamic_pointer_cast<VRNEditorViewController>(controller);
            if (editor != pane->inspectedEditorViewController())
                pane->inspectEditorViewController(editor);
        }
    };
    m_follower = std::make_unique<VRNInspectedWindowFollower>(std::move(callbacks));
    m_follower->start();
    // Nothing is inspected until the registry next names its window.
    inspectDocument(nullptr);
    inspectEditorViewController(nullptr);
    // Panes share one width; only the height is taken from the view as it was built.
    auto view = this->view();
    if (view->frame().width() != PaneWidth)
        view->setFrameSize(Size(PaneWidth, view->frame().height()));
}

const Class &VRNInspectorPaneController::inspectsClass() const
{
    return Object::staticClass();
}

// Hands a new list to the objects controller and selects all of it, so that edits apply to every
// inspected object. The same list given again leaves the controller's content and selection alone.
void VRNInspectorPaneController::inspectObjects(const QList<ObjectPtr> &objects)
{
    // Lists are equal when they hold the same objects in the same order. An empty list resets
    // m_hasInspectedList, so the call after it counts as a change even if it is empty too:
    // inspecting [a], [a], [], [] gives changed, unchanged, changed, changed.
    m_listHasChanged = !m_hasInspectedList || m_inspected != objects;
    m_inspected = objects;
    m_hasInspectedList = !objects.isEmpty();
    if (m_objectsController && m_listHasChanged) {
        if (objects.isEmpty()) {
            m_objectsController->clearContent();
        } else {
            m_objectsController->setContent(objects);
            m_objectsController->selectAll();
        }
    }
    // Runs for an unchanged list too, since the values of the same objects may have changed since
    // the last read.
    if (m_usesDataSource)
        updateValues();
}

// Asks exactly one validator and stores its answer. The first part that exists is chosen, even if
// it turns out to implement none of the three interfaces; the pane is then disabled, as it is when
// nothing is inspected.
bool VRNInspectorPaneController::validate()
{
    // The most specific of the inspected window's parts decides.
    Object *validator = nullptr;
    // Holds a strong reference so that the raw validator pointer stays valid through the calls
    // below.
    ObjectPtr keep;
    auto documentPane = inspectedDocumentEditorViewController();
    if (documentPane && documentPane->documentView())
        keep = documentPane->documentView();
    else if (auto editor = inspectedEditorViewController())
        keep = editor;
    else if (auto document = inspectedDocument())
        keep = document;
    validator = keep.get();
    bool enabled = false;
    // The pane's own interface is tried before the general ones, so a responder that implements it
    // can answer for inspector panes in particular.
    if (auto *paneValidator = dynamic_cast<VRNInspectorPaneValidations *>(validator))
        enabled = paneValidator->validateInspectorPane(*this);
    else if (auto *responder = dynamic_cast<Responder *>(validator))
        enabled = responder->validateUserInterfaceItem(*this);
    else if (auto *validations = dynamic_cast<UserInterfaceValidations *>(validator))
        enabled = validations->validateUserInterfaceItem(*this);
    m_enabled = enabled;
    return isEnabled();
}

// Without an objects controller there is nothing being edited, which counts as success.
bool VRNInspectorPaneController::commitEditing()
{
    return !m_objectsController || m_objectsController->commitEditing();
}

void VRNInspectorPaneController::discardEditing()
{
    if (m_objectsController)
        m_objectsController->discardEditing();
}

// Adds to the controls already registered; an identifier used before now leads to the new control.
void VRNInspectorPaneController::registerInspectorControls(const ControlTable &controls)
{
    m_controls.insert(controls);
}

// Goes by identifier alone: the control given in the table is not compared with the registered
// one.
void VRNInspectorPaneController::unregisterInspectorControls(const ControlTable &controls)
{
    for (auto it = controls.cbegin(); it != controls.cend(); ++it)
        m_controls.remove(it.key());
}

void VRNInspectorPaneController::updateInspectorControls()
{
    updateInspectorControlsForInspectedObjects(inspectedObjects());
}

void VRNInspectorPaneController::updateInspectorControlsForInspectedObjects(
    const QList<ObjectPtr> &objects)
{
    // A hook may register or remove controls: walk a copy.
    const ControlTable controls = m_controls;
    // Registered objects that are no Control are passed over here. For the others validation comes
    // before the update, so a hook that updates can build on the state the validating hook has
    // set.
    for (auto it = controls.cbegin(); it != controls.cend(); ++it)
        if (auto *control = dynamic_cast<Control *>(it.value().get())) {
            validateInspectorControl(control, it.key(), objects);
            updateInspectorControl(control, it.key(), objects);
        }
}

void VRNInspectorPaneController::updateInspectorControlsWithIdentifiers(
    const QStringList &identifiers)
{
    const QList<ObjectPtr> objects = inspectedObjects();
    // Unlike the full update, this passes null to both hooks when an identifier is unknown or its
    // object is no Control, so overrides must cope with a null control. The strong reference keeps
    // the control alive even if a hook unregisters it.
    for (const QString &identifier : identifiers) {
        const ObjectPtr keep = m_controls.value(identifier);
        auto *control = dynamic_cast<Control *>(keep.get());
        validateInspectorControl(control, identifier, objects);
        updateInspectorControl(control, identifier, objects);
    }
}

// Sets the given values directly and leaves out updateInspectorControl; only the validating hook
// runs. An unknown identifier reaches that hook as null and its value is dropped.
void VRNInspectorPaneController::updateInspectorControlsWithIdentifiersAndValues(
    const QList<QPair<QString, QVariant>> &pairs)
{
    const QList<ObjectPtr> objects = inspectedObjects();
    for (const auto &[identifier, value] : pairs) {
        const ObjectPtr keep = m_controls.value(identifier);
        auto *control = dynamic_cast<Control *>(keep.get());
        validateInspectorControl(control, identifier, objects);
        if (control)
            control->setObjectValue(value);
    }
}

// A hook for subclasses. The callers in this class ignore the result, so an override has to apply
// its finding to the control itself.
bool VRNInspectorPaneController::validateInspectorControl(Control *, const QString &,
                                                          const QList<ObjectPtr> &)
{
    return false;
}

void VRNInspectorPaneController::updateInspectorControl(Control *, const QString &,
                                                        const QList<ObjectPtr> &)
{
}

std::shared_ptr<VRNDocumentEditorViewController>
VRNInspectorPaneController::inspectedDocumentEditorViewController() const
{
    return std::dynamic_pointer_cast<VRNDocumentEditorViewController>(
        inspectedEditorViewController());
}

// Edits made in a pane are undone with the inspected document; without one they fall to the
// application's undo manager.
std::shared_ptr<UndoManager> VRNInspectorPaneController::undoManager() const
{
    if (auto document = inspectedDocument())
        return document->undoManager();
    return Application::sharedApplication()->undoManager();
}

// Prefers the document if it implements the interface, else tries the application, and gives null
// when neither does. The pointer is not owning, so it must not outlive the object it came from.
VRNModelChangeNotificationCenterProvider *
VRNInspectorPaneController::modelChangeNotificationCenterProvider() const
{
    if (auto *provider =
            dynamic_cast<VRNModelChangeNotificationCenterProvider *>(inspectedDocument().get()))
        return provider;
    return dynamic_cast<VRNModelChangeNotificationCenterProvider *>(
        Application::sharedApplication().get());
}

// Passes the editor on to the document. With no inspected document the call has no effect, and the
// same holds for objectDidEndEditing.
void VRNInspectorPaneController::objectDidBeginEditing(const std::shared_ptr<Editor> &editor)
{
    if (auto document = inspectedDocument())
        document->objectDidBeginEditing(editor);
}

void VRNInspectorPaneController::objectDidEndEditing(const std::shared_ptr<Editor> &editor)
{
    if (auto document = inspectedDocument())
        document->objectDidEndEditing(editor);
}

// Commits pending edits while the old document is still the inspected one, so that they reach that
// document and its undo manager. Committing after the assignment would apply them against the new
// one. Giving the current document again neither commits nor notifies.
void VRNInspectorPaneController::inspectDocument(const std::shared_ptr<Document> &document)
{
    auto current = inspectedDocument();
    if (document == current)
        return;
    if (current)
        commitEditing();
    willChangeValueForKey(QStringLiteral("inspectedDocument"));
    m_document = document;
    didChangeValueForKey(QStringLiteral("inspectedDocument"));
}

// Keeps the same order as inspectDocument: the commit must run while the old editor can still
// serve as data source.
void VRNInspectorPaneController::inspectEditorViewController(
    const VRNEditorViewControllerPtr &controller)
{
    auto current = inspectedEditorViewController();
    if (controller == current)
        return;
    if (current)
        commitEditing();
    willChangeValueForKey(QStringLiteral("inspectedEditorViewController"));
    m_editorViewController = controller;
    didChangeValueForKey(QStringLiteral("inspectedEditorViewController"));
}

// Searches the document view, then the editor, then the document, and returns the first that
// implements the interface. In contrast to validate, a part that exists but lacks the interface
// does not end the search. The pointer is not owning and is looked up anew for each use, so it
// follows a change of window.
VRNInspectorPaneDataSource *VRNInspectorPaneController::currentDataSource() const
{
    if (!m_usesDataSource)
        return nullptr;
    if (auto documentPane = inspectedDocumentEditorViewController())
        if (auto *source =
                dynamic_cast<VRNInspectorPaneDataSource *>(documentPane->documentView().get()))
            return source;
    if (auto *source =
            dynamic_cast<VRNInspectorPaneDataSource *>(inspectedEditorViewController().get()))
        return source;
    return dynamic_cast<VRNInspectorPaneDataSource *>(inspectedDocument().get());
}

// Keeps the order of registration and skips known keys, so each key is read once in a full
// refresh.
void VRNInspectorPaneController::registerDataKeys(const QStringList &keys)
{
    for (const QString &key : keys)
        if (!m_dataKeys.contains(key))
            m_dataKeys.append(key);
}

void VRNInspectorPaneController::unregisterDataKeys(const QStringList &keys)
{
    for (const QString &key : keys)
        m_dataKeys.removeAll(key);
}

void VRNInspectorPaneController::updateValues()
{
    // A full refresh: the content holds the registered keys only.
    replaceValues(QVariantMap(), m_dataKeys);
}

void VRNInspectorPaneController::updateValuesForKeys(const QStringList &keys)
{
    // Only the given keys are read again; the others keep their values.
    replaceValues(m_values, keys);
}

// Works on its own copy of the starting values and stores it at the end. An invalid QVariant means
// that the source has no value for the key, so the key is taken out. With a = 1 and b = 2,
// rereading only b and getting an invalid value leaves a = 1. Without a source, every key given is
// taken out.
void VRNInspectorPaneController::replaceValues(QVariantMap values, const QStringList &keys)
{
    VRNInspectorPaneDataSource *source = currentDataSource();
    for (const QString &key : keys) {
        const QVariant value = source ? source->getValueForKey(key, *this) : QVariant();
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
    }
    // All keys are read before this point, so observers get one notification for the whole batch
    // and do not see a half-filled map.
    willChangeValueForKey(QStringLiteral("values"));
    m_values = values;
    didChangeValueForKey(QStringLiteral("values"));
}

// Writes to the data source only. The pane's own values stay as they are until updateValues or
// updateValuesForKeys reads them again; without a source the value is dropped.
void VRNInspectorPaneController::setValueForKey(const QVariant &value, const QString &key,
                                                Object *sender)
{
    if (VRNInspectorPaneDataSource *source = currentDataSource())
        source->setValueForKeyOfPane(value, key, *this, sender);
}

// --- disclosure button ------------------------------------------------------

void VRNInspectorDisclosureButton::setState(VRNDisclosureState state)
{
    if (state == m_state)
        return;
    m_state = state;
    setNeedsDisplay(true);
}

// Turns the triangle first, then toggles the pane. The pane's setCollapsed sets the triangle again
// from its own flag, so the flag has the last word and an equal state costs no redraw.
void VRNInspectorDisclosureButton::performClick(Object *sender)
{
    setState(m_state == VRNDisclosureState::Expanded ? VRNDisclosureState::Collapsed
                                                     : VRNDisclosureState::Expanded);
    if (VRNInspectorPaneView *paneView = VRNAppKit::enclosingPaneView(*this))
        paneView->toggleCollapsed(sender ? sender : this);
}

// The press does nothing by itself; the click counts on release.
void VRNInspectorDisclosureButton::mouseDown(const Event &) {}

void VRNInspectorDisclosureButton::mouseUp(const Event &event)
{
    // A null view stands for window coordinates. A release outside the triangle cancels the click.
    const Point p = convertPointFromView(event.locationInWindow(), nullptr);
    if (mouseInRect(p, bounds()))
        performClick(this);
}

void VRNInspectorDisclosureButton::drawRect(const Rect &, GraphicsContext &context)
{
    // A dark triangle pointing right (collapsed) or down (expanded).
    const Rect b = bounds();
    const double inset = 3;
    context.setFillColor(Color::deviceGray(0.3));
    context.beginPath();
    // For the 13 by 13 button of the header, the expanded triangle has its corners at (3, 4), (10,
    // 4) and (6.5, 10); y grows downwards because the view is flipped. The collapsed one has them
    // at (4, 3), (10, 6.5) and (4, 10).
    if (m_state == VRNDisclosureState::Expanded) {
        context.moveTo(b.minX() + inset, b.minY() + inset + 1);
        context.lineTo(b.maxX() - inset, b.minY() + inset + 1);
        context.lineTo(b.midX(), b.maxY() - inset);
    } else {
        context.moveTo(b.minX() + inset + 1, b.minY() + inset);
        context.lineTo(b.maxX() - inset, b.midY());
        context.lineTo(b.minX() + inset + 1, b.maxY() - inset);
    }
    context.closePath();
    context.fillPath();
}

// --- header -----------------------------------------------------------------

void VRNInspectorPaneHeaderView::init()
{
    View::init();
    setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
    // Must be made here, since a header click and the pane view's setCollapsed use the button
    // without a null check.
    m_disclosure = create<VRNInspectorDisclosureButton>(Rect(3, 2, 13, 13));
    addSubview(m_disclosure);
}

void VRNInspectorPaneHeaderView::setTitle(const QString &title)
{
    m_title = title;
    setNeedsDisplay(true);
}

// The whole bar works like a button: pressing darkens it, dragging out releases it, and dragging
// back in presses it again.
void VRNInspectorPaneHeaderView::mouseDown(const Event &)
{
    m_pressed = true;
    setNeedsDisplay(true);
}

void VRNInspectorPaneHeaderView::mouseDragged(const Event &event)
{
    m_pressed = mouseInRect(convertPointFromView(event.locationInWindow(), nullptr), bounds());
    setNeedsDisplay(true);
}

void VRNInspectorPaneHeaderView::mouseUp(const Event &)
{
    // Dragging has kept m_pressed in step with the pointer, so the place of release needs no test.
    // The flag is cleared before the click is performed, so the bar is no longer drawn as pressed
    // while the pane toggles.
    const bool click = m_pressed;
    m_pressed = false;
    setNeedsDisplay(true);
    // Going through the button keeps the triangle and the pane in step.
    if (click)
        m_disclosure->performClick(this);
}

void VRNInspectorPaneHeaderView::drawRect(const Rect &, GraphicsContext &context)
{
    const Rect b = bounds();
    // A two-tone blue-grey bar, lighter at the top.
    const int bands = 8;
    for (int i = 0; i < bands; ++i) {
        // Runs from 0 in the top band to 1 in the bottom one, so red, for instance, falls from
        // 0.88 to 0.80.
        const double t = double(i) / (bands - 1);
        context.setFillColor(Color::deviceRGB(0.88 - 0.08 * t, 0.90 - 0.08 * t, 0.94 - 0.07 * t));
        const double y0 = b.minY() + b.height() * i / bands;
        // The extra half point overlaps the next band, so that no gap shows where the edges fall
        // between pixels.
        context.fillRect(Rect(b.minX(), y0, b.width(), b.height() / bands + 0.5));
    }
    // The bottom line, and the top line on every pane but the first.
    context.setFillColor(Color::deviceGray(0.612));
    context.fillRect(Rect(b.minX(), b.maxY() - 1, b.width(), 1));
    auto paneView = superview();
    auto list = paneView ? paneView->superview() : nullptr;
    // The list keeps its dividers behind the panes in the subview order, so the front entry is the
    // topmost pane. A pane view outside a list counts as first.
    const bool first = !list || list->subviews().empty() || list->subviews().front() == paneView;
    if (!first) {
        context.setFillColor(Color::deviceGray(0.659));
        context.fillRect(Rect(b.minX(), b.minY(), b.width(), 1));
    }
    context.setFillColor(Color::deviceGray(0, 0.03));
    context.fillRect(b);
    if (m_pressed) {
        context.setFillColor(Color::deviceGray(0, 0.07));
        context.fillRect(b);
    }
    qor::StringAttributes attributes;
    attributes.font = qor::systemFontOfSize(11);
    attributes.color = Color::deviceRGB(0.216, 0.224, 0.227);
    // The title starts at 16, the right edge of the triangle's frame (3 + 13).
    qor::drawString(context, m_title, attributes, Point(16, 1), true);
}

// --- body -------------------------------------------------------------------

void VRNInspectorPaneBodyView::reflectChangedBodyContentSize(const Size &size)
{
    // Only the height matters to the stack; a change of width alone is ignored.
    if (size.height == m_normalHeight)
        return;
    // Stored before the pane view is told, because that view reads the height back from the body
    // and ignores the size it is passed.
    m_normalHeight = size.height;
    if (VRNInspectorPaneView *paneView = VRNAppKit::enclosingPaneView(*this))
        paneView->reflectChangedBodyViewSize(size);
}

// --- pane view --------------------------------------------------------------

VRNInspectorPaneView::VRNInspectorPaneView(const VRNInspectorPaneControllerPtr &pane) : m_pane(pane)
{
}

// The animation is a plain pointer without a parent, so the view has to delete it, which also
// stops a running one.
VRNInspectorPaneView::~VRNInspectorPaneView()
{
    delete m_animation;
}

// Wraps the controller's view: the frame is the content's size plus the header. The first frame is
// set before header and body exist, which layOutParts tolerates by returning early.
void VRNInspectorPaneView::init()
{
    View::init();
    setAutoresizingMask(ViewWidthSizable);
    auto pane = m_pane.lock();
    std::shared_ptr<View> contentView = pane ? pane->view() : nullptr;
    const Size contentSize = contentView ? contentView->frame().size : Size(200, 0);
    setFrameUnbounded(Rect(0, 0, contentSize.width, contentSize.height + HeaderHeight));
    m_header = create<VRNInspectorPaneHeaderView>(Rect(0, 0, contentSize.width, HeaderHeight));
    m_body = create<VRNInspectorPaneBodyView>(
        Rect(0, HeaderHeight, contentSize.width, contentSize.height));
    m_body->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    addSubview(m_body);
    addSubview(m_header);
    // An untitled pane shows its identifier.
    if (pane)
        m_header->setTitle(pane->title().isEmpty() ? pane->paneIdentifier() : pane->title());
    if (contentView) {
        contentView->setFrameOrigin(Point(0, 0));
        m_body->addSubview(contentView);
    }
    // The size at creation becomes the least size of the expanded pane; later only
    // reflectChangedBodyViewSize changes its height.
    m_minSize = frame().size;
}

std::shared_ptr<View> VRNInspectorPaneView::content() const
{
    return m_body && !m_body->subviews().empty() ? m_body->subviews().front() : nullptr;
}

Size VRNInspectorPaneView::intrinsicContentSize() const
{
    return Size(m_minSize.width, m_collapsed ? HeaderHeight : m_minSize.height);
}

// A content view that cannot stretch is limited to the intrinsic size, so with a height of 100 the
// pane stays at HeaderHeight + 100. One that can stretch has no limit while expanded, but is held
// to HeaderHeight while collapsed.
Size VRNInspectorPaneView::maxSize() const
{
    auto view = content();
    if (!view)
        return Size();
    const Size intrinsic = intrinsicContentSize();
    const double width = isWidthSizableView(*view) ? 0 : intrinsic.width;
    const double height = !m_collapsed && isHeightSizableView(*view) ? 0 : intrinsic.height;
    return Size(width, height);
}

// Tells about the content only and stays true for a collapsed pane, so callers that want to resize
// check isCollapsed as well.
bool VRNInspectorPaneView::isHeightSizable() const
{
    auto view = content();
    return view && isHeightSizableView(*view);
}

// Raises the proposal to the intrinsic size, then cuts it to the maximum. With an intrinsic height
// of 120, a proposal of 80 gives 120; a proposal of 200 gives 200 if the content can stretch and
// 120 if it cannot.
Size VRNInspectorPaneView::sizeWithProposedSize(const Size &size) const
{
    const Size intrinsic = intrinsicContentSize();
    const Size max = maxSize();
    Size bounded(std::max(size.width, intrinsic.width), std::max(size.height, intrinsic.height));
    if (max.width != 0)
        bounded.width = std::min(bounded.width, max.width);
    if (max.height != 0)
        bounded.height = std::min(bounded.height, max.height);
    return bounded;
}

void VRNInspectorPaneView::setFrame(const Rect &frame)
{
    // The limits are lifted during an animation: m_collapsed already has its final value then, so
    // bounding a height halfway would jump straight to the end. Before init has made the header
    // there is nothing to bound.
    if (!m_header || m_animation) {
        View::setFrame(frame);
        return;
    }
    setFrameUnbounded(Rect(frame.origin, sizeWithProposedSize(frame.size)));
}

void VRNInspectorPaneView::setFrameUnbounded(const Rect &frame)
{
    const double oldHeight = this->frame().height();
    View::setFrame(frame);
    layOutParts();
    // Comes after the layout, so the list restacks a finished pane. A change of width alone is not
    // reported.
    if (oldHeight != frame.height() && heightDidChange)
        heightDidChange();
}

void VRNInspectorPaneView::layOutParts()
{
    if (!m_header)
        return;
    const double width = frame().width();
    m_header->setFrame(Rect(0, 0, width, HeaderHeight));
    const double bodyHeight = std::max(0.0, frame().height() - HeaderHeight);
    m_body->setFrame(Rect(0, HeaderHeight, width, bodyHeight));
    m_body->setHidden(bodyHeight <= 0);
    if (auto view = content()) {
        Size size = view->frame().size;
        if (isWidthSizableView(*view))
            size.width = width;
        // The content keeps at least its normal height while the body shrinks, so collapsing does
        // not squeeze it. With a normal height of 100, a body of 40 leaves it at 100 and a body of
        // 150 stretches it to 150.
        if (isHeightSizableView(*view))
            size.height = std::max(m_body->normalHeight(), bodyHeight);
        view->setFrameSize(size);
    }
    setNeedsDisplay(true);
}

void VRNInspectorPaneView::setCollapsed(bool collapsed, bool animate)
{
    if (collapsed == m_collapsed)
        return;
    willChangeValueForKey(QStringLiteral("collapsed"));
    // Set before the height changes, because the intrinsic and maximum sizes depend on it.
    // Observers hear of the change when an animation has only begun, so the frame may still be on
    // its way.
    m_collapsed = collapsed;
    m_header->disclosureButton()->setState(collapsed ? VRNDisclosureState::Collapsed
                                                     : VRNDisclosureState::Expanded);
    // Expanding returns to the body's normal height, whatever height the pane had been dragged to
    // before.
    changeToHeight(collapsed ? HeaderHeight : HeaderHeight + m_body->normalHeight(), animate);
    didChangeValueForKey(QStringLiteral("collapsed"));
}

void VRNInspectorPaneView::toggleCollapsed(Object *)
{
    setCollapsed(!m_collapsed, true);
}

void VRNInspectorPaneView::reflectChangedBodyViewSize(const Size &)
{
    const double height = HeaderHeight + m_body->normalHeight();
    // Recorded for a collapsed pane too, so that its size limits are right once it is expanded.
    m_minSize.height = height;
    if (m_collapsed)
        return;
    changeToHeight(height, false);
}

// Ends any running animation and starts from the height reached so far. A pane collapsing from 200
// that is toggled again at 120 grows from 120, without a jump.
void VRNInspectorPaneView::changeToHeight(double height, bool animate)
{
    delete m_animation;
    m_animation = nullptr;
    m_animationDuration = 0;
    const Rect start = frame();
    if (!animate) {
        setFrameUnbounded(Rect(start.origin, Size(start.width(), height)));
        return;
    }
    // Shift held in the event that asks (else now) slows the animation down.
    Application *app = Application::instance();
    const Event *event = app ? app->currentEvent() : nullptr;
    const unsigned flags = event ? event->modifierFlags() : Application::currentModifierFlags();
    const bool slow = (flags & ShiftKeyMask) != 0;
    m_animationDuration = slow ? SlowAnimationDuration : AnimationDuration;
    auto *animation = new QVariantAnimation();
    animation->setDuration(int(m_animationDuration * 1000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(start.height());
    animation->setEndValue(height);
    // Set before the start, as setFrame takes a non-null m_animation as the sign to leave heights
    // unbounded.
    m_animation = animation;
    // Weak, so that a running animation does not keep a removed pane view alive.
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(self());
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, animation, [weak](const QVariant &value) {
            auto view = std::static_pointer_cast<VRNInspectorPaneView>(weak.lock());
            if (!view)
                return;
            const Rect f = view->frame();
            // Rounded to whole points, since the list sums these heights and logs a warning for a
            // fractional size.
            view->setFrameUnbounded(Rect(f.origin, Size(f.width(), std::round(value.toDouble()))));
        });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [weak, height] {
        auto view = std::static_pointer_cast<VRNInspectorPaneView>(weak.lock());
        if (!view)
            return;
        // The animation is still emitting this signal, so it must not be deleted on the spot.
        // Clearing the pointer keeps the destructor and the next changeToHeight from deleting it
        // again, and puts the limits of setFrame back in force.
        view->m_animation->deleteLater();
        view->m_animation = nullptr;
        view->m_animationDuration = 0;
        const Rect f = view->frame();
        // Ends on the exact height asked for, whatever the last rounded step was.
        view->setFrameUnbounded(Rect(f.origin, Size(f.width(), height)));
    });
    animation->start();
}

// --- divider ----------------------------------------------------------------

void VRNInspectorPaneDividerView::mouseDown(const Event &event)
{
    auto *list = dynamic_cast<VRNInspectorPaneListView *>(superview().get());
    // A click on a divider that cannot move is swallowed.
    m_tracking = list && list->isDividerDraggable(m_index);
    if (!m_tracking)
        return;
    // Measured in the list's coordinates, because the divider moves with the drag and its own
    // coordinates would move along.
    m_startY = list->convertPointFromView(event.locationInWindow(), nullptr).y;
    m_startHeight = list->positionOfDividerAtIndex(m_index);
}

void VRNInspectorPaneDividerView::mouseDragged(const Event &event)
{
    auto *list = dynamic_cast<VRNInspectorPaneListView *>(superview().get());
    if (!m_tracking || !list)
        return;
    const double y = list->convertPointFromView(event.locationInWindow(), nullptr).y;
    // Counts from the start of the drag and not from the last event, so the divider meets the
    // pointer again after being held at a limit. Started at y 205 with the divider at 200, a
    // pointer at 230 asks for 225.
    list->setPositionOfDividerAtIndex(m_startHeight + (y - m_startY), m_index);
}

void VRNInspectorPaneDividerView::mouseUp(const Event &event)
{
    // Applies the place of release, which may differ from that of the last drag event.
    mouseDragged(event);
    m_tracking = false;
}

void VRNInspectorPaneDividerView::resetCursorRects()
{
    auto *list = dynamic_cast<VRNInspectorPaneListView *>(superview().get());
    if (const CursorPtr cursor = list ? list->cursorForDividerAtIndex(m_index) : nullptr)
        addCursorRect(bounds(), cursor);
}

// --- list -------------------------------------------------------------------

void VRNInspectorPaneListView::addPaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView)
{
    PLATFORM_ASSERT(paneView != nullptr, "nil != subview");
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(self());
    // The list holds the pane view, which holds this callback; a strong pointer to the list would
    // close a cycle.
    paneView->heightDidChange = [weak] {
        if (auto list = std::static_pointer_cast<VRNInspectorPaneListView>(weak.lock()))
            list->tilePanes();
    };
    m_panes.append(paneView);
    // The dividers stay over the panes.
    for (const auto &divider : m_dividers)
        divider->removeFromSuperview();
    addSubview(paneView);
    for (const auto &divider : m_dividers)
        addSubview(divider);
    tilePanes();
}

void VRNInspectorPaneListView::removePaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView)
{
    PLATFORM_ASSERT(paneView != nullptr, "nil != subview");
    // Cleared first, so that a later change of the removed pane no longer restacks this list.
    paneView->heightDidChange = nullptr;
    m_panes.removeAll(paneView);
    paneView->removeFromSuperview();
    tilePanes();
}

double VRNInspectorPaneListView::calculatedHeight() const
{
    double height = 0;
    for (const auto &pane : m_panes)
        height += pane->frame().height();
    return height;
}

// Panes stack, so the widest sets the width and the heights add up: 200 by 100 and 230 by 50 give
// 230 by 150.
Size VRNInspectorPaneListView::intrinsicContentSize() const
{
    Size size;
    bool first = true;
    for (const auto &pane : m_panes) {
        const Size own = pane->intrinsicContentSize();
        if (first) {
            if (own.width == 0 && own.height == 0)
                continue;
            size = own;
            first = false;
            continue;
        }
        size.width = std::max(size.width, own.width);
        size.height += own.height;
    }
    return size;
}

// The narrowest width limit wins, and a single pane without a height limit frees the whole list.
// Limits of 230 by 120 and 0 by 80 give 230 by 200; a further pane with height 0 turns that into
// 230 by 0.
Size VRNInspectorPaneListView::maxSize() const
{
    double width = 0;
    double height = 0;
    bool unlimitedHeight = false;
    for (const auto &pane : m_panes) {
        const Size max = pane->maxSize();
        if (max.width > 0 && (width == 0 || max.width < width))
            width = max.width;
        if (max.height == 0)
            unlimitedHeight = true;
        height += max.height;
    }
    return Size(width, unlimitedHeight ? 0 : height);
}

bool VRNInspectorPaneListView::isHeightSizable() const
{
    return std::any_of(m_panes.cbegin(), m_panes.cend(),
                       [](const auto &pane) { return pane->isHeightSizable(); });
}

// Places the panes one below the other at their present heights and then makes the list as high as
// their sum. Every change of a pane's height ends up here.
void VRNInspectorPaneListView::tilePanes()
{
    double y = 0;
    const double width = frame().width();
    for (const auto &pane : m_panes) {
        const Rect f = pane->frame();
        // Calls the base setFrame on purpose: the pane's own would bound the size and could report
        // a new height, which would lead back into this method.
        if (f.minY() != y || f.width() != width)
            pane->View::setFrame(Rect(0, y, width, f.height()));
        y += pane->frame().height();
    }
    // With this height the list equals the sum of its panes, so setFrame finds nothing spare to
    // share out again.
    if (frame().height() != y)
        setFrameSize(Size(width, y));
    updateDividers();
}

void VRNInspectorPaneListView::setFrame(const Rect &frame)
{
    if (frame.width() != std::floor(frame.width()) || frame.height() != std::floor(frame.height()))
        platform::log(QStringLiteral("Warning: VRNInspectorPaneListView has fractional size!"));
    const Rect old = this->frame();
    View::setFrame(frame);
    // A list made taller or shorter (the panel resized): the last expanded
    // pane that can change its height takes the difference, within its
    // limits, and the list keeps the height of its panes.
    const double spare = frame.height() - calculatedHeight();
    if (old.height() != frame.height() && spare != 0) {
        // Searches from the bottom and gives everything to one pane. With panes adding up to 300
        // and a new height of 360, a pane of 100 becomes 160. If none can take it, the tiling
        // below puts the list back to 300.
        for (auto pane = m_panes.crbegin(); pane != m_panes.crend(); ++pane) {
            if (!(*pane)->isHeightSizable() || (*pane)->isCollapsed())
                continue;
            const Rect f = (*pane)->frame();
            (*pane)->setFrame(Rect(f.origin, Size(f.width(), f.height() + spare)));
            break;
        }
        tilePanes();
    } else if (old.width() != frame.width()) {
        tilePanes();
    }
    // Compares with the frame as it now stands, since tiling may have replaced the one that was
    // asked for.
    if (old != this->frame() && frameDidChange)
        frameDidChange();
}

// A divider sits at the bottom edge of the pane with the same index; an index without a pane gives
// 0.
double VRNInspectorPaneListView::positionOfDividerAtIndex(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index]->frame().maxY() : 0;
}

bool VRNInspectorPaneListView::isDividerDraggable(int index) const
{
    if (index < 0 || index >= numberOfDividers())
        return false;
    const auto &pane = m_panes[index];
    return pane->isHeightSizable() && !pane->isCollapsed();
}

// The index must belong to a pane, as it is not checked here or in the maximum; the callers in
// this class test isDividerDraggable first. A pane at y 100 with an intrinsic height of 80 gives
// 180.
double VRNInspectorPaneListView::minimumPositionOfDividerAtIndex(int index) const
{
    const auto &pane = m_panes[index];
    return pane->frame().minY() + (pane->isCollapsed() ? VRNInspectorPaneView::HeaderHeight
                                                       : pane->intrinsicContentSize().height);
}

double VRNInspectorPaneListView::maximumPositionOfDividerAtIndex(int index) const
{
    const auto &pane = m_panes[index];
    const double max =
        pane->isCollapsed() ? VRNInspectorPaneView::HeaderHeight : pane->maxSize().height;
    // A maximum of 0 means no limit and becomes the largest double, so that it can be compared and
    // clamped like a real position.
    return max != 0 ? pane->frame().minY() + max : std::numeric_limits<double>::max();
}

CursorPtr VRNInspectorPaneListView::cursorForDividerAtIndex(int index) const
{
    if (!isDividerDraggable(index))
        return nullptr;
    const double position = positionOfDividerAtIndex(index);
    // A divider that cannot move at all keeps the two-way cursor.
    const double minimum = minimumPositionOfDividerAtIndex(index);
    const double maximum = maximumPositionOfDividerAtIndex(index);
    if (minimum >= maximum)
        return Cursor::resizeUpDownCursor();
    // At its minimum the pane can only grow, so the cursor points down; at its maximum only up.
    if (position <= minimum)
        return Cursor::resizeDownCursor();
    if (position >= maximum)
        return Cursor::resizeUpCursor();
    return Cursor::resizeUpDownCursor();
}

void VRNInspectorPaneListView::setPositionOfDividerAtIndex(double position, int index)
{
    if (!isDividerDraggable(index))
        return;
    // A draggable pane is expanded and can stretch, so its maximum is unlimited and the lower
    // bound stays below the upper one, as std::clamp requires.
    position = std::clamp(position, minimumPositionOfDividerAtIndex(index),
                          maximumPositionOfDividerAtIndex(index));
    const auto &pane = m_panes[index];
    // Whole points only, rounded down: from a bottom edge at 200, a position of 225.6 gives 25 and
    // one of 199.4 gives -1. A drag of less than a point downwards therefore does nothing yet.
    const double delta = std::floor(position - pane->frame().maxY());
    if (delta == 0)
        return;
    const Rect f = pane->frame();
    // The pane's own setFrame applies its limits and reports the new height, whereupon the list
    // restacks and the divider follows.
    pane->setFrame(Rect(f.origin, Size(f.width(), f.height() + delta)));
}

// Keeps existing dividers and adds or drops only at the end. This matters during a drag, which
// restacks the list at each step: a divider made anew would have lost its tracking state.
void VRNInspectorPaneListView::updateDividers()
{
    const int count = numberOfDividers();
    while (m_dividers.size() > count) {
        m_dividers.takeLast()->removeFromSuperview();
    }
    while (m_dividers.size() < count)
        m_dividers.append(create<VRNInspectorPaneDividerView>(Rect()));
    const double band = VRNInspectorPaneDividerView::BandHeight;
    for (int i = 0; i < count; ++i) {
        const auto &divider = m_dividers[i];
        divider->setDividerIndex(i);
        // The band is centred on the edge between the panes, so it can be grabbed from either
        // side.
        divider->setFrame(Rect(0, positionOfDividerAtIndex(i) - band / 2, frame().width(), band));
        if (!divider->superview())
            addSubview(divider);
        // The cursor depends on how near the divider is to its limits, so each move calls for new
        // cursor rectangles.
        if (auto window = this->window())
            window->invalidateCursorRectsForView(divider.get());
    }
}

// --- enclosing views --------------------------------------------------------

namespace VRNAppKit {

// Walks up from the superview, so the view itself is not considered, and returns the nearest
// match, or null at the top. The pointer is not owning.
template <typename T> T *enclosing(const View &view)
{
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *found = dynamic_cast<T *>(super.get()))
            return found;
    return nullptr;
}

VRNInspectorPaneListView *enclosingPaneListView(const View &view)
{
    return enclosing<VRNInspectorPaneListView>(view);
}

VRNInspectorPaneView *enclosingPaneView(const View &view)
{
    return enclosing<VRNInspectorPaneView>(view);
}

VRNInspectorPaneBodyView *enclosingPaneBodyView(const View &view)
{
    return enclosing<VRNInspectorPaneBodyView>(view);
}

} // namespace VRNAppKit
