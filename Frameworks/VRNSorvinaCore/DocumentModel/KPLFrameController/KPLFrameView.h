#pragma once

#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLView/VRNSnapTo.h"

class KPLFrameController;
class KPLFrameRepresentation;

// Drawing flags the frame view reads.
inline constexpr quint64 KPXDrawingShowsFrameHelpLines = 0x40;
inline constexpr quint64 KPXDrawingForOutput = 0x10000000;

// The view of a frame. After the frame itself (phase 1) it draws the frame's
// help lines in the colour of its layer: the outline, a cross over an empty
// frame, while selected the wrap and inflow paths at half strength, and
// while its points are edited the handles of the outline's curves. Help
// lines show with drawing flag 0x40, or without it while the frame is being
// dragged; never in output (flag 0x10000000).
//
// Its edit extent includes the wrap path while selected, and it offers
// smart-guide snapping to the frame's edges and centre (points in the
// view's coordinates).
class KPLFrameView : public KPLShapeRepresentationView, public VRNSnapToSmartGuidesService
{
    PLATFORM_OBJECT(KPLFrameView, KPLShapeRepresentationView)

    KPLFrameView() = default;

    KPLFrameController *frameController() const;
    std::shared_ptr<KPLFrameRepresentation> frameRepresentation() const;

    // Stores the frame under "FrameRepresentation".
    void setToContext(VRNContext &context) override;
    // The enclosing sheet view and spread view, or null.
    KPXAbstractViewPtr sheetView() const { return enclosingSheetView(); }
    KPXAbstractViewPtr pageContainerView() const { return enclosingPageContainerView(); }
    QString description() const override;
    platform::Rect recalcEditOversize() override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;

    // ---- Snapping (flags 64 and 128: smart guides)
    static quint64 supportedSnappingFlags() { return 192; }
    KPXAbstractView *associatedView() override { return this; }
    bool shouldSnap(const VRNSnapTo *performer, quint64 snappingFlags) const override;
    // Frames offer no plain snap points.
    unsigned findSnapPoint(const VRNSnapTo &, platform::Point &, const platform::Rect *, unsigned,
                           double) override
    {
        return 0;
    }
    // The edges (with edge guides) and the centre (with centre guides, only
    // when strictly nearer than the best edge) within the padding.
    unsigned findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                const platform::Rect *rect, unsigned snapType,
                                double padding) override;

protected:
    // The help lines of phase 1.
    void drawFrameHelpLines(quint64 flags);
};
