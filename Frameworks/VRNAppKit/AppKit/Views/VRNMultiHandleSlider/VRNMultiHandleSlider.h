#pragma once

#include "Graphics/Image.h"
#include "Interface/Event.h"
#include "Interface/View.h"
#include "Runtime/Object.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// One handle of a multi-handle slider: its position on the track (ratio 0 at
// the left end, 1 at the right end), the conversions between ratio and the
// value it stands for, and whether it may pass its constrained neighbours.
class VRNSliderHandle : public platform::Object
{
    PLATFORM_OBJECT(VRNSliderHandle, platform::Object)

public:
    using Conversion = std::function<float(float)>;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    float curRatio() const { return m_curRatio; }
    void setCurRatio(float ratio) { m_curRatio = ratio; }
    bool constrainSlidingRange() const { return m_constrain; }
    void setConstrainSlidingRange(bool on) { m_constrain = on; }
    const platform::Image &handleImage() const { return m_image; }
    void setHandleImage(const platform::Image &image) { m_image = image; }
    std::shared_ptr<platform::View> handleView() const { return m_view.lock(); }
    void setHandleView(const std::shared_ptr<platform::View> &view) { m_view = view; }
    // Ratio to value; none: the value is the ratio.
    void setValueBlock(Conversion block) { m_valueBlock = std::move(block); }
    // Value to ratio; none: the ratio is the value.
    void setInvValueBlock(Conversion block) { m_invValueBlock = std::move(block); }

    float curValue() const { return m_valueBlock ? m_valueBlock(m_curRatio) : m_curRatio; }
    float ratioForValue(float value) const
    {
        return m_invValueBlock ? m_invValueBlock(value) : value;
    }

private:
    Conversion m_valueBlock;
    Conversion m_invValueBlock;
    bool m_constrain = true;
    float m_curRatio = 0;
    QString m_name;
    platform::Image m_image;
    std::weak_ptr<platform::View> m_view; // the slider owns the view
};
using VRNSliderHandlePtr = std::shared_ptr<VRNSliderHandle>;

// A horizontal slider with any number of named handles on one track (the
// black, mid and white points of a levels adjustment). Each handle converts
// its position to its value with its own blocks; constrained handles do not
// pass each other. The owner hears the values of all handles, keyed by name,
// during a drag (continuous) or once at its end.
//
// Handles move on the ticks of the drag (every 0.05 s) to the last pointer
// position, and to the release position when the button goes up.
// Coordinates are not flipped.
class VRNMultiHandleSlider : public platform::View
{
    PLATFORM_OBJECT(VRNMultiHandleSlider, platform::View)

public:
    static constexpr double kHandleWidth = 13;
    static constexpr double kHandleHeight = 14;
    static constexpr long kHandleTag = 1002;

    VRNMultiHandleSlider() = default;
    explicit VRNMultiHandleSlider(const platform::Rect &frame) : platform::View(frame) {}

    void addHandle(const QString &name, const platform::Image &image, float initRatio,
                   VRNSliderHandle::Conversion valueBlock = {},
                   VRNSliderHandle::Conversion invValueBlock = {});
    VRNSliderHandlePtr handle(const QString &name) const;
    // 0 for an unknown name.
    float ratioOfHandle(const QString &name) const;
    // Places the handle; records and reports nothing.
    void setRatio(float ratio, const QString &name);
    float valueOfHandle(const QString &name) const;
    // Places the handle at the value's ratio, kept on the track (0..1).
    void setValue(float value, const QString &name);
    // True for an unknown name.
    bool constrainSlidingRangeOfHandle(const QString &name) const;
    void setConstrainSlidingRange(bool on, const QString &name);

    using ValueChangedBlock = std::function<void(const QVariantMap &values)>;
    void setValueChangedBlock(ValueChangedBlock block) { m_valueChangedBlock = std::move(block); }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool on) { m_continuous = on; }
    // The values as last recorded, by handle name.
    const QVariantMap &values() const { return m_values; }

    bool isFlipped() const override { return false; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void setFrame(const platform::Rect &frame) override;
    void mouseDown(const platform::Event &event) override;
    void trackHandle(const VRNSliderHandlePtr &handle, const platform::Event &mouseDown);

    // The range [lo, hi] the handle's view may take between its constrained
    // neighbours.
    std::pair<double, double> boundaryForHandle(const VRNSliderHandle &handle) const;
    // Moves the handle's view to centre on the pointer within the boundary,
    // records and reports as the slider's settings ask.
    void updateHandle(VRNSliderHandle *handle, float *oldRatio,
                      const std::optional<std::pair<double, double>> &boundary,
                      const platform::Point &pointer);

private:
    void placeHandle(VRNSliderHandle &handle);
    void layoutHandles();
    float trackLength() const;

    std::map<QString, VRNSliderHandlePtr> m_handles;
    QVariantMap m_values;
    bool m_continuous = true;
    ValueChangedBlock m_valueChangedBlock;
};
