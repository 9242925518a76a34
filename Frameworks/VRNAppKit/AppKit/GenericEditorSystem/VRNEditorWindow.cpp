/*
 * Keeps a window's editor panes in two structures that must agree: the flat list m_panes and a
 * tree of nested split views that holds the panes' views. Adding, removing, replacing and
 * restoring change both and settle which pane is current. An added or restored pane is first
 * sized, given the window's document and loaded, and only then enters the list and the tree. The
 * tree is saved with the window's state as structure nodes and rebuilt from them. The first
 * responder and the current pane follow each other, so their setters can call one another.
 */
#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "AppKit/EditModes/VRNEditMode/ResponderEditModes.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "Documents/Document.h"

#include <cmath>

using namespace platform;

const QString VRNEditorWindowEditorViewControllersDidChangeNotification =
    QStringLiteral("VRNEditorWindowEditorViewControllersDidChange");

PLATFORM_DEFINE_CLASS(VRNEditorWindow, [](Class &c) {
    // Observable: inspectors and the edit-mode manager follow them.
    c.addProperty(QStringLiteral("currentEditorViewController"),
                  &VRNEditorWindow::currentEditorViewController);
    c.addProperty(QStringLiteral("firstResponder"), &VRNEditorWindow::firstResponder);
    c.addProperty(QStringLiteral("document"), &VRNEditorWindow::document);
})

namespace {

const QString treeKey = QStringLiteral("splitViewTreeDescription");
// The thin divider.
constexpr double thinDivider = 1;

// Each split view gets an identifier of its own, which the saved tree records; a restore replaces
// it with the stored one.
std::shared_ptr<SplitView> newSplitView(const Rect &frame, bool vertical)
{
    auto split = create<SplitView>(frame);
    split->setVertical(vertical);
    split->setDividerThickness(thinDivider);
    split->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    VRNAppKit::setIdentifierOfView(*split,
                                   VRNAppKit::uniqueViewIdentifier(QStringLiteral("NSSplitView")));
    return split;
}

} // namespace

namespace VRNAppKit {

// Halves in float and rounds halves away from zero: 300 gives 150, while 301 gives 150.5 and so
// 151.
double halfExtent(double extent)
{
    return double(std::round(float(extent) / 2.0f));
}

} // namespace VRNAppKit

VRNEditorWindow::VRNEditorWindow() = default;

VRNEditorWindow::VRNEditorWindow(const Rect &contentRect, unsigned styleMask)
    : VRNWindow(contentRect, styleMask)
{
}

VRNEditorWindow::~VRNEditorWindow()
{
    if (auto center = m_center.lock(); center && m_token)
        center->removeObserver(m_token);
}

void VRNEditorWindow::init()
{
    VRNWindow::init();
    m_panes.reserve(5);
    std::weak_ptr<VRNEditorWindow> weak = std::static_pointer_cast<VRNEditorWindow>(self());
    m_center = NotificationCenter::defaultCenter();
    m_token = NotificationCenter::defaultCenter()->addObserver(
        VRNEditorViewControllerRegistry_ClassRemoved, nullptr,
        [weak](const NotificationPtr &notification) {
            if (auto window = weak.lock())
                window->classRemoved(notification);
        });
}

void VRNEditorWindow::editorViewControllersDidChange()
{
    NotificationCenter::defaultCenter()->post(
        VRNEditorWindowEditorViewControllersDidChangeNotification, self());
}

// Makes the pane the only one in the window. The change notification is posted twice, first by
// removeAllEditorViewControllers when the window is empty and again at the end; a null pane stops
// after the first. The new pane is neither set up nor reloaded here.
void VRNEditorWindow::setEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    auto main = mainSplitView();
    removeAllEditorViewControllers();
    if (main)
        while (!main->subviews().empty())
            main->subviews().back()->removeFromSuperview();
    m_panes.clear();
    if (!pane)
        return;
    m_panes.append(pane);
    if (main) {
        main->addSubview(pane->view());
        main->adjustSubviews();
    }
    setCurrentEditorViewController(pane);
    editorViewControllersDidChange();
}

