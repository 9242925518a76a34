#pragma once

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include <memory>

class DDVKeyPathWatcher;
class VRNNumberField;

namespace platform {
class PopUpButton;
} // namespace platform

// The editor of line stroke styles made by the default provider: the width
// and the colour of the stroke, for one or several stroke styles (their
// view models are the inspected objects). Each change is one undo step for
// all of them.
class DDVStrokeStyleEditor : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(DDVStrokeStyleEditor, VRNAbstractSubPaneViewController)

    DDVStrokeStyleEditor();
    ~DDVStrokeStyleEditor() override;
    void init() override;

    QString identifier() const override;
    bool supportsMultipleSelection() const override { return true; }
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const platform::ObjectPtr &document) override;

    std::shared_ptr<VRNNumberField> widthField() const { return m_width; }
    std::shared_ptr<platform::PopUpButton> colorPopup() const { return m_color; }

    void changeLineWidth(platform::Object *sender);
    void changeStrokeColor(platform::Object *sender);
    void showValues();

protected:
    void loadView() override;

private:
    void rebuildColorMenu();

    std::shared_ptr<VRNNumberField> m_width;
    std::shared_ptr<platform::PopUpButton> m_color;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
};
