/*
 * Shows the position, size, angle, shear, scale and flips of the selected frames and writes edits
 * back through a data source. The keys listed in geometryDataKeys tie both directions together:
 * showValues copies the inherited values map into the controls, and changeModel turns a sender
 * back into its key for setValueForKey. The controls are made in loadView and must exist before
 * viewDidLoad registers, fills and observes them. While nothing is selected or being created, a
 * timer keeps refreshing the two position values. The action menu takes a separate path: each item
 * carries a rule number in its tag, which adjust passes to a command together with the selected
 * frame shapes.
 */
#include "DDVGeometryInspectorPane.h"

#include "DocumentEditors/Abstract/DDVDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNApplyAdjustRuleCmd.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "AppKit/VRNReferencePointSelector/VRNReferencePointSelector.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

using namespace platform;

// The identifiers under which registerControls publishes the controls. Their texts follow no
// single pattern (this one lacks the DDV prefix, the y shear one contains "Pane"), so use the
// constants instead of composing the strings.
const QString DDVGeometryInspectorPaneXField = QStringLiteral("GeometryInspectorXField");
const QString DDVGeometryInspectorPaneYField = QStringLiteral("GeometryInspectorYField");
const QString DDVGeometryInspectorPaneWidthField = QStringLiteral("GeometryInspectorWidthField");
const QString DDVGeometryInspectorPaneHeightField = QStringLiteral("GeometryInspectorHeightField");
const QString DDVGeometryInspectorPaneAngleSlider =
    QStringLiteral("DDVGeometryInspectorAngleSlider");
const QString DDVGeometryInspectorPaneAngleDisplayField =
    QStringLiteral("DDVGeometryInspectorAngleDisplayField");
const QString DDVGeometryInspectorPaneAngleField = QStringLiteral("DDVGeometryInspectorAngleField");
const QString DDVGeometryInspectorPaneXShearField =
    QStringLiteral("DDVGeometryInspectorXShearField");
const QString DDVGeometryInspectorPaneYShearField =
    QStringLiteral("DDVGeometryInspectorPaneYShearField");
const QString DDVGeometryInspectorPaneHFlipButton =
    QStringLiteral("DDVGeometryInspectorHFlipButton");
const QString DDVGeometryInspectorPaneVFlipButton =
    QStringLiteral("DDVGeometryInspectorVFlipButton");

// The action names here must match the strings given to setAction in loadView and to the menu
// items in actionContextMenuItems, character for character and with the colon.
PLATFORM_DEFINE_CLASS(DDVGeometryInspectorPane, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("changeModel:"), &DDVGeometryInspectorPane::changeModel);
    c.addAction(QStringLiteral("referencePointChanged:"),
                &DDVGeometryInspectorPane::referencePointChanged);
    c.addAction(QStringLiteral("_adjust:"), &DDVGeometryInspectorPane::adjust);
    c.addAction(QStringLiteral("showActionMenu:"), &DDVGeometryInspectorPane::showActionMenu);
})

