/*
 * Carries out the canvas's menu, toolbar and key commands and decides when they are available.
 * Setting commands flip an attribute of the document model and redraw. Zoom commands either scale
 * the scroll view or pass objects to displayItems, which picks a handler by kind; page and frame
 * objects are first traced to the views that show them. Handlers for sheets, spreads and pages
 * make the sheet current before showDocumentRect zooms and scrolls. Validation reads the state the
 * commands work on and, on the way, rewrites titles and check marks.
 */
#include "VRNSorvinaDocumentView.h"

#include "Dialogs/VRNDocumentGridEditor/VRNDocumentGridEditor.h"
#include "Dialogs/VRNHelplineDialogs/VRNHelplineDialogs.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"
#include "EditModes/VRNHandEditMode/VRNHandEditMode.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "VRNSorvinaAppKit.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "VRNAppKit.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/Toolbar.h"

#include <cmath>
#include <mutex>

using namespace platform;

const QString VRNGUIElementToggleInspectorVisibility =
    QStringLiteral("VRNGUIElementToggleInspectorVisibility");
const QString VRNGUIElementPrintDocument = QStringLiteral("VRNGUIElementPrintDocument");
const QString VRNGUIElementOrderDocument = QStringLiteral("VRNGUIElementOrderDocument");

namespace {

const QString DocViewStrings = QStringLiteral("VRNDocView");

QString docViewString(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, DocViewStrings);
}

// Sets a menu item's or toolbar item's title; other items keep theirs. A
// title that names what the item will do goes without a check mark (the
// item may have shown the new-document default's state before).
void retitleItem(const UserInterfaceItem &item, const QString &key)
{
    const QString title = docViewString(key);
    if (auto *menuItem = dynamic_cast<const MenuItem *>(&item)) {
        // Validation receives the item as const, yet the new title must land on the live item,
        // hence the cast.
        const_cast<MenuItem *>(menuItem)->setTitle(title);
        const_cast<MenuItem *>(menuItem)->setState(ControlStateValue::Off);
    } else if (auto *toolbarItem = dynamic_cast<const ToolbarItem *>(&item))
        const_cast<ToolbarItem *>(toolbarItem)->setLabel(title);
}

void setItemState(const UserInterfaceItem &item, bool on)
{
    // Only menu items carry a check mark here; a toolbar item with the same action stays as it is.
    if (auto *menuItem = dynamic_cast<const MenuItem *>(&item))
        const_cast<MenuItem *>(menuItem)->setState(on ? ControlStateValue::On
                                                      : ControlStateValue::Off);
}

// Keeps the order of the list and drops whatever is not a T, so a caller's first() or last() is
// the first or last object of the wanted kind, not of the whole list.
template <typename T> QList<std::shared_ptr<T>> objectsOfKind(const QVariantList &items)
{
    QList<std::shared_ptr<T>> found;
    for (const QVariant &item : items)
        if (auto object = objectFromVariant<T>(item))
            found.append(object);
    return found;
}

// A rectangle grown by four margins {left, top, right, bottom}.
Rect grownByMargins(const Rect &rect, const Rect &margins)
{
    // The margins travel in a Rect used as four plain numbers: minX is left, minY top, width right
    // and height bottom. A rectangle at (10, 20) sized 100 by 50 with margins {3, 4, 5, 6} becomes
    // one at (7, 16) sized 108 by 60.
    return Rect(rect.minX() - margins.minX(), rect.minY() - margins.minY(),
                rect.width() + margins.minX() + margins.width(),
                rect.height() + margins.minY() + margins.height());
}

// A sheet without print marks info gives a default Rect, so grownByMargins then adds nothing.
Rect bleedOf(const KPLSheetView &sheet)
{
    const auto &marks = sheet.printMarksInfo();
    return marks ? marks->bleedArea() : Rect();
}

} // namespace

// ---- Document settings

bool VRNSorvinaDocumentView::documentAttribute(const QString &key) const
{
    // Without a document model every setting reads as off, so validation can ask at any time.
    const auto model = documentModel();
    return model && model->attribute(key).toBool();
}

