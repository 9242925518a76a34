/*
 * Registers the properties of the adornment view models and implements their typed rasterizer()
 * accessors. Path text and path decorations list keys that addRasterizerProperties() ties to the
 * rasterizer, while the decorator adds two constant colour properties that bypass it. Each
 * accessor narrows the rasterizer held by the common base class.
 */
#include "VRNKPLAdornmentRasterizerViewModel.h"

#include "DocumentModel/Rasterisation/Rasterizers/KPLAdornmentRasterizers.h"

PLATFORM_DEFINE_CLASS(VRNKPLAbstractAdornmentRasterizerViewModel, [](platform::Class &) {})

PLATFORM_DEFINE_CLASS(VRNKPLPathTextRasterizerViewModel, [](platform::Class &c) {
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("placeOption"), QStringLiteral("alignment"),
            QStringLiteral("layoutMode"), QStringLiteral("baselineOffset"),
            QStringLiteral("textString"), QStringLiteral("textStyle")});
})

PLATFORM_DEFINE_CLASS(VRNKPLPathDecoratorRasterizerViewModel, [](platform::Class &c) {
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("scale"), QStringLiteral("interval"), QStringLiteral("leaderDistance"),
            QStringLiteral("lateralOffset"), QStringLiteral("lateralOffsetAlternates"),
            QStringLiteral("normalToPath"), QStringLiteral("leadInLength"),
            QStringLiteral("leadOutLength"), QStringLiteral("leadInAndOutLengthProportion"),
            QStringLiteral("decorationObject")});
    // No colour: both read null; a written colour is dropped.
    c.addProperty(QStringLiteral("colorStyle"),
                  platform::PropertyAccessor{[](const platform::Object &) { return QVariant(); },
                                             [](platform::Object &, const QVariant &) {}});
    // The writer is left empty here, whereas "colorStyle" above has one that accepts a value and
    // discards it.
    c.addProperty(
        QStringLiteral("colorViewModel"),
        platform::PropertyAccessor{[](const platform::Object &) { return QVariant(); }, {}});
})

std::shared_ptr<KPLAbstractAdornmentRasterizer>
VRNKPLAbstractAdornmentRasterizerViewModel::rasterizer() const
{
    // The explicit base class name is essential: an unqualified rasterizer() would call this
    // method again without end. The cast gives null when the rasterizer is absent or of another
    // type.
    return std::dynamic_pointer_cast<KPLAbstractAdornmentRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<KPLPathTextRasterizer> VRNKPLPathTextRasterizerViewModel::rasterizer() const
{
    // Goes straight to the common base, skipping the abstract adornment's accessor, so only one
    // cast is made.
    return std::dynamic_pointer_cast<KPLPathTextRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<KPLPathDecoratorRasterizer>
VRNKPLPathDecoratorRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLPathDecoratorRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}