namespace {

// The key path on which the pane observes itself; viewDidLoad adds the observation and the
// destructor removes it.
const QString GeometryValuesKey = QStringLiteral("values");
// Besides sizing the view, this is the height from which loadView computes every vertical
// position, so changing it shifts all rows together.
constexpr double GeometryPaneHeight = 200;
constexpr int PointerRefreshInterval = 150; // milliseconds

// The keys registered with the data source. showValues and changeModel spell the same strings out
// again, so a key renamed here has to be renamed there too. The reference point is sent under a
// key of its own that is not in this list.
const QStringList &geometryDataKeys()
{
    static const QStringList keys = {
        QStringLiteral("xPos"),   QStringLiteral("yPos"),       QStringLiteral("width"),
        QStringLiteral("height"), QStringLiteral("vScale"),     QStringLiteral("hScale"),
        QStringLiteral("angle"),  QStringLiteral("shearAngle"), QStringLiteral("yShearAngle"),
        QStringLiteral("hFlip"),  QStringLiteral("vFlip")};
    return keys;
}

// Wraps the numbers as float variants, the same type as the 1.0f fallback that showValues uses for
// the scale boxes.
QList<QVariant> geometryFloats(std::initializer_list<float> values)
{
    QList<QVariant> list;
    for (float value : values)
        list.append(QVariant(value));
    return list;
}

// The adjust rules of the action menu: title and tool tip keys and the rule;
// an empty title is the separator.
struct AdjustItem
{
    // Also the stem of the tool tip key: actionContextMenuItems appends "ToolTip" to it.
    const char *title;
    // Travels in the menu item's tag and reaches the adjust command unchanged.
    unsigned rule;
};
// The table order is the menu order, while the rule numbers are independent of it: the second
// entry carries rule 3 and the last one rule 4. Moving an entry is harmless as long as its number
// moves along.
constexpr AdjustItem AdjustItems[] = {
    {"DDVCTMAdjustFrameToContentSize", 1},
    {"DDVCTMAdjustFrameToOriginalSize", 3},
    {"", 0},
    {"DDVCTMAdjustContentToFrameSize", 2},
    {"DDVCTMAdjustContentProportionalToFrameSize", 5},
    {"DDVCTMAdjustContentSizeToFit", 7},
    {"DDVCTMAdjustContentToOriginalSize", 4},
};

// Null when there is no current document view or when it is of another class, so callers have to
// test the result.
std::shared_ptr<VRNSorvinaDocumentView> frontLayoutDocumentView()
{
    return std::dynamic_pointer_cast<VRNSorvinaDocumentView>(
        VRNEditModeManager::sharedEditModeManager()->currentDocumentView());
}

// Switches off editing, selection, bezel and background, so that the text field looks and acts
// like a plain caption.
std::shared_ptr<TextField> geometryLabel(const Rect &frame, const QString &text)
{
    auto field = create<TextField>(frame);
    field->setStringValue(text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

} // namespace

DDVGeometryInspectorPane::DDVGeometryInspectorPane() = default;

// The view may never have been loaded, in which case no observation of the values was added; the
// flag keeps the removal paired with the addition in viewDidLoad.
DDVGeometryInspectorPane::~DDVGeometryInspectorPane()
{
    if (m_observingValues)
        removeObserver(this, GeometryValuesKey);
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
    stopDocCooDisplay();
}

void DDVGeometryInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(ddvInspectorString(QStringLiteral("DDVGeometryInspectorTitle")));
    setUsesDataSource(true);
}

QString DDVGeometryInspectorPane::paneIdentifier() const
{
    return DDVGeometryInspectorPaneIdentifier;
}

// The pane asks for views, but filteredObjectsToInspect replaces them with their controllers, so
// inspectObjects deals with a different type than the one named here.
const Class &DDVGeometryInspectorPane::inspectsClass() const
{
    return KPLRepresentationView::staticClass();
}

QList<ObjectPtr> DDVGeometryInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    // The controllers of the representation views, in the views' order.
    QList<ObjectPtr> controllers;
    // Objects that are no representation view, and views without a representation controller, drop
    // out silently. The result can therefore be empty although objects were passed in.
    for (const ObjectPtr &object : objects) {
        const auto *view = dynamic_cast<KPLRepresentationView *>(object.get());
        KPLController *controller = view ? view->controller() : nullptr;
        if (auto *representation = dynamic_cast<KPLRepresentationController *>(controller))
            controllers.append(representation->self());
    }
    return controllers;
}

