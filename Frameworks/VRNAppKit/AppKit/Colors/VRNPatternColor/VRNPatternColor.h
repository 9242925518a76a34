#pragma once

#include "VRNPatternCreator.h"

#include "Foundation/Coding.h"
#include "Graphics/Color.h"
#include "Runtime/Object.h"

#include <memory>
#include <optional>

namespace platform {
class GraphicsContext;
}

// A colour that paints with a tiled pattern made by the pattern creator
// registered under its identifier. The pattern is made when the colour is
// made (and by updatePattern); changing the attributes afterwards does not
// change it by itself.
class VRNPatternColor : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNPatternColor, platform::Object)

    VRNPatternColor() = default;
    VRNPatternColor(const QString &patternId,
                    const std::optional<platform::AffineTransform> &patternTransform,
                    const QVariantMap &attributes, double alpha);
    void init() override;

    static std::shared_ptr<VRNPatternColor>
    colorWithPatternId(const QString &patternId,
                       const std::optional<platform::AffineTransform> &patternTransform,
                       const QVariantMap &attributes, double alpha);

    // The creator registry (process-wide, filled with the checkerboard and
    // grid creators; no lock: register from one thread). A second creator
    // under an existing identifier is refused with false.
    static bool registerPatternCreator(const std::shared_ptr<VRNPatternCreator> &creator);
    static void unregisterPatternCreator(const std::shared_ptr<VRNPatternCreator> &creator);
    static std::shared_ptr<VRNPatternCreator> creatorForIdentifier(const QString &identifier);

    // Asks the creator for a new pattern; without a creator the pattern stays
    // as it is (none for a new colour).
    void updatePattern();

    const QString &patternId() const { return m_patternId; }
    const std::optional<platform::AffineTransform> &patternTransform() const
    {
        return m_patternTransform;
    }
    const QVariantMap &attributes() const { return m_attributes; }
    QVariantMap &attributes() { return m_attributes; }
    double alpha() const { return m_alpha; }
    const platform::PatternPtr &cgPattern() const { return m_pattern; }
    // The pattern as a colour of the pattern space (alpha as its one
    // component); without a pattern it paints nothing.
    platform::Color color() const;

    // Sets the pattern as fill and stroke colour, or only one of them.
    void setToContext(platform::GraphicsContext &context) const;
    void setFillToContext(platform::GraphicsContext &context) const;
    void setStrokeToContext(platform::GraphicsContext &context) const;

    // Keys "transform" (six numbers m11 m12 m21 m22 tX tY; absent without a
    // transform), "attributes" (sizes written in their string form),
    // "identifier", "alpha". Decoding makes the pattern anew.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // A new colour of the same class made from the same values, with a
    // pattern of its own.
    std::shared_ptr<VRNPatternColor> copy() const;

private:
    std::optional<platform::AffineTransform> m_patternTransform;
    QVariantMap m_attributes;
    QString m_patternId;
    double m_alpha = 1;
    platform::PatternPtr m_pattern;
};
