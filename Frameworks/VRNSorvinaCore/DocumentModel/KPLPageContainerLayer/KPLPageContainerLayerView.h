#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"

class KPLPageContainerLayerController;
namespace platform {
enum class BlendMode;
}

// The view of one layer container of a spread. It draws nothing itself; its
// subviews draw the layer's items. A layer with a blend mode other than
// normal draws its items as one group (a transparency layer), and a protected
// layer offers nothing to hit testing.
class KPLPageContainerLayerView : public KPLContentRepresentationView
{
    PLATFORM_OBJECT(KPLPageContainerLayerView, KPLContentRepresentationView)

    KPLPageContainerLayerView() = default;

    KPLPageContainerLayerController *layerController() const;
    // The controller, then the open edit state.
    void setController(const std::shared_ptr<KPLController> &controller) override;

    void drawRect(const platform::Rect &, quint64, int) override {}
    void displayWillBegin(quint64 flags, int phase) override;
    void displayDidEnd(quint64 flags, int phase) override;
    // The frame views among the subviews (every subview until frames register
    // their view class).
    QList<KPXAbstractViewPtr> subviewsInFocus() const override;
    QList<KPXAbstractViewPtr> hitableSubviews() const override;
    platform::Rect recalcEditOversize() override;
    void invalidateOversizes() override;
    // The representation under "PageContainerLayerRepresentation".
    void setToContext(VRNContext &context) override;
    // Asked while items are dragged: whether the subview's extent with its
    // work area leaves this view's bounds with work area.
    bool isSubviewOutOfBounds(const KPXAbstractView *subview) const override;
    QString description() const override;

    // The class of the frame views (registered by the frames).
    static void setFrameViewClass(const platform::Class *cls);

private:
    platform::BlendMode blendMode() const;
    bool m_inTransparencyLayer = false;
};
