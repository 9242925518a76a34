#pragma once

#include "AppKit/Colors/VRNPatternColor/VRNPatternColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

#include "Foundation/Coding.h"
#include "Graphics/Color.h"
#include "Runtime/Object.h"

#include <array>
#include <memory>

namespace platform {
struct Rect;
}

// A tint of one spot colour space, with an alpha. It keeps a display colour for
// the screen (the alternate colour's components, alpha included, times the
// tint, the alpha then times the colour's alpha), an optional display pattern
// shown instead, and the colour that PDF output takes (cgColor(): the tint in
// the space's separation colour space).
//
// Copies share the space object. The caches are rebuilt when the colour is
// made, decoded or given a display pattern, not when its space is renamed.
class VRNSpotColor : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNSpotColor, platform::Object)

    VRNSpotColor() = default;

    // The tint is clamped to 0..1, the alpha kept as given.
    static std::shared_ptr<VRNSpotColor>
    spotColorWithColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                            double alpha);
    void initWithColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                            double alpha);
    static std::shared_ptr<VRNSpotColor> registrationColorWithName(const QString &name);

    const std::shared_ptr<VRNSpotColorSpace> &spotColorSpace() const { return m_colorSpace; }

    // Through the space.
    QString colorNameComponent() const;
    void setColorNameComponent(const QString &name);
    QString planeName() const;
    void setPlaneName(const QString &planeName);
    bool isPhysicallyOpaque() const;
    void setIsPhysicallyOpaque(bool opaque);

    double tintComponent() const { return m_components[0]; }
    double alphaComponent() const { return m_components[size_t(m_numberOfComponents - 1)]; }
    quint64 numberOfComponents() const { return m_numberOfComponents; }
    const platform::Color &displayColor() const { return m_displayColor; }
    const std::shared_ptr<VRNPatternColor> &displayPattern() const { return m_displayPattern; }
    void setDisplayPattern(const std::shared_ptr<VRNPatternColor> &pattern);
    // The drawing pattern: a copy of the display pattern whose first colour is
    // the display colour.
    const std::shared_ptr<VRNPatternColor> &drawingPattern() const { return m_pattern; }
    const platform::Color &cgColor() const { return m_cgColor; }

    // The space's name.
    QString colorSpaceName() const;
    // The alternate colour's colour space.
    platform::ColorSpacePtr colorSpace() const;
    // A spot colour is never converted: always invalid.
    platform::Color colorUsingColorSpace(const platform::ColorSpacePtr &space) const;

    // New colours of the same class and space.
    std::shared_ptr<VRNSpotColor> colorWithAlphaComponent(double alpha) const;
    std::shared_ptr<VRNSpotColor> colorWithTintComponent(double tint) const;
    std::shared_ptr<VRNSpotColor> colorWithAlphaComponentTintComponent(double alpha,
                                                                       double tint) const;

    // Forwarded to the display colour.
    platform::Color highlightWithLevel(double level) const;
    platform::Color shadowWithLevel(double level) const;
    platform::Color blendedColorWithFraction(double fraction, const platform::Color &other) const;
    void drawSwatchInRect(const platform::Rect &rect) const;

    // Makes the colour current (fill and stroke, or one of them) in the
    // calling thread's graphics context. The current VRNContext may first
    // replace it (transformColor); a replacement that is not a spot colour is
    // set as it is. In a PDF context the separation colour is set (and the
    // blend mode becomes multiply, not restored, for an ink that is not
    // opaque); elsewhere the drawing pattern or the display colour.
    void set() const;
    void setFill() const;
    void setStroke() const;

    // Same name, and exactly the same tint and alpha.
    bool isEqual(const VRNSpotColor &other) const;
    // Same space object, tint and alpha, a copy of the display pattern.
    std::shared_ptr<VRNSpotColor> copy() const;

    void updateColorCache();

    // Keys "colorSpace", "tint", "alpha", "pattern" (absent without a display
    // pattern). The tint is not clamped when decoding.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // Sets the fields as a decoder reads them (the tint not clamped), then
    // rebuilds the caches.
    void setDecodedFields(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                          double alpha, const std::shared_ptr<VRNPatternColor> &pattern);

private:
    enum class Target { Both, Fill, Stroke };
    void makeCurrent(Target target) const;
    std::shared_ptr<VRNSpotColor> makeSibling(double alpha, double tint) const;

    std::shared_ptr<VRNSpotColorSpace> m_colorSpace;
    double m_tint = 0;
    double m_alpha = 1;
    std::shared_ptr<VRNPatternColor> m_displayPattern;
    platform::Color m_displayColor;
    std::array<double, 5> m_components{0, 0, 0, 0, 0};
    quint64 m_numberOfComponents = 2;
    platform::Color m_cgColor;
    std::shared_ptr<VRNPatternColor> m_pattern;
};