// Readies a pane for the split view without inserting it. It gets half the extent along the split
// direction and the full extent across it: a vertical split view of 801 by 600 gives 401 by 600.
// The result is false when there is no view or setupEditorViewController refuses the pane, and the
// caller must then not insert it.
bool VRNEditorWindow::prepareEditorViewController(const VRNEditorViewControllerPtr &pane,
                                                  const SplitView &splitView)
{
    auto view = pane->view();
    if (!view)
        return false;
    const Size bounds = splitView.bounds().size;
    if (splitView.isVertical())
        view->setFrameSize(Size(VRNAppKit::halfExtent(bounds.width), bounds.height));
    else
        view->setFrameSize(Size(bounds.width, VRNAppKit::halfExtent(bounds.height)));
    if (!setupEditorViewController(pane))
        return false;
    pane->reloadData();
    return true;
}

// Expects a pane that was prepared before. It posts no change notification, so a restore can
// append many panes and post once at the end.
void VRNEditorWindow::appendEditorViewController(const VRNEditorViewControllerPtr &pane,
                                                 SplitView &splitView, bool makeCurrent)
{
    m_panes.append(pane);
    splitView.addSubview(pane->view());
    splitView.adjustSubviews();
    if (makeCurrent)
        setCurrentEditorViewController(pane);
    didInsertEditorViewController(pane);
}

void VRNEditorWindow::addEditorViewController(const VRNEditorViewControllerPtr &pane, bool vertical)
{
    auto main = mainSplitView();
    if (!pane || !main)
        return;
    // With fewer than two subviews there is no arrangement to preserve, so the split view is
    // turned instead of nested. This must precede the preparation, which halves the size along the
    // current direction.
    if (main->isVertical() != vertical && main->subviews().size() < 2)
        main->setVertical(vertical);
    if (!prepareEditorViewController(pane, *main))
        return;
    // Still a mismatch means that two or more subviews already share the other direction. With A
    // and B side by side, adding C horizontally gives a horizontal root that holds the old split
    // view and, below it in the tree, C as its second child.
    if (main->isVertical() != vertical) {
        // The tree grows at its root: a new root across the old one.
        auto root = newSplitView(main->frame(), vertical);
        root->setAutoresizingMask(main->autoresizingMask());
        auto superview = main->superview();
        if (superview)
            superview->replaceSubview(main, root);
        root->addSubview(main);
        m_mainSplitView = root;
        main = root;
    }
    appendEditorViewController(pane, *main, true);
    editorViewControllersDidChange();
}

void VRNEditorWindow::addHorizontalEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    addEditorViewController(pane, false);
}

void VRNEditorWindow::addVerticalEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    addEditorViewController(pane, true);
}

VRNEditorViewControllerPtr
VRNEditorWindow::editorViewControllerForIdentifier(const QString &identifier) const
{
    return VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
        ->createViewControllerForIdentifier(identifier);
}

VRNEditorViewControllerPtr
VRNEditorWindow::addHorizontalEditorControllerWithIdentifier(const QString &identifier, Error *)
{
    auto pane = editorViewControllerForIdentifier(identifier);
    if (pane)
        addHorizontalEditorViewController(pane);
    return pane;
}

VRNEditorViewControllerPtr
VRNEditorWindow::addVerticalEditorControllerWithIdentifier(const QString &identifier, Error *)
{
    auto pane = editorViewControllerForIdentifier(identifier);
    if (pane)
        addVerticalEditorViewController(pane);
    return pane;
}

