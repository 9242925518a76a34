/*
 * Lays out labelled number fields and pop-ups, ties each to a key of the inspected objects and
 * carries values both ways between them. buildView records the control and key pairs that the
 * other methods walk. inspectObjects hands those keys to the watcher, whose callback runs
 * showValues to read the selection into the controls; changeValue goes the other way, then calls
 * showValues again so the controls show what the objects hold. init must run before
 * inspectObjects, which uses the watcher created there, and the rows and extra keys must be in
 * place before it too, because the key list is collected at that moment.
 */
#include "DDVContentSubPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNApplyAdjustRuleCmd.h"

#include "AppKit/Controls/VRNBlendModeMenu.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Documents/DocumentController.h"
#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include <QAbstractButton>

#include <algorithm>

using namespace platform;

// The selector strings must match those passed to setAction in buildView and
// addMakeProportionalButton, since controls name their action by string.
PLATFORM_DEFINE_CLASS(DDVContentSubPane, [](Class &c) {
    c.addAction(QStringLiteral("changeValue:"), &DDVContentSubPane::changeValue);
    c.addAction(QStringLiteral("makeProportional:"), &DDVContentSubPane::makeProportional);
})

namespace {

const QString ContentProportionalKey = QStringLiteral("isContentProportional");
constexpr unsigned ProportionalAdjustRule = 5;

// A frame with its content inside: the content's corners touch the frame
// when proportional; a squeezed content otherwise.
QIcon contentProportionIcon(bool proportional)
{
    // The frame's line, 1 wide and centred on 1.5, covers 1 to 2 and so fills whole units. Both
    // ovals are centred on 8: the circle spans 3 to 13 each way, the squeezed one only 5.5 to 10.5
    // in height.
    return DDVDrawnIconEngine::icon(QSizeF(16, 16), [proportional](GraphicsContext &context) {
        context.setStrokeColor(Color::deviceGray(1.0 / 3.0));
        BezierPath frame = BezierPath::withRect(Rect(1.5, 1.5, 13, 13));
        frame.setLineWidth(1);
        context.strokePath(frame);
        context.setFillColor(Color::deviceGray(proportional ? 0.35 : 0.6));
        context.fillPath(proportional ? BezierPath::withOvalInRect(Rect(3, 3, 10, 10))
                                      : BezierPath::withOvalInRect(Rect(3, 5.5, 10, 5)));
    });
}

} // namespace

DDVContentSubPane::DDVContentSubPane() = default;

// Defined here because the header only forward-declares DDVKeyPathWatcher, and destroying the
// unique_ptr needs the complete type.
DDVContentSubPane::~DDVContentSubPane() = default;

void DDVContentSubPane::init()
{
    VRNAbstractSubPaneViewController::init();
    // showValues is virtual, so a subclass's override also runs when a watched key changes.
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
}

QString DDVContentSubPane::inspectedTypeHandlerClassName() const
{
    // Reached only when a subclass has no override of its own; the message carries that subclass's
    // name.
    throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                    QStringLiteral("%1 must name the handler class it inspects").arg(className()));
}

void DDVContentSubPane::buildView(const QList<Row> &rows, double extraHeight)
{
    // Two rows and no extra height give 68. The first number field then sits at y = 68 - 6 - 22 =
    // 40 and the second at 10; y counts up from the bottom, so extraHeight leaves free room below
    // the last row.
    const double height = 8 + rows.size() * 30 + extraHeight;
    auto view = create<View>(Rect(0, 0, VRNInspectorPaneController::PaneWidth, height));
    double top = 6;
    for (const Row &row : rows) {
        view->addSubview(
            ddveditor::label(Rect(8, height - top - 20, 130, 18), row.labelKey, row.fallback));
        std::shared_ptr<Control> control;
        // A menu takes precedence over choices, and a row with neither becomes a number field.
        if (row.menu) {
            auto popup = create<PopUpButton>(Rect(140, height - top - 24, 116, 24));
            for (const MenuItemPtr &item : row.menu->itemArray())
                popup->addItem(item);
            control = popup;
        } else if (row.choices.isEmpty()) {
            const Rect frame(140, height - top - 22, 110, 22);
            control =
                row.length ? ddveditor::numberField(frame) : ddveditor::plainNumberField(frame);
            // Bounds are stored only when at least one side is finite; an open side stays infinite
            // and does not limit the value.
            if (row.minimum > -std::numeric_limits<double>::infinity() ||
                row.maximum < std::numeric_limits<double>::infinity())
                m_bounds.insert(QString::fromLatin1(row.key), {row.minimum, row.maximum});
        } else {
            auto popup = create<PopUpButton>(Rect(140, height - top - 24, 116, 24));
            for (qsizetype i = 0; i < row.choices.size(); ++i) {
                popup->addItemWithTitle(row.choices[i]);
                // The tag, not the title, is what changeValue writes and showValues looks up, so
                // the order of the choices defines the stored values.
                popup->itemAtIndex(int(i))->setTag(long(i));
            }
            control = popup;
        }
        control->setTarget(self());
        control->setAction(QStringLiteral("changeValue:"));
        view->addSubview(control);
        m_controls.append({QString::fromLatin1(row.key), control});
        top += 30;
    }
    setView(view);
}