void DDVGeometryInspectorPane::loadView()
{
    // The view description: fields for position and size beside the
    // reference point grid, the angle dial with its fields, shears, scale
    // factors, flips and the action menu, rows from top to bottom.
    auto view = create<View>(Rect(0, 0, PaneWidth, GeometryPaneHeight));
    // Converts a distance from the top edge into an origin measured from the bottom. With a pane
    // height of 200, at(8, 8, 48, 48) yields y = 200 - 8 - 48 = 144.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, GeometryPaneHeight - top - h, w, h);
    };
    // The factories below add each control to the view themselves and wire it to changeModel:,
    // which tells the controls apart by pointer. A new control also needs a branch there, or its
    // edits are ignored.
    const auto numberField = [&](const Rect &frame) {
        auto field = create<VRNNumberField>(frame);
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        field->setTarget(self());
        field->setAction(QStringLiteral("changeModel:"));
        view->addSubview(field);
        return field;
    };
    const auto comboBox = [&](const Rect &frame) {
        auto box = create<ComboBox>(frame);
        box->setTarget(self());
        box->setAction(QStringLiteral("changeModel:"));
        view->addSubview(box);
        return box;
    };
    // The fallback text stands in when the string lookup returns an empty text, so a missing
    // translation does not leave a control without its caption.
    const auto addLabel = [&](const Rect &frame, const char *key, const char *fallback) {
        const QString text = ddvInspectorString(QString::fromLatin1(key));
        view->addSubview(
            geometryLabel(frame, text.isEmpty() ? QString::fromLatin1(fallback) : text));
    };

    m_referencePointField = create<VRNReferencePointSelector>(at(8, 8, 48, 48));
    m_referencePointField->setReferencePoint(4);
    m_referencePointField->setTarget(self());
    m_referencePointField->setAction(QStringLiteral("referencePointChanged:"));
    view->addSubview(m_referencePointField);

    addLabel(at(62, 10, 14, 20), "DDVGeometryInspectorX", "X");
    m_xField = numberField(at(76, 8, 72, 24));
    addLabel(at(154, 10, 16, 20), "DDVGeometryInspectorWidth", "W");
    m_widthField = numberField(at(172, 8, 84, 24));
    addLabel(at(62, 36, 14, 20), "DDVGeometryInspectorY", "Y");
    m_yField = numberField(at(76, 34, 72, 24));
    addLabel(at(154, 36, 16, 20), "DDVGeometryInspectorHeight", "H");
    m_heightField = numberField(at(172, 34, 84, 24));

    // The angle has three controls: this dial, the degree field and the combo box further down.
    // All of them read and write the single key "angle".
    m_angleSlider = create<VRNCircleSlider>(at(14, 66, 38, 38));
    m_angleSlider->setControlSize(VRNCircleSliderCell::Size::Small);
    m_angleSlider->setTarget(self());
    m_angleSlider->setAction(QStringLiteral("changeModel:"));
    view->addSubview(m_angleSlider);
    m_angleDisplay = create<VRNNumberField>(at(62, 74, 60, 24));
    m_angleDisplay->setNumberStyle(VRNNumberFormatter::DegreeStyle);
    // The angle typed here turns the selection as the dial does.
    m_angleDisplay->setTarget(self());
    m_angleDisplay->setAction(QStringLiteral("changeModel:"));
    view->addSubview(m_angleDisplay);
    addLabel(at(128, 76, 44, 20), "DDVGeometryInspectorAngle", "Angle");
    m_angleTextField = comboBox(at(172, 74, 84, 26));

    addLabel(at(8, 118, 64, 20), "DDVGeometryInspectorShear", "Shear");
    m_shearTextField = comboBox(at(76, 116, 84, 26));
    m_yShearTextField = comboBox(at(172, 116, 84, 26));
    addLabel(at(8, 148, 64, 20), "DDVGeometryInspectorScale", "Scale");
    m_horizontalScaling = comboBox(at(76, 146, 84, 26));
    m_verticalScaling = comboBox(at(172, 146, 84, 26));

    const auto checkBox = [&](const Rect &frame, const char *key, const char *fallback) {
        const QString text = ddvInspectorString(QString::fromLatin1(key));
        auto box = create<Button>(frame, text.isEmpty() ? QString::fromLatin1(fallback) : text,
                                  ButtonType::Switch);
        box->setTarget(self());
        box->setAction(QStringLiteral("changeModel:"));
        view->addSubview(box);
        return box;
    };
    m_horizontalFlippingFlag =
        checkBox(at(8, 176, 100, 20), "DDVGeometryInspectorFlipHorizontal", "Flip H");
    m_verticalFlippingFlag =
        checkBox(at(110, 176, 100, 20), "DDVGeometryInspectorFlipVertical", "Flip V");

    m_actionButton = create<Button>(at(220, 174, 36, 24), QStringLiteral("\u2026"));
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("showActionMenu:"));
    view->addSubview(m_actionButton);
    m_actionMenu = create<Menu>();
    // A blank title item that stays at index 0; menuNeedsUpdate removes and rebuilds just what
    // follows it.
    m_actionMenu->addItemWithTitle(QString(), QString());
    m_actionMenu->setDelegate(this);

    setView(view);
}

