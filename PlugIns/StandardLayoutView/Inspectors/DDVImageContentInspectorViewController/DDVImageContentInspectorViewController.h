#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include <QList>
#include <QSizeF>
#include <QVariant>

#include <memory>
#include <vector>

class VRNColorProfile;
class VRNDPIPopUpButton;

namespace platform {
class PopUpButton;
}

// The image settings of the selected image frames: opacity, the pictures'
// blend mode, exposure and saturation (within the bounds the image handler
// gives: a value typed outside is set to the nearest bound), the resolution
// (a pop-up offering 72, 150, 300 and 600 pixels per inch: a choice scales
// the pictures in their frames to it), the colour profile the pictures are
// taken in, a button fitting the pictures proportionally, and an action
// pop-up: "Trace Outline…" opens the trace dialog for one selected frame
// whose picture has an alpha channel, "Adjust Image…" the image adjustment
// panel, and for one frame whose picture file has clipping paths, one item
// per path making it the frame's outline (one undo step). Every change is
// one undo step for all selected frames.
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

    void init() override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void showValues() override;

    // The resolutions the resolution pop-up offers (equal width and height).
    const std::vector<QSizeF> &dpiValues() const { return m_dpiValues; }
    // The installed output and display profiles of grey, RGB and CMYK
    // colour spaces that have a description, in the order installed;
    // rebuilt each time the sub-pane inspects objects.
    const QList<std::shared_ptr<VRNColorProfile>> &availableColorProfiles() const
    {
        return m_availableColorProfiles;
    }
    double minExposure() const { return m_minExposure; }
    double maxExposure() const { return m_maxExposure; }
    double minSaturation() const { return m_minSaturation; }
    double maxSaturation() const { return m_maxSaturation; }

    std::shared_ptr<VRNDPIPopUpButton> dpiPopup() const { return m_dpiPopup; }
    std::shared_ptr<platform::PopUpButton> colorProfilePopup() const { return m_profilePopup; }
    // The resolution the selected frames share, as the resolution pop-up
    // shows it (the multiple-values marker when they differ); setting it
    // sets every selected frame's resolution, one undo step.
    QVariant selectedEffectiveDPI() const;
    void setSelectedEffectiveDPI(const QVariant &value);
    // The action of the colour-profile pop-up.
    void changeColorProfile(platform::Object *sender);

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
    void updateAvailableColorProfiles();
    void showColorProfile();
    std::shared_ptr<platform::PopUpButton> m_actionButton;
    std::shared_ptr<VRNDPIPopUpButton> m_dpiPopup;
    std::shared_ptr<platform::PopUpButton> m_profilePopup;
    platform::ObjectPtr m_resolution;
    std::vector<QSizeF> m_dpiValues;
    QList<std::shared_ptr<VRNColorProfile>> m_availableColorProfiles;
    double m_minExposure = 0;
    double m_maxExposure = 0;
    double m_minSaturation = 0;
    double m_maxSaturation = 0;
};