// Set on the model directly: a view setting, no undo step.
bool VRNSorvinaDocumentView::toggleDocumentAttribute(const QString &key)
{
    const auto model = documentModel();
    if (!model)
        return false;
    // Reads and writes the same key, so two calls in a row restore the setting. The toggle actions
    // ignore the result: without a model they do nothing.
    model->setAttribute(key, !model->attribute(key).toBool());
    // The call names its class, so it reaches the platform view's version even where a derived
    // class has its own.
    platform::View::setNeedsDisplay(true);
    return true;
}

void VRNSorvinaDocumentView::toggleOverprintVisibility(Object *)
{
    toggleDocumentAttribute(KPLDisplayOverprintAttributeName);
}

void VRNSorvinaDocumentView::toggleHelplineGridVisibility(Object *)
{
    toggleDocumentAttribute(KPLDisplayGridAttributeName);
}

void VRNSorvinaDocumentView::toggleHelplineGridSnapping(Object *)
{
    toggleDocumentAttribute(KPLSnapToGridAttributeName);
}

void VRNSorvinaDocumentView::toggleFrameHelplineVisibility(Object *)
{
    toggleDocumentAttribute(KPLDisplayFrameHelplinesAttributeName);
}

void VRNSorvinaDocumentView::toggleHelplineVisibility(Object *)
{
    toggleDocumentAttribute(KPLDisplayHelplinesAttributeName);
}

void VRNSorvinaDocumentView::toggleSmartGuides(Object *)
{
    toggleDocumentAttribute(KPLShowSmartGuidesAttributeName);
}

void VRNSorvinaDocumentView::toggleHelplineSnapping(Object *)
{
    toggleDocumentAttribute(KPLSnapToHelplinesAttributeName);
}

void VRNSorvinaDocumentView::toggleHelplineProtecting(Object *)
{
    toggleDocumentAttribute(KPLProtectHelplinesAttributeName);
}

// The grid and guide dialogs, as sheets on the window, for this document.
void VRNSorvinaDocumentView::showDocumentGridEditor(Object *)
{
    // Needs both a window and a view model and does nothing when either is missing. Validation
    // offers the action only while the window has no sheet attached. The empty callback means that
    // nothing here depends on how the dialog ends.
    const auto view = documentView();
    const auto model = view ? view->viewModel() : nullptr;
    if (const auto shown = window(); shown && model)
        VRNDocumentGridEditor::beginSheetModalForWindow(shown, model, [](long) {});
}

void VRNSorvinaDocumentView::showHelplineParameterDialog(Object *)
{
    const auto view = documentView();
    const auto model = view ? view->viewModel() : nullptr;
    if (const auto shown = window(); shown && model)
        VRNHelplineDialogs::beginSheetModalForWindow(shown, model, [](long) {});
}

void VRNSorvinaDocumentView::toggleInspectorVisibility(Object *)
{
    // One visible panel is enough for the toggle to hide them all; they are shown only when none
    // is visible.
    const auto registry = VRNInspectorRegistry::sharedRegistry();
    if (registry->hasVisibleInspectorPanels())
        registry->hideAllInspectorPanels();
    else
        registry->showAllInspectorPanels(nullptr);
}

// Fields are recomputed by the text being edited; the canvas answers the
// action only so that a subclass may, and disables it otherwise.
void VRNSorvinaDocumentView::updateTextFields(Object *)
{
    if (!canUpdateTextFields())
        beep();
}

bool VRNSorvinaDocumentView::canEditFrameMask() const
{
    // Exactly one frame must qualify: with none there is nothing to edit, and with two the target
    // would be ambiguous.
    const auto descriptor = selectionDescriptor();
    return descriptor &&
           VRNFrameMaskEditMode::frameViewsThatAllowMaskEditing(*descriptor).size() == 1;
}

void VRNSorvinaDocumentView::editFrameMask(Object *)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // The mode is found by its identifier, and nothing happens when none is registered under it.
    // Pushing it onto the stack, rather than replacing the active mode, leaves the modes below in
    // place.
    if (const auto mode = manager->editModeWithIdentifier(VRNFrameMaskEditModeIdentifier))
        manager->pushEditModeToStack(mode, nullptr);
}

