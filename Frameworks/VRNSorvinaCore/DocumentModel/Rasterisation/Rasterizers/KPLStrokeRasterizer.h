#pragma once

#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractStrokeRasterizer.h"

#include <optional>

class KPLStrokeRasterizer;
using KPLStrokeRasterizerPtr = std::shared_ptr<KPLStrokeRasterizer>;

// The plain stroke of line stroke styles: a stroke with a dash and line start
// and end styles (arrow heads). With line end styles it draws each sub-path
// as a filled outline: the line shortened by the heads, dashed, plus the
// heads.
class KPLStrokeRasterizer : public KPLAbstractStrokeRasterizer
{
    PLATFORM_OBJECT(KPLStrokeRasterizer, KPLAbstractStrokeRasterizer)

    KPLStrokeRasterizer() = default;

    static KPLStrokeRasterizerPtr defaultStrokeForDocument(const KPLObjectPtr &document);
    static KPLStrokeRasterizerPtr strokeWithLineWidth(double width, const KPLObjectPtr &document);

    void initWithLineWidth(double lineWidth, const KPLObjectPtr &document) override;

    platform::ObjectPtr lineStartStyle() const
    {
        return linkedObjectForKey(KPLStrokeRasterizerLinkLineStartStyle);
    }
    void setLineStartStyle(const platform::ObjectPtr &style);
    platform::ObjectPtr lineEndStyle() const
    {
        return linkedObjectForKey(KPLStrokeRasterizerLinkLineEndStyle);
    }
    void setLineEndStyle(const platform::ObjectPtr &style);

    // Then the dash (or no dash).
    void applyAttributesToPath(platform::BezierPath &path) const override;

    // The filled outline of one sub-path with its heads; none for a path of
    // fewer than two elements or one the heads use up.
    virtual std::optional<platform::BezierPath>
    arrowPathFromOriginalPath(const platform::BezierPath &path, KPLRenderingContext *context);

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;

protected:
    // Whether the stroke draws through outlines built per sub-path: when a
    // line end style draws a head or shortens the line. Otherwise the path is
    // stroked as it is, which looks the same and is cheaper (and stays a
    // stroke in PDF).
    virtual bool drawsOutlines() const;
    // drawsOutlines answered once per drawing generation.
    bool drawsOutlinesCached() const;
    // The line trimmed by the heads' lengths; none when nothing is left.
    std::optional<platform::BezierPath> trimmedForLineEnds(const platform::BezierPath &path) const;
    // Width, cap, join and dash on the trimmed line, stroked to an outline,
    // and the heads built on the untrimmed path appended.
    platform::BezierPath outlineWithHeads(const platform::BezierPath &line,
                                          const platform::BezierPath &untrimmed) const;

private:
    // The drawing generation times 4 plus 1 when outlines are drawn, 2 when
    // not; 0 before the first answer.
    mutable std::atomic<quint64> m_drawsOutlines{0};
};
