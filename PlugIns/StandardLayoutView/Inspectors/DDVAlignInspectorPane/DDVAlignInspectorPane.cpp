/*
 * Aligns and distributes the selected objects of a layout document by moving their grab points.
 * loadView builds the controls, whose actions come back through the names registered with the
 * class. An action reads the selection from the document view, sorts the grab points where their
 * order matters, works out new centres in document coordinates and passes them to moveGrab inside
 * one undo group. The settings live in the user defaults: takeSettingFrom writes them, and the
 * change notification leads to updateUI, which recomputes the enabling flags and lets showState
 * copy flags and settings into the controls.
 */
#include "DDVAlignInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Runtime/Error.h"

#include <QGuiApplication>

#include <algorithm>

using namespace platform;

const QString DDVAlignInspectorPaneIdentifier = QStringLiteral("DDVAlignInspectorPane");
const QString DDVAlignOnPageKey = QStringLiteral("DDVAlignOnPage");
const QString DDVObjectDistributionSpaceKey = QStringLiteral("DDVObjectDistributionSpace");
const QString DDVSpaceDistributionSpacingKey = QStringLiteral("DDVSpaceDistributionSpacing");
const QString DDVUseSpaceForDistributeSpacingKey =
    QStringLiteral("DDVUseSpaceForDistributeSpacing");

PLATFORM_DEFINE_CLASS(DDVAlignInspectorPane, [](Class &c) {
    c.setVersion(2);
    // The action names must match, character for character, the strings loadView gives to
    // setAction, or the buttons find no method to call.
    c.addAction(QStringLiteral("alignSelectedObjects:"),
                &DDVAlignInspectorPane::alignSelectedObjects);
    c.addAction(QStringLiteral("distributeSelectedObjects:"),
                &DDVAlignInspectorPane::distributeSelectedObjects);
    c.addAction(QStringLiteral("distributeSpacing:"), &DDVAlignInspectorPane::distributeSpacing);
    c.addAction(QStringLiteral("takeSettingFrom:"), &DDVAlignInspectorPane::takeSettingFrom);
    // These property names are also the keys updateUI passes to setFlag, so a renamed property
    // needs the same change there for its observers to be notified.
    c.addProperty(QStringLiteral("canAlign"), &DDVAlignInspectorPane::canAlign);
    c.addProperty(QStringLiteral("canAlignToPage"), &DDVAlignInspectorPane::canAlignToPage);
    c.addProperty(QStringLiteral("canDistribute"), &DDVAlignInspectorPane::canDistribute);
    c.addProperty(QStringLiteral("canDistributeSpacing"),
                  &DDVAlignInspectorPane::canDistributeSpacing);
    c.addProperty(QStringLiteral("canDistributeHorSpacing"),
                  &DDVAlignInspectorPane::canDistributeHorSpacing);
    c.addProperty(QStringLiteral("canDistributeVerSpacing"),
                  &DDVAlignInspectorPane::canDistributeVerSpacing);
})

namespace {

// Grab points that may translate their objects.
constexpr quint64 TranslationMask = 12;
constexpr quint64 OptionKeyMask = 0x80000;
// One centimetre in points.
constexpr double OneCentimetre = 72.0 / 2.54;

const char *const ActionNameKeys[] = {
    "DDVAlignInspectorLeftEdges",         "DDVAlignInspectorVerticalCenters",
    "DDVAlignInspectorRightEdges",        "DDVAlignInspectorTopEdges",
    "DDVAlignInspectorHorizontalCenters", "DDVAlignInspectorBottomEdges"};

// A tag outside 0 to 5 gives an empty key instead of reading past the table.
QString actionNameKey(long tag)
{
    return tag >= 0 && tag < 6 ? QString::fromLatin1(ActionNameKeys[tag]) : QString();
}

// A sender that is null or no user interface item counts as tag 0, which means left edges for the
// six-button rows and horizontal for the spacing pair.
long alignTagOf(Object *sender)
{
    const auto *item = dynamic_cast<UserInterfaceItem *>(sender);
    return item ? item->tag() : 0;
}

bool optionKeyDown()
{
    // The event being handled, else the modifiers of the last input event
    // (the click of the button that sent the action).
    const Event *event = Application::sharedApplication()->currentEvent();
    const EventModifierFlags flags =
        event ? event->modifierFlags()
              : Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers());
    return (flags & OptionKeyMask) != 0;
}