// ---- Zoom

double VRNSorvinaDocumentView::zoomInOutGradation()
{
    // The step is a percentage that zoomIn and zoomOut divide by 100. A stored 150 takes a
    // magnification of 2 to 3 on zooming in and to about 1.33 on zooming out. A missing, infinite
    // or NaN value falls back to 200, which doubles and halves.
    const auto defaults = UserDefaults::standardUserDefaults();
    const double step = defaults ? defaults->doubleForKey(VRNSVZoomInOutGradationKey) : 0;
    // A step of 100 % or less would zoom the wrong way or not at all.
    return std::isfinite(step) && step > 100 ? step : 200;
}

void VRNSorvinaDocumentView::zoomIn(Object *)
{
    if (VRNScalingScrollView *scroll = scalingScrollView())
        scroll->setMagnificationPreserveCenter(
            scroll->magnification() * (zoomInOutGradation() / 100), true);
}

void VRNSorvinaDocumentView::zoomOut(Object *)
{
    // Divides by the factor zoomIn multiplies with, so one step in and one step out cancel, as
    // long as the step setting stays the same and the scroll view accepts both values.
    if (VRNScalingScrollView *scroll = scalingScrollView())
        scroll->setMagnificationPreserveCenter(
            scroll->magnification() / (zoomInOutGradation() / 100), true);
}

// The event brings a relative change: 0.1 enlarges by a tenth, -0.25 shrinks to three quarters. At
// -1.5 the plain sum would be -0.5, and the lower bound turns it into 0.01.
void VRNSorvinaDocumentView::magnifyWithEvent(const platform::Event &event)
{
    // A pinch never flips or collapses the view, however far it goes.
    const double factor = std::max(1.0 + event.magnification(), 0.01);
    if (VRNScalingScrollView *scroll = scalingScrollView())
        scroll->setMagnificationPreserveCenter(scroll->magnification() * factor, true);
}

// A rotation gesture ends here: the canvas does not turn, and the event is not passed to the base
// class.
void VRNSorvinaDocumentView::rotateWithEvent(const platform::Event &) {}

void VRNSorvinaDocumentView::zoomFullSize(Object *)
{
    VRNScalingScrollView *scroll = scalingScrollView();
    if (!scroll)
        return;
    // An editor scroll view supplies its own factor for the screen's resolution; any other scroll
    // view goes to a magnification of 1.
    auto *editorScroll = dynamic_cast<VRNDocumentEditorScrollView *>(scroll);
    scroll->setMagnificationPreserveCenter(
        editorScroll ? editorScroll->screenResolutionScaleFactor() : 1.0, true);
}

void VRNSorvinaDocumentView::zoomSizeToFit(Object *)
{
    // Works by setting the current editor object's index again instead of computing a scale here.
    // In another kind of scroll view it does nothing, and without a current object it beeps.
    if (!dynamic_cast<VRNDocumentEditorScrollView *>(enclosingScrollView()))
        return;
    const unsigned long long index = indexOfCurrentEditorObject();
    if (index == NotFound)
        beep();
    else
        setCurrentEditorObjectIndex(index, true);
}

void VRNSorvinaDocumentView::zoomToFitSheet(Object *)
{
    const auto view = documentView();
    // The sheet goes through displayItems, so the area and the scrolling are those of
    // displaySheetViews. No current sheet means no action.
    if (const KPLSheetViewPtr sheet = view ? view->currentSheet() : nullptr)
        displayItems({toVariant(sheet)}, true);
}

void VRNSorvinaDocumentView::zoomToFitPageContainers(Object *)
{
    const auto view = documentView();
    const KPLSheetViewPtr sheet = view ? view->currentSheet() : nullptr;
    if (!sheet)
        return;
    QVariantList spreads;
    // All spreads of the sheet are handed over, but displayPageContainerViews goes on with the
    // last one and shows the sheet that spread stands on. A sheet without spreads gives an empty
    // list, for which displayItems does nothing.
    for (const KPXAbstractViewPtr &spread : sheet->pageContainerViews())
        spreads.append(toVariant(spread));
    displayItems(spreads, true);
}

