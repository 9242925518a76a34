#pragma once

#include "AppKit/Dialogs/VRNDashEditor/VRNDashEditView.h"
#include "Documents/WindowController.h"
#include "Interface/Button.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TextField.h"

#include <array>
#include <functional>

class VRNDashEditor;

class VRNDashEditorDelegate
{
public:
    virtual ~VRNDashEditorDelegate() = default;
    // Every change while the sheet is open and its preview switch is on.
    virtual void dashDidChange(VRNDashEditor &editor) = 0;
};

// The sheet in which the user edits a dash pattern: four mark and gap pairs
// of number fields, buttons for 2, 4, 6 or 8 lengths, a switch that scales
// the pattern to the line width, a preview whose length ends and phase can
// be dragged, and a switch for the live preview on the document.
//
// The editor edits its own copy of the dash; on OK (return code 1) its owner
// takes `dash()`. A cancel (0) keeps the changes in the editor's dash: the
// owner restores its own state.
class VRNDashEditor : public platform::WindowController, public VRNDashEditViewDelegate
{
    PLATFORM_OBJECT(VRNDashEditor, platform::WindowController)

public:
    void init() override;

    VRNStrokeDashPtr dash() const { return m_dash; }
    // Stores a copy.
    void setDash(const VRNStrokeDashPtr &dash);
    VRNDashEditorDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNDashEditorDelegate *delegate) { m_delegate = delegate; }
    std::function<void(long)> completionBlock;

    // The preview's stroke.
    double lineWidth() { return editView()->lineWidth(); }
    void setLineWidth(double width) { editView()->setLineWidth(width); }
    platform::LineCapStyle lineCapStyle() { return editView()->lineCapStyle(); }
    void setLineCapStyle(platform::LineCapStyle style) { editView()->setLineCapStyle(style); }
    platform::LineJoinStyle lineJoinStyle() { return editView()->lineJoinStyle(); }
    void setLineJoinStyle(platform::LineJoinStyle style) { editView()->setLineJoinStyle(style); }
    platform::Color lineColor() { return editView()->lineColor(); }
    void setLineColor(const platform::Color &color) { editView()->setLineColor(color); }

    // Shows a copy of the dash (when given) in a sheet on the window; the
    // handler gets 1 for OK and 0 for Cancel. The window must not be null.
    void beginSheetWithDash(const VRNStrokeDashPtr &dash, const platform::WindowPtr &window,
                            std::function<void(long)> completionHandler);
    void reloadData();
    // Makes the pattern n lengths long (new lengths are 1) and shows it.
    void setDashCount(int count);
    void notifyDelegate();

    // Actions
    void ok(platform::Object *sender);
    void cancel(platform::Object *sender);
    void dashValueAction(platform::Object *sender);
    void dashScaleCheckboxAction(platform::Object *sender);
    void dashCountMatrixAction(platform::Object *sender);
    void dashDidChange(VRNDashEditView &view) override;

    // The controls, for the owner's tests and accessibility.
    std::shared_ptr<VRNDashEditView> editView();
    std::shared_ptr<platform::TextField> lengthField(int index);
    std::shared_ptr<platform::SegmentedControl> countButtons();
    std::shared_ptr<platform::Button> scaleCheckbox();
    std::shared_ptr<platform::Button> previewCheckbox();

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void endSheet(long code);

    VRNStrokeDashPtr m_dash;
    VRNDashEditorDelegate *m_delegate = nullptr;
    std::array<std::shared_ptr<platform::TextField>, 8> m_fields;
    std::shared_ptr<platform::SegmentedControl> m_countButtons;
    std::shared_ptr<platform::Button> m_scaleCheckbox;
    std::shared_ptr<platform::Button> m_previewCheckbox;
    std::shared_ptr<VRNDashEditView> m_editView;
};