Point alignCentreOf(const Rect &rect)
{
    return Point(rect.midX(), rect.midY());
}

// The centre that puts rect on the target's edge or centre line the tag
// names (0-2 left, centre, right; 3-5 along y), moved on by offset along
// that axis; the other coordinate stays at from.
Point alignedCentre(long tag, const Point &from, const Point &targetCentre, const Rect &target,
                    const Rect &rect, double offset)
{
    // Half the difference of the sizes is the distance between the two centres once the edges
    // meet. With a target from x 0 to 100 (centre 50) and a rect 20 wide, dx is 40: tag 0 gives
    // centre 10, so the rect covers 0 to 20, and tag 2 gives centre 90, so it covers 80 to 100. A
    // rect wider than the target makes dx negative, and the edges still meet.
    Point moved = from;
    const double dx = (target.width() - rect.width()) / 2;
    const double dy = (target.height() - rect.height()) / 2;
    switch (tag) {
    case 0:
        moved.x = offset + targetCentre.x - dx;
        break;
    case 1:
        moved.x = offset + targetCentre.x;
        break;
    case 2:
        moved.x = offset + targetCentre.x + dx;
        break;
    case 3:
        moved.y = offset + targetCentre.y - dy;
        break;
    case 4:
        moved.y = offset + targetCentre.y;
        break;
    case 5:
        moved.y = offset + targetCentre.y + dy;
        break;
    default:
        break;
    }
    return moved;
}

// The sort key of a grab point for a kind: its frame (whatever its flags)
// with only the origin mapped to document coordinates.
std::optional<float> alignSortKey(const VRNGrabpointRepresentation &grab, long kind)
{
    const Rect frame = grab.frame();
    const Point origin = grab.toDocTransform()->transformPoint(frame.origin);
    switch (kind) {
    case 0:
        return float(origin.x);
    case 1:
        return float(origin.x + frame.width() / 2);
    case 2:
        return float(origin.x + frame.width());
    case 3:
        return float(origin.y);
    case 4:
        return float(origin.y + frame.height() / 2);
    case 5:
        return float(origin.y + frame.height());
    // An unknown kind has no key; sortGrabs then treats all elements as equal and leaves the list
    // in its order.
    default:
        return std::nullopt;
    }
}

std::shared_ptr<UserDefaults> alignDefaults()
{
    return UserDefaults::standardUserDefaults();
}

} // namespace

DDVAlignInspectorPane::DDVAlignInspectorPane() = default;

// The observer is null if init never ran, hence the test.
DDVAlignInspectorPane::~DDVAlignInspectorPane()
{
    if (m_defaultsObserver)
        NotificationCenter::defaultCenter()->removeObserver(m_defaultsObserver);
}

void DDVAlignInspectorPane::registerDefaults()
{
    static const QVariantMap registered = {{DDVAlignOnPageKey, false},
                                           {DDVObjectDistributionSpaceKey, OneCentimetre},
                                           {DDVSpaceDistributionSpacingKey, OneCentimetre}};
    alignDefaults()->registerDefaults(registered);
}

void DDVAlignInspectorPane::init()
{
    VRNInspectorPaneController::init();
    registerDefaults();
    setTitle(ddvInspectorString(QStringLiteral("DDVAlignInspectorTitle")));
    // The block holds the pane weakly, so the registration does not keep the pane alive and the
    // destructor, which removes the observer, can run.
    std::weak_ptr<DDVAlignInspectorPane> weak =
        std::static_pointer_cast<DDVAlignInspectorPane>(self());
    m_defaultsObserver = NotificationCenter::defaultCenter()->addObserver(
        UserDefaultsDidChangeNotification, nullptr, [weak](const NotificationPtr &) {
            if (auto pane = weak.lock())
                pane->updateUI();
        });
}

