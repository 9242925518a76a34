/*
 * Shared base of the shape parameter editors: it builds rows of controls, shows the selected
 * shapes' values in them and writes changes back. loadView calls the subclass's addRows, whose add
 * calls append rows and bindings; a binding joins a control to a key with a show and a value
 * function. A change by the user goes from the control's action through store to the inspection
 * controller. A change in a shape's creator attributes comes back by observation to
 * refreshControls. init has to run first, as it creates the inspection controller.
 */
#include "DGVShapeEditorViewController.h"

#include "Shapes/StockShapeTable.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectedObjectsController.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include "Foundation/Bundle.h"
#include "Foundation/OperationQueue.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(DGVShapeEditorViewController, [](Class &c) {
    // The names parameterChanged: and unitChanged: are given to the controls with setAction below,
    // so both places have to change together.
    c.addAction(QStringLiteral("parameterChanged:"),
                &DGVShapeEditorViewController::parameterChanged);
    c.addAction(QStringLiteral("unitChanged:"), &DGVShapeEditorViewController::unitChanged);
    c.addAction(QStringLiteral("resetToDefaults:"), &DGVShapeEditorViewController::resetToDefaults);
})

namespace {

// The editor's layout, in points: a label column, then the controls.
constexpr double EditorWidth = 340;
constexpr double LabelWidth = 96;
// Labels run from 8 to 8 + 96 = 104, which leaves 6 points before the controls.
constexpr double ControlsX = 110;
constexpr double Margin = 8;

// Only its address matters: it marks the observations made here, so that observeValueForKeyPath
// can tell them from others.
int shapeEditorObservationContext;

// The markers for no selection and for differing values are ruled out before the type is tested. A
// bool passes as well, which addFlag needs.
bool isSharedNumber(const QVariant &value)
{
    return value.isValid() && !qor::isSelectionMarker(value) && value.canConvert<double>();
}

// The text for differing values goes into the placeholder and not into the value, so it can't be
// read back as input; with no selection the field is left blank.
void showNumber(VRNNumberField &field, const QVariant &value, const QString &multiple)
{
    if (isSharedNumber(value)) {
        field.setPlaceholderString(QString());
        field.setDoubleValue(value.toDouble());
    } else {
        field.setObjectValue(QVariant());
        field.setPlaceholderString(
            VRNInspectedObjectsController::isMultipleValues(value) ? multiple : QString());
    }
    // A field being typed into shows the new value too (after an undo).
    if (TextView *editor = field.currentEditor();
        editor && editor->string() != field.stringValue()) {
        editor->setString(field.stringValue());
        // With the whole text selected, further typing replaces the value just shown instead of
        // adding to it.
        editor->selectAll(nullptr);
    }
}

// A field left empty (showing different values) stores nothing.
QVariant typedNumber(const VRNNumberField &field)
{
    // The text is tested too, so that one of spaces alone counts as empty and not as a number.
    if (!field.objectValue().isValid() || field.stringValue().trimmed().isEmpty())
        return {};
    return field.doubleValue();
}

std::shared_ptr<TextField> makeLabel(const Rect &frame, const QString &text)
{
    auto label = create<TextField>(frame);
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    return label;
}

} // namespace

DGVShapeEditorViewController::DGVShapeEditorViewController() = default;

DGVShapeEditorViewController::~DGVShapeEditorViewController()
{
    // The view models were given this object as a plain pointer, so the observations have to end
    // before it is gone.
    stopObserving();
}

void DGVShapeEditorViewController::init()
{
    ViewController::init();
    // Made here and not in loadView, because representedObjectDidChange fills it and may come
    // before a view is loaded.
    m_inspectionController = create<VRNInspectedObjectsController>();
}

QString DGVShapeEditorViewController::editorString(const QString &key)
{
    // staticClass() names this base class, so the derived editors look in the same bundle and
    // table. The key is passed again as the fallback text, and a missing bundle gives the key as
    // well.
    const auto bundle = Bundle::bundleForClass(staticClass());
    return bundle ? bundle->localizedStringForKey(key, key, QStringLiteral("ShapeEditors")) : key;
}

// Items that are not vector shape view models are dropped, and a represented object that is no
// list gives an empty result, which sharedValueForKey reports as no selection.
QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> DGVShapeEditorViewController::viewModels() const
{
    QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> result;
    for (const QVariant &item : representedObject().toList())
        if (auto viewModel = objectFromVariant<VRNKPLVectorShapeViewModel>(item))
            result.append(viewModel);
    return result;
}