void VRNSorvinaDocumentView::zoomToSelection(Object *)
{
    QVariantList items;
    // A mask with every bit set leaves no operation out, and fixed grabpoints are asked for too.
    // An empty selection gives an empty list and leaves the view where it is.
    for (const auto &grabpoint : selectedGrabpointsForOperationMask(~0ull, false))
        items.append(toVariant(grabpoint));
    displayItems(items, true);
}

QList<std::shared_ptr<VRNGrabpointRepresentation>>
VRNSorvinaDocumentView::selectedGrabpointsForOperationMask(unsigned long long mask,
                                                           bool ignoreFixed)
{
    // Without a selection descriptor the result is an empty list, so callers need no null check.
    const auto descriptor = selectionDescriptor();
    return descriptor ? descriptor->selectedGrabpointsForOperationMask(mask, ignoreFixed)
                      : QList<std::shared_ptr<VRNGrabpointRepresentation>>();
}

// ---- Sheets by keyboard

void VRNSorvinaDocumentView::stepSheet(int delta)
{
    const auto view = documentView();
    if (!view || view->countOfSheetViews() == 0)
        return;
    const qint64 count = view->countOfSheetViews();
    const quint64 current = view->currentSheetIndex();
    // With no current sheet, either direction starts at the first sheet. Signed numbers are needed
    // because stepping back from sheet 0 gives -1, which the clamp brings back to 0.
    qint64 next = current == KPLDocView::NotFound ? 0 : qint64(current) + delta;
    next = std::clamp<qint64>(next, 0, count - 1);
    // At either end nothing moves: with five sheets, index 4 plus 1 is clamped to 4, equals the
    // current index and returns, so the scroll position stays too.
    if (current != KPLDocView::NotFound && quint64(next) == current)
        return;
    const KPLSheetViewPtr sheet = view->sheetViews().at(next);
    view->setCurrentSheetIndex(quint64(next));
    // The top of the sheet's paper comes near the top of the visible area,
    // its middle to the middle.
    ScrollView *scroll = enclosingScrollView();
    if (!scroll)
        return;
    // Two mappings are needed: out of the sheet's own coordinates into the document's, then
    // through the view's transform into those used for scrolling.
    const Rect paper = view->transformRect(sheet->convertRectToView(sheet->pathBounds(), nullptr));
    const Rect shown = scroll->documentVisibleRect();
    // The gap above the paper is a tenth of the visible height, at most 24: a height of 150 leaves
    // 15, one of 600 leaves 24. Across, paper centred at 500 in an area 800 wide scrolls to x =
    // 100.
    const double margin = std::min(24.0, shown.height() / 10);
    scrollPoint(Point(paper.midX() - shown.width() / 2, paper.minY() - margin));
}

void VRNSorvinaDocumentView::scrollPageUp(Object *)
{
    stepSheet(-1);
}

void VRNSorvinaDocumentView::scrollPageDown(Object *)
{
    stepSheet(1);
}

void VRNSorvinaDocumentView::keyDown(const Event &event)
{
    // The space bar holds the hand while no mode takes typed text.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto active = manager->activeEditMode();
    // The test for an input context comes first, so that while a mode edits text a space is typed
    // and does not start the hand.
    if ((!active || !active->inputContext()) && VRNHandEditMode::spaceKeyDown(event))
        return;
    const QString key = event.charactersIgnoringModifiers();
    // Only these four modifiers count; any other flag in the event still leaves the key plain.
    // Page keys pressed with one of the four go on to the base class.
    const bool plain = !(event.modifierFlags() &
                         (ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask));
    if (plain && key.size() == 1 && key.at(0).unicode() == PageUpFunctionKey) {
        stepSheet(-1);
        return;
    }
    if (plain && key.size() == 1 && key.at(0).unicode() == PageDownFunctionKey) {
        stepSheet(1);
        return;
    }
    VRNDocumentEditorDocumentView::keyDown(event);
}