QString DDVAlignInspectorPane::paneIdentifier() const
{
    return DDVAlignInspectorPaneIdentifier;
}

// The list passed in is ignored: updateUI asks the document view for its selected grab points, the
// same source the actions use, so the enabled state and the actions agree on what is selected.
void DDVAlignInspectorPane::inspectObjects(const QList<ObjectPtr> &)
{
    updateUI();
}

// --- the view ---------------------------------------------------------------

void DDVAlignInspectorPane::loadView()
{
    // Three rows of buttons (align, distribute objects, distribute spacing)
    // under their labels, each row with its setting.
    constexpr double Height = 196;
    auto view = create<View>(Rect(0, 0, PaneWidth, Height));
    // Lets the layout below count from the top edge while the view's y runs up from the bottom.
    // The first label, at top 4 with height 18, gets y = 196 - 4 - 18 = 174.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    // The fallback text shows when the string lookup yields nothing, so a label is not left blank.
    const auto addLabel = [&](const Rect &frame, const char *key, const char *fallback) {
        const QString text = ddvInspectorString(QString::fromLatin1(key));
        auto label = create<TextField>(frame);
        label->setStringValue(text.isEmpty() ? QString::fromLatin1(fallback) : text);
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        view->addSubview(label);
    };
    // Button faces: the kind's edge or centre line, as glyphs.
    static const char *const faces[] = {"\u258f", "\u2503", "\u2595", "\u2594", "\u2501", "\u2581"};
    static const char *const tips[] = {"Left edges", "Vertical centres",   "Right edges",
                                       "Top edges",  "Horizontal centres", "Bottom edges"};
    // Builds one row of six buttons whose tags 0 to 5 carry the meaning of each button: the same
    // number indexes the faces, tips and action names, selects the sort key and picks the case in
    // alignedCentre. Reordering one of these means reordering all of them.
    const auto buttonRow = [&](double top, const QString &action) {
        QList<std::shared_ptr<Control>> row;
        for (long tag = 0; tag < 6; ++tag) {
            // Buttons are 38 wide at a pitch of 42, which leaves 4 between them; the sixth runs
            // from x = 218 to 256.
            auto button =
                create<Button>(at(8 + tag * 42, top, 38, 26), QString::fromUtf8(faces[tag]));
            button->setTag(tag);
            button->setTarget(self());
            button->setAction(action);
            const QString tip = ddvInspectorString(actionNameKey(tag));
            button->setToolTip(tip.isEmpty() ? QString::fromLatin1(tips[tag]) : tip);
            view->addSubview(button);
            row.append(button);
        }
        return row;
    };

    addLabel(at(8, 4, 120, 18), "DDVAlignInspectorAlignLabel", "Align");
    auto onPage = create<Button>(at(130, 4, 126, 18), QString(), ButtonType::Switch);
    const QString onPageTitle = ddvInspectorString(QStringLiteral("DDVAlignInspectorAlignOnPage"));
    static_cast<Button &>(*onPage).setTitle(onPageTitle.isEmpty() ? QStringLiteral("On page")
                                                                  : onPageTitle);
    view->addSubview(onPage);
    m_alignOnPageBox = onPage;
    m_alignButtons = buttonRow(26, QStringLiteral("alignSelectedObjects:"));

    addLabel(at(8, 60, 120, 18), "DDVAlignInspectorDistributeLabel", "Distribute");
    auto step = create<VRNNumberField>(at(172, 58, 84, 22));
    step->setFieldStyle(1);
    step->setNormalizeToPointUnitType(true);
    view->addSubview(step);
    m_objectSpaceField = step;
    m_distributeButtons = buttonRow(84, QStringLiteral("distributeSelectedObjects:"));

    addLabel(at(8, 118, 120, 18), "DDVAlignInspectorSpacingLabel", "Spacing");
    auto useSpace = create<Button>(at(8, 140, 100, 20), QString(), ButtonType::Switch);
    const QString useTitle = ddvInspectorString(QStringLiteral("DDVAlignInspectorUseSpacing"));
    static_cast<Button &>(*useSpace).setTitle(useTitle.isEmpty() ? QStringLiteral("Gap")
                                                                 : useTitle);
    view->addSubview(useSpace);
    m_useSpaceBox = useSpace;
    auto gap = create<VRNNumberField>(at(110, 140, 60, 22));
    gap->setFieldStyle(1);
    gap->setNormalizeToPointUnitType(true);
    view->addSubview(gap);
    m_spacingField = gap;
    // Tag 0 is horizontal and tag 1 vertical for distributeSpacing. The order of appending matters
    // too, since showState addresses these two buttons by index.
    for (long tag = 0; tag < 2; ++tag) {
        auto button =
            create<Button>(at(176 + tag * 42, 138, 38, 26),
                           tag == 0 ? QStringLiteral("\u2194") : QStringLiteral("\u2195"));
        button->setTag(tag);
        button->setTarget(self());
        button->setAction(QStringLiteral("distributeSpacing:"));
        view->addSubview(button);
        m_spacingButtons.append(button);
    }

    // The settings' controls write the user defaults.
    for (const auto &control :
         {m_alignOnPageBox, m_useSpaceBox, m_objectSpaceField, m_spacingField}) {
        control->setTarget(self());
        control->setAction(QStringLiteral("takeSettingFrom:"));
    }
    // The view has to be set before showState is called, because showState returns early as long
    // as no view is loaded.
    setView(view);
    showState();
}