void VRNEditorWindow::removeEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (!pane)
        return;
    // The argument may refer to an element of m_panes or be the last reference, so a copy keeps
    // the pane alive while the list changes.
    const VRNEditorViewControllerPtr keep = pane;
    if (keep->isViewLoaded()) {
        auto view = keep->view();
        auto superview = view->superview();
        view->removeFromSuperview();
        auto main = mainSplitView();
        std::shared_ptr<View> inHand = superview;
        // Taking a view out can leave nested split views empty. The loop climbs and detaches each
        // empty one until it meets one that still has subviews, or the main split view, which
        // stays even when empty. The superview must be read before the detaching, which breaks
        // that link.
        while (auto split = std::dynamic_pointer_cast<SplitView>(inHand)) {
            if (!split->subviews().empty() || split == main) {
                split->adjustSubviews();
                break;
            }
            inHand = split->superview();
            split->removeFromSuperview();
        }
    }
    const qsizetype index = m_panes.indexOf(keep);
    if (index < 0)
        return;
    willRemoveEditorViewController(keep);
    m_panes.removeAt(index);
    if (m_current == keep) {
        keep->resignCurrentEditorViewController();
        m_current.reset();
    }
    if (!m_panes.isEmpty()) {
        // The pane before the removed one becomes current, whichever was current until now. With
        // A, B and C, removing C at index 2 picks B at index 1; removing A picks B, which has
        // moved to index 0.
        setCurrentEditorViewController(m_panes.at(index > 0 ? index - 1 : 0));
        editorViewControllersDidChange();
    }
}

void VRNEditorWindow::removeAllEditorViewControllers()
{
    // Loops over a copy, so a change to m_panes during a call cannot disturb the iteration.
    for (const auto &pane : QList<VRNEditorViewControllerPtr>(m_panes))
        willRemoveEditorViewController(pane);
    // Done while the views are still in place, so the outgoing pane resigns before its view leaves
    // the window.
    setCurrentEditorViewController(nullptr);
    if (auto main = mainSplitView())
        while (!main->subviews().empty())
            main->subviews().back()->removeFromSuperview();
    m_panes.clear();
    editorViewControllersDidChange();
}

// The new pane takes the old one's size and its place in the split view but goes to the end of
// m_panes, so the list order need not match the order on screen. A pane that
// setupEditorViewController refuses is still put in, only without the reload.
void VRNEditorWindow::replaceEditorViewController(const VRNEditorViewControllerPtr &oldPane,
                                                  const VRNEditorViewControllerPtr &newPane)
{
    if (!oldPane || !newPane)
        return;
    const VRNEditorViewControllerPtr keep = oldPane;
    auto oldView = keep->view();
    auto newView = newPane->view();
    newView->setFrameSize(oldView->frame().size);
    // Like a pane added beside the others, the new one loads its contents.
    if (setupEditorViewController(newPane))
        newPane->reloadData();
    willRemoveEditorViewController(keep);
    m_panes.removeAll(keep);
    m_panes.append(newPane);
    if (auto superview = oldView->superview()) {
        superview->replaceSubview(oldView, newView);
        if (auto split = std::dynamic_pointer_cast<SplitView>(superview))
            split->adjustSubviews();
    }
    didInsertEditorViewController(newPane);
    setCurrentEditorViewController(newPane);
    editorViewControllersDidChange();
}

VRNEditorViewControllerPtr
VRNEditorWindow::replaceEditorViewController(const VRNEditorViewControllerPtr &oldPane,
                                             const QString &identifier)
{
    auto pane = editorViewControllerForIdentifier(identifier);
    if (pane)
        replaceEditorViewController(oldPane, pane);
    return pane;
}

// Ties a pane to the window controller's document. A document the pane already has is not set
// again, but setupForDocument runs on each successful call. The result is false for a pane that is
// not a document editor and for a window without a WindowController, and
// prepareEditorViewController then turns the pane away.
bool VRNEditorWindow::setupEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (!pane || !pane->view())
        return false;
    auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane);
    auto controller = std::dynamic_pointer_cast<WindowController>(windowController());
    if (!documentPane || !controller)
        return false;
    if (documentPane->document() != controller->document())
        documentPane->setDocument(controller->document());
    documentPane->setupForDocument();
    return true;
}

std::shared_ptr<Document> VRNEditorWindow::document() const
{
    auto controller = std::dynamic_pointer_cast<WindowController>(windowController());
    return controller ? controller->document() : nullptr;
}

