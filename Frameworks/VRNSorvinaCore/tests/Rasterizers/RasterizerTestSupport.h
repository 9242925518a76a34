#pragma once

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/Rasterisation/KPLRasterizerSources.h"

#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"

#include <QImage>

#include <functional>
#include <memory>

// Small stand-ins for the style classes the rasterizers link, and a frame
// they can draw behind.
namespace rastertests {

// A plain colour (a spot colour when made with a separation colour).
class RasterTestColor : public KPLObject, public KPLRasterizerColorSource
{
    PLATFORM_OBJECT(RasterTestColor, KPLObject)
    RasterTestColor() = default;
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    platform::Color rasterizerColor() const override { return color; }
    static std::shared_ptr<RasterTestColor> with(const platform::Color &color);
    platform::Color color = platform::Color::black();
};

// A horizontal gradation from one grey to another.
class TestGradation : public RasterTestColor
{
    PLATFORM_OBJECT(TestGradation, RasterTestColor)
    TestGradation() = default;
    bool isGradationColor() const override { return true; }
    void drawGradationInRect(platform::GraphicsContext &gc, const platform::Rect &rect,
                             const platform::ObjectPtr &) const override;
};

// Arrow heads: a filled triangle three line widths long, which the line
// gives up at that end.
class TestLineEnd : public KPLObject, public KPLRasterizerLineEndSource
{
    PLATFORM_OBJECT(TestLineEnd, KPLObject)
    TestLineEnd() = default;
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    double trimLengthForLineWidth(double width) const override { return type ? 3 * width : 0; }
    unsigned lineEndType() const override { return type; }
    platform::BezierPath lineEndForPathStart(const platform::BezierPath &path,
                                             double width) const override;
    platform::BezierPath lineEndForPathEnd(const platform::BezierPath &path,
                                           double width) const override;
    unsigned type = 1;
};

class TestTextStyle : public KPLObject, public KPLRasterizerTextStyleSource
{
    PLATFORM_OBJECT(TestTextStyle, KPLObject)
    TestTextStyle() = default;
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    platform::AttributeDictionary textAttributes() const override;
    double pointSize = 12;
};

class TestShadowStyle : public KPLObject, public KPLRasterizerShadowStyleSource
{
    PLATFORM_OBJECT(TestShadowStyle, KPLObject)
    TestShadowStyle() = default;
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    double extraSpace() const override { return space; }
    double space = 3;
};

// A frame whose outline is a path in page coordinates, filled in its colour.
class RasterTestShape : public KPLRepresentation, public KPLRasterizerShape
{
    PLATFORM_OBJECT(RasterTestShape, KPLRepresentation)
    RasterTestShape() = default;
    platform::Rect bounds() const override { return path.bounds(); }
    void setBounds(const platform::Rect &, KPLTransformMode) override {}
    platform::Rect boundsOversize() const override { return path.bounds(); }
    bool rasterizerShapeIsValid() const override { return !path.isEmpty(); }
    platform::BezierPath rasterizerTransformedPath() const override { return path; }
    void drawForRasterizer(platform::GraphicsContext &gc, const KPLRenderingContext &,
                           quint64) override;
    void drawRect(const platform::Rect &, quint64, int, KPXAbstractView *) override;

    static std::shared_ptr<RasterTestShape> withRect(const platform::Rect &rect);
    platform::BezierPath path;
    platform::Color fill = platform::Color::black();
};

// A frame with its view, and a rendering context for it.
struct Frame
{
    std::shared_ptr<RasterTestShape> shape;
    std::shared_ptr<KPXAbstractView> view;
    KPLRenderingContext context(quint64 flags = 0) const { return {view, flags, 0}; }
};
Frame frameWithRect(const platform::Rect &rect);

// Draws into a white bitmap of that many points, one pixel per point, with
// the origin at the bottom left; answers the bitmap (ARGB32).
QImage drawToImage(int width, int height,
                   const std::function<void(platform::GraphicsContext &)> &draw,
                   double pixelsPerPoint = 1);
// Writes a one-page PDF of that size with our PDF writer; answers the path.
QString drawToPDF(const QString &name, int width, int height,
                  const std::function<void(platform::GraphicsContext &)> &draw);
// pdftoppm's rendering at 72 dpi (ARGB32); null on failure.
QImage renderPDF(const QString &path);

int channelDistance(QRgb a, QRgb b);
// Pixel y counted from the bottom (points of the drawing).
inline QRgb pixelAt(const QImage &image, int x, int yUp)
{
    return image.pixel(x, image.height() - 1 - yUp);
}

} // namespace rastertests