// The controls are registered and the combo boxes filled before observation starts, so that the
// first showValues meets controls that are ready.
void DDVGeometryInspectorPane::viewDidLoad()
{
    VRNInspectorPaneController::viewDidLoad();
    registerDataKeys(geometryDataKeys());
    registerControls();
    m_angleSlider->setMinValue(0);
    m_angleSlider->setMaxValue(360);
    prepareComboBoxes();
    // The controls follow the values read from the data source.
    addObserver(this, GeometryValuesKey);
    // Set only after the observer has been added, since the destructor relies on it to decide
    // whether there is one to remove.
    m_observingValues = true;
    // The notification handler holds the pane weakly: a strong pointer stored in the notification
    // center would keep the pane alive, and its destructor, which removes the handler, would never
    // run.
    std::weak_ptr<DDVGeometryInspectorPane> weak =
        std::static_pointer_cast<DDVGeometryInspectorPane>(self());
    const auto refresh = [weak](const NotificationPtr &) {
        if (auto pane = weak.lock())
            pane->updateValues();
    };
    for (const QString &name : {VRNSorvinaDocumentViewTransformDidChangeNotification,
                                VRNSorvinaDocumentViewGeometryDidChangeNotification})
        m_observers.append(
            NotificationCenter::defaultCenter()->addObserver(name, nullptr, refresh));
    // Values that were already there before the observation began trigger no change, so they are
    // shown once by hand.
    showValues();
}

// Needs the controls from loadView, because the shared pointers are passed on as they are at this
// moment.
void DDVGeometryInspectorPane::registerControls()
{
    registerInspectorControls({{DDVGeometryInspectorPaneXField, m_xField},
                               {DDVGeometryInspectorPaneYField, m_yField},
                               {DDVGeometryInspectorPaneWidthField, m_widthField},
                               {DDVGeometryInspectorPaneHeightField, m_heightField},
                               {DDVGeometryInspectorPaneRefPointField, m_referencePointField},
                               {DDVGeometryInspectorPaneAngleSlider, m_angleSlider},
                               {DDVGeometryInspectorPaneAngleDisplayField, m_angleDisplay},
                               {DDVGeometryInspectorPaneAngleField, m_angleTextField},
                               {DDVGeometryInspectorPaneXShearField, m_shearTextField},
                               {DDVGeometryInspectorPaneYShearField, m_yShearTextField},
                               {DDVGeometryInspectorPaneHFlipButton, m_horizontalFlippingFlag},
                               {DDVGeometryInspectorPaneVFlipButton, m_verticalFlippingFlag},
                               {DDVGeometryInspectorPaneHScaleBox, m_horizontalScaling},
                               {DDVGeometryInspectorPaneVScaleBox, m_verticalScaling}});
}