// Stores the changed setting and nothing more. The defaults' change notification, observed since
// init, then runs updateUI, which is how switching the gap box re-enables the spacing buttons.
void DDVAlignInspectorPane::takeSettingFrom(Object *sender)
{
    const auto settings = alignDefaults();
    if (sender == m_alignOnPageBox.get() || sender == m_useSpaceBox.get()) {
        // The casts here and below rest on the pointer comparisons: only the pane's own two boxes
        // and two number fields get this far, and any other sender is ignored.
        const bool on = static_cast<Button *>(sender)->state() != 0;
        settings->setBool(on, sender == m_alignOnPageBox.get()
                                  ? DDVAlignOnPageKey
                                  : DDVUseSpaceForDistributeSpacingKey);
    } else if (sender == m_objectSpaceField.get() || sender == m_spacingField.get()) {
        settings->setDouble(static_cast<Control *>(sender)->doubleValue(),
                            sender == m_objectSpaceField.get() ? DDVObjectDistributionSpaceKey
                                                               : DDVSpaceDistributionSpacingKey);
    }
}

void DDVAlignInspectorPane::showState()
{
    // The selection and the defaults can change before the view exists. Until loadView has run,
    // the control pointers are null and the spacing list is empty, so the indexing below would
    // fail; the flags are kept and loadView shows them later.
    if (!isViewLoaded())
        return;
    for (const auto &button : m_alignButtons)
        button->setEnabled(m_canAlign);
    for (const auto &button : m_distributeButtons)
        button->setEnabled(m_canDistribute);
    m_spacingButtons[0]->setEnabled(m_canDistributeHorSpacing);
    m_spacingButtons[1]->setEnabled(m_canDistributeVerSpacing);
    m_alignOnPageBox->setEnabled(m_canAlignToPage);
    // The gap box must stay usable with two objects selected. Without a fixed gap their spacing
    // buttons are disabled, and ticking this box is what enables them, so testing
    // m_canDistributeSpacing alone would lock the user out.
    m_useSpaceBox->setEnabled(m_canDistributeSpacing || m_canDistribute);
    // The settings are only read here. Since updateUI runs on each defaults notification and ends
    // in this method, writing a default at this point could set off another round.
    const auto settings = alignDefaults();
    static_cast<Button &>(*m_alignOnPageBox).setState(settings->boolForKey(DDVAlignOnPageKey));
    static_cast<Button &>(*m_useSpaceBox)
        .setState(settings->boolForKey(DDVUseSpaceForDistributeSpacingKey));
    m_objectSpaceField->setDoubleValue(settings->doubleForKey(DDVObjectDistributionSpaceKey));
    m_spacingField->setDoubleValue(settings->doubleForKey(DDVSpaceDistributionSpacingKey));
}

