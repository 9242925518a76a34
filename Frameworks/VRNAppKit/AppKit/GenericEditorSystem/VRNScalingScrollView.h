#pragma once

#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

namespace platform {
class Cursor;
}

class VRNDocumentEditorDocumentView;

// A scroll view that magnifies, between 0.1 and 100: zoom actions and
// Ctrl+wheel (the platform's Control modifier) keep the centre of the visible
// document area in place.
class VRNScalingScrollView : public VRNScrollView
{
    PLATFORM_OBJECT(VRNScalingScrollView, VRNScrollView)

    static constexpr double MinimumMagnification = 0.1;
    static constexpr double MaximumMagnification = 100;

    VRNScalingScrollView() = default;
    explicit VRNScalingScrollView(const platform::Rect &frame) : VRNScrollView(frame) {}

    // The centre of the visible document rectangle.
    platform::Point currentCenterPoint() const;
    // Clamped to the limits; the centre stays.
    virtual void setMagnificationPreserveCenter(double magnification, bool preserveCenter);
    double effectiveMagnification() const { return platform::ScrollView::magnification(); }

    // 1 / doubled (1 from about 0.5) / halved (1 from about 2).
    void zoomToActualSize(platform::Object *sender);
    void zoomIn(platform::Object *sender);
    void zoomOut(platform::Object *sender);
    static double zoomedInMagnification(double magnification);
    static double zoomedOutMagnification(double magnification);

    void scrollWheel(const platform::Event &event) override;
};

// The scroll view of a document pane: tells its document view of every change
// of magnification and converts between magnification and the zoom factor
// the user sees.
class VRNDocumentEditorScrollView : public VRNScalingScrollView
{
    PLATFORM_OBJECT(VRNDocumentEditorScrollView, VRNScalingScrollView)

    VRNDocumentEditorScrollView() = default;
    explicit VRNDocumentEditorScrollView(const platform::Rect &frame) : VRNScalingScrollView(frame)
    {
    }

    void setMagnificationPreserveCenter(double magnification, bool preserveCenter) override;
    // The cursor over the document area: the document view shows it over
    // its visible part; null leaves the arrow.
    std::shared_ptr<platform::Cursor> documentCursor() const { return m_documentCursor; }
    void setDocumentCursor(const std::shared_ptr<platform::Cursor> &cursor);
    void setDocumentMagnification(double magnification);
    void setDocumentMagnification(double magnification, const platform::Point &centeredAtPoint);
    void magnifyToFitRect(const platform::Rect &rect);

    // magnification x backing scale / (screen resolution / 72), and back.
    double zoomFactorForMagnification(double magnification) const;
    double magnificationForZoomFactor(double zoomFactor) const;
    // The two factors, for the current screen (overridable for tests).
    virtual double backingScaleFactor() const;
    virtual double screenResolutionScaleFactor() const;

private:
    void tellDocumentView();
    std::shared_ptr<platform::Cursor> m_documentCursor;
};

namespace VRNAppKit {
VRNScalingScrollView *enclosingScalingScrollView(const platform::View &view);
} // namespace VRNAppKit
