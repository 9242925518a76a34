/*
 * Defines the view's class and its default settings and passes text input, drops, inspector
 * requests and creation drags to the objects that handle them. Text input goes to the active edit
 * mode if it is a text input client, and without one the queries give empty results. Drops go to
 * text editing while it is active and otherwise to DDVFrameDropImporter. Creation modes report the
 * start, progress and end of a drag, which the view turns into object creation steps and change
 * notices. The active mode is looked up for each call, so a switch of modes takes effect with the
 * next one.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVFrameDropImporter.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVTextEditMode/DDVTextEditMode.h"

#include "MediaSystem/VRNKPLImport/VRNKPLImport.h"

#include "Foundation/UserDefaults.h"
#include "Interface/MenuItem.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/TextInputClient.h"

#include <mutex>

using namespace platform;

// The strings name stored settings, so a changed spelling would leave values already saved unread.
// The two colour keys are read by changeColor and changeShapeColor.
const QString DDVImportDefaultAdjustRuleKey = QStringLiteral("DDVImportDefaultAdjustRuleKey");
const QString DDVColorDestinationKey = QStringLiteral("DDVColorDestination");
const QString DDVColorDestinationHintKey = QStringLiteral("DDVColorDestinationHint");
// Compared with a pane's own identifier to tell the geometry pane from the others.
const QString DDVGeometryInspectorPaneIdentifier = QStringLiteral("DDVGeometryInspectorPane");
const QString DDVGeometryInspectorPaneRefPointField =
    QStringLiteral("DDVGeometryInspectorRefPointField");
const QString DDVGeometryInspectorPaneHScaleBox = QStringLiteral("DDVGeometryInspectorHScaleBox");
const QString DDVGeometryInspectorPaneVScaleBox = QStringLiteral("DDVGeometryInspectorVScaleBox");

PLATFORM_DEFINE_CLASS(DDVDocView, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("linkBackEditRequest:"), &DDVDocView::linkBackEditRequest);
    // The name must match the action that makePasteAndPlaceAccessory gives to the pop-up.
    c.addAction(QStringLiteral("pasteAndPlaceAdjustRuleChanged:"),
                &DDVDocView::pasteAndPlaceAdjustRuleChanged);
    c.addProperty(QStringLiteral("pasteAndPlaceAccessoryView"),
                  &DDVDocView::pasteAndPlaceAccessoryView);
    c.addProperty(QStringLiteral("pasteAndPlaceAdjustPopup"),
                  &DDVDocView::pasteAndPlaceAdjustPopup);
    // Also called from init; the once flag lets the repeated call pass without effect.
    DDVDocView::registerViewDefaults();
    DDVDocView::addArrangementActions(c);
    DDVDocView::addAreaOperationActions(c);
    DDVDocView::addDuplicationActions(c);
    DDVDocView::addConvertTextActions(c);
    DDVDocView::addShapeEditingActions(c);
    DDVDocView::addPanelActions(c);
})

void DDVDocView::registerViewDefaults()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // These values apply only where nothing has been stored. Together the two colour entries
        // send a panel colour to the fill of the selected shapes.
        UserDefaults::standardUserDefaults()->registerDefaults({
            {DDVImportDefaultAdjustRuleKey, 0},
            {DDVColorDestinationKey, 0u},
            {DDVColorDestinationHintKey, 0u},
        });
    });
}

DDVDocView::DDVDocView() = default;

DDVDocView::DDVDocView(const Rect &frame) : VRNSorvinaDocumentView(frame) {}

DDVDocView::~DDVDocView() = default;

void DDVDocView::init()
{
    // Comes first, so that dragged types set up by the base class are in the list that is extended
    // below.
    VRNSorvinaDocumentView::init();
    registerViewDefaults();
    registerGUIElements();
    // Files and text dropped onto text while it is edited.
    QStringList types = registeredDraggedTypes();
    for (const char *mime : {"text/uri-list", "text/plain", "text/html", "text/rtf"}) {
        // A MIME type without a pasteboard type on this platform gives an empty string and is
        // skipped, and a type already in the list is not added again.
        const QString type = Pasteboard::typeForMIMEType(QLatin1String(mime));
        if (!type.isEmpty() && !types.contains(type))
            types.append(type);
    }
    registerForDraggedTypes(types);
    m_grabpointOperation.reset();
    m_creationEditMode.reset();
}

// Builds the view and its pop-up on first use. It is const because the two const getters call it,
// and later calls return at once, so both getters keep handing out the same objects.
void DDVDocView::makePasteAndPlaceAccessory() const
{
    if (m_pasteAndPlaceAccessoryView)
        return;
    auto accessory = create<View>(Rect(0, 0, 420, 44));
    auto label = create<TextField>(Rect(12, 12, 120, 22));
    label->setStringValue(ddvLocalizedString(QStringLiteral("DDVPasteAndPlaceAdjustTitle"),
                                             QStringLiteral("ViewResource"),
                                             QStringLiteral("Fit content:")));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    accessory->addSubview(label);
    auto popUp = create<PopUpButton>(Rect(134, 10, 274, 26));
    VRNKPLImport::addAdjustRuleItems(*popUp);
    // Selected by tag and not by position. pasteAndPlaceAdjustRuleChanged stores the tag of the
    // chosen item, so both sides use the same numbers.
    popUp->selectItemWithTag(
        long(UserDefaults::standardUserDefaults()->integerForKey(DDVImportDefaultAdjustRuleKey)));
    // In a const method shared_from_this gives a pointer to const, while the target must not be
    // const. The view has to be owned by a shared pointer by the time this runs.
    popUp->setTarget(std::const_pointer_cast<Object>(shared_from_this()));
    popUp->setAction(QStringLiteral("pasteAndPlaceAdjustRuleChanged:"));
    accessory->addSubview(popUp);
    // Both members are set together at the end, so the single test at the top also covers the
    // pop-up.
    m_pasteAndPlaceAccessoryView = accessory;
    m_pasteAndPlaceAdjustPopup = popUp;
}

std::shared_ptr<View> DDVDocView::pasteAndPlaceAccessoryView() const
{
    makePasteAndPlaceAccessory();
    return m_pasteAndPlaceAccessoryView;
}

std::shared_ptr<PopUpButton> DDVDocView::pasteAndPlaceAdjustPopup() const
{
    makePasteAndPlaceAccessory();
    return m_pasteAndPlaceAdjustPopup;
}

void DDVDocView::pasteAndPlaceAdjustRuleChanged(Object *sender)
{
    const auto *popUp = dynamic_cast<PopUpButton *>(sender);
    const auto item = popUp ? popUp->selectedItem() : nullptr;
    // Another kind of sender, or a pop-up without a selected item, leaves the stored rule
    // unchanged.
    if (item)
        UserDefaults::standardUserDefaults()->setInteger(item->tag(),
                                                         DDVImportDefaultAdjustRuleKey);
}

std::shared_ptr<VRNEditMode> DDVDocView::activeEditMode()
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    return manager ? manager->activeEditMode() : nullptr;
}

ObjectPtr DDVDocView::inputContext() const
{
    const auto mode = activeEditMode();
    return mode ? mode->inputContext() : nullptr;
}

void DDVDocView::insertText(const QString &text)
{
    const auto mode = activeEditMode();
    // The cast gives null for a missing mode as well as for one that takes no text.
    // Range::NotFound tells the client that there is no particular range to replace.
    if (auto *client = dynamic_cast<TextInputClient *>(mode.get()))
        client->insertText(text, Range(Range::NotFound, 0));
}

void DDVDocView::doCommandBySelector(const QString &action)
{
    const auto mode = activeEditMode();
    // The base class gets the command whenever no text is being entered, so keyboard commands
    // still work on the view with other tools.
    if (mode && dynamic_cast<TextInputClient *>(mode.get()))
        mode->doCommandBySelector(action);
    else
        VRNSorvinaDocumentView::doCommandBySelector(action);
}

// ---- Input methods

namespace {

// Returns a plain pointer that does not keep the mode alive. Use it within the same call and do
// not store it, since the active mode can change.
TextInputClient *activeTextInputClient()
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    return manager ? dynamic_cast<TextInputClient *>(manager->activeEditMode().get()) : nullptr;
}

} // namespace

void DDVDocView::insertText(const QString &text, const Range &replacementRange)
{
    // Passes on the range given by the input method, unlike the overload without a range. Without
    // a client the text is dropped.
    if (TextInputClient *client = activeTextInputClient())
        client->insertText(text, replacementRange);
}

void DDVDocView::setMarkedText(const QString &text, const Range &selectedRange,
                               const Range &replacementRange)
{
    if (TextInputClient *client = activeTextInputClient())
        client->setMarkedText(text, selectedRange, replacementRange);
}

void DDVDocView::unmarkText()
{
    if (TextInputClient *client = activeTextInputClient())
        client->unmarkText();
}

bool DDVDocView::hasMarkedText() const
{
    const TextInputClient *client = activeTextInputClient();
    return client && client->hasMarkedText();
}

Range DDVDocView::markedRange() const
{
    const TextInputClient *client = activeTextInputClient();
    // A location of NotFound is the text input convention for no marked text, which is different
    // from an empty range at position 0.
    return client ? client->markedRange() : Range(Range::NotFound, 0);
}

Range DDVDocView::selectedRange() const
{
    const TextInputClient *client = activeTextInputClient();
    return client ? client->selectedRange() : Range(Range::NotFound, 0);
}

QString DDVDocView::substringForProposedRange(const Range &range, Range *actualRange)
{
    TextInputClient *client = activeTextInputClient();
    // Without a client actualRange is not written, so the caller cannot rely on it after an empty
    // result. The same holds for firstRectForCharacterRange.
    return client ? client->substringForProposedRange(range, actualRange) : QString();
}

QStringList DDVDocView::validAttributesForMarkedText() const
{
    const TextInputClient *client = activeTextInputClient();
    return client ? client->validAttributesForMarkedText() : QStringList();
}

Rect DDVDocView::firstRectForCharacterRange(const Range &range, Range *actualRange)
{
    TextInputClient *client = activeTextInputClient();
    return client ? client->firstRectForCharacterRange(range, actualRange) : Rect();
}

qint64 DDVDocView::characterIndexForPoint(const Point &pointInWindow)
{
    TextInputClient *client = activeTextInputClient();
    // NotFound and not 0, because 0 would be a valid index, that of the first character.
    return client ? client->characterIndexForPoint(pointInWindow) : Range::NotFound;
}

// ---- Drops

namespace {

// Asks for DDVTextEditMode itself and not for any text input client, so another mode that accepts
// typing does not receive drops.
std::shared_ptr<DDVTextEditMode> activeTextEditMode()
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    return manager ? std::dynamic_pointer_cast<DDVTextEditMode>(manager->activeEditMode())
                   : nullptr;
}

} // namespace

unsigned DDVDocView::draggingEntered(const DraggingInfo &info)
{
    // A new drag: what an earlier one brought is gone.
    m_draggedSources.clear();
    if (const auto mode = activeTextEditMode())
        return mode->draggingEntered(info);
    // A new importer is made for each step of the drag, so it keeps nothing itself from one step
    // to the next. Here it is only asked whether the drag has a destination, and the answer
    // becomes a copy or a refusal.
    return DDVFrameDropImporter(*this).destination(info) ? DragOperationCopy : DragOperationNone;
}

unsigned DDVDocView::draggingUpdated(const DraggingInfo &info)
{
    if (const auto mode = activeTextEditMode())
        return mode->draggingUpdated(info);
    return DDVFrameDropImporter(*this).destination(info) ? DragOperationCopy : DragOperationNone;
}

void DDVDocView::draggingExited(const DraggingInfo *info)
{
    // Cleared before the branch, so the list is emptied whether or not text is being edited.
    m_draggedSources.clear();
    if (const auto mode = activeTextEditMode())
        mode->draggingExited(info);
    else
        VRNSorvinaDocumentView::draggingExited(info);
}

bool DDVDocView::performDragOperation(const DraggingInfo &info)
{
    if (const auto mode = activeTextEditMode())
        return mode->performDragOperation(info);
    const bool started = DDVFrameDropImporter(*this).importDrop(info);
    // Cleared only after the import has been started, and also when it could not start. A drop
    // taken by the text edit mode returns earlier, and the list is then emptied when the next drag
    // enters.
    m_draggedSources.clear();
    return started;
}

void DDVDocView::concludeDragOperation(const DraggingInfo *info)
{
    if (const auto mode = activeTextEditMode())
        mode->concludeDragOperation(info);
    else
        VRNSorvinaDocumentView::concludeDragOperation(info);
}

// ---- Inspector panes

bool DDVDocView::validateInspectorPane(VRNInspectorPaneController &pane)
{
    // Only the geometry pane has conditions; any other pane is accepted.
    if (pane.paneIdentifier() != DDVGeometryInspectorPaneIdentifier)
        return true;
    // Tested before the selection, so the pane stays valid during a creation drag even when no
    // grabpoint is selected.
    if (isObjectCreationInProgress())
        return true;
    const auto selection = selectionDescriptor();
    return selection && !selection->selectedGrabpoints().isEmpty();
}

QVariant DDVDocView::getValueForKey(const QString &key, VRNInspectorPaneController &pane)
{
    // Other panes get an invalid QVariant, which means no value and not a value of zero.
    if (pane.paneIdentifier() != DDVGeometryInspectorPaneIdentifier)
        return {};
    return getValueForKeyForGeometryInspectorPane(key, pane);
}

void DDVDocView::setValueForKeyOfPane(const QVariant &value, const QString &key,
                                      VRNInspectorPaneController &pane, Object *sender)
{
    if (pane.paneIdentifier() == DDVGeometryInspectorPaneIdentifier)
        setValueForKeyOfGeometryInspectorPane(value, key, pane, sender);
}

// ---- Creation drags

void DDVDocView::willBeginCreationDragging(VRNCreationEditMode &mode)
{
    // The shared pointer keeps the mode alive from here until the drag is finished or aborted.
    m_creationEditMode = std::static_pointer_cast<VRNCreationEditMode>(mode.self());
    beginObjectCreation(&mode);
    // Sent after the creation has begun, so whoever reads the view in response already finds it
    // under way.
    selectionDidChange();
}

void DDVDocView::didUpdateCreationDragging(VRNCreationEditMode &mode)
{
    updateObjectCreationDragging(&mode);
    // During the drag only a change of geometry is announced; the selection notices belong to its
    // start and its end.
    currentGeometryDidChange();
}

void DDVDocView::didFinishCreationDragging(VRNCreationEditMode &mode)
{
    endObjectCreation(&mode);
    selectionDidChange();
    // Released last, so the mode is still set while the selection notice is being handled.
    m_creationEditMode.reset();
}

// Takes the same steps as didFinishCreationDragging but abandons the object. A drag must end in
// one of the two, or the view would go on holding the mode.
void DDVDocView::didAbortCreationDragging(VRNCreationEditMode &mode)
{
    abortObjectCreation(&mode);
    selectionDidChange();
    m_creationEditMode.reset();
}