void VRNSorvinaDocumentView::keyUp(const Event &event)
{
    // Unlike keyDown, this does not ask whether a mode takes text: a hand begun with the space bar
    // must also end when text input has started in the meantime.
    if (VRNHandEditMode::spaceKeyUp(event))
        return;
    VRNDocumentEditorDocumentView::keyUp(event);
}

// ---- Validation

bool VRNSorvinaDocumentView::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    // While a modal window is up, every action is refused before any title or state is touched.
    if (const auto app = Application::sharedApplication(); app && app->modalWindow())
        return false;
    const QString action = item.action();
    const VRNScalingScrollView *scroll = scalingScrollView();
    const double magnification = scroll ? scroll->magnification() : 0;
    const auto view = documentView();
    const auto model = view ? view->viewModel() : nullptr;
    // For settings whose title names the next step: the item reads as hiding when the thing is
    // shown and as showing when it is hidden. The item stays enabled in both cases.
    const auto toggleTitle = [&](bool shown, const QString &hideKey, const QString &showKey) {
        retitleItem(item, shown ? hideKey : showKey);
        return true;
    };
    // For settings with a fixed title: the check mark carries the value, and the item stays
    // enabled.
    const auto state = [&](const QString &key) {
        setItemState(item, documentAttribute(key));
        return true;
    };
    if (action == QLatin1String("zoomIn:"))
        return magnification <= VRNScalingScrollView::MaximumMagnification;
    if (action == QLatin1String("zoomOut:"))
        return magnification >= VRNScalingScrollView::MinimumMagnification;
    // Asks with the same arguments as zoomToSelection, so the item is enabled just when that
    // action has grabpoints to show.
    if (action == QLatin1String("zoomToSelection:"))
        return !selectedGrabpointsForOperationMask(~0ull, false).isEmpty();
    if (action == QLatin1String("zoomFullSize:"))
        return magnification != 1;
    // Grid visibility is read from the view model, while the three guide settings below are read
    // through documentAttribute.
    if (action == QLatin1String("toggleHelplineGridVisibility:"))
        return toggleTitle(model && model->displayDocumentGrid(),
                           QStringLiteral("VRNGUIElementHideDocumentGrid"),
                           QStringLiteral("VRNGUIElementShowDocumentGrid"));
    if (action == QLatin1String("toggleFrameHelplineVisibility:"))
        return toggleTitle(documentAttribute(KPLDisplayFrameHelplinesAttributeName),
                           QStringLiteral("VRNGUIElementHideFrameGuides"),
                           QStringLiteral("VRNGUIElementShowFrameGuides"));
    if (action == QLatin1String("toggleSmartGuides:"))
        return toggleTitle(documentAttribute(KPLShowSmartGuidesAttributeName),
                           QStringLiteral("VRNGUIElementHideSmartGuides"),
                           QStringLiteral("VRNGUIElementShowSmartGuides"));
    if (action == QLatin1String("toggleHelplineVisibility:"))
        return toggleTitle(documentAttribute(KPLDisplayHelplinesAttributeName),
                           QStringLiteral("VRNGUIElementHidePageGuides"),
                           QStringLiteral("VRNGUIElementShowPageGuides"));
    if (action == QLatin1String("toggleHelplineGridSnapping:"))
        return state(KPLSnapToGridAttributeName);
    if (action == QLatin1String("toggleHelplineSnapping:"))
        return state(KPLSnapToHelplinesAttributeName);
    if (action == QLatin1String("toggleHelplineProtecting:"))
        return state(KPLProtectHelplinesAttributeName);
    if (action == QLatin1String("toggleOverprintVisibility:"))
        return state(KPLDisplayOverprintAttributeName);
    // A window that already carries a sheet gets no second one, so both dialogs are refused until
    // it is closed.
    if (action == QLatin1String("showDocumentGridEditor:") ||
        action == QLatin1String("showHelplineParameterDialog:"))
        return model && window() && !window()->attachedSheet();
    if (action == QLatin1String("updateTextFields:"))
        return canUpdateTextFields();
    if (action == QLatin1String("editFrameMask:"))
        return canEditFrameMask();
    // Stays enabled on the first and last sheet as well, where stepSheet simply leaves things
    // unchanged.
    if (action == QLatin1String("scrollPageUp:") || action == QLatin1String("scrollPageDown:"))
        return view && view->countOfSheetViews() > 0;
    // Actions not named above, such as toggleInspectorVisibility:, are available whenever no modal
    // window is up.
    return true;
}

