#pragma once

#include "Geometry/AffineTransform.h"
#include "Graphics/Pattern.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Attribute keys of the pattern creators.
extern const QString kVRNPatternAttributeColors;   // "VRNPatternColors": list of platform::Color
extern const QString kVRNGridPatternSize;          // "GridPatternSize": QSizeF of one cell
extern const QString kVRNGridPatternXSubdivisions; // "XSubdivisions": unsigned
extern const QString kVRNGridPatternYSubdivisions; // "YSubdivisions": unsigned
extern const QString kVRNGridPatternCooScaling;    // "CooScaling": QSizeF, optional

// What makes the tiled pattern of a pattern colour, registered under its
// identifier with VRNPatternColor::registerPatternCreator.
class VRNPatternCreator
{
public:
    virtual ~VRNPatternCreator() = default;
    virtual QString identifier() const = 0;
    // True when the attributes hold what the creator needs.
    virtual bool validateAttributes(const QVariantMap &attributes) const = 0;
    // A new pattern drawing with these attributes; the transform maps pattern
    // space to the base space of the context (none: an all-zero matrix, which
    // paints nothing).
    virtual platform::PatternPtr
    newPatternWithAttributes(const QVariantMap &attributes,
                             const std::optional<platform::AffineTransform> &transform) const = 0;
};

// A two-colour checkerboard: cell (0, 0, 2, 2), steps 2; unit squares (0, 0)
// and (1, 1) in the first colour, (1, 0) and (0, 1) in the second.
class VRNCheckerboardPattern : public VRNPatternCreator
{
public:
    static std::shared_ptr<VRNCheckerboardPattern> sharedCreator();
    QString identifier() const override;
    bool validateAttributes(const QVariantMap &attributes) const override;
    platform::PatternPtr newPatternWithAttributes(
        const QVariantMap &attributes,
        const std::optional<platform::AffineTransform> &transform) const override;
};

// A grid of main lines (first colour) and subdivision lines (second colour).
class VRNGridPattern : public VRNPatternCreator
{
public:
    static std::shared_ptr<VRNGridPattern> sharedCreator();
    QString identifier() const override;
    bool validateAttributes(const QVariantMap &attributes) const override;
    platform::PatternPtr newPatternWithAttributes(
        const QVariantMap &attributes,
        const std::optional<platform::AffineTransform> &transform) const override;
};

// The creators' pattern makers and cell drawings. The pattern keeps its own
// copy of the attributes.
platform::PatternPtr createCheckerboardPattern(const QVariantMap &attributes,
                                               const platform::AffineTransform &matrix);
platform::PatternPtr createGridPattern(const QVariantMap &attributes,
                                       const platform::AffineTransform &matrix);
void drawCheckerboardPattern(const QVariantMap &attributes, platform::GraphicsContext &context);
void drawGridPattern(const QVariantMap &attributes, platform::GraphicsContext &context);