void DDVGeometryInspectorPane::prepareComboBoxes()
{
    const QList<QVariant> shears = geometryFloats({-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60});
    const QList<QVariant> angles =
        geometryFloats({0,   10,  20,  30,  45,  50,  60,  70,  80,  90,  100, 110, 120,
                        135, 140, 150, 160, 170, 180, 190, 200, 210, 220, 225, 230, 240,
                        250, 260, 270, 280, 290, 300, 310, 315, 320, 330, 340, 350});
    const QList<QVariant> scales = geometryFloats({0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 3, 4, 5});
    // The pairs point to the lists above, which is sound because the array is used up before this
    // method returns.
    const std::pair<ComboBox *, const QList<QVariant> *> boxes[] = {
        {m_shearTextField.get(), &shears},
        {m_yShearTextField.get(), &shears},
        {m_angleTextField.get(), &angles},
        {m_horizontalScaling.get(), &scales},
        {m_verticalScaling.get(), &scales}};
    for (const auto &[box, items] : boxes) {
        // Clearing first lets the method run again without doubling the entries.
        box->removeAllItems();
        box->addItemsWithObjectValues(*items);
        // Makes the drop-down as long as its list, 38 rows for the angles, 11 for the shears and 9
        // for the scales, so a preset added above is visible without scrolling.
        box->setNumberOfVisibleItems(int(items->size()));
    }
}

// Handles the pane's observation of its own values and passes every other change on to the base
// class, which may have observations of its own.
void DDVGeometryInspectorPane::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                      const KeyValueChange &change, void *context)
{
    if (object == this && keyPath == GeometryValuesKey) {
        showValues();
        return;
    }
    VRNInspectorPaneController::observeValueForKeyPath(keyPath, object, change, context);
}

void DDVGeometryInspectorPane::showValues()
{
    // The control pointers are still null before loadView has run, and values can change earlier
    // than that. viewDidLoad catches up on what is skipped here.
    if (!isViewLoaded())
        return;
    const QVariantMap &shown = values();
    // A key without a value leaves its control empty and disabled; the
    // scale boxes fall back to 1 so that sizes typed meanwhile stay unscaled.
    const auto show = [&](Control &control, const QString &key, const QVariant &fallback = {}) {
        // The fallback affects the displayed value alone. Without "hScale" in the map the box
        // shows 1 but is disabled below, because enabling depends on the key being present.
        const QVariant value = shown.value(key, fallback);
        auto *field = dynamic_cast<TextField *>(&control);
        if (field && field->currentEditor() && value != field->objectValue()) {
            // The field still edits the text typed before the model changed:
            // it shows the new value, selected, and goes on editing.
            field->abortEditing();
            // The editing session has to be ended first, otherwise the open editor would still
            // hold the old text over the new value. When the value equals the field's own, the
            // other branch runs and the editor is not aborted.
            field->setObjectValue(value);
            field->selectText(nullptr);
        } else {
            control.setObjectValue(value);
        }
        control.setEnabled(shown.contains(key));
    };
    show(*m_xField, QStringLiteral("xPos"));
    show(*m_yField, QStringLiteral("yPos"));
    show(*m_widthField, QStringLiteral("width"));
    show(*m_heightField, QStringLiteral("height"));
    show(*m_angleTextField, QStringLiteral("angle"));
    show(*m_angleDisplay, QStringLiteral("angle"));
    show(*m_shearTextField, QStringLiteral("shearAngle"));
    show(*m_yShearTextField, QStringLiteral("yShearAngle"));
    show(*m_horizontalScaling, QStringLiteral("hScale"), 1.0f);
    show(*m_verticalScaling, QStringLiteral("vScale"), 1.0f);
    // The dial is bound with the enabled state set by the value; while the
    // user turns it, its own value stands.
    if (m_angleSlider->trackingState() == VRNCircleSliderCell::Idle ||
        m_angleSlider->trackingState() == VRNCircleSliderCell::MouseUp) {
        // Without an angle the dial rests at 0 and is disabled, so a real angle of 0 differs from
        // a missing one only by the enabled state.
        const QVariant angle = shown.value(QStringLiteral("angle"));
        m_angleSlider->setObjectValue(angle.isValid() ? angle : QVariant(0.0));
        m_angleSlider->setEnabled(angle.isValid());
    }
    for (auto *flag : {m_horizontalFlippingFlag.get(), m_verticalFlippingFlag.get()}) {
        const QString key = flag == m_horizontalFlippingFlag.get() ? QStringLiteral("hFlip")
                                                                   : QStringLiteral("vFlip");
        // Yields just on or off; a missing key gives an invalid variant, which reads as false and
        // leaves the box unchecked and disabled.
        flag->setState(shown.value(key).toBool() ? 1 : 0);
        flag->setEnabled(shown.contains(key));
    }
    // Width serves as the sign that there is a frame to measure. A map holding just xPos and yPos
    // keeps the grid disabled.
    m_referencePointField->setEnabled(shown.contains(QStringLiteral("width")));
}