// ---- Toolbar elements

void VRNSorvinaDocumentView::registerGUIElements()
{
    static std::once_flag once;
    // Repeated calls, from several threads too, add the elements once; without this each call
    // would create and add new ones.
    std::call_once(once, [] {
        const auto &manager = VRNGUIToolbarManager::sharedGUIToolbarManager();
        struct Row
        {
            QString identifier, action, image;
        };
        // The identifier is also the key of the element's localized text, and with "ToolTip"
        // appended the key of its tool tip. A new row therefore needs both strings.
        const Row rows[] = {
            {VRNGUIElementToggleInspectorVisibility, QStringLiteral("toggleInspectorVisibility:"),
             VRNInfoImage},
            {VRNGUIElementPrintDocument, QStringLiteral("printDocument:"), VRNPrintImage},
        };
        for (const Row &row : rows) {
            auto element = create<VRNGUIToolbarElement>();
            element->setIdentifier(row.identifier);
            element->setText(docViewString(row.identifier));
            element->setToolTip(docViewString(row.identifier + QStringLiteral("ToolTip")));
            element->setGroupIdentifier(QStringLiteral("VRNToolbarGUIGroup"));
            element->setAction(row.action);
            // The class is given by name as a string, so renaming the class means changing it here
            // too.
            element->setEditorClasses({QStringLiteral("VRNSorvinaDocumentView")});
            // An image that cannot be found leaves the element without a picture, but it is still
            // registered.
            if (const QString path = VRNAppKit::pathForImageNamed(row.image); !path.isEmpty())
                element->setImage(QIcon(path));
            manager->addElement(element);
        }
    });
}

// ---- Showing items

void VRNSorvinaDocumentView::showDocumentRect(const Rect &rect, bool zoomTo)
{
    const auto view = documentView();
    VRNScalingScrollView *scroll = scalingScrollView();
    if (!view || !scroll)
        return;
    // Only an editor scroll view can fit a rectangle. With any other kind zoomTo has no effect,
    // and the rectangle is just centred at the present magnification.
    if (zoomTo)
        if (auto *editorScroll = dynamic_cast<VRNDocumentEditorScrollView *>(scroll))
            editorScroll->magnifyToFitRect(view->transformRect(rect).integral());
    // A new magnification may have refitted the document to the window: the
    // rectangle is mapped again before it is centred.
    const Rect shownRect = view->transformRect(rect).integral();
    const Rect visible = scroll->documentVisibleRect();
    // The scroll point is the top left corner that puts both centres together: a rectangle centred
    // at (500, 400) in a visible area of 800 by 600 scrolls to (100, 100).
    scrollPoint(
        Point(shownRect.midX() - visible.width() / 2, shownRect.midY() - visible.height() / 2));
}

void VRNSorvinaDocumentView::displayItems(const QVariantList &items, bool zoomTo)
{
    if (!documentView())
        return;
    // True as soon as one item is of the class or derived from it; items that hold no object are
    // passed over.
    const auto has = [&](const Class &cls) {
        for (const QVariant &item : items)
            if (const ObjectPtr object = objectFromVariant(item); object && object->isKindOf(cls))
                return true;
        return false;
    };
    // The order of these tests decides for a mixed list: one grabpoint among sheets makes it a
    // grabpoint list, and the handler then drops the rest. A handler that declines is not followed
    // by another, and a list with none of these kinds does nothing.
    if (has(VRNGrabpointRepresentation::staticClass()))
        displayGrabpointReps(items, zoomTo);
    else if (has(KPLSheetView::staticClass()))
        displaySheetViews(items, zoomTo);
    else if (has(KPLFrameView::staticClass()))
        displayFrameViews(items, zoomTo);
    else if (has(KPLPageContainerView::staticClass()))
        displayPageContainerViews(items, zoomTo);
    else if (has(KPLPageContainerRepresentation::staticClass()))
        displayPageContainerRepresentations(items, zoomTo);
    else if (has(KPLPageRepresentation::staticClass()))
        displayPageRepresentations(items, zoomTo);
    else if (has(KPLFrameRepresentation::staticClass()))
        displayFrameRepresentations(items, zoomTo);
}

