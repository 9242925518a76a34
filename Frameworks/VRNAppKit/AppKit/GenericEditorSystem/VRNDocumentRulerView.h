#pragma once

#include "Interface/View.h"

#include <QList>

// A ruler beside a document scroll view: ticks every 10 points of the
// document view, longer ones every 100 (coarser steps when the view is zoomed
// far out), and the ruler lines that mark an extent
// while objects are created or grab points are dragged. Locations are in the
// ruler's own coordinates along its length.
class VRNDocumentRulerView : public platform::View
{
    PLATFORM_OBJECT(VRNDocumentRulerView, platform::View)

    static constexpr double Thickness = 18;

    VRNDocumentRulerView() = default;
    // horizontal: lies above the document and measures x.
    VRNDocumentRulerView(const platform::Rect &frame, bool horizontal);
    bool isFlipped() const override { return true; }
    bool isHorizontal() const { return m_horizontal; }
    // The view whose coordinates the ticks count (the document view).
    void setClientView(const std::shared_ptr<platform::View> &view) { m_client = view; }

    // Moves a ruler line; -1 as from draws a new line, -1 as to erases one.
    void moveRulerline(double from, double to);
    const QList<double> &rulerlineLocations() const { return m_lines; }

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    bool m_horizontal = true;
    std::weak_ptr<platform::View> m_client;
    QList<double> m_lines;
};