void VRNEditorWindow::setCurrentEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (pane == m_current)
        return;
    // The old pane resigns before observers hear of the change, and the new one is told last,
    // after it has received the focus.
    if (m_current)
        m_current->resignCurrentEditorViewController();
    willChangeValueForKey(QStringLiteral("currentEditorViewController"));
    m_current = pane;
    didChangeValueForKey(QStringLiteral("currentEditorViewController"));
    if (!pane)
        return;
    // makeFirstResponder can call back into this method with the same pane. m_current is already
    // set by then, so the comparison at the top ends the nested call.
    if (auto responder = pane->initialFirstResponder())
        makeFirstResponder(responder);
    pane->becomeCurrentEditorViewController();
}

void VRNEditorWindow::didInsertEditorViewController(const VRNEditorViewControllerPtr &) {}

// Runs for panes that are removed, replaced or cleared by a restore, so a document pane gives up
// its document before the window lets go of it.
void VRNEditorWindow::willRemoveEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
        documentPane->setDocument(nullptr);
}

void VRNEditorWindow::sendEvent(const platform::Event &event)
{
    // Grab point events end here and do not reach the base class, including those whose subtype is
    // not a click. The local reference keeps the window alive should the click handler release it.
    if (const VRNEvent *grabpointEvent = VRNEvent::fromEvent(event)) {
        if (grabpointEvent->subtype() == VRNEvent::GrabpointClickedSubtype) {
            auto keep = self();
            VRNAppKit::grabpointClicked(firstResponder().get(), *grabpointEvent);
        }
        return;
    }
    VRNWindow::sendEvent(event);
}

bool VRNEditorWindow::makeFirstResponder(const std::shared_ptr<Responder> &responder)
{
    // Observers get the pair even when the change is refused; they then read the responder that
    // stayed.
    willChangeValueForKey(QStringLiteral("firstResponder"));
    const bool made = VRNWindow::makeFirstResponder(responder);
    didChangeValueForKey(QStringLiteral("firstResponder"));
    if (!made)
        return false;
    auto *documentView = dynamic_cast<VRNDocumentEditorDocumentView *>(responder.get());
    if (!documentView)
        return true;
    // Focusing a document view makes its pane the current one. The copy guards the loop against
    // changes to m_panes by code that runs when the current pane changes.
    for (const auto &pane : QList<VRNEditorViewControllerPtr>(m_panes)) {
        auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane);
        if (documentPane && documentPane->documentView().get() == documentView)
            setCurrentEditorViewController(pane);
    }
    if (auto controller = std::dynamic_pointer_cast<WindowController>(windowController()))
        controller->synchronizeWindowTitleWithDocumentName();
    return true;
}

VRNEditorViewControllerPtr
VRNEditorWindow::editorViewControllerForEditorView(const View *view) const
{
    // The loaded check comes first so that the search does not load the views of other panes.
    for (const auto &pane : m_panes)
        if (pane->isViewLoaded() && pane->view().get() == view)
            return pane;
    return nullptr;
}

// Describes a split view and, by recursion, the ones inside it. A leaf holds the pane's editor
// identifier, from which a restore creates the pane, and separately the identifier of its view.
// Subviews that are neither split views nor known panes are left out.
VRNSplitViewStructureNodePtr VRNEditorWindow::nodeForSplitView(const SplitView &splitView) const
{
    const QString identifier = VRNAppKit::identifierOfView(splitView);
    auto node = create<VRNSplitViewStructureNode>(identifier);
    node->setIsGroup(true);
    node->setIsVertical(splitView.isVertical());
    node->setViewIdentifier(identifier);
    for (const auto &subview : splitView.subviews()) {
        if (auto split = std::dynamic_pointer_cast<SplitView>(subview)) {
            node->appendChild(nodeForSplitView(*split));
        } else if (auto pane = editorViewControllerForEditorView(subview.get())) {
            auto leaf = create<VRNSplitViewStructureNode>(pane->identifier());
            leaf->setViewIdentifier(VRNAppKit::identifierOfView(*subview));
            leaf->setIsCurrent(pane == m_current);
            node->appendChild(leaf);
        }
    }
    return node;
}

VRNSplitViewStructureNodePtr VRNEditorWindow::splitViewTree() const
{
    auto main = mainSplitView();
    return main ? nodeForSplitView(*main) : nullptr;
}

