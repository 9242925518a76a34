/*
 * Runs the page editor pane of a document window. loadView builds the scroll view, canvas and
 * status bar and connects them; from then on the canvas reports magnification and layout changes,
 * which refresh the zoom box and the navigator, while those controls send actions that drive the
 * scroll view and canvas. Changing the document or the current editor updates the bar. Imposing
 * questions from the canvas go to a page controller shared by these methods, most of them only
 * after a check that the asking view is the pane's own.
 */
#include "VRNSvDocumentEditorViewController.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/QORTBorderedView/QORTBorderedView.h"
#include "AppKit/VRNZoomComboBox/VRNZoomComboBox.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"

#include <QTimer>

using namespace platform;

// The action names must match the strings given to setAction in buildStatusBar and to
// menuItemsWithTarget in updateEditorChooser, because controls and menu items find these methods
// by name.
PLATFORM_DEFINE_CLASS(VRNSvDocumentEditorViewController, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNSvDocumentEditorViewControllerClassSide>());
    c.addAction(QStringLiteral("zoomComboBoxAction:"),
                &VRNSvDocumentEditorViewController::zoomComboBoxAction);
    c.addAction(QStringLiteral("objectSelectorAction:"),
                &VRNSvDocumentEditorViewController::objectSelectorAction);
    c.addAction(QStringLiteral("chooseEditor:"), &VRNSvDocumentEditorViewController::chooseEditor);
})

namespace {

// Used both as the bar's height and as the scroll view's bottom edge, so the two meet without a
// gap or overlap.
constexpr double StatusBarHeight = 24;

} // namespace

VRNSvDocumentEditorViewControllerClassSide::VRNSvDocumentEditorViewControllerClassSide()
    : VRNEditorViewControllerClassSide(QStringLiteral("org.vrn.sorvina.editor.pages"),
                                       QStringLiteral("Pages"), 0)
{
}

bool VRNSvDocumentEditorViewControllerClassSide::validateForRepresentedObject(
    const QVariant &object) const
{
    // Fails for a variant that holds no VRNDocument and for a document whose model() is null,
    // which keeps this editor out of the chooser for them.
    const auto document = objectFromVariant<VRNDocument>(object);
    return document && document->model();
}

// The page controller exists from construction on, so the imposing methods use m_pages without a
// null check.
VRNSvDocumentEditorViewController::VRNSvDocumentEditorViewController()
    : m_pages(create<VRNPrintImposingController>())
{
}

VRNSvDocumentEditorViewController::~VRNSvDocumentEditorViewController()
{
    // loadView registers its observers with this as their owner; they have to go before the
    // pointer becomes invalid.
    NotificationCenter::defaultCenter()->removeObserver(this);
}

// Can be called repeatedly: a class already registered under the identifier is not registered
// again, and a default that is already set is kept.
void VRNSvDocumentEditorViewController::registerAsDefaultEditor()
{
    const auto &registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    const Class &cls = staticClass();
    if (!registry->classWithIdentifier(classSide(cls).identifier()))
        registry->registerViewControllerClass(cls);
    if (!VRNEditorViewControllerRegistry::defaultViewControllerClass())
        VRNEditorViewControllerRegistry::setDefaultViewControllerClass(&cls);
}

std::shared_ptr<VRNSorvinaDocumentView>
VRNSvDocumentEditorViewController::sorvinaDocumentView() const
{
    return std::dynamic_pointer_cast<VRNSorvinaDocumentView>(documentView());
}

void VRNSvDocumentEditorViewController::setDocumentView(
    const VRNDocumentEditorDocumentViewPtr &view)
{
    VRNDocumentEditorViewController::setDocumentView(view);
    // Events the status bar leaves alone reach the document view.
    if (const auto bar = statusBorderedView(); bar && view)
        bar->setNextResponder(view);
}