void DDVContentSubPane::addMakeProportionalButton(const Rect &frame)
{
    m_proportionalButton = create<Button>(frame, QString());
    m_proportionalButton->setTarget(self());
    m_proportionalButton->setAction(QStringLiteral("makeProportional:"));
    m_proportionalButton->setToolTip(ddvLocalizedString(
        QStringLiteral("DDVContentMakeProportional"), QStringLiteral("Inspector"),
        QStringLiteral("Fit the content proportionally")));
    // Call this after buildView: the button joins only a view that already exists, and buildView
    // does not add it later.
    if (view())
        view()->addSubview(m_proportionalButton);
    addWatchedKey(ContentProportionalKey);
}

void DDVContentSubPane::makeProportional(Object *)
{
    QList<KPLShapeRepresentationPtr> frames;
    for (const ObjectPtr &object : inspectedObjects()) {
        const auto *controller = dynamic_cast<const KPLRepresentationController *>(object.get());
        const auto frame =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                : nullptr;
        // Several selected controllers can share one representation; the check passes it to the
        // command once. Objects that are not controllers of a shape representation are skipped.
        if (frame && !frames.contains(frame))
            frames.append(frame);
    }
    if (frames.isEmpty()) {
        beep();
        return;
    }
    Error error;
    if (!VRNApplyAdjustRuleCmd::processWithAdjustRule(ProportionalAdjustRule, frames, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    showValues();
}

std::shared_ptr<VRNNumberField> DDVContentSubPane::numberFieldForKey(const QString &key) const
{
    for (const auto &[controlKey, control] : m_controls)
        if (controlKey == key)
            return std::dynamic_pointer_cast<VRNNumberField>(control);
    return nullptr;
}

std::shared_ptr<PopUpButton> DDVContentSubPane::popupForKey(const QString &key) const
{
    for (const auto &[controlKey, control] : m_controls)
        if (controlKey == key)
            return std::dynamic_pointer_cast<PopUpButton>(control);
    return nullptr;
}

void DDVContentSubPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    // The base call comes first because the watcher and showValues both read inspectedObjects().
    VRNAbstractSubPaneViewController::inspectObjects(objects);
    QStringList keys;
    for (const auto &[key, control] : m_controls)
        keys << key;
    keys << m_extraKeys;
    m_watcher->watch(inspectedObjects(), keys);
    showValues();
}

void DDVContentSubPane::showValues()
{
    if (m_proportionalButton) {
        // No selection and differing answers show as proportional.
        const QVariant value =
            ddvinspected::sharedValue(inspectedObjects(), ContentProportionalKey);
        m_showsProportional = !value.isValid() || ddvinspected::isMultiple(value) || value.toBool();
        m_proportionalButton->setEnabled(!inspectedObjects().isEmpty());
        if (auto *button = qobject_cast<QAbstractButton *>(m_proportionalButton->controlWidget()))
            button->setIcon(contentProportionIcon(m_showsProportional));
    }
    for (const auto &[key, control] : m_controls) {
        const QVariant value = ddvinspected::sharedValue(inspectedObjects(), key);
        control->setEnabled(!inspectedObjects().isEmpty());
        // Number fields get the shared value as it is, while a pop-up shows no selection (-1) when
        // the value is missing or differs between the objects.
        if (auto *field = dynamic_cast<VRNNumberField *>(control.get()))
            ddveditor::showNumber(*field, value);
        else if (auto *popup = dynamic_cast<PopUpButton *>(control.get()))
            popup->selectItemAtIndex(value.isValid() && !ddvinspected::isMultiple(value)
                                         ? popup->indexOfItemWithTag(long(value.toLongLong()))
                                         : -1);
    }
}

void DDVContentSubPane::changeValue(Object *sender)
{
    QString key;
    // The key is found by the sender's identity; a sender that buildView did not record leaves it
    // empty and nothing is written.
    for (const auto &[controlKey, control] : m_controls)
        if (control.get() == sender)
            key = controlKey;
    if (key.isEmpty())
        return;
    QVariant value;
    if (auto *field = dynamic_cast<VRNNumberField *>(sender)) {
        // An empty field writes nothing, so clearing it does not store a zero.
        if (!field->objectValue().isValid())
            return;
        double number = field->doubleValue();
        // With bounds of 0 and 100, a typed 130 is written as 100.
        if (const auto bounds = m_bounds.constFind(key); bounds != m_bounds.cend())
            number = std::clamp(number, bounds->first, bounds->second);
        value = number;
    } else if (auto *popup = dynamic_cast<PopUpButton *>(sender)) {
        if (!popup->selectedItem() || popup->selectedItem()->tag() == VRNBlendModeMenu::NotFoundTag)
            return;
        // Cast because QVariant has a constructor for 64-bit integers but none for long;
        // showValues reads it back with toLongLong.
        value = qint64(popup->selectedItem()->tag());
    }
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), key, value, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failed write too, replacing the rejected entry with the objects' value; after a
    // clamped one it shows the bound.
    showValues();
}
