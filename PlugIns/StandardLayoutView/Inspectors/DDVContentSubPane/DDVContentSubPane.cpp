#include "DDVContentSubPane.h"

#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Documents/DocumentController.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVContentSubPane, [](Class &c) {
    c.addAction(QStringLiteral("changeValue:"), &DDVContentSubPane::changeValue);
})

DDVContentSubPane::DDVContentSubPane() = default;

DDVContentSubPane::~DDVContentSubPane() = default;

void DDVContentSubPane::init()
{
    VRNAbstractSubPaneViewController::init();
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
}

QString DDVContentSubPane::inspectedTypeHandlerClassName() const
{
    throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                    QStringLiteral("%1 must name the handler class it inspects").arg(className()));
}

void DDVContentSubPane::buildView(const QList<Row> &rows, double extraHeight)
{
    const double height = 8 + rows.size() * 30 + extraHeight;
    auto view = create<View>(Rect(0, 0, VRNInspectorPaneController::PaneWidth, height));
    double top = 6;
    for (const Row &row : rows) {
        view->addSubview(
            ddveditor::label(Rect(8, height - top - 20, 130, 18), row.labelKey, row.fallback));
        std::shared_ptr<Control> control;
        if (row.choices.isEmpty()) {
            const Rect frame(140, height - top - 22, 110, 22);
            control =
                row.length ? ddveditor::numberField(frame) : ddveditor::plainNumberField(frame);
        } else {
            auto popup = create<PopUpButton>(Rect(140, height - top - 24, 116, 24));
            for (qsizetype i = 0; i < row.choices.size(); ++i) {
                popup->addItemWithTitle(row.choices[i]);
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
    VRNAbstractSubPaneViewController::inspectObjects(objects);
    QStringList keys;
    for (const auto &[key, control] : m_controls)
        keys << key;
    m_watcher->watch(inspectedObjects(), keys);
    showValues();
}

void DDVContentSubPane::showValues()
{
    for (const auto &[key, control] : m_controls) {
        const QVariant value = ddvinspected::sharedValue(inspectedObjects(), key);
        control->setEnabled(!inspectedObjects().isEmpty());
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
    for (const auto &[controlKey, control] : m_controls)
        if (control.get() == sender)
            key = controlKey;
    if (key.isEmpty())
        return;
    QVariant value;
    if (auto *field = dynamic_cast<VRNNumberField *>(sender)) {
        if (!field->objectValue().isValid())
            return;
        value = field->doubleValue();
    } else if (auto *popup = dynamic_cast<PopUpButton *>(sender)) {
        if (!popup->selectedItem())
            return;
        value = qint64(popup->selectedItem()->tag());
    }
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), key, value, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    showValues();
}