void DGVShapeEditorViewController::resetToDefaults(Object *)
{
    for (const auto &viewModel : viewModels()) {
        const auto shape = viewModel->vectorShape();
        if (!shape)
            continue;
        // Defaults are looked up shape by shape, as a selection may mix identifiers and sizes. An
        // empty shape passes a default Rect instead of its bounds.
        const Rect bounds = shape->isEmpty() ? Rect() : shape->bounds();
        viewModel->setShapeCreatorAttributes(
            StockShapeTable::shapeCreatorAttributes(shape->shapeIdentifier(), bounds));
    }
}

void DGVShapeEditorViewController::loadView()
{
    // m_rows only collects rows during this call; clearing it before and after keeps old rows out
    // of a new view.
    m_rows.clear();
    addRows();
    // With two 50-point rows the height is 8 + 100 + 8 = 116; the first row added then lies at y =
    // 58 and the second at y = 8, just above the bottom margin.
    double height = Margin;
    for (const auto &row : m_rows)
        height += row.second;
    height += Margin;
    auto view = create<View>(Rect(0, 0, EditorWidth, height));
    // Rows from the top of the unflipped view down.
    double top = height - Margin;
    for (const auto &[row, rowHeight] : m_rows) {
        top -= rowHeight;
        row->setFrameOrigin(Point(0, top));
        view->addSubview(row);
    }
    m_rows.clear();
    setView(view);
    // Shapes may have been set before any binding existed, when a refresh had nothing to fill;
    // this one gives the new controls their values.
    refreshControls();
}

// Rows are only queued here and get their place and superview in loadView, so this has to be
// called from addRows. The 20-point label is centred, at y = 7 in a 34-point row; an empty label,
// as addFlag passes, adds none.
std::shared_ptr<View> DGVShapeEditorViewController::addRow(const QString &label, double height)
{
    auto row = create<View>(Rect(0, 0, EditorWidth, height));
    if (!label.isEmpty())
        row->addSubview(makeLabel(Rect(Margin, height / 2 - 10, LabelWidth, 20), label));
    m_rows.append({row, height});
    return row;
}

// The caller still has to bind the field, as parameterChanged ignores a control without a binding.
std::shared_ptr<VRNNumberField> DGVShapeEditorViewController::makeNumberField(const Rect &frame)
{
    // The action comes once for every typed or stepped value: one command.
    auto field = create<VRNNumberField>(frame);
    field->setTarget(self());
    field->setAction(QStringLiteral("parameterChanged:"));
    return field;
}