bool VRNSorvinaDocumentView::displayGrabpointReps(const QVariantList &items, bool zoomTo)
{
    const auto grabpoints = objectsOfKind<VRNGrabpointRepresentation>(items);
    if (!scalingScrollView() || grabpoints.isEmpty())
        return false;
    // One rectangle round all grabpoints is shown. If it is empty there is no area to fit, and the
    // view stays as it is.
    const Rect rect = VRNGrabpointRepresentation::unionRectOfTransformedGrabpoints(grabpoints);
    if (rect.isEmpty())
        return false;
    showDocumentRect(rect, zoomTo);
    return true;
}

bool VRNSorvinaDocumentView::displaySheetViews(const QVariantList &items, bool zoomTo)
{
    const auto view = documentView();
    const auto sheets = objectsOfKind<KPLSheetView>(items);
    // Only the first sheet counts, and it must be one of this document view's sheets; a sheet from
    // another view is refused before anything changes.
    if (!view || !scalingScrollView() || sheets.isEmpty() ||
        !view->sheetViews().contains(sheets.first()))
        return false;
    const KPLSheetViewPtr &sheet = sheets.first();
    view->setCurrentSheet(sheet.get());
    showDocumentRect(sheet->convertRectToView(sheet->boundsOversizeWithWorkArea(), nullptr),
                     zoomTo);
    return true;
}

bool VRNSorvinaDocumentView::displayFrameViews(const QVariantList &items, bool zoomTo)
{
    const auto frames = objectsOfKind<KPLFrameView>(items);
    if (!scalingScrollView() || frames.isEmpty())
        return false;
    // The first frame decides the sheet. Frames on other sheets add nothing to the area, which
    // would otherwise stretch across several sheets.
    const KPXAbstractViewPtr sheet = frames.first()->enclosingSheetView();
    Rect rect;
    for (const auto &frame : frames) {
        if (frame->enclosingSheetView() != sheet)
            continue;
        const Rect area = frame->convertRectToView(frame->editOversize(), nullptr);
        // The first area replaces the empty start value, so that value does not enter the union.
        // Two frames of 50 by 50 at (100, 100) and (200, 100) give a rectangle at (100, 100) sized
        // 150 by 50.
        rect = rect.isEmpty() ? area : rect.united(area);
    }
    if (rect.isEmpty())
        return false;
    const auto view = documentView();
    if (view && sheet) {
        // The sheet becomes current first, because the deselection that follows works on the
        // current sheet. Only then are the frames selected, or they would be deselected again.
        view->setCurrentSheet(static_cast<const KPLSheetView *>(sheet.get()));
        view->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        for (const auto &frame : frames)
            frame->setSelected(true);
    }
    showDocumentRect(rect, zoomTo);
    return true;
}

bool VRNSorvinaDocumentView::displayPageContainerViews(const QVariantList &items, bool zoomTo)
{
    const auto spreads = objectsOfKind<KPLPageContainerView>(items);
    if (spreads.isEmpty())
        return false;
    // A spread's view leads to its representation through its controller. Only the last spread is
    // followed, and a controller of another kind ends the attempt.
    auto *controller = dynamic_cast<KPLRepresentationController *>(spreads.last()->controller());
    const auto representation = controller ? controller->representation() : nullptr;
    if (!representation)
        return false;
    return displayPageContainerRepresentations({toVariant(representation)}, zoomTo);
}

