#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

// Rasterizes the silhouette of a drawn object for a shadow: the silhouette is
// painted with Cairo into an 8-bit alpha image in base space (y upwards),
// blurred, and placed at the shadow's offset.
class PDFShadowRenderer
{
public:
    // Paints the silhouette in base-space coordinates (the Cairo context maps
    // them to the image's pixels).
    using Painter = std::function<void(cairo_t *)>;

    struct Result
    {
        int width = 0;
        int height = 0;
        QByteArray alpha; // rows top to bottom; empty when nothing shows
        Rect placement;   // where the image lies, in base space
    };

    // `bounds`: the object's extent in base space; `blur`: the blur radius in
    // base units (a Gaussian of standard deviation blur / 2); `resolution`:
    // pixels per inch, lowered for very large shadows.
    static Result render(const Rect &bounds, const Size &offset, double blur, double resolution,
                         const Painter &paint);

    // Path elements as the PDF context keeps them: 0 move, 1 line, 2 curve
    // (three points), 3 close.
    static void appendPath(cairo_t *cr, size_t count, const uint8_t *ops,
                           const std::vector<Point> &points);
    static void fill(cairo_t *cr, bool evenOdd);
    // Strokes the current path (in base space) as it is stroked under `ctm`.
    static void stroke(cairo_t *cr, const AffineTransform &ctm, double width, int cap, int join,
                       double miterLimit, double dashPhase, const std::vector<double> &dash);
    // The unit square mapped by `place`, with the image's alpha plane when it
    // has one (rows top to bottom).
    static void paintImageSilhouette(cairo_t *cr, const AffineTransform &place,
                                     const QByteArray &alpha, int width, int height);
};

} // namespace platform
