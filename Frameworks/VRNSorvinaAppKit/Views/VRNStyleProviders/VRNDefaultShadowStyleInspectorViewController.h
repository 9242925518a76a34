#pragma once

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/QORAppKitExtensions/QORBindings.h"

#include <memory>

class KPLDoc;
class VRNCircleSlider;
class VRNKPLColorManagerViewModel;
class VRNNumberField;

namespace platform {
class ComboBox;
}

// The editor of plain shadows, shown in the shadow pane for the styles of
// VRNDefaultShadowStyleProvider: blur, offsets and opacity, the direction
// of the shadow on a dial and its shear, for one or several shadow fill
// styles. Each inspected style becomes the view model of its group's last
// rasterizer when that is a drop shadow (or a kind of it); every change is
// one undo step for all of them.
class VRNDefaultShadowStyleInspectorViewController : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(VRNDefaultShadowStyleInspectorViewController, VRNAbstractSubPaneViewController)

    VRNDefaultShadowStyleInspectorViewController();
    ~VRNDefaultShadowStyleInspectorViewController() override;

    QString identifier() const override;
    bool supportsMultipleSelection() const override { return true; }
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const platform::ObjectPtr &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_documentModel; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    // The fields: 0 blur radius, 1 horizontal offset, 2 vertical offset,
    // 3 opacity.
    std::shared_ptr<VRNNumberField> field(int index) const
    {
        return index >= 0 && index < FieldCount ? m_fields[index] : nullptr;
    }
    std::shared_ptr<VRNCircleSlider> shadowAngleSlider() const { return m_angle; }
    std::shared_ptr<platform::ComboBox> shearTextField() const { return m_shear; }

    // The sender's tag names the field.
    void changeShadowValue(platform::Object *sender);
    void changeShear(platform::Object *sender);

protected:
    void loadView() override;

private:
    static constexpr int FieldCount = 4;
    bool writeValue(const QString &key, const QVariant &value);

    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<VRNNumberField> m_fields[FieldCount];
    std::shared_ptr<VRNCircleSlider> m_angle;
    std::shared_ptr<platform::ComboBox> m_shear;
    QORBindings m_bindings;
};
