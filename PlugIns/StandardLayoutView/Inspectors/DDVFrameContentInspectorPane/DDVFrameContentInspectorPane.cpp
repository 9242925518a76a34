/*
 * Chooses one sub-pane for the contents of the selected frames and swaps it into the pane's view.
 * The selected views are first turned into frame controllers; inspectObjects then collects the
 * class names of their content type handlers, and the number of distinct names decides between a
 * placeholder and a registered sub-pane. setActive does the swap and hands over document and
 * objects. It does nothing until the view is loaded, so loadView starts from the no-selection
 * placeholder.
 */
#include "DDVFrameContentInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "AppKit/Inspectors/VRNInspectorPaneBodyView.h"

#include "Runtime/Exception.h"

using namespace platform;

const QString DDVFrameContentInspectorPaneIdentifier =
    QStringLiteral("DDVFrameContentInspectorPane");

PLATFORM_DEFINE_CLASS(DDVFrameContentInspectorPane, [](Class &) {})

DDVFrameContentInspectorPane::DDVFrameContentInspectorPane() = default;

DDVFrameContentInspectorPane::~DDVFrameContentInspectorPane() = default;

void DDVFrameContentInspectorPane::init()
{
    VRNInspectorPaneController::init();
    const QString title = ddvInspectorString(QStringLiteral("DDVContentInspectorTitle"));
    setTitle(title.isEmpty() ? QStringLiteral("Content") : title);
}

QString DDVFrameContentInspectorPane::paneIdentifier() const
{
    return DDVFrameContentInspectorPaneIdentifier;
}

const Class &DDVFrameContentInspectorPane::inspectsClass() const
{
    return KPLRepresentationView::staticClass();
}

void DDVFrameContentInspectorPane::addContentViewController(
    const std::shared_ptr<DDVContentSubPane> &controller)
{
    PLATFORM_ASSERT(controller != nullptr, QStringLiteral("nil != aViewController"));
    m_subPanes.insert(controller->identifier(), controller);
}

// The entry is found by identifier, not by pointer. A sub-pane on show stays there after its
// removal, because m_active holds its own reference until the next swap.
void DDVFrameContentInspectorPane::removeContentViewController(
    const std::shared_ptr<DDVContentSubPane> &controller)
{
    PLATFORM_ASSERT(controller != nullptr, QStringLiteral("nil != aViewController"));
    m_subPanes.remove(controller->identifier());
}

QList<ObjectPtr>
DDVFrameContentInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> controllers;
    // The result holds frame controllers, not the views passed in, which is what inspectObjects
    // casts its objects to. Other objects fail the cast and drop out.
    for (const ObjectPtr &object : objects) {
        const auto *view = dynamic_cast<KPLFrameView *>(object.get());
        KPLFrameController *controller = view ? view->frameController() : nullptr;
        if (controller && controller->hasValidContent())
            controllers.append(controller->self());
    }
    return controllers;
}

void DDVFrameContentInspectorPane::loadView()
{
    setView(create<View>(Rect(0, 0, PaneWidth, 40)));
    m_noContent = VRNInspectorPlaceholderSubPane::noSelection();
    m_multiContent = VRNInspectorPlaceholderSubPane::multiSelection();
    // Has to follow setView, since setActive returns at once while no view is loaded.
    setActive(m_noContent, {});
}

void DDVFrameContentInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    // The kinds of content, first seen first.
    QStringList handlers;
    // Each handler class is noted once: frames with text, text and an image give two names and so
    // the multiple-selection placeholder, while two text frames give one name and go on to the
    // sub-pane search.
    for (const ObjectPtr &object : objects) {
        const auto *controller = dynamic_cast<KPLFrameController *>(object.get());
        if (!controller || !controller->hasValidContent())
            continue;
        const auto frame = controller->shapeRepresentation();
        const auto representation = frame ? frame->contentRepresentation() : nullptr;
        const auto content = representation ? representation->content() : nullptr;
        const KPLContentTypeHandler *handler = content ? content->contentTypeHandler() : nullptr;
        if (handler && !handlers.contains(handler->className()))
            handlers.append(handler->className());
    }
    if (objects.isEmpty() || handlers.isEmpty()) {
        VRNInspectorPaneController::inspectObjects({});
        setActive(m_noContent, {});
        return;
    }
    if (handlers.size() > 1) {
        VRNInspectorPaneController::inspectObjects({});
        setActive(m_multiContent, {});
        return;
    }
    std::shared_ptr<DDVContentSubPane> subPane;
    // The loop does not stop at a match and QMap iterates by ascending key, so of two sub-panes
    // for the same handler class the one with the greater identifier is taken.
    for (const auto &candidate : m_subPanes)
        if (candidate->inspectedTypeHandlerClassName() == handlers.first())
            subPane = candidate;
    if (!subPane)
        return; // a kind without a sub-pane leaves the pane as it is
    // Counts objects, not handler names: two frames with the same kind of content have one name
    // but still need a sub-pane that can edit several.
    if (objects.size() > 1 && !subPane->supportsMultipleSelection()) {
        VRNInspectorPaneController::inspectObjects({});
        setActive(m_multiContent, {});
        return;
    }
    setActive(subPane, objects);
    VRNInspectorPaneController::inspectObjects(objects);
}

void DDVFrameContentInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    // m_active is null until the view is loaded. The comparison spares the sub-pane a second call
    // for a document it already has.
    if (m_active && m_active->inspectedDocument() != document)
        m_active->inspectDocument(document);
}

void DDVFrameContentInspectorPane::setActive(
    const std::shared_ptr<VRNAbstractSubPaneViewController> &controller,
    const QList<ObjectPtr> &objects)
{
    if (!isViewLoaded())
        return;
    // The sub-pane already on show is only given the new objects, without being taken out and put
    // back. The null test matters because two null pointers would compare equal too.
    if (controller == m_active && m_active) {
        m_active->inspectObjects(objects);
        if (m_active->inspectedDocument() != inspectedDocument())
            m_active->inspectDocument(inspectedDocument());
        return;
    }
    const Rect paneFrame = view()->frame();
    // The outgoing sub-pane lets go of document and objects, so it does not keep following a
    // selection it no longer shows.
    if (m_active) {
        m_active->resignActiveViewController();
        m_active->inspectDocument(nullptr);
        m_active->inspectObjects({});
    }
    // Iterates over a copy, because removeFromSuperview changes the view's own list of subviews.
    for (const ViewPtr &subview : std::vector<ViewPtr>(view()->subviews()))
        subview->removeFromSuperview();
    m_active = controller;
    const ViewPtr shown = m_active->view();
    const Size minimum = m_active->minSize();
    // The pane keeps its width unless the sub-pane needs more, but takes its height from the
    // sub-pane: a pane 260 wide with a minimum of 200 by 90 becomes 260 by 90.
    const Size size(std::max(paneFrame.width(), minimum.width), minimum.height);
    view()->setFrameSize(size);
    const Rect own = shown->frame();
    shown->setFrame(Rect(0, own.minY(), size.width, own.height()));
    view()->addSubview(shown);
    if (VRNInspectorPaneBodyView *body = VRNAppKit::enclosingPaneBodyView(*view()))
        body->reflectChangedBodyContentSize(size);
    // The document comes before the objects, and the sub-pane is told that it is active only when
    // it has both.
    m_active->inspectDocument(inspectedDocument());
    m_active->inspectObjects(objects);
    m_active->becomeActiveViewController();
}
