#pragma once

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include <memory>

class DDVKeyPathWatcher;
class VRNNumberField;

// The editor of shadow fill styles made by the default provider: the drop
// shadow's blur radius and offsets, for one or several shadow fill styles
// (their view models are the inspected objects). Each change is one undo
// step for all of them.
class DDVShadowStyleEditor : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(DDVShadowStyleEditor, VRNAbstractSubPaneViewController)

    DDVShadowStyleEditor();
    ~DDVShadowStyleEditor() override;
    void init() override;

    QString identifier() const override;
    bool supportsMultipleSelection() const override { return true; }
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    // 0 blur radius, 1 horizontal offset, 2 vertical offset.
    std::shared_ptr<VRNNumberField> field(int index) const
    {
        return index >= 0 && index < 3 ? m_fields[index] : nullptr;
    }

    // The sender's tag names the value (as field()).
    void changeShadowValue(platform::Object *sender);
    void showValues();

protected:
    void loadView() override;

private:
    std::shared_ptr<VRNNumberField> m_fields[3];
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
};