// Decides on each change of selection whether the pointer timer runs, then refreshes the values in
// either case.
void DDVGeometryInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    VRNInspectorPaneController::inspectObjects(objects);
    // The pointer display runs while nothing is selected and nothing is
    // being created.
    const auto documentView = frontLayoutDocumentView();
    const auto selection = documentView ? documentView->selectionDescriptor() : nullptr;
    // Selected grab points count as a selection even if the object list is empty, for instance
    // after filtering. Without a layout document view and without objects, nothing counts as
    // selected and the timer starts.
    const bool selected =
        !objects.isEmpty() || (selection && !selection->selectedGrabpoints().isEmpty());
    if (selected || (documentView && documentView->isObjectCreationInProgress()))
        stopDocCooDisplay();
    else
        startDocCooDisplay();
    updateValues();
}

void DDVGeometryInspectorPane::inspectorPaneControllerWillMoveToInspectorController(
    VRNInspectorController *inspector)
{
    // A null inspector means that the pane is being taken out, so the timer must not go on polling
    // for it. The next inspectObjects starts it again if needed.
    if (!inspector)
        stopDocCooDisplay();
}

void DDVGeometryInspectorPane::startDocCooDisplay()
{
    // Drops a running timer first, so repeated calls leave a single timer and begin a fresh
    // interval.
    stopDocCooDisplay();
    m_docCooDisplayTimer = std::make_unique<QTimer>();
    m_docCooDisplayTimer->setInterval(PointerRefreshInterval);
    std::weak_ptr<DDVGeometryInspectorPane> weak =
        std::static_pointer_cast<DDVGeometryInspectorPane>(self());
    // The timer belongs to the pane, and the handler holds the pane weakly so that the two do not
    // keep each other alive. Each tick asks for the two position values alone and leaves the other
    // keys untouched.
    QObject::connect(m_docCooDisplayTimer.get(), &QTimer::timeout, [weak] {
        if (auto pane = weak.lock())
            pane->updateValuesForKeys({QStringLiteral("xPos"), QStringLiteral("yPos")});
    });
    m_docCooDisplayTimer->start();
}

void DDVGeometryInspectorPane::stopDocCooDisplay()
{
    // Makes the call harmless when no timer runs, which matters because the destructor,
    // startDocCooDisplay and inspectObjects call it without checking.
    if (!m_docCooDisplayTimer)
        return;
    m_docCooDisplayTimer->stop();
    m_docCooDisplayTimer.reset();
}

