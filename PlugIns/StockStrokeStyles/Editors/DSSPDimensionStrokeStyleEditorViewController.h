#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

class KPLGenericStyleManager;
class VRNKPLTextStyleManagerViewModel;

namespace platform {
class PopUpButton;
}

// The editor of dimension lines (style 1): the plain stroke's rows, then
// the text style of the measurement, whether it shows its unit and its
// tolerance. Each inspected style whose group ends with a dimension stroke
// becomes that stroke's view model.
class DSSPDimensionStrokeStyleEditorViewController
    : public VRNDefaultStrokeStyleInspectorViewController
{
    PLATFORM_OBJECT(DSSPDimensionStrokeStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPDimensionStrokeStyleEditorViewController() = default;

    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const platform::ObjectPtr &document) override;

    // The text styles of the inspected document (of the application without
    // one).
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> textStyleManagerViewModel() const
    {
        return m_textStyles;
    }
    std::shared_ptr<platform::PopUpButton> textStylePopUp() const { return m_textStylePopUp; }
    std::shared_ptr<platform::Button> showUnitCheckbox() const { return m_showUnit; }

    void changeTextStyle(platform::Object *sender);

protected:
    double ownControlsHeight() const override { return 3 * 28; }
    void addOwnControls(platform::View &view, double top) override;

private:
    void rebuildTextStyleMenu();
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> m_textStyles;
    std::shared_ptr<platform::PopUpButton> m_textStylePopUp;
    std::shared_ptr<platform::Button> m_showUnit;
    std::shared_ptr<platform::Button> m_showTolerance;
};
