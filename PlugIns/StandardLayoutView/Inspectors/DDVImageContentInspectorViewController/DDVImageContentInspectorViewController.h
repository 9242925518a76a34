#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include <memory>

namespace platform {
class PopUpButton;
}

// The image settings of the selected image frames: opacity, exposure and
// saturation, and an action pop-up: "Trace Outline…" opens the trace dialog
// for one selected frame whose picture has an alpha channel, "Adjust
// Image…" the image adjustment panel.
class DDVImageContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVImageContentInspectorViewController, DDVContentSubPane)

    enum ActionTag : long { ActionTitleTag = 0, TraceImageTag = 1, AdjustImageTag = 2 };

    DDVImageContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVImageContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return true; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLImageFrameTypeHandler");
    }

    void showValues() override;

    // One frame is selected whose picture has an alpha channel.
    virtual bool canTraceImage() const;
    void traceImage(platform::Object *sender);
    // Shows the image adjustment panel.
    void adjustImage(platform::Object *sender);
    void performActionItem(platform::Object *sender);

protected:
    void loadView() override;

private:
    std::shared_ptr<platform::PopUpButton> m_actionButton;
};