// Makes one length from three keys: its type, its percentage and its points. Each field stores
// under its own key and the pop-up stores only the type, so nothing here converts the number when
// the unit changes.
DGVShapeEditorViewController::LengthControls
DGVShapeEditorViewController::addLength(const QString &label, const QString &typeKey,
                                        const QString &percentKey, const QString &pointsKey,
                                        const QString &typeAction)
{
    const QString multiple = editorString(QStringLiteral("DGVMultipleValues"));
    const auto row = addRow(label, 34);
    LengthControls controls;
    controls.absolute = makeNumberField(Rect(ControlsX, 5, 76, 24));
    // The user's page unit, the value kept in points.
    controls.absolute->setFieldStyle(1);
    controls.absolute->setNormalizeToPointUnitType(true);
    controls.absolute->setMinimum(0.0);
    controls.absolute->numberFormatter()->setMaximumFractionDigits(2);
    controls.percentage = makeNumberField(Rect(ControlsX + 82, 5, 60, 24));
    controls.percentage->setNumberStyle(VRNNumberFormatter::PercentStyle);
    controls.percentage->numberFormatter()->setMaximumFractionDigits(1);
    controls.percentage->setMinimum(0.0);
    // A percentage is kept as a fraction: 1.0 is 100 %, and 0.125 is 12.5 %, which fits the one
    // fraction digit.
    controls.percentage->setMaximum(1.0);
    // Ends at 110 + 148 + 82 = 340, the full editor width, so a wider control would be cut off.
    controls.unit = create<PopUpButton>(Rect(ControlsX + 148, 3, 82, 28));
    controls.unit->addItemsWithTitles({editorString(QStringLiteral("DGVUnitPoints")),
                                       editorString(QStringLiteral("DGVUnitPercent"))});
    controls.unit->setTarget(self());
    controls.unit->setAction(QStringLiteral("unitChanged:"));
    for (const auto &control : {std::static_pointer_cast<Control>(controls.absolute),
                                std::static_pointer_cast<Control>(controls.percentage),
                                std::static_pointer_cast<Control>(controls.unit)})
        row->addSubview(control);

    const auto bindField = [&](const std::shared_ptr<VRNNumberField> &field, const QString &key,
                               quint64 unit) {
        // The functions use a raw pointer, which stays valid because the binding that holds them
        // also owns the field.
        VRNNumberField *raw = field.get();
        Binding binding{
            field, key,
            [raw, multiple](const QVariant &value) { showNumber(*raw, value, multiple); },
            [raw] { return typedNumber(*raw); }, QString()};
        // A binding with a unitKey is enabled only while the shapes share its unit, so at most one
        // field of the pair can be edited.
        binding.unitKey = typeKey;
        binding.unit = unit;
        bind(std::move(binding));
    };
    bindField(controls.absolute, pointsKey, ShapeParameterTypePt);
    bindField(controls.percentage, percentKey, ShapeParameterTypePercent);
    PopUpButton *unit = controls.unit.get();
    // The item index doubles as the stored type, 0 for points and 1 for percent, so the order of
    // the titles matters. Differing types clear the selection, and without a selected item there
    // is nothing to store.
    bind({controls.unit, typeKey,
          [unit](const QVariant &value) {
              unit->selectItemAtIndex(isSharedNumber(value) ? int(value.toULongLong() != 0) : -1);
          },
          [unit] {
              const int index = unit->indexOfSelectedItem();
              return index < 0 ? QVariant() : QVariant::fromValue<quint64>(quint64(index));
          },
          typeAction});
    return controls;
}

// Binds a dial and a number field to the same key, so a refresh brings both to the stored angle.
// The dial gives whole degrees, 44.6 being stored as 45, while a number typed into the field is
// not rounded here.
std::shared_ptr<VRNCircleSlider> DGVShapeEditorViewController::addAngle(const QString &label,
                                                                        const QString &key)
{
    const QString multiple = editorString(QStringLiteral("DGVMultipleValues"));
    const auto row = addRow(label, 50);
    auto dial = create<VRNCircleSlider>(Rect(ControlsX, 6, 38, 38));
    dial->setControlSize(VRNCircleSliderCell::Size::Small);
    dial->setMinValue(0);
    dial->setMaxValue(360);
    dial->setTarget(self());
    dial->setAction(QStringLiteral("parameterChanged:"));
    auto field = makeNumberField(Rect(ControlsX + 48, 13, 64, 24));
    field->setNumberStyle(VRNNumberFormatter::DegreeStyle);
    field->setMinimum(0.0);
    field->setMaximum(360.0);
    row->addSubview(dial);
    row->addSubview(field);
    VRNCircleSlider *rawDial = dial.get();
    VRNNumberField *rawField = field.get();
    // While the dial is dragged its field follows; the angle is stored once
    // the mouse goes up.
    bind({dial, key,
          [rawDial](const QVariant &value) {
              // A dial has no blank state, so with differing angles it keeps its last position and
              // only the field tells that they differ.
              if (isSharedNumber(value))
                  rawDial->setDoubleValue(value.toDouble());
          },
          [rawDial, rawField]() -> QVariant {
              const unsigned state = rawDial->trackingState();
              if (state == VRNCircleSliderCell::MouseDown ||
                  state == VRNCircleSliderCell::Dragging) {
                  rawField->setDoubleValue(std::round(rawDial->doubleValue()));
                  // The invalid value makes store return early, so a drag writes no angles in
                  // between to the shapes.
                  return {};
              }
              return std::round(rawDial->doubleValue());
          },
          QString()});
    bind({field, key,
          [rawField, multiple](const QVariant &value) { showNumber(*rawField, value, multiple); },
          [rawField] { return typedNumber(*rawField); }, QString()});
    return dial;
}

