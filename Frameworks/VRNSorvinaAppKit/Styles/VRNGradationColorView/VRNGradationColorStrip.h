#pragma once

#include "Styles/VRNGradationColorView/VRNGradationColorMarker.h"

#include "Geometry/Rect.h"

#include <QList>

#include <functional>

class KPLColor;
class VRNKPLGradationColorViewModel;

// What the gradation strip shows and how it answers the mouse, without the
// widget: the bar, a colour-stop marker below it for each stop and an
// emphasis marker above it between every two neighbouring stops (n stops
// give n + (n - 1) markers, colour stops and emphases alternating). Clicking
// selects a marker, dragging moves it, dragging a stop's marker down out of
// the strip removes the stop (while the gradation keeps at least one), and
// clicking the empty band below the bar adds a stop with the colour the
// delegate gives. Every change goes through the gradation's view models, so
// each is an undoable command.
//
// Coordinates are the view's, y growing upwards. A stop's position stays in
// [0, 1] and an emphasis in [0.1, 0.9], also for a stop dragged out and back
// in. Main thread.
class VRNGradationColorStrip
{
public:
    static constexpr double MinimumEmphasis = 0.1f;
    static constexpr double MaximumEmphasis = 0.9f;

    VRNGradationColorStrip();

    void setBounds(const platform::Rect &bounds) { m_bounds = bounds; }
    const platform::Rect &bounds() const { return m_bounds; }
    static platform::Size markerSize() { return {10, 12}; }

    std::shared_ptr<VRNKPLGradationColorViewModel> gradationColorViewModel() const
    {
        return m_viewModel;
    }
    void setGradationColorViewModel(const std::shared_ptr<VRNKPLGradationColorViewModel> &vm);

    // Rebuilds the markers from the view model's stops, keeping the selected
    // and the dragged marker where their stop is still there.
    void rebuildMarkers();
    const QList<VRNGradationColorMarkerPtr> &markers() const { return m_markers; }

    VRNGradationColorMarkerPtr selectedMarker() const { return m_selected; }
    void selectMarker(const VRNGradationColorMarkerPtr &marker);
    std::shared_ptr<VRNKPLColorRepresentationViewModel>
    selectedColorRepresentationViewModel() const;
    // The selected stop's position, or the selected emphasis; 0 without
    // selection. Setting it is clamped to the limits and written through the
    // selected stop's view model.
    double currentMarkerPosition() const;
    void setCurrentMarkerPosition(double position);
    double minCurrentMarkerPosition() const;
    double maxCurrentMarkerPosition() const;

    // ---- Geometry
    platform::Rect barRect() const;
    platform::Rect colorMarkerArea() const;
    platform::Rect rectForMarker(const VRNGradationColorMarker &marker) const;
    platform::Point hotSpotOfMarker(const VRNGradationColorMarker &marker) const;
    VRNGradationColorMarkerPtr markerAtPoint(const platform::Point &point) const;

    // ---- The mouse. mouseDown answers false where the view beeps.
    bool mouseDown(const platform::Point &point);
    void mouseDragged(const platform::Point &location, double deltaX, double deltaY);
    void mouseUp();
    bool isDragging() const { return m_dragging; }
    VRNGradationColorMarkerPtr draggedMarker() const { return m_dragged; }

    // The delegate: the colour of a new stop at a position of the bar (a
    // fraction) of the given width; none when it answers null.
    std::function<std::shared_ptr<KPLColor>(double position, double width)> colorForPosition;
    std::function<void(const std::shared_ptr<VRNKPLColorRepresentationViewModel> &)>
        selectionDidChange;
    // Told whenever the strip must be drawn again.
    std::function<void()> needsDisplay;

private:
    qsizetype indexOfMarker(const VRNGradationColorMarker *marker) const;
    double emphasisForOrigin(double x, const VRNGradationColorMarker &marker) const;
    bool isDraggedMarkerDeleted() const;
    void redraw() const
    {
        if (needsDisplay)
            needsDisplay();
    }

    platform::Rect m_bounds;
    std::shared_ptr<VRNKPLGradationColorViewModel> m_viewModel;
    QList<VRNGradationColorMarkerPtr> m_markers;
    VRNGradationColorMarkerPtr m_selected;
    bool m_dragging = false;
    VRNGradationColorMarkerPtr m_dragged;
    platform::Point m_draggedPosition;
};
