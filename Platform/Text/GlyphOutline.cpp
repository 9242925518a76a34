/*
 * Collects the contours HarfBuzz reports for one glyph into a BezierPath. glyphOutline() passes a
 * DrawState to HarfBuzz, which hands it back as the data pointer of the callbacks; they scale the
 * points and append them. The callback table holds no state of an outline, so one table serves all
 * calls.
 */
#include "GlyphOutline.h"

#include "FontCache.h"

#include <hb.h>

namespace platform {

namespace {

struct DrawState
{
    BezierPath *path;
    // Point size over units per em: 12 points at 1000 units give 0.012, so a coordinate of 500
    // lands at 6.
    double scale;
    bool open = false;
};

hb_draw_funcs_t *drawFunctions()
{
    // The initialiser runs once, even when several threads arrive together; the table then lives
    // until the process ends.
    static hb_draw_funcs_t *functions = [] {
        hb_draw_funcs_t *f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float x, float y, void *) {
                auto *state = static_cast<DrawState *>(data);
                state->path->moveTo(Point(x * state->scale, y * state->scale));
                state->open = true;
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float x, float y, void *) {
                auto *state = static_cast<DrawState *>(data);
                state->path->lineTo(Point(x * state->scale, y * state->scale));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t *, void *data, hb_draw_state_t *draw, float cx, float cy, float x,
               float y, void *) {
                auto *state = static_cast<DrawState *>(data);
                const double s = state->scale;
                const double x0 = draw->current_x, y0 = draw->current_y;
                // curveTo() takes the end point first. The cubic's control points lie two thirds
                // of the way from either end to the quadratic's one: from 0 by way of 30 to 60,
                // they are 20 and 40.
                state->path->curveTo(
                    Point(x * s, y * s),
                    Point((x0 + 2.0 / 3 * (cx - x0)) * s, (y0 + 2.0 / 3 * (cy - y0)) * s),
                    Point((x + 2.0 / 3 * (cx - x)) * s, (y + 2.0 / 3 * (cy - y)) * s));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float c1x, float c1y, float c2x,
               float c2y, float x, float y, void *) {
                auto *state = static_cast<DrawState *>(data);
                const double s = state->scale;
                state->path->curveTo(Point(x * s, y * s), Point(c1x * s, c1y * s),
                                     Point(c2x * s, c2y * s));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f,
            [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, void *) {
                static_cast<DrawState *>(data)->path->closePath();
            },
            nullptr, nullptr);
        // From here on HarfBuzz ignores attempts to set callbacks, so the shared table stays as it
        // is.
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return functions;
}

} // namespace

BezierPath glyphOutline(const Font &font, quint32 glyph)
{
    BezierPath path;
    if (!font.isValid())
        return path;
    hb_font_t *hb = FontCache::shared().hbFont(font);
    if (!hb)
        return path;
    DrawState state{&path, font.pointSize() / FontCache::shared().unitsPerEm(font)};
    hb_font_get_glyph_shape(hb, glyph, drawFunctions(), &state);
    return path;
}

} // namespace platform