QVariantMap VRNEditorWindow::encodeRestorableState() const
{
    QVariantMap state = VRNWindow::encodeRestorableState();
    if (auto tree = splitViewTree())
        state.insert(treeKey, tree->encode());
    return state;
}

void VRNEditorWindow::restoreState(const QVariantMap &state)
{
    VRNWindow::restoreState(state);
    restoreEditorsWithState(state);
}

void VRNEditorWindow::restoreEditorsWithState(const QVariantMap &state)
{
    const auto root = VRNSplitViewStructureNode::decode(state.value(treeKey));
    auto main = mainSplitView();
    // Without a decoded tree or a main split view the present panes stay. Otherwise they are
    // cleared step by step here, because removeAllEditorViewControllers would post a change
    // notification for the empty window before the restored panes are in.
    if (root && main) {
        for (const auto &pane : QList<VRNEditorViewControllerPtr>(m_panes))
            willRemoveEditorViewController(pane);
        setCurrentEditorViewController(nullptr);
        while (!main->subviews().empty())
            main->subviews().back()->removeFromSuperview();
        m_panes.clear();
        restoreSplitView(*main, *root);
    }
    if (!m_current && !m_panes.isEmpty())
        setCurrentEditorViewController(m_panes.first());
    editorViewControllersDidChange();
}

void VRNEditorWindow::restoreSplitView(SplitView &splitView, const VRNSplitViewStructureNode &node)
{
    if (!node.viewIdentifier().isEmpty())
        VRNAppKit::setIdentifierOfView(splitView, node.viewIdentifier());
    // Set before the children are built, since both the panes and the nested split views are
    // halved along this direction.
    splitView.setVertical(node.isVertical());
    VRNEditorViewControllerPtr current;
    for (const auto &child : node.childNodes()) {
        if (child->isLeaf()) {
            auto pane = editorViewControllerForIdentifier(child->representedObject().toString());
            if (!pane) {
                // A kind that is no longer registered: the default editor
                // takes its place rather than losing the pane.
                if (const Class *fallback =
                        VRNEditorViewControllerRegistry::defaultViewControllerClass())
                    pane = std::dynamic_pointer_cast<VRNEditorViewController>(
                        fallback->createInstance());
            }
            // A leaf that cannot be created or prepared ends this level: panes already added stay,
            // and its later siblings are not restored.
            if (!pane || !prepareEditorViewController(pane, splitView))
                break;
            // Replaces the fresh identifier from loadView, so the view is known by the same one as
            // when the state was saved.
            if (!child->viewIdentifier().isEmpty())
                VRNAppKit::setIdentifierOfView(*pane->view(), child->viewIdentifier());
            appendEditorViewController(pane, splitView, false);
            if (child->isCurrent())
                current = pane;
        } else {
            const Rect frame = splitView.frame();
            const Size size =
                splitView.isVertical()
                    ? Size(VRNAppKit::halfExtent(frame.size.width), frame.size.height)
                    : Size(frame.size.width, VRNAppKit::halfExtent(frame.size.height));
            // The nested split view needs its size before the recursion, because its own children
            // are measured from its bounds and frame.
            auto nested = newSplitView(Rect(Point(0, 0), size), child->isVertical());
            splitView.addSubview(nested);
            restoreSplitView(*nested, *child);
        }
    }
    splitView.adjustSubviews();
    // The pane stored as current wins at whatever depth it was found; a level
    // without one leaves the choice to the others (the first pane of the
    // list when none had one).
    if (current)
        setCurrentEditorViewController(current);
}

// Closes the panes of an unregistered class, including those of classes derived from it. A name
// that no longer resolves leaves the window as it is. The loop needs its copy because
// removeEditorViewController takes entries out of m_panes.
void VRNEditorWindow::classRemoved(const NotificationPtr &notification)
{
    const Class *cls =
        Class::named(notification->userInfo().value(QStringLiteral("className")).toString());
    if (!cls)
        return;
    for (const auto &pane : QList<VRNEditorViewControllerPtr>(m_panes))
        if (pane->objectClass().isSubclassOf(*cls))
            removeEditorViewController(pane);
}