// The order matters: the base makes the root view, the scroll view must be the document scroll
// view before the zoom box is filled, and the bar must exist before setDocumentView so that it can
// be linked to the canvas.
void VRNSvDocumentEditorViewController::loadView()
{
    VRNDocumentEditorViewController::loadView();
    const auto root = view();
    root->setFrame(Rect(0, 0, 800, 600));
    root->setAutoresizesSubviews(true);
    const Rect area = root->bounds();

    // The origin is at the bottom left, so the scroll view starts above the bar. With the 800 by
    // 600 root it gets y 24 and height 576, and it takes up all later growth of the pane.
    auto scroll = makeDocumentScrollView(
        Rect(0, StatusBarHeight, area.width(), area.height() - StatusBarHeight));
    scroll->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    scroll->setWantsViewOverlayContainer(true);
    root->addSubview(scroll);
    setDocumentScrollView(scroll);

    auto canvas = create<VRNSorvinaDocumentView>(Rect(0, 0, 100, 100));
    scroll->setDocumentView(canvas);
    // This shared pointer shares ownership with the pane but points at its VRNImposingController
    // base, since self() has the type of a different base.
    canvas->setImposingController(std::shared_ptr<VRNImposingController>(
        std::static_pointer_cast<VRNSvDocumentEditorViewController>(self()),
        static_cast<VRNImposingController *>(this)));
    buildStatusBar(*root, StatusBarHeight);
    setDocumentView(canvas);
    setInitialFirstResponder(canvas);

    // The handlers below are kept outside this call, one of them by the canvas that the pane's own
    // view tree owns. A strong pointer in it would form a cycle and keep the pane alive.
    const std::weak_ptr<VRNSvDocumentEditorViewController> weakSelf =
        std::static_pointer_cast<VRNSvDocumentEditorViewController>(self());
    canvas->setMagnificationHandler([weakSelf] {
        // The pane or its scroll view may be gone when the handler runs; the zoom box is then left
        // as it is.
        auto pane = weakSelf.lock();
        auto scroll = pane ? pane->documentScrollView() : nullptr;
        if (scroll)
            pane->setZoomBoxValue(scroll->magnification());
    });
    // Shows the starting magnification, without waiting for the handler to report a change.
    setZoomBoxValue(scroll->magnification());
    // Both notifications can change the number of pages or the current one, so each leads to a
    // full refresh of the navigator.
    for (const QString &name : {VRNSorvinaDocumentViewPageLayoutDidChangeNotification,
                                VRNSorvinaDocumentViewSheetsDidChangeNotification})
        NotificationCenter::defaultCenter()->addObserver(
            name, canvas,
            [weakSelf](const NotificationPtr &) {
                if (auto pane = weakSelf.lock())
                    pane->updateObjectSelector();
            },
            this);
    if (const auto bar = statusBorderedView()) {
        // The bar starts inactive; setDocument or becomeCurrentEditorViewController turns it on
        // once there is a document and the pane is current.
        bar->setIsActive(false);
        bar->setNextResponder(canvas);
    }
}

std::shared_ptr<VRNDocumentEditorScrollView>
VRNSvDocumentEditorViewController::makeDocumentScrollView(const Rect &frame)
{
    return create<VRNDocEditorScrollView>(frame);
}

void VRNSvDocumentEditorViewController::buildStatusBar(View &root, double height)
{
    // Positions are worked out from the current width and then held by the resizing masks. At
    // width 800 the chooser spans 6 to 156, the zoom box 460 to 570 and the navigator 580 to 790.
    const double width = root.bounds().width();
    auto bar = create<QORTBorderedView>(Rect(0, 0, width, height));
    // The bar stretches in width but keeps its height and stays at the bottom; the free space
    // above it is what grows.
    bar->setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
    bar->setBorderSides(QORTBorderedView::MaxYEdge);
    root.addSubview(bar);
    m_statusBar = bar;

    auto chooser = create<PopUpButton>(Rect(6, 2, 150, height - 4));
    chooser->setAutoresizingMask(ViewMaxXMargin);
    chooser->setTarget(self());
    chooser->setAction(QStringLiteral("chooseEditor:"));
    bar->addSubview(chooser);
    m_editorSelector = chooser;
    // Needs m_editorSelector, set just above: with an empty outlet the update returns without
    // filling the pop-up.
    updateEditorChooser();

    auto zoom = create<VRNZoomComboBox>(Rect(width - 340, 2, 110, height - 4));
    // A flexible left margin keeps the zoom box at a fixed distance from the right edge, as it
    // does the navigator below.
    zoom->setAutoresizingMask(ViewMinXMargin);
    zoom->setTarget(self());
    zoom->setAction(QStringLiteral("zoomComboBoxAction:"));
    bar->addSubview(zoom);
    m_zoomBox = zoom;

    auto navigator = create<VRNObjectSelector>(Rect(width - 220, 2, 210, height - 4));
    navigator->setAutoresizingMask(ViewMinXMargin);
    navigator->setControlSize(VRNObjectSelector::ControlSize::Small);
    navigator->setTarget(self());
    navigator->setAction(QStringLiteral("objectSelectorAction:"));
    // The delegate is this pane, which checks index changes and translates between indexes and the
    // values shown.
    navigator->setDelegate(this);
    navigator->setUseDisplayObject(true);
    bar->addSubview(navigator);
    m_objectSelector = navigator;
}