// The shared action of the value controls. It finds the key by comparing the sender's address with
// the controls, picks the value in the form that key needs and hands both to the data source.
void DDVGeometryInspectorPane::changeModel(Object *sender)
{
    const QString key = [&]() -> QString {
        if (sender == m_xField.get())
            return QStringLiteral("xPos");
        if (sender == m_yField.get())
            return QStringLiteral("yPos");
        if (sender == m_widthField.get())
            return QStringLiteral("width");
        if (sender == m_heightField.get())
            return QStringLiteral("height");
        if (sender == m_angleSlider.get() || sender == m_angleDisplay.get() ||
            sender == m_angleTextField.get())
            return QStringLiteral("angle");
        if (sender == m_shearTextField.get())
            return QStringLiteral("shearAngle");
        if (sender == m_yShearTextField.get())
            return QStringLiteral("yShearAngle");
        if (sender == m_horizontalFlippingFlag.get())
            return QStringLiteral("hFlip");
        if (sender == m_verticalFlippingFlag.get())
            return QStringLiteral("vFlip");
        if (sender == m_horizontalScaling.get())
            return QStringLiteral("hScale");
        if (sender == m_verticalScaling.get())
            return QStringLiteral("vScale");
        return {};
    }();
    // An unknown sender, null included, ends here. Past this point the sender is one of the pane's
    // own controls, which is what makes the static casts below valid.
    if (key.isEmpty())
        return;
    QVariant value;
    // The value is a point for either key: with 10 in the x field, typing 20 into the y field
    // sends the point (10, 20) under "yPos". A data source has to expect a point here and not a
    // number.
    if (key == QLatin1String("xPos") || key == QLatin1String("yPos")) {
        // Both coordinates go together, whichever field changed.
        value = QPointF(float(m_xField->doubleValue()), float(m_yField->doubleValue()));
    } else if (key == QLatin1String("hFlip") || key == QLatin1String("vFlip")) {
        // A box in the mixed state turns it on.
        value = static_cast<Button *>(sender)->state() != 0;
    } else {
        value = static_cast<Control *>(sender)->objectValue();
    }
    // The value must be written before the controls are read back, or they would return to the old
    // state. A dial still being turned skips the read-back; its event with the mouse-up state does
    // it once at the end.
    setValueForKey(value, key, sender);
    // The controls show the model again (an edit the data source skipped
    // shows the unchanged value).
    if (auto *dial = dynamic_cast<VRNCircleSlider *>(sender);
        !dial || dial->trackingState() == VRNCircleSliderCell::MouseUp)
        updateValues();
}

// Sends the grid's value under "referencePoint" and then asks for the values again, so that the
// fields do not keep what they showed for the previous point.
void DDVGeometryInspectorPane::referencePointChanged(Object *sender)
{
    setValueForKey(m_referencePointField->objectValue(), QStringLiteral("referencePoint"), sender);
    updateValues();
}

// Makes new items on each call, so callers may put them into a menu without sharing them with an
// earlier one.
QList<MenuItemPtr> DDVGeometryInspectorPane::actionContextMenuItems()
{
    QList<MenuItemPtr> items;
    items.reserve(20);
    for (const AdjustItem &entry : AdjustItems) {
        const QString key = QString::fromLatin1(entry.title);
        // Must come before the lookup of the title, since the separator entry has no key and its
        // rule 0 is never used.
        if (key.isEmpty()) {
            items.append(MenuItem::separatorItem());
            continue;
        }
        const QString table = QStringLiteral("ContextMenu");
        auto item =
            create<MenuItem>(ddvLocalizedString(key, table, QString()), QStringLiteral("_adjust:"));
        item->setTarget(self());
        // The rule for adjust: choosing the proportional entry gives tag 5, and the command is run
        // with rule 5.
        item->setTag(long(entry.rule));
        if (QAction *action = item->qAction())
            action->setToolTip(
                ddvLocalizedString(key + QStringLiteral("ToolTip"), table, QString()));
        items.append(item);
    }
    return items;
}

void DDVGeometryInspectorPane::menuNeedsUpdate(Menu &menu)
{
    // The pane can be asked about menus other than its own action menu; those are left as they
    // are.
    if (&menu != m_actionMenu.get())
        return;
    // The title item stays; the adjust items are made afresh.
    while (menu.numberOfItems() > 1)
        menu.removeItem(menu.itemAtIndex(menu.numberOfItems() - 1));
    // The title item is the only one left at this point, so the new items land behind it in table
    // order.
    for (const MenuItemPtr &item : actionContextMenuItems())
        menu.addItem(item);
}