std::shared_ptr<VRNNumberField> DGVShapeEditorViewController::addCount(const QString &label,
                                                                       const QString &key,
                                                                       int minimum, int maximum)
{
    const QString multiple = editorString(QStringLiteral("DGVMultipleValues"));
    const auto row = addRow(label, 34);
    auto field = makeNumberField(Rect(ControlsX, 5, 64, 24));
    field->setMinimum(double(minimum));
    field->setMaximum(double(maximum));
    row->addSubview(field);
    VRNNumberField *raw = field.get();
    bind({field, key, [raw, multiple](const QVariant &value) { showNumber(*raw, value, multiple); },
          [raw]() -> QVariant {
              const QVariant typed = typedNumber(*raw);
              if (!typed.isValid())
                  return {};
              // The count is written as an unsigned whole number, with halves going up: 6.5 is
              // stored as 7. A minimum below 0 would not fit here, because a negative count would
              // wrap to a huge one.
              return QVariant::fromValue<quint64>(quint64(std::llround(typed.toDouble())));
          },
          QString()});
    return field;
}

// For a fraction from 0 to 1 without a choice of unit: the binding has no unitKey, so the field is
// enabled whenever shapes are selected.
std::shared_ptr<VRNNumberField> DGVShapeEditorViewController::addFraction(const QString &label,
                                                                          const QString &key)
{
    const QString multiple = editorString(QStringLiteral("DGVMultipleValues"));
    const auto row = addRow(label, 34);
    auto field = makeNumberField(Rect(ControlsX, 5, 64, 24));
    field->setNumberStyle(VRNNumberFormatter::PercentStyle);
    field->numberFormatter()->setMaximumFractionDigits(1);
    field->setMinimum(0.0);
    field->setMaximum(1.0);
    row->addSubview(field);
    VRNNumberField *raw = field.get();
    bind({field, key, [raw, multiple](const QVariant &value) { showNumber(*raw, value, multiple); },
          [raw] { return typedNumber(*raw); }, QString()});
    return field;
}

// The title belongs to the button, so the row's own label stays empty. Shapes that differ show the
// box off; unlike a number field it has no empty state, so a click writes one value to the whole
// selection.
std::shared_ptr<Button> DGVShapeEditorViewController::addFlag(const QString &title,
                                                              const QString &key)
{
    const auto row = addRow(QString(), 28);
    auto box = create<Button>(Rect(ControlsX, 4, EditorWidth - ControlsX - Margin, 20), title,
                              ButtonType::Switch);
    box->setTarget(self());
    box->setAction(QStringLiteral("parameterChanged:"));
    row->addSubview(box);
    Button *raw = box.get();
    bind({box, key,
          [raw](const QVariant &value) { raw->setState(isSharedNumber(value) && value.toBool()); },
          [raw] { return QVariant(raw->state() != 0); }, QString()});
    return box;
}

void DGVShapeEditorViewController::bind(Binding binding)
{
    m_bindings.append(std::move(binding));
}

// Finds the binding by the control's address. The result points into m_bindings and holds only
// while that list is unchanged.
const DGVShapeEditorViewController::Binding *
DGVShapeEditorViewController::bindingFor(const Object *control) const
{
    for (const Binding &binding : m_bindings)
        if (binding.control.get() == control)
            return &binding;
    return nullptr;
}

void DGVShapeEditorViewController::store(const Binding &binding)
{
    // A field that ends editing after its unit was switched away (so it was
    // disabled) keeps its value to itself: the shapes no longer take it.
    if (!binding.control->isEnabled())
        return;
    const QVariant value = binding.value();
    if (!value.isValid() || !m_inspectionController->hasContent())
        return;
    // The binding may go with a rebuilt view: keep what is needed.
    const QString key = binding.key;
    const QString typeAction = binding.typeAction;
    const std::shared_ptr<Control> control = binding.control;
    // representedObjectDidChange selected all of the content, so this one call covers every edited
    // shape.
    m_inspectionController->setSelectionValueForKey(value, key);
    // Only the unit pop-up's binding has a typeAction; it comes after the store so that the
    // subclass can go by the new type.
    if (!typeAction.isEmpty())
        performAction(typeAction, control.get());
}

void DGVShapeEditorViewController::parameterChanged(Object *sender)
{
    if (const Binding *binding = bindingFor(sender))
        store(*binding);
}

// Takes the same path as parameterChanged; what sets a unit change apart is the typeAction in its
// binding.
void DGVShapeEditorViewController::unitChanged(Object *sender)
{
    if (const Binding *binding = bindingFor(sender))
        store(*binding);
}