void VRNSvDocumentEditorViewController::setDocument(const std::shared_ptr<Document> &document)
{
    // The base call comes first because updateEditorChooser reads document(), not the argument.
    VRNDocumentEditorViewController::setDocument(document);
    updateEditorChooser();
    // The bar is active only while the pane both has a document and is the current editor; the two
    // methods below keep the same rule when the current editor changes.
    if (const auto bar = statusBorderedView())
        bar->setIsActive(document && isCurrentEditorViewController());
}

void VRNSvDocumentEditorViewController::becomeCurrentEditorViewController()
{
    VRNDocumentEditorViewController::becomeCurrentEditorViewController();
    if (const auto bar = statusBorderedView())
        bar->setIsActive(document() != nullptr);
}

void VRNSvDocumentEditorViewController::resignCurrentEditorViewController()
{
    VRNDocumentEditorViewController::resignCurrentEditorViewController();
    if (const auto bar = statusBorderedView())
        bar->setIsActive(false);
}

void VRNSvDocumentEditorViewController::scheduleReloadDataWithCompletionHandler(
    std::function<void()> handler)
{
    // Without a canvas of this kind nothing is scheduled and the handler is not called.
    if (const auto canvas = sorvinaDocumentView())
        canvas->scheduleUpdateOfPresentationLayerOnQueue(OperationQueue::mainQueue(),
                                                         std::move(handler));
}

// ---- Zoom box

double VRNSvDocumentEditorViewController::zoomFactorForMagnification(double magnification) const
{
    // Without a scroll view there is no scale to apply, so the value passes through unchanged: 1.5
    // stays 1.5. The inverse below does the same.
    const auto scroll = documentScrollView();
    return scroll ? scroll->zoomFactorForMagnification(magnification) : magnification;
}

double VRNSvDocumentEditorViewController::magnificationForZoomFactor(double zoomFactor) const
{
    const auto scroll = documentScrollView();
    return scroll ? scroll->magnificationForZoomFactor(zoomFactor) : zoomFactor;
}

void VRNSvDocumentEditorViewController::setZoomBoxValue(double magnification)
{
    const auto box = zoomComboBox();
    if (!box)
        return;
    // The box holds zoom factors, not magnifications, so the value is converted before the
    // comparison. An equal factor is not set again, which leaves the box's content untouched.
    const double factor = zoomFactorForMagnification(magnification);
    if (factor != box->doubleValue())
        box->setDoubleValue(factor);
}

// Works in the opposite direction to setZoomBoxValue: the factor in the box is turned back into a
// magnification before the scroll view gets it, and the view's centre stays in place.
void VRNSvDocumentEditorViewController::zoomComboBoxAction(Object *sender)
{
    const auto *box = dynamic_cast<Control *>(sender);
    const auto scroll = documentScrollView();
    if (!box || !scroll)
        return;
    scroll->setMagnificationPreserveCenter(magnificationForZoomFactor(box->doubleValue()), true);
}

// ---- Navigator

long VRNSvDocumentEditorViewController::indexOfEditorObject() const
{
    // Index 0 also stands for a navigator that does not exist yet.
    const auto navigator = objectSelector();
    return navigator ? navigator->objectIndex() : 0;
}

// Sets the range first, then the index, then the value shown, so that each step works with the one
// before it. Runs after layout and sheet changes and does nothing until both canvas and navigator
// exist.
void VRNSvDocumentEditorViewController::updateObjectSelector()
{
    const auto canvas = sorvinaDocumentView();
    const auto navigator = objectSelector();
    if (!canvas || !navigator)
        return;
    const unsigned long long count = canvas->numberOfEditorObjects();
    // Indexes start at 0, so five pages give a highest index of 4.
    navigator->setMaxObjectIndex(long(count) - 1);
    unsigned long long index = canvas->updateIndexOfCurrentEditorObject();
    // When the canvas has no current page, the navigator keeps its own position, cut to the new
    // range: at index 7 with a highest index of 4 it moves to 4.
    if (index == VRNSorvinaDocumentView::NotFound) {
        index = (unsigned long long)navigator->objectIndex();
        if (index > (unsigned long long)navigator->maxObjectIndex())
            index = (unsigned long long)navigator->maxObjectIndex();
    }
    navigator->setObjectIndex(long(index));
    // Reads the index back from the navigator, so the value shown belongs to the index it really
    // holds.
    navigator->setDisplayObject(
        canvas->displayObjectForEditorObjectIndex((unsigned long long)navigator->objectIndex()));
}

