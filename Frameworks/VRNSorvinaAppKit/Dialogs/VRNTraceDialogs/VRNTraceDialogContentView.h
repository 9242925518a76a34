#pragma once

#include "Geometry/BezierPath.h"
#include "Interface/View.h"

#include <QImage>

// The trace dialog's preview: a checkerboard, the picture centred at its own
// size, and the traced outline (in the picture's pixel grid, y down) filled
// in half-transparent red over it. Main thread.
class VRNTraceDialogContentView : public platform::View
{
    PLATFORM_OBJECT(VRNTraceDialogContentView, platform::View)

    VRNTraceDialogContentView() = default;
    explicit VRNTraceDialogContentView(const platform::Rect &frame) : platform::View(frame) {}

    const QImage &traceImage() const { return m_traceImage; }
    void setTraceImage(const QImage &image);
    const platform::BezierPath &tracedPath() const { return m_tracedPath; }
    void setTracedPath(const platform::BezierPath &path);
    // Where the picture is drawn, in the view's coordinates.
    platform::Rect imageRect() const;

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    QImage m_traceImage;
    platform::BezierPath m_tracedPath;
};
