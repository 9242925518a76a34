#pragma once

#include "Foundation/Coding.h"
#include "Geometry/AffineTransform.h"
#include "Interface/Control.h"
#include "Interface/Event.h"

#include <array>

// A 3 x 3 grid of the points of an object's bounding box (corners, edge
// middles, centre) from which the user picks the reference point of the
// selection. The grid turns with the object's angle and mirrors with its
// flips, so each point shows where that handle of the transformed object
// lies. Single-point mode shows one point only.
//
// The value is the handle index of a rectangle's nine points: 0 top middle,
// 1 left middle, 2 bottom middle, 3 right middle, 4 top-left, 5 top-right,
// 6 bottom-right, 7 bottom-left, 8 centre; -1 means none.
//
// Coordinates are not flipped (y grows upward); the grid is drawn at fixed
// positions and needs a control of at least 45 x 45.
class VRNReferencePointSelectorCell : public platform::Cell, public platform::Coding
{
    PLATFORM_OBJECT(VRNReferencePointSelectorCell, platform::Cell)

public:
    void init() override;

    // The grid cells (7 x 7) of the nine points before rotation and mirroring.
    static const std::array<platform::Rect, 9> &rectList();

    // Integers 0 to 8 and -1 are kept, other integers become -1; a real above
    // 8 becomes -1, else it is truncated and a negative result becomes -1.
    void setObjectValue(const QVariant &value) override;
    long referencePoint() const { return integerValue(); }
    void setReferencePoint(long point) { setIntegerValue(point); }
    int compare(const VRNReferencePointSelectorCell &other) const;

    double angle() const { return m_angle; }
    void setAngle(double degrees);
    bool horizontalFlipped() const { return m_horizontalFlipped; }
    void setHorizontalFlipped(bool flipped);
    bool verticalFlipped() const { return m_verticalFlipped; }
    void setVerticalFlipped(bool flipped);
    bool singlePointMode() const { return m_singlePointMode; }
    void setSinglePointMode(bool on);

    std::shared_ptr<VRNReferencePointSelectorCell> copy() const;

    // Grid coordinates to control coordinates.
    platform::AffineTransform gridTransform() const;
    // The point index under a point of the control, or -1.
    int indexAtPoint(const platform::Point &point) const;

    // Follows the mouse from the mouse-down event until the button goes up
    // or the pointer leaves the cells, selecting the cell under it.
    bool trackMouse(const platform::Event &mouseDown, platform::Control &control);
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;

    // Only the index is archived; a decoded cell starts from the defaults.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void changed();
    double m_angle = 0;
    bool m_horizontalFlipped = false;
    bool m_verticalFlipped = false;
    bool m_singlePointMode = false;
};

class VRNReferencePointSelector : public platform::Control
{
    PLATFORM_OBJECT(VRNReferencePointSelector, platform::Control)

public:
    VRNReferencePointSelector() = default;
    explicit VRNReferencePointSelector(const platform::Rect &frame) : platform::Control(frame) {}
    void init() override;

    std::shared_ptr<VRNReferencePointSelectorCell> selectorCell() const;
    long referencePoint() const { return selectorCell()->referencePoint(); }
    void setReferencePoint(long point) { selectorCell()->setReferencePoint(point); }
    double angle() const { return selectorCell()->angle(); }
    void setAngle(double degrees) { selectorCell()->setAngle(degrees); }
    bool horizontalFlipped() const { return selectorCell()->horizontalFlipped(); }
    void setHorizontalFlipped(bool on) { selectorCell()->setHorizontalFlipped(on); }
    bool verticalFlipped() const { return selectorCell()->verticalFlipped(); }
    void setVerticalFlipped(bool on) { selectorCell()->setVerticalFlipped(on); }
    bool singlePointMode() const { return selectorCell()->singlePointMode(); }
    void setSinglePointMode(bool on) { selectorCell()->setSinglePointMode(on); }

    bool isFlipped() const override { return false; }
    bool acceptsFirstMouse(const platform::Event *event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

protected:
    void updateWidgetFromCell() override { setNeedsDisplay(true); }
};