void VRNSvDocumentEditorViewController::objectSelectorAction(Object *)
{
    const auto canvas = sorvinaDocumentView();
    const auto navigator = objectSelector();
    if (!canvas || !navigator) {
        beep();
        return;
    }
    // Passes on the index the navigator already holds; objectSelectorShouldChangeToIndex is where
    // the range is checked.
    canvas->setCurrentEditorObjectIndex((unsigned long long)navigator->objectIndex(), false);
}

bool VRNSvDocumentEditorViewController::objectSelectorShouldChangeToIndex(VRNObjectSelector &,
                                                                          long index)
{
    const auto canvas = sorvinaDocumentView();
    // Negative values are ruled out before the unsigned comparison. With five pages 0 to 4 are
    // accepted and 5 is refused; without a canvas every index is refused.
    return canvas && index >= 0 && (unsigned long long)index < canvas->numberOfEditorObjects();
}

std::optional<QVariant>
VRNSvDocumentEditorViewController::objectSelectorDisplayObjectForIndex(VRNObjectSelector &,
                                                                       long index)
{
    const auto canvas = sorvinaDocumentView();
    if (!canvas)
        return QVariant(QString());
    return canvas->displayObjectForEditorObjectIndex((unsigned long long)index);
}

std::optional<long>
VRNSvDocumentEditorViewController::objectSelectorIndexForDisplayObject(VRNObjectSelector &,
                                                                       const QVariant &object)
{
    const auto canvas = sorvinaDocumentView();
    // Without a canvas the answer is index 0, not an empty optional.
    return canvas ? long(canvas->editorObjectIndexForDisplayObject(object)) : 0;
}

// ---- Editor chooser

void VRNSvDocumentEditorViewController::updateEditorChooser()
{
    // Also called by setDocument, which can come before the view is loaded; there is no pop-up to
    // fill then, and buildStatusBar calls this again when it makes one.
    const auto chooser = editorViewControllerSelector();
    if (!chooser)
        return;
    const auto &registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    const QVariant shown = toVariant(document());
    // The list is rebuilt from scratch, since which editors accept the document can differ from
    // one document to the next.
    chooser->removeAllItems();
    for (const MenuItemPtr &item :
         registry->menuItemsWithTarget(self(), QStringLiteral("chooseEditor:"))) {
        // Each item carries its editor's identifier as its represented object; chooseEditor reads
        // the same value back.
        const QString identifier = item->representedObject().toString();
        const Class *cls =
            identifier.isEmpty() ? nullptr : registry->classWithIdentifier(identifier);
        // Drops items without a registered class and editors that are not document editors. This
        // test must come before classSide, which dereferences cls.
        if (!cls || !cls->isSubclassOf(VRNDocumentEditorViewController::staticClass()))
            continue;
        // Without a document every kind is listed; with one, those that show it.
        if (document() && !classSide(*cls).validateForRepresentedObject(shown))
            continue;
        item->setState(identifier == this->identifier() ? ControlStateValue::On
                                                        : ControlStateValue::Off);
        chooser->addItem(item);
    }
    // The own kind can be missing from the list, for example when it does not accept the document;
    // the selection is then not set here.
    const int own = chooser->indexOfItemWithRepresentedObject(identifier());
    if (own >= 0)
        chooser->selectItemAtIndex(own);
}