// --- the document view and its grab points ---------------------------------

std::shared_ptr<VRNSorvinaDocumentView> DDVAlignInspectorPane::editorView() const
{
    if (auto editor = inspectedDocumentEditorViewController())
        if (auto view = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(editor->documentView()))
            return view;
    // Before the pane followed a window: the front document view.
    return std::dynamic_pointer_cast<VRNSorvinaDocumentView>(
        VRNEditModeManager::sharedEditModeManager()->currentDocumentView());
}

std::shared_ptr<KPLDocViewSelectionDescriptor> DDVAlignInspectorPane::selectionDescriptor() const
{
    // Without a document view the result is null, selectedGrabpoints returns an empty list, and
    // updateUI therefore turns every flag off.
    const auto view = editorView();
    return view ? view->selectionDescriptor() : nullptr;
}

QList<VRNGrabpointRepresentationPtr> DDVAlignInspectorPane::selectedGrabpoints() const
{
    // The mask is the one moveGrab builds its operation with, so the list holds grab points picked
    // for the same kind of operation.
    const auto selection = selectionDescriptor();
    return selection ? selection->selectedGrabpointsForOperationMask(TranslationMask, true)
                     : QList<VRNGrabpointRepresentationPtr>();
}

// Gives the place of a grab point in document coordinates, the common ground for objects with
// different transforms. A grab point without an area becomes a rectangle of size zero at its
// position, so edges and centre coincide and it can be aligned like any object. Origin and size
// are mapped separately, and the size may come out negative under a mirroring transform, which is
// why the union standardizes it.
Rect DDVAlignInspectorPane::documentRectOfGrab(const VRNGrabpointRepresentation &grab)
{
    const Rect rect =
        grab.checkFlag(VRNGrabpointFlag::Area) ? grab.frame() : Rect(grab.position(), Size());
    const auto toDoc = grab.toDocTransform();
    return Rect(toDoc->transformPoint(rect.origin), toDoc->transformSize(rect.size));
}