void DDVGeometryInspectorPane::showActionMenu(Object *)
{
    // The Qt menu is opened directly below, so the items are rebuilt here explicitly and the menu
    // updated before it appears.
    menuNeedsUpdate(*m_actionMenu);
    m_actionMenu->update();
    // popup returns at once while the menu stays open, so the menu has to outlive this call;
    // m_actionMenu holds on to it.
    if (QMenu *menu = m_actionMenu->qMenu())
        menu->popup(QCursor::pos());
}

// Looks up the selection at the time of the call and does not use the objects last passed to
// inspectObjects. Validation and adjust both go through here and so follow the same rule for
// choosing frames.
QList<ObjectPtr> DDVGeometryInspectorPane::selectedFrameViews() const
{
    QList<ObjectPtr> views;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto mode = manager->activeEditMode();
    // The active edit mode's selection takes precedence. The document view is asked only if the
    // mode supplies no descriptor of this type; a descriptor with nothing selected still counts
    // and gives an empty list.
    auto selection =
        mode ? std::dynamic_pointer_cast<KPLDocViewSelectionDescriptor>(mode->selectionDescriptor())
             : nullptr;
    if (!selection)
        if (const auto documentView = frontLayoutDocumentView())
            selection = documentView->selectionDescriptor();
    if (!selection)
        return views;
    for (const auto &view : selection->selectedFrameViews())
        views.append(view);
    return views;
}

namespace {

// Gives null for an object that is no view, a view without a controller or a controller of another
// kind, so callers can pass in whatever is selected.
KPLShapeRepresentationPtr shapeOfFrameView(const ObjectPtr &object)
{
    const auto *view = dynamic_cast<KPXAbstractView *>(object.get());
    const auto *controller =
        dynamic_cast<KPLShapeRepresentationController *>(view ? view->controller() : nullptr);
    return controller ? controller->shapeRepresentation() : nullptr;
}

} // namespace

// Enables the adjust items; other actions are always allowed. With no frame selected the loop has
// nothing to accept and the items are disabled.
bool DDVGeometryInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (item.action() != QLatin1String("_adjust:"))
        return true;
    // One frame whose content can be adjusted, is valid, not empty and has a
    // known original size is enough.
    for (const ObjectPtr &view : selectedFrameViews()) {
        // Each step yields null if the one before did, so a frame without shape, content
        // representation or handler is passed over and the next one is tried.
        const auto shape = shapeOfFrameView(view);
        const auto contentRepresentation = shape ? shape->contentRepresentation() : nullptr;
        const auto content = contentRepresentation ? contentRepresentation->content() : nullptr;
        KPLContentTypeHandler *handler =
            contentRepresentation ? contentRepresentation->contentTypeHandler() : nullptr;
        if (handler && handler->supportsContentAdjustment() &&
            !handler->isContentEmpty(content.get()) && handler->isContentValid(content.get()) &&
            handler->isOriginalContentSizeAvailable(content.get()))
            return true;
    }
    return false;
}

// Runs the chosen rule on the whole selection in a single command call. Since one suitable frame
// is enough to enable the item, the list may also contain frames that would not have passed
// validation by themselves.
void DDVGeometryInspectorPane::adjust(Object *sender)
{
    const auto *item = dynamic_cast<UserInterfaceItem *>(sender);
    if (!item)
        return;
    QList<KPLShapeRepresentationPtr> frames;
    for (const ObjectPtr &view : selectedFrameViews())
        if (auto shape = shapeOfFrameView(view))
            frames.append(shape);
    // Views without a shape were left out above; if none remains, the command is not run and no
    // error appears.
    if (frames.isEmpty())
        return;
    // Filled in by the command and presented to the user only when the command reports failure.
    Error error;
    if (!VRNApplyAdjustRuleCmd::processWithAdjustRule(unsigned(item->tag()), frames, &error))
        DocumentController::sharedDocumentController()->presentError(error);
}