// Serves two senders: a menu item names its editor directly, while the pop-up is asked for its
// selected item. Any other sender leaves the identifier empty and nothing happens.
void VRNSvDocumentEditorViewController::chooseEditor(Object *sender)
{
    QString identifier;
    if (const auto *item = dynamic_cast<MenuItem *>(sender))
        identifier = item->representedObject().toString();
    else if (const auto *chooser = dynamic_cast<PopUpButton *>(sender))
        if (const auto selected = chooser->selectedItem())
            identifier = selected->representedObject().toString();
    // Choosing the editor already shown must not replace it with a new one of the same kind.
    if (identifier.isEmpty() || identifier == this->identifier())
        return;
    const auto window = editorWindowController();
    if (!window)
        return;
    const auto editor = std::static_pointer_cast<VRNEditorViewController>(self());
    // A menu item is not part of this pane's status bar, so the replacement can take place at
    // once.
    if (!dynamic_cast<PopUpButton *>(sender)) {
        window->replaceEditorViewController(editor, identifier);
        return;
    }
    // The pop-up belongs to this editor's status bar, which the replacement
    // destroys: the pop-up's widget is still sending its signals about the
    // chosen item, so the editors change once it is done.
    const std::weak_ptr<VRNEditorWindowController> weakWindow = window;
    const std::weak_ptr<VRNEditorViewController> weakEditor = editor;
    // The zero timer fires from the event loop after the current signal has returned. By then the
    // window or pane may be gone or another editor may be current, so both are locked again and
    // the request is dropped unless this pane is still shown.
    QTimer::singleShot(0, [weakWindow, weakEditor, identifier] {
        const auto shownWindow = weakWindow.lock();
        const auto shownEditor = weakEditor.lock();
        if (shownWindow && shownEditor && shownWindow->currentEditorViewController() == shownEditor)
            shownWindow->replaceEditorViewController(shownEditor, identifier);
    });
}

// ---- Imposing

bool VRNSvDocumentEditorViewController::isOwnDocumentView(VRNKPLDocViewProtocol &host) const
{
    // The cast yields the document view's VRNKPLDocViewProtocol part, so the addresses of the same
    // base are compared. A missing view, or one without that interface, never matches.
    const auto own = documentView();
    return own && dynamic_cast<VRNKPLDocViewProtocol *>(own.get()) == &host;
}

VRNImposeConstraint *
VRNSvDocumentEditorViewController::imposeConstraintForDocView(VRNKPLDocViewProtocol &host)
{
    // Other hosts get null here, and a count of 0, no view or no bounds from the next three
    // methods, so m_pages does not answer those for a view that is not the pane's.
    return isOwnDocumentView(host) ? m_pages->imposeConstraintForDocView(host) : nullptr;
}

quint64
VRNSvDocumentEditorViewController::numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host)
{
    // A count of 0 tells a foreign host that there is nothing to impose.
    return isOwnDocumentView(host) ? m_pages->numberOfViewsToImposeForDocView(host) : 0;
}

std::shared_ptr<KPXAbstractView> VRNSvDocumentEditorViewController::viewToBeImposedForIndex(
    quint64 index, const std::shared_ptr<KPLDocView> &rootView, VRNKPLDocViewProtocol &host)
{
    return isOwnDocumentView(host) ? m_pages->viewToBeImposedForIndex(index, rootView, host)
                                   : nullptr;
}

std::optional<Rect>
VRNSvDocumentEditorViewController::boundsOfViewToBeImposedForIndex(quint64 index,
                                                                   VRNKPLDocViewProtocol &host)
{
    return isOwnDocumentView(host) ? m_pages->boundsOfViewToBeImposedForIndex(index, host)
                                   : std::nullopt;
}

std::optional<VRNPrintMarksInfo> VRNSvDocumentEditorViewController::printMarksInfoForImposedObject(
    VRNKPLDocViewProtocol &host, const std::shared_ptr<KPLSheetView> &sheet, quint64 index)
{
    // Passed on without the ownership check, unlike the four methods above.
    return m_pages->printMarksInfoForImposedObject(host, sheet, index);
}

QVariantMap VRNSvDocumentEditorViewController::imposingAttributesForDocView(VRNKPLDocViewProtocol &)
{
    // The defaults are the same for every host, so the host is not looked at.
    return VRNSorvinaDocumentView::defaultImposingAttributes();
}

std::optional<PrintInfo>
VRNSvDocumentEditorViewController::imposingPrintInfoForDocView(VRNKPLDocViewProtocol &host)
{
    // The settings come from the model of the asking view, whichever view that is; a view without
    // a model gives an empty optional.
    const auto model = host.documentViewModel();
    return model ? std::optional<PrintInfo>(model->printInfo()) : std::nullopt;
}