// An empty list gives an empty rectangle. The minima and maxima are compared by hand so that
// sizeless rectangles count: an area from x 0 to 100 and a point at x 120 unite to 0 to 120.
Rect DDVAlignInspectorPane::unionOfGrabsInDocumentCoos(
    const QList<VRNGrabpointRepresentationPtr> &grabs)
{
    if (grabs.isEmpty())
        return {};
    // The corner union: a point or a line widens it like any rectangle.
    Rect united = documentRectOfGrab(*grabs.first()).standardized();
    for (qsizetype i = 1; i < grabs.size(); ++i) {
        const Rect next = documentRectOfGrab(*grabs[i]).standardized();
        const double minX = std::min(united.minX(), next.minX());
        const double minY = std::min(united.minY(), next.minY());
        const double maxX = std::max(united.maxX(), next.maxX());
        const double maxY = std::max(united.maxY(), next.maxY());
        united = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    return united;
}

// Returns what is left of the union's extent along the direction (0 for x, otherwise y) after
// taking off the objects' own sizes. Widths of 20, 30 and 10 in a union 100 wide leave 40. The
// result is negative when the objects overlap by more than the gaps between them. The union is
// handed back through unionRect, if given, to spare the caller a second pass.
double
DDVAlignInspectorPane::distributableSpaceForGrabs(const QList<VRNGrabpointRepresentationPtr> &grabs,
                                                  int direction, Rect *unionRect)
{
    if (grabs.isEmpty()) {
        if (unionRect)
            *unionRect = Rect();
        return 0;
    }
    const Rect united = unionOfGrabsInDocumentCoos(grabs);
    double sum = 0;
    for (const auto &grab : grabs) {
        const Rect rect = documentRectOfGrab(*grab);
        sum += direction == 0 ? rect.width() : rect.height();
    }
    if (unionRect)
        *unionRect = united;
    return (direction == 0 ? united.width() : united.height()) - sum;
}

void DDVAlignInspectorPane::sortGrabs(QList<VRNGrabpointRepresentationPtr> &grabs, long kind,
                                      bool option)
{
    // Right and bottom edges sort from the largest down, so that the first element, which the
    // actions take as reference, is the outermost on the side being aligned. Option reverses this:
    // with left edges at 10, 30 and 50, tag 0 aligns to 10, and with Option to 50.
    bool descending = kind == 2 || kind == 5;
    if (option)
        descending = !descending;
    // The sort is stable, so objects with equal keys keep their order in the selection and the
    // choice of reference object stays predictable.
    std::stable_sort(grabs.begin(), grabs.end(),
                     [kind, descending](const VRNGrabpointRepresentationPtr &a,
                                        const VRNGrabpointRepresentationPtr &b) {
                         const std::optional<float> ka = alignSortKey(*a, kind);
                         const std::optional<float> kb = alignSortKey(*b, kind);
                         if (!ka || !kb)
                             return false;
                         return descending ? *kb < *ka : *ka < *kb;
                     });
}

// Moves one grab point so that its centre lands on the given document point. False means that
// preparing the operation failed and error describes why; with no view, selection or delegate
// nothing moves and the result is still true, so the callers carry on.
bool DDVAlignInspectorPane::moveGrab(const VRNGrabpointRepresentationPtr &grab, const Point &centre,
                                     Error *error)
{
    const auto view = editorView();
    const auto selection = selectionDescriptor();
    auto *delegate = dynamic_cast<VRNGrabpointOperationDelegate *>(view.get());
    if (!view || !selection || !delegate)
        return true;
    // The shared pointer to the delegate shares ownership with the view but points at its delegate
    // base, so whoever holds it keeps the whole view alive.
    auto operation = VRNGrabpointOperation::operationWithType(
        TranslationMask, nullptr, {grab}, selection.get(),
        std::shared_ptr<VRNGrabpointOperationDelegate>(view, delegate), true);
    // An operation that cannot be made leaves this grab point in place.
    if (!operation)
        return true;
    // Preparation must succeed before the translation, and finishOperation must follow it; on
    // failure this returns before anything has been moved.
    if (!operation->prepareForGrabpointOperationWithModifierFlags(0, error))
        return false;
    // The second point is where the centre is now, read again from the grab point, so the shift is
    // the difference of two points in document coordinates.
    operation->translateTo(centre, alignCentreOf(documentRectOfGrab(*grab)));
    operation->finishOperation();
    return true;
}

void DDVAlignInspectorPane::setActionName(const QString &key)
{
    if (auto undo = undoManager())
        undo->setActionName(ddvInspectorString(key));
}

// --- actions ----------------------------------------------------------------

void DDVAlignInspectorPane::alignSelectedObjects(Object *sender)
{
    const long tag = alignTagOf(sender);
    const bool option = optionKeyDown();
    QList<VRNGrabpointRepresentationPtr> grabs = selectedGrabpoints();
    const bool onPage = alignDefaults()->boolForKey(DDVAlignOnPageKey);
    Rect target;
    Point centre;
    // Sorting serves to find the reference object, so it is skipped when aligning to the page,
    // where each object gets a target of its own.
    if (!onPage && !grabs.isEmpty()) {
        sortGrabs(grabs, tag, option);
        if (tag == 1 || tag == 4) {
            // Centres: the middle of the first and the last in that order.
            const auto mapped = [](const VRNGrabpointRepresentation &grab) {
                const Rect rect = grab.checkFlag(VRNGrabpointFlag::Area)
                                      ? grab.frame()
                                      : Rect(grab.position(), Size());
                return grab.toDocTransform()->transformRect(rect);
            };
            // Only the two outermost centres decide. Rectangles from x 0 to 20 and 60 to 100 unite
            // to 0 to 100, and every object is centred on x = 50; an object between them does not
            // affect the result, even if it reaches further out.
            target = mapped(*grabs.first()).united(mapped(*grabs.last()));
        } else {
            target = documentRectOfGrab(*grabs.first());
        }
        centre = alignCentreOf(target);
    }
    moveGrabsAsOneStep(
        grabs, tag,
        [&](const VRNGrabpointRepresentationPtr &grab, qsizetype) -> std::optional<Point> {
            const Rect rect = documentRectOfGrab(*grab);
            const Point here = alignCentreOf(rect);
            if (onPage) {
                // The target is cleared for each object, so one for which no page is found does
                // not inherit the page of the object before it.
                target = Rect();
                centre = Point();
                if (auto *frameView = dynamic_cast<KPLFrameView *>(grab->user().get())) {
                    const auto container = std::dynamic_pointer_cast<KPLPageContainerView>(
                        frameView->pageContainerView());
                    if (container) {
                        const Point inContainer = container->convertPointFromView(here, nullptr);
                        if (const auto page = container->pageViewNearByPoint(inContainer)) {
                            const Rect bounds = page->transformedBounds();
                            const AffineTransform toDoc = container->toDocTransform();
                            target = Rect(toDoc.transformPoint(bounds.origin),
                                          toDoc.transformSize(bounds.size));
                            centre = alignCentreOf(target);
                        }
                    }
                }
            }
            // No frame view, no page container or no page near the object leaves the target empty,
            // and the object stays where it is.
            if (target == Rect())
                return std::nullopt;
            return alignedCentre(tag, here, centre, target, rect, 0);
        });
}

void DDVAlignInspectorPane::distributeSelectedObjects(Object *sender)
{
    const long tag = alignTagOf(sender);
    const bool option = optionKeyDown();
    const double step = float(alignDefaults()->doubleForKey(DDVObjectDistributionSpaceKey));
    QList<VRNGrabpointRepresentationPtr> grabs = selectedGrabpoints();
    sortGrabs(grabs, tag, option);
    if (grabs.size() < 2) {
        setActionName(actionNameKey(tag));
        return;
    }
    // The reference is measured once, before anything moves, and stays valid because the first
    // object is the one that is never moved.
    const Rect target = documentRectOfGrab(*grabs.first());
    const Point centre = alignCentreOf(target);
    moveGrabsAsOneStep(
        grabs, tag,
        [&](const VRNGrabpointRepresentationPtr &grab, qsizetype i) -> std::optional<Point> {
            if (i == 0)
                return std::nullopt; // the first stays where it is
            const Rect rect = documentRectOfGrab(*grab);
            // Offsets count from the first object, not from the previous one, so objects' sizes
            // play no part. With a first left edge at 10 and a step of 20, the next left edges go
            // to 30 and 50.
            return alignedCentre(tag, alignCentreOf(rect), centre, target, rect, double(i) * step);
        });
}

// Moves each grab point to where the block says (none: it stays), as one
// undo step named after the action; the first failure is presented and ends
// the moves.
void DDVAlignInspectorPane::moveGrabsAsOneStep(
    const QList<VRNGrabpointRepresentationPtr> &grabs, long tag,
    const std::function<std::optional<Point>(const VRNGrabpointRepresentationPtr &, qsizetype)>
        &destination)
{
    const auto undo = undoManager();
    // The group opened here must be closed again on every path. That is why a failure sets a flag
    // that ends the loop instead of returning.
    if (undo)
        undo->beginUndoGrouping();
    bool failed = false;
    for (qsizetype i = 0; i < grabs.size() && !failed; ++i) {
        // The destination is asked for just before each move, so the block sees the grab point as
        // the earlier moves have left it.
        const std::optional<Point> moved = destination(grabs[i], i);
        Error error;
        if (moved && !moveGrab(grabs[i], *moved, &error)) {
            DocumentController::sharedDocumentController()->presentError(error);
            failed = true;
        }
    }
    if (!failed)
        setActionName(actionNameKey(tag));
    if (undo)
        undo->endUndoGrouping();
}

// Lines the objects up one after another with equal gaps, starting at the low edge of their union.
// With a fixed gap the last object may end anywhere; otherwise the gap is computed so that the row
// fills the union's extent.
void DDVAlignInspectorPane::distributeSpacing(Object *sender)
{
    const int direction = alignTagOf(sender) == 0 ? 0 : 1;
    const bool useGap = alignDefaults()->boolForKey(DDVUseSpaceForDistributeSpacingKey);
    QList<VRNGrabpointRepresentationPtr> grabs = selectedGrabpoints();
    if (grabs.size() < 2) {
        beep();
        return;
    }
    // The order along the axis goes by centres, kinds 1 and 4; Option has no effect here.
    sortGrabs(grabs, direction == 0 ? 1 : 4, false);
    double gap = 0;
    Rect united;
    if (useGap) {
        gap = float(alignDefaults()->doubleForKey(DDVSpaceDistributionSpacingKey));
        united = unionOfGrabsInDocumentCoos(grabs);
    } else {
        const double free = distributableSpaceForGrabs(grabs, direction, &united);
        // With no free space there is no gap to share out, so the action beeps before an undo
        // group is opened. A negative value passes and yields equal overlaps.
        if (free == 0) {
            beep();
            return;
        }
        // There is one gap fewer than objects: 40 free among three objects makes 20 each. Widths
        // of 20, 30 and 10 starting at 0 then cover 0 to 20, 40 to 70 and 90 to 100. The check for
        // two objects above keeps the divisor from being zero.
        gap = free / double(grabs.size() - 1);
    }
    // The position is the low edge of the next object. Each turn puts a centre half a size beyond
    // it and then advances by the full size plus the gap.
    double position = direction == 0 ? united.minX() : united.minY();
    const auto undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    Error error;
    bool failed = false;
    for (const auto &grab : grabs) {
        const Rect rect = documentRectOfGrab(*grab);
        Point moved = alignCentreOf(rect);
        if (direction == 0) {
            moved.x = position + rect.width() / 2;
            position += rect.width() + gap;
        } else {
            moved.y = position + rect.height() / 2;
            position += rect.height() + gap;
        }
        if (!moveGrab(grab, moved, &error)) {
            failed = true;
            break;
        }
    }
    setActionName(QStringLiteral("DDVAlignInspectorDistributeSpacing"));
    if (undo)
        undo->endUndoGrouping();
    // The error is presented once the undo group is closed. Objects moved before the failure keep
    // their new places.
    if (failed)
        DocumentController::sharedDocumentController()->presentError(error);
}

// --- enabling ---------------------------------------------------------------

void DDVAlignInspectorPane::setFlag(bool &flag, bool value, const QString &key)
{
    // Unchanged values send no notification. For a changed one the assignment has to stand between
    // the two calls, so that observers of the key can tell the old value from the new.
    if (flag == value)
        return;
    willChangeValueForKey(key);
    flag = value;
    didChangeValueForKey(key);
}

void DDVAlignInspectorPane::updateUI()
{
    const QList<VRNGrabpointRepresentationPtr> grabs = selectedGrabpoints();
    const qsizetype count = grabs.size();
    const auto settings = alignDefaults();
    const bool onPage = settings->boolForKey(DDVAlignOnPageKey);
    const bool useGap = settings->boolForKey(DDVUseSpaceForDistributeSpacingKey);
    const bool any = count > 0;
    // A fixed gap makes sense from two objects on. Without one, three are needed, because the
    // single gap of a pair is already the free space itself.
    const bool spacing = any && (useGap ? count > 1 : count > 2);
    setFlag(m_canAlignToPage, any, QStringLiteral("canAlignToPage"));
    setFlag(m_canAlign, any && (onPage || count > 1), QStringLiteral("canAlign"));
    setFlag(m_canDistribute, count > 1, QStringLiteral("canDistribute"));
    setFlag(m_canDistributeSpacing, spacing, QStringLiteral("canDistributeSpacing"));
    // With a computed gap each direction also needs free space other than zero, the same test that
    // makes distributeSpacing beep; a fixed gap does not depend on it.
    setFlag(m_canDistributeHorSpacing,
            spacing && (useGap || distributableSpaceForGrabs(grabs, 0, nullptr) != 0),
            QStringLiteral("canDistributeHorSpacing"));
    setFlag(m_canDistributeVerSpacing,
            spacing && (useGap || distributableSpaceForGrabs(grabs, 1, nullptr) != 0),
            QStringLiteral("canDistributeVerSpacing"));
    showState();
}
