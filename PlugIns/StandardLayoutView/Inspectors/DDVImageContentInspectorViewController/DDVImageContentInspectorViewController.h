#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include <memory>

namespace platform {
class PopUpButton;
}

// The image settings of the selected image frames: opacity, exposure and
// saturation, a button fitting the pictures proportionally, and an action
// pop-up: "Trace Outline…" opens the trace dialog for one selected frame
// whose picture has an alpha channel, "Adjust Image…" the image adjustment
// panel, and for one frame whose picture file has clipping paths, one item
// per path making it the frame's outline (one undo step).
class DDVImageContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVImageContentInspectorViewController, DDVContentSubPane)

    enum ActionTag : long {
        ActionTitleTag = 0,
        TraceImageTag = 1,
        AdjustImageTag = 2,
        // Clipping path i: ClippingPathTag + i.
        ClippingPathTag = 100
    };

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
    // The frame's outline becomes the clipping path at that index of its
    // picture file, fitted to the picture; false when there is none.
    bool setOutlinePath(qint64 index);
    std::shared_ptr<platform::PopUpButton> actionButton() const { return m_actionButton; }

protected:
    void loadView() override;

private:
    void updateClippingPathItems();
    std::shared_ptr<platform::PopUpButton> m_actionButton;
};
