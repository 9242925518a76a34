#pragma once

#include "Interface/Panel.h"
#include "Interface/Window.h"

// The floating window of an inspector panel. It takes the keyboard when the
// user asks for it (takeKeyboard), and gives it back to the inspected window
// with Escape: a field being edited takes the first Escape (it restores its
// value), the next one leaves the panel.
class VRNInspectorPanel : public platform::Panel
{
    PLATFORM_OBJECT(VRNInspectorPanel, platform::Panel)

    VRNInspectorPanel() = default;
    VRNInspectorPanel(const platform::Rect &contentRect, unsigned styleMask);
    void init() override;
    bool canBecomeKeyWindow() const override { return true; }
    // The panel shown and key, the first control of its key-view loop with
    // the keyboard (a field starts editing, its text all selected).
    void takeKeyboard();
    // The keyboard back to the inspected window (the main window), when
    // there is one.
    void cancelOperation(platform::Object *) override;
    // A view inside a table cell becomes first responder only while the panel
    // is key, so that a click into a table of a panel in the background does
    // not start editing a cell.
    bool makeFirstResponder(const std::shared_ptr<platform::Responder> &responder) override;
    // The nearest superview (starting with the direct one) that is a table
    // cell view, else null.
    static platform::View *enclosingTableCellView(const platform::View &view);
    // The selected inspector under "inspectorIdentifier"; the state of every
    // pane view (its "collapsed") under "paneStates", by inspector and pane
    // identifier.
    QVariantMap encodeRestorableState() const override;
    void restoreState(const QVariantMap &state) override;
    // The small close button at the left end of the title bar.
    std::shared_ptr<platform::View> closeButton() const { return m_closeButton; }

private:
    std::shared_ptr<platform::View> m_closeButton;
};
