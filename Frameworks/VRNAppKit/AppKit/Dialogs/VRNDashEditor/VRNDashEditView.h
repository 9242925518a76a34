#pragma once

#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Interface/View.h"

#include <vector>

class VRNDashEditView;

class VRNDashEditViewDelegate
{
public:
    virtual ~VRNDashEditViewDelegate() = default;
    virtual void dashDidChange(VRNDashEditView &) {}
};

// The preview of a dash pattern on a line, with a handle under the end of
// every length and one for the phase; dragging a handle changes that length
// or the phase. Flipped.
class VRNDashEditView : public platform::View
{
    PLATFORM_OBJECT(VRNDashEditView, platform::View)

public:
    static constexpr int kPhaseHandle = 99;

    VRNDashEditView() = default;
    explicit VRNDashEditView(const platform::Rect &frame) : platform::View(frame) {}

    // The dash is shared with its editor: both edit the same object.
    VRNStrokeDashPtr dash() const { return m_dash; }
    void setDash(const VRNStrokeDashPtr &dash);
    platform::Color lineColor() const { return m_lineColor; }
    void setLineColor(const platform::Color &color);
    double lineWidth() const { return m_path.lineWidth(); }
    void setLineWidth(double width);
    platform::LineCapStyle lineCapStyle() const { return m_path.lineCapStyle(); }
    void setLineCapStyle(platform::LineCapStyle style);
    platform::LineJoinStyle lineJoinStyle() const { return m_path.lineJoinStyle(); }
    void setLineJoinStyle(platform::LineJoinStyle style);
    VRNDashEditViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNDashEditViewDelegate *delegate) { m_delegate = delegate; }

    // -1 none, a length's index, or kPhaseHandle.
    int selection() const { return m_selection; }
    double lineY() const;
    // The handles of the lengths and of the phase, as they are drawn now.
    void calcHandles();
    const std::vector<platform::Rect> &handles() const { return m_handles; }
    const platform::Rect &phaseHandle() const { return m_phaseHandle; }
    int mouseInHandle(const platform::Point &point);
    void calcDashForPoint(const platform::Point &point);

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    double handleScale() const;
    void drawHandles(platform::GraphicsContext &context);

    VRNStrokeDashPtr m_dash;
    platform::Color m_lineColor = platform::Color::deviceGray(0.5);
    platform::BezierPath m_path = [] {
        platform::BezierPath path;
        path.setLineWidth(5);
        return path;
    }();
    std::vector<platform::Rect> m_handles;
    int m_selection = -1;
    platform::Rect m_phaseHandle;
    VRNDashEditViewDelegate *m_delegate = nullptr;
};