// Moves the keyboard focus to the field of the chosen unit. The work is queued on the main queue
// instead of done inside the pop-up's action, since the field must be enabled for the new type
// before it can take the focus.
void DGVShapeEditorViewController::switchUnitField(
    const QString &typeKey, const std::shared_ptr<VRNNumberField> &absolute,
    const std::shared_ptr<VRNNumberField> &percentage)
{
    // Weak pointers let the editor or its fields go before the operation runs; it then does
    // nothing.
    std::weak_ptr<DGVShapeEditorViewController> weak =
        std::static_pointer_cast<DGVShapeEditorViewController>(self());
    std::weak_ptr<VRNNumberField> weakAbsolute = absolute;
    std::weak_ptr<VRNNumberField> weakPercentage = percentage;
    OperationQueue::mainQueue().addOperation([weak, typeKey, weakAbsolute, weakPercentage] {
        const auto self = weak.lock();
        if (!self)
            return;
        // The type is read when the operation runs, so the latest choice counts; differing types
        // or no selection leave the focus where it is.
        const QVariant type = self->sharedValueForKey(typeKey);
        if (!isSharedNumber(type))
            return;
        const auto field = type.toULongLong() != ShapeParameterTypePt ? weakPercentage.lock()
                                                                      : weakAbsolute.lock();
        const auto window = field ? field->window() : nullptr;
        if (window)
            window->makeFirstResponder(field);
    });
}

void DGVShapeEditorViewController::representedObjectDidChange()
{
    // The old observations end before the new ones begin, or shapes no longer edited would go on
    // refreshing this editor.
    stopObserving();
    QList<ObjectPtr> content;
    for (const auto &viewModel : viewModels()) {
        content.append(viewModel);
        viewModel->addObserver(this, QStringLiteral("shapeCreatorAttributes"), 0,
                               &shapeEditorObservationContext);
        m_observed.append(viewModel);
    }
    // Content and selection have to be in place before the refresh, which enables controls by the
    // content; store later writes through the selection.
    m_inspectionController->setContent(content);
    m_inspectionController->selectAll();
    refreshControls();
}

// View models already gone are skipped, as m_observed does not keep them alive. Clearing the list
// means a second call removes nothing twice.
void DGVShapeEditorViewController::stopObserving()
{
    for (const auto &weak : m_observed)
        if (const auto viewModel = weak.lock())
            viewModel->removeObserver(this, QStringLiteral("shapeCreatorAttributes"),
                                      &shapeEditorObservationContext);
    m_observed.clear();
}

void DGVShapeEditorViewController::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                          const KeyValueChange &change,
                                                          void *context)
{
    // Changes observed under another context belong to the superclass, which would miss them if
    // they were not passed on.
    if (context != &shapeEditorObservationContext) {
        ViewController::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    refreshControls();
}

// Gives the value the shapes share, or a marker: no selection for an empty list, multiple values
// as soon as one differs from the first, as with 30, 30 and 45.
QVariant DGVShapeEditorViewController::sharedValueForKey(const QString &key) const
{
    const auto models = viewModels();
    if (models.isEmpty())
        return qor::noSelectionMarker();
    const QVariant shared = models.first()->valueForKey(key);
    for (qsizetype i = 1; i < models.size(); ++i)
        if (models.at(i)->valueForKey(key) != shared)
            return qor::multipleValuesMarker();
    return shared;
}

// Values are shown in disabled controls too, so the field of the unit not in use still shows its
// number.
void DGVShapeEditorViewController::refreshControls()
{
    for (const Binding &binding : m_bindings) {
        const QVariant value = sharedValueForKey(binding.key);
        binding.show(value);
        if (binding.unitKey.isEmpty()) {
            binding.control->setEnabled(m_inspectionController->hasContent() &&
                                        !m_inspectionController->content().isEmpty());
            continue;
        }
        // Only the field of the shared unit can be edited.
        const QVariant unit = sharedValueForKey(binding.unitKey);
        // Both sides are reduced to points or not points, so a type other than
        // ShapeParameterTypePt enables the percentage field. With differing types the unit is a
        // marker, and neither field can be edited until the pop-up gives the shapes one type.
        binding.control->setEnabled(isSharedNumber(unit) &&
                                    (unit.toULongLong() != ShapeParameterTypePt) ==
                                        (binding.unit != ShapeParameterTypePt));
    }
}
