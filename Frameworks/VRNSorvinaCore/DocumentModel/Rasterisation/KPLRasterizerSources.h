#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"
#include "Graphics/Color.h"
#include "Text/AttributedString.h"

#include <QVariant>

#include <optional>

namespace platform {
class GraphicsContext;
}
class KPLRenderingContext;

// What the rasterizers ask of the objects they link or draw behind. The
// style classes (colours, gradations, line ends, text and shadow styles) and
// the shape representation answer these; a rasterizer finds them through
// dynamic_cast on the linked object, so a linked object that does not answer
// one simply contributes nothing. Their destructors are defined out of line,
// so each interface has one type identity in the program and those casts
// compare it by address.

// A colour style: a plain colour (spot colours included), or a gradation that
// fills a rectangle itself.
class KPLRasterizerColorSource
{
public:
    virtual ~KPLRasterizerColorSource();
    virtual platform::Color rasterizerColor() const = 0;
    virtual bool isGradationColor() const { return false; }
    // Fills the rectangle of the current user space with the gradation, laid
    // out by the drawing style (null for the default layout). The caller has
    // set the clip.
    virtual void drawGradationInRect(platform::GraphicsContext &, const platform::Rect &,
                                     const platform::ObjectPtr & /*drawingStyle*/) const
    {
    }
};

// A line end style: how much of the line it takes away and the head it adds.
class KPLRasterizerLineEndSource
{
public:
    virtual ~KPLRasterizerLineEndSource();
    virtual double trimLengthForLineWidth(double lineWidth) const = 0;
    // 0: no head.
    virtual unsigned lineEndType() const = 0;
    virtual platform::BezierPath lineEndForPathStart(const platform::BezierPath &path,
                                                     double lineWidth) const = 0;
    virtual platform::BezierPath lineEndForPathEnd(const platform::BezierPath &path,
                                                   double lineWidth) const = 0;
};

// A text style: the character attributes of dimension and path texts.
class KPLRasterizerTextStyleSource
{
public:
    virtual ~KPLRasterizerTextStyleSource();
    virtual platform::AttributeDictionary textAttributes() const = 0;
};

// The shadow style linked by a stroke: the room its shadow needs.
class KPLRasterizerShadowStyleSource
{
public:
    virtual ~KPLRasterizerShadowStyleSource();
    virtual double extraSpace() const = 0;
};

// The frame that background rasterizers (shadows, reflections) draw behind:
// the shape representation of a rendering context answers it.
class KPLRasterizerShape
{
public:
    virtual ~KPLRasterizerShape();
    virtual bool rasterizerShapeIsValid() const = 0;
    // The outline in page coordinates.
    virtual platform::BezierPath rasterizerTransformedPath() const = 0;
    // The same outline assigned into a path the caller keeps (its storage
    // reused): measuring every shape's stroke then copies each outline once.
    virtual void assignRasterizerTransformedPath(platform::BezierPath &path) const
    {
        path = rasterizerTransformedPath();
    }
    virtual platform::Rect rasterizerShapeBounds() const
    {
        return rasterizerTransformedPath().bounds();
    }
    // What the frame covers when drawn: the line style's oversize (or the
    // shape bounds) united with the transformed oversize of its content.
    virtual platform::Rect rasterizerDrawnBounds() const { return rasterizerShapeBounds(); }
    // Draws the frame's fill (when its interior is visible), outline (when
    // visible) and content into the current graphics context, in page
    // coordinates, with the drawing flags given.
    virtual void drawForRasterizer(platform::GraphicsContext &context,
                                   const KPLRenderingContext &renderingContext,
                                   quint64 drawingFlags) = 0;
};
