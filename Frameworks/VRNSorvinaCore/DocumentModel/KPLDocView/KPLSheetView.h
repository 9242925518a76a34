#pragma once

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Geometry/BezierPath.h"

#include <optional>

class KPLDocController;
class KPLVectorShape;

// Drawing flags a sheet reads: guides shown, and printing (the off-screen
// flag of a display pass).
inline constexpr quint64 KPLDrawingShowsGuides = 0x1;
inline constexpr quint64 KPLDrawingPrinting = KPXDrawingOffScreen;

// One sheet of a document view: the paper as the screen shows it or the
// printer prints it, holding the spread views laid onto it by imposition.
// Its path bounds are the paper (trim); its work area holds the room for
// marks and bleeds. It draws the paper, the veil over the work area outside
// the paper, the bleed line, the smart guides and the printer's marks (cut,
// bleed and crop marks, colour bars, the info line) in the document's
// registration colour, and clips its content to the paper or the bleed
// when printing.
class KPLSheetView : public KPXAbstractView
{
    PLATFORM_OBJECT(KPLSheetView, KPXAbstractView)

    KPLSheetView() = default;

    static std::shared_ptr<KPLSheetView> sheetViewWithBounds(const platform::Rect &bounds,
                                                             const VRNTransformPrefixPtr &prefix);
    void init() override;

    quint64 defaultEditState() const override { return 1; }

    // ---- Structure
    // The subviews that are spread (page container) views, in order.
    QList<KPXAbstractViewPtr> pageContainerViews() const;
    // The views in focus of every spread view, each once.
    QList<KPXAbstractViewPtr> pageContainerLayerViewsInFocus() const;
    // The selected or edited frame views of the layers in focus get the
    // edit state.
    void setEditStateOfSelectedFrameViewsTo(quint64 editState);
    bool isCoverSheetView() const;
    QList<KPXAbstractViewPtr> selectedItemsWithSearchFlags(quint64 searchFlags) const
    {
        return selectedSubviewsWithSearchFlags(searchFlags);
    }

    // ---- Print marks
    const std::optional<VRNPrintMarksInfo> &printMarksInfo() const { return m_printMarksInfo; }
    // A new info widens the work area to its mark area and bleeds (it never
    // shrinks here); the bleed box follows.
    void setPrintMarksInfo(const std::optional<VRNPrintMarksInfo> &info);
    void updateBleedBoxShape();
    const std::shared_ptr<KPLVectorShape> &bleedBoxShape() const { return m_bleedBoxShape; }
    // The path bounds grown by the bleeds (the path bounds without marks).
    platform::Rect bleedBox() const;

    // ---- Smart guides
    const QList<platform::BezierPath> &smartGuides() const { return m_smartGuidePaths; }
    void addSmartGuidePath(const platform::BezierPath &path);
    void removeAllSmartGuides();

    // ---- Snapping state, set by the document view before each snap.
    quint64 snappingFlags() const { return m_snappingFlags; }
    void setSnappingFlags(quint64 flags) { m_snappingFlags = flags; }
    quint64 snapType() const { return m_snapType; }
    void setSnapType(quint64 type) { m_snapType = type; }
    bool centerSmartGuidesEnabled() const { return m_centerSmartGuides; }
    void setCenterSmartGuidesEnabled(bool on) { m_centerSmartGuides = on; }
    bool edgeSmartGuidesEnabled() const { return m_edgeSmartGuides; }
    void setEdgeSmartGuidesEnabled(bool on) { m_edgeSmartGuides = on; }
    QList<VRNGrabpointRepresentationPtr> itemsToSnap() const { return m_itemsToSnap; }
    void setItemsToSnap(const QList<VRNGrabpointRepresentationPtr> &items)
    {
        m_itemsToSnap = items;
    }

    // ---- Drawing
    void setToContext(VRNContext &context) override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;
    void addClip() override;
    void drawDocumentDomainHelplinesInRect(const platform::Rect &rect, quint64 flags, int phase);
    // The marks of the print marks info; the arguments do not change them.
    void drawMarks(const platform::Rect &rect, quint64 flags);

private:
    void drawCutMarks(const platform::Rect &trim) const;
    void drawBleedMarks(const platform::Rect &trim) const;
    void drawCropMarks(const platform::Rect &trim) const;
    void drawColorBars(const platform::Rect &trim, const platform::Color &registration) const;
    void drawInfoLine(const platform::Rect &trim, const platform::Color &registration,
                      KPLDocController *viewModel) const;
    void strokeMark(const platform::BezierPath &path) const;

    QList<platform::BezierPath> m_smartGuidePaths;
    std::optional<VRNPrintMarksInfo> m_printMarksInfo;
    QList<VRNGrabpointRepresentationPtr> m_itemsToSnap;
    std::shared_ptr<KPLVectorShape> m_bleedBoxShape;
    quint64 m_snappingFlags = 0;
    platform::Point m_initialSnapPoint;
    quint64 m_snapType = 0;
    bool m_centerSmartGuides = false;
    bool m_edgeSmartGuides = false;
};

using KPLSheetViewPtr = std::shared_ptr<KPLSheetView>;

// The document view model of the drawing pass running on this thread (the
// current drawing context's), or null.
std::shared_ptr<KPLDocController> KPLDocControllerOfCurrentDrawing();
