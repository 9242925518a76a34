#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "Interface/ControlTextEditingDelegate.h"

class VRNKPLTextStyleManagerViewModel;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The editor of text along the path (style 4): the plain stroke's rows act
// on the group's plain stroke; below them the text, which follows every
// keystroke, and its text style. Each inspected style becomes the view
// model of its whole rasterizer group.
class DSSPPathTextStrokeStyleEditorViewController
    : public VRNDefaultStrokeStyleInspectorViewController,
      public platform::ControlTextEditingDelegate
{
    PLATFORM_OBJECT(DSSPPathTextStrokeStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPPathTextStrokeStyleEditorViewController() = default;

    // "selection.strokeRasterizerViewModel".
    QString baseKeyPath() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const platform::ObjectPtr &document) override;

    std::shared_ptr<VRNKPLTextStyleManagerViewModel> textStyleManagerViewModel() const
    {
        return m_textStyles;
    }
    std::shared_ptr<platform::TextField> textField() const { return m_text; }
    std::shared_ptr<platform::PopUpButton> textStylePopUp() const { return m_textStylePopUp; }

    void changeText(platform::Object *sender);
    void changeTextStyle(platform::Object *sender);
    void controlTextDidChange(platform::Control &control, platform::TextView &editor) override;

protected:
    double ownControlsHeight() const override { return 2 * 28; }
    void addOwnControls(platform::View &view, double top) override;

private:
    void rebuildTextStyleMenu();
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> m_textStyles;
    std::shared_ptr<platform::TextField> m_text;
    std::shared_ptr<platform::PopUpButton> m_textStylePopUp;
};
