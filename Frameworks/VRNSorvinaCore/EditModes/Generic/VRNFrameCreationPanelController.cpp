/*
 * Runs a small modal panel in which a rectangle is typed and hands the confirmed values back
 * through frameRect. runModal fills the fields from the stored rectangle, waits for one of the two
 * button actions to stop the modal loop with a code, and stores the typed values when that code is
 * 1. The lock covers the rectangle alone, not the controls.
 */
#include "VRNFrameCreationPanelController.h"

#include "Interface/Panel.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using platform::Rect;

// The buttons find these methods by name, so the strings have to match those given to setAction in
// loadWindow.
PLATFORM_DEFINE_CLASS(VRNFrameCreationPanelController, [](platform::Class &c) {
    c.addAction(QStringLiteral("panelOK:"), &VRNFrameCreationPanelController::panelOK);
    c.addAction(QStringLiteral("panelCancel:"), &VRNFrameCreationPanelController::panelCancel);
})

namespace {

QString panelText(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("VRNFrameCreationPanel"));
}

} // namespace

std::shared_ptr<VRNFrameCreationPanelController>
VRNFrameCreationPanelController::frameCreationPanelWithRect(const Rect &rect)
{
    auto controller = platform::create<VRNFrameCreationPanelController>();
    controller->initWithRect(rect);
    return controller;
}

Rect VRNFrameCreationPanelController::frameRect() const
{
    std::lock_guard lock(m_lock);
    return m_frameRect;
}

void VRNFrameCreationPanelController::setFrameRect(const Rect &rect)
{
    std::lock_guard lock(m_lock);
    m_frameRect = rect;
}

void VRNFrameCreationPanelController::loadWindow()
{
    // A panel: it never becomes main, so it carries no menu bar.
    auto panel = platform::create<platform::Panel>(Rect(0, 0, 300, 170), 1u);
    panel->setTitle(panelText(QStringLiteral("FrameCreationPanelTitle")));
    auto content = panel->contentView();
    // Labels and fields in two columns: position left, size right (y grows
    // upwards in the content view).
    struct Row
    {
        // The label serves as the key of the localized text too. The field points at the member
        // that receives the new control.
        const char *label;
        std::shared_ptr<VRNNumberField> *field;
        double x, y;
    };
    const Row rows[] = {{"X", &m_xField, 16, 118},
                        {"Y", &m_yField, 16, 84},
                        {"Width", &m_wField, 156, 118},
                        {"Height", &m_hField, 156, 84}};
    for (const Row &row : rows) {
        auto label = platform::create<platform::TextField>(Rect(row.x, row.y, 46, 22));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        label->setStringValue(panelText(QString::fromLatin1(row.label)));
        content->addSubview(label);
        // With x 16 the label spans 16 to 62 and the field 64 to 144; with x 156 the field ends at
        // 284, 16 short of the panel's width of 300.
        auto field = platform::create<VRNNumberField>(Rect(row.x + 48, row.y, 80, 22));
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        content->addSubview(field);
        *row.field = field;
    }
    m_cancelButton = platform::create<platform::Button>(Rect(96, 16, 90, 30),
                                                        panelText(QStringLiteral("Cancel")));
    m_cancelButton->setAction(QStringLiteral("panelCancel:"));
    m_cancelButton->setKeyEquivalentEscape(true);
    content->addSubview(m_cancelButton);
    m_okButton =
        platform::create<platform::Button>(Rect(194, 16, 90, 30), panelText(QStringLiteral("OK")));
    m_okButton->setAction(QStringLiteral("panelOK:"));
    m_okButton->setKeyEquivalentReturn(true);
    content->addSubview(m_okButton);
    setWindow(panel);
}

long VRNFrameCreationPanelController::runModal()
{
    // The window is fetched before the controls are used, because loadWindow creates them.
    auto panel = window();
    // Without a target here the actions would not be tied to this controller.
    m_okButton->setTarget(shared_from_this());
    m_cancelButton->setTarget(shared_from_this());
    const Rect rect = frameRect();
    m_xField->setDoubleValue(float(rect.origin.x));
    m_yField->setDoubleValue(float(rect.origin.y));
    m_wField->setDoubleValue(float(rect.size.width));
    m_hField->setDoubleValue(float(rect.size.height));
    panel->center();
    const long result = platform::Application::sharedApplication()->runModalForWindow(panel);
    // Any other result leaves the stored rectangle as it was before the panel opened.
    if (result == 1)
        setFrameRect(Rect(float(m_xField->doubleValue()), float(m_yField->doubleValue()),
                          float(m_wField->doubleValue()), float(m_hField->doubleValue())));
    // A panel is made for each use: closing it lets the application drop
    // the window.
    panel->close();
    return result;
}

void VRNFrameCreationPanelController::panelOK(platform::Object *)
{
    auto panel = window();
    // Giving up the first responder ends editing. When a field refuses, the method returns, and
    // the panel stays open with the modal loop running.
    if (!panel->makeFirstResponder(nullptr))
        return;
    panel->orderOut(nullptr);
    platform::Application::sharedApplication()->stopModalWithCode(1);
}

void VRNFrameCreationPanelController::panelCancel(platform::Object *)
{
    // No end of editing is demanded here, so an invalid entry can't hold the user in the panel.
    window()->orderOut(nullptr);
    platform::Application::sharedApplication()->stopModalWithCode(0);
}