bool VRNSorvinaDocumentView::displayPageContainerRepresentations(const QVariantList &items,
                                                                 bool zoomTo)
{
    const auto view = documentView();
    const auto spreads = objectsOfKind<KPLPageContainerRepresentation>(items);
    if (!view || !scalingScrollView() || spreads.isEmpty())
        return false;
    const QList<KPLSheetViewPtr> sheets =
        view->sheetViewsWithSubviewsOfControlledObject(spreads.first().get());
    if (sheets.isEmpty())
        return false;
    // The spread may be shown on several sheets; the last of them is taken.
    const KPLSheetViewPtr &sheet = sheets.last();
    view->setCurrentSheet(sheet.get());
    // The area is the whole sheet with its bleed, not just the spread.
    const Rect area = grownByMargins(sheet->boundsOversize(), bleedOf(*sheet));
    showDocumentRect(sheet->convertRectToView(area, nullptr), zoomTo);
    return true;
}

bool VRNSorvinaDocumentView::displayPageRepresentations(const QVariantList &items, bool zoomTo)
{
    const auto view = documentView();
    const auto pages = objectsOfKind<KPLPageRepresentation>(items);
    if (!view || !scalingScrollView() || pages.isEmpty())
        return false;
    const KPLPageRepresentationPtr &page = pages.first();
    const auto manager = KPLPageLayoutManager::pageLayoutManagerOfObject(*page);
    if (!manager)
        return false;
    // The way leads from the first page to its layout manager, to the spread holding the page, to
    // the sheet showing that spread, and last to the page's own view. A gap at any step returns
    // false.
    const auto spreads = manager->pageContainerRepresentationsForPages({page});
    if (spreads.isEmpty())
        return false;
    // A spread stands directly on its sheet: the sheets are searched that
    // way first, and through their whole trees only when none has it (a
    // long document has hundreds of sheets).
    const KPLObject *spread = spreads.first().get();
    KPLSheetViewPtr sheet;
    for (const KPLSheetViewPtr &candidate : view->sheetViews()) {
        // The content must exist before the search, since a sheet whose subviews are not there yet
        // would not be recognised as the spread's.
        candidate->ensureContent();
        if (!candidate->subviewsWithControlledObject(spread).isEmpty()) {
            sheet = candidate;
            break;
        }
    }
    // After a hit in the first loop this one stops at once. Otherwise the check at its top ends it
    // on the round after a hit, so the first matching sheet wins.
    for (const KPLSheetViewPtr &candidate : view->sheetViews()) {
        if (sheet)
            break;
        if (candidate->firstSubviewWithControlledObject(spread, true))
            sheet = candidate;
    }
    if (!sheet)
        return false;
    view->setCurrentSheet(sheet.get());
    // The page's view is looked for through the whole tree, since it need not stand directly on
    // the sheet as the spread does.
    const KPXAbstractViewPtr pageView = sheet->firstSubviewWithControlledObject(page.get(), true);
    if (!pageView)
        return false;
    // The bleed is added in the page view's coordinates, before the conversion to the document's.
    const Rect area = grownByMargins(pageView->editOversize(), bleedOf(*sheet));
    showDocumentRect(pageView->convertRectToView(area, nullptr), zoomTo);
    return true;
}

bool VRNSorvinaDocumentView::displayFrameRepresentations(const QVariantList &items, bool zoomTo)
{
    const auto view = documentView();
    const auto frames = objectsOfKind<KPLFrameRepresentation>(items);
    if (!view || frames.isEmpty())
        return false;
    QVariantList frameViews;
    // A frame representation can have several controllers, each with a view of its own. Only the
    // last frame of the list is followed.
    for (const KPLObjectPtr &controller :
         frames.last()->controllersOfKind(KPLFrameController::staticClass())) {
        const auto frameController = std::dynamic_pointer_cast<KPLFrameController>(controller);
        const auto frameView = frameController ? frameController->view() : nullptr;
        // Views in another document view are left out, because this canvas can neither scroll to
        // them nor should select them.
        if (frameView &&
            frameView->documentView() == static_cast<KPLDocumentViewRoot *>(view.get()))
            frameViews.append(toVariant(frameView));
    }
    if (frameViews.isEmpty())
        return false;
    displayFrameViews(frameViews, zoomTo);
    return true;
}
