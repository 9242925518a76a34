#pragma once

#include "DocumentModel/KPLFrameController/KPLFrameView.h"

#include <optional>

class KPLPageContainerLayerView;

// The view of a master frame. It draws as a frame view without the frame
// help lines flag, clips the master's contents to the page plus the print
// bleed (the leftmost master frame of a spread takes the left bleed, the
// rightmost the right one, every one top and bottom), and is searched into
// only with search flag 0x800. Text on master pages finds the layout page
// it is shown on through enclosingMasterFrameView().
class KPLMasterFrameView : public KPLFrameView
{
    PLATFORM_OBJECT(KPLMasterFrameView, KPLFrameView)

    KPLMasterFrameView() = default;

    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;
    bool allowSearchInSubviewsWithSearchFlags(quint64 searchFlags) const override
    {
        return (searchFlags & 0x800) != 0;
    }
    // Stores the master frame under "MasterFrameRepresentation", and nothing
    // else.
    void setToContext(VRNContext &context) override;
    void addClip() override;
    // The rectangle addClip clips to (view coordinates), given the bleeds;
    // null when nothing is clipped.
    std::optional<platform::Rect> clipRectWithBleeds(double left, double top, double right,
                                                     double bottom) const;
    // The view of the master's layer container, or null.
    std::shared_ptr<KPLPageContainerLayerView> masterPageContainerLayerView() const;
    // Orders by the x origin of the transformed bounds.
    static bool compareByXPos(const KPXAbstractView &a, const KPXAbstractView &b);
    // The nearest view above the given one that is a master frame view.
    static std::shared_ptr<KPLMasterFrameView>
    enclosingMasterFrameView(const KPXAbstractView &view);
};
