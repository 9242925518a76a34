/*
 * Makes, caches and draws tints of an ink. Whatever changes the fields ends in updateColorCache,
 * which derives the display colour, drawing pattern, component array and separation colour that
 * the component getters and the drawing calls read. The set calls share makeCurrent, which lets
 * the current VRNContext swap the colour before choosing what the graphics context gets. Name,
 * plane name and opacity live in the shared space object, so setting them through one colour
 * changes them for others holding that space.
 */
#include "VRNSpotColor.h"

#include "AppKit/Colors/ColorExtensions.h"
#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNSpotColor, [](platform::Class &c) { c.setVersion(1); })

using platform::Color;
using platform::GraphicsContext;

std::shared_ptr<VRNSpotColor>
VRNSpotColor::spotColorWithColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                                      double alpha)
{
    auto color = platform::create<VRNSpotColor>();
    color->initWithColorSpace(space, tint, alpha);
    return color;
}

// A display pattern set earlier is dropped. The fields must be in place before updateColorCache,
// which derives its results from them. A tint of 1.3 is stored as 1.0, one of -0.2 as 0.0.
void VRNSpotColor::initWithColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                                      double alpha)
{
    PLATFORM_PARAMETER_ASSERT(space != nullptr);
    m_tint = std::clamp(tint, 0.0, 1.0);
    m_alpha = alpha;
    m_colorSpace = space;
    m_displayPattern.reset();
    updateColorCache();
}

std::shared_ptr<VRNSpotColor> VRNSpotColor::registrationColorWithName(const QString &name)
{
    return spotColorWithColorSpace(VRNSpotColorSpace::registrationColorSpaceWithName(name), 1.0,
                                   1.0);
}

QString VRNSpotColor::colorNameComponent() const
{
    return m_colorSpace ? m_colorSpace->name() : QString();
}

void VRNSpotColor::setColorNameComponent(const QString &name)
{
    if (m_colorSpace)
        m_colorSpace->setName(name);
}

QString VRNSpotColor::planeName() const
{
    return m_colorSpace ? m_colorSpace->planeName() : QString();
}

void VRNSpotColor::setPlaneName(const QString &planeName)
{
    if (m_colorSpace)
        m_colorSpace->setPlaneName(planeName);
}

bool VRNSpotColor::isPhysicallyOpaque() const
{
    return m_colorSpace && m_colorSpace->isOpaque();
}

void VRNSpotColor::setIsPhysicallyOpaque(bool opaque)
{
    if (m_colorSpace)
        m_colorSpace->setIsOpaque(opaque);
}

void VRNSpotColor::setDisplayPattern(const std::shared_ptr<VRNPatternColor> &pattern)
{
    m_displayPattern = pattern;
    updateColorCache();
}

QString VRNSpotColor::colorSpaceName() const
{
    return colorNameComponent();
}

platform::ColorSpacePtr VRNSpotColor::colorSpace() const
{
    return m_colorSpace ? m_colorSpace->systemColorSpace() : nullptr;
}

Color VRNSpotColor::colorUsingColorSpace(const platform::ColorSpacePtr &) const
{
    return Color();
}

// The instance comes from the object's own class, so a subclass yields siblings of its kind; a
// plain spot colour is the fallback. The display pattern is not carried over, because
// initWithColorSpace resets it. Mind the order: alpha comes first here, tint first in
// initWithColorSpace.
std::shared_ptr<VRNSpotColor> VRNSpotColor::makeSibling(double alpha, double tint) const
{
    auto color = std::static_pointer_cast<VRNSpotColor>(objectClass().createInstance());
    if (!color)
        color = platform::create<VRNSpotColor>();
    color->initWithColorSpace(m_colorSpace, tint, alpha);
    return color;
}

std::shared_ptr<VRNSpotColor> VRNSpotColor::colorWithAlphaComponent(double alpha) const
{
    return makeSibling(alpha, tintComponent());
}

std::shared_ptr<VRNSpotColor> VRNSpotColor::colorWithTintComponent(double tint) const
{
    return makeSibling(alphaComponent(), tint);
}

std::shared_ptr<VRNSpotColor> VRNSpotColor::colorWithAlphaComponentTintComponent(double alpha,
                                                                                 double tint) const
{
    return makeSibling(alpha, tint);
}

Color VRNSpotColor::highlightWithLevel(double level) const
{
    return VRNAppKit::lighterColorWithLevel(m_displayColor, level);
}

Color VRNSpotColor::shadowWithLevel(double level) const
{
    return VRNAppKit::darkerColorWithLevel(m_displayColor, level);
}

Color VRNSpotColor::blendedColorWithFraction(double fraction, const Color &other) const
{
    const double amounts[4] = {fraction, fraction, fraction, fraction};
    return VRNAppKit::colorWithRGBBlendFrom(m_displayColor, other, amounts);
}

// Paints the plain display colour: neither the display pattern nor a replacement from the
// VRNContext plays a part. Saving the state preserves the caller's fill colour.
void VRNSpotColor::drawSwatchInRect(const platform::Rect &rect) const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    context->saveGState();
    context->setFillColor(m_displayColor);
    context->fillRect(rect);
    context->restoreGState();
}

void VRNSpotColor::set() const
{
    makeCurrent(Target::Both);
}

void VRNSpotColor::setFill() const
{
    makeCurrent(Target::Fill);
}

void VRNSpotColor::setStroke() const
{
    makeCurrent(Target::Stroke);
}

namespace {

void setColor(GraphicsContext &context, const Color &color, bool fill, bool stroke)
{
    if (fill)
        context.setFillColor(color);
    if (stroke)
        context.setStrokeColor(color);
}

void setPattern(GraphicsContext &context, const VRNPatternColor &pattern, bool fill, bool stroke)
{
    if (fill && stroke)
        pattern.setToContext(context);
    else if (fill)
        pattern.setFillToContext(context);
    else
        pattern.setStrokeToContext(context);
}

} // namespace

void VRNSpotColor::makeCurrent(Target target) const
{
    const bool fill = target != Target::Stroke;
    const bool stroke = target != Target::Fill;
    std::shared_ptr<const VRNSpotColor> c =
        std::static_pointer_cast<const VRNSpotColor>(shared_from_this());
    GraphicsContext *context = GraphicsContext::current();
    if (auto drawingContext = VRNContext::currentContext()) {
        const QVariant replaced = drawingContext->transformColor(
            platform::toVariant(std::const_pointer_cast<VRNSpotColor>(c)));
        // A spot colour is tried first because it alone goes on to the PDF and pattern choice
        // below, without a second transformColor. Other replacements are set directly; one that is
        // neither a colour nor a pattern leaves the context as it was.
        auto spot = platform::objectFromVariant<VRNSpotColor>(replaced);
        if (!spot) {
            if (!context)
                return;
            // The exact type is required too, since canConvert alone would also accept values of
            // other types that can be turned into a colour.
            if (replaced.canConvert<Color>() && replaced.userType() == qMetaTypeId<Color>()) {
                setColor(*context, replaced.value<Color>(), fill, stroke);
            } else if (auto pattern = platform::objectFromVariant<VRNPatternColor>(replaced)) {
                setPattern(*context, *pattern, fill, stroke);
            }
            return;
        }
        c = spot;
    }
    if (!context)
        return;
    // From here on everything comes from c: a substituted spot colour draws
    // with its own opacity and display pattern.
    if (context->isPDFContext()) {
        if (!c->isPhysicallyOpaque())
            context->setBlendMode(platform::BlendMode::Multiply);
        setColor(*context, c->cgColor(), fill, stroke);
    } else if (c->m_pattern) {
        setPattern(*context, *c->m_pattern, fill, stroke);
    } else {
        setColor(*context, c->displayColor(), fill, stroke);
    }
}

// Plane name, alternate colour and display pattern do not count. There is no tolerance, so a tint
// computed as 0.1 + 0.2 differs from one of 0.3.
bool VRNSpotColor::isEqual(const VRNSpotColor &other) const
{
    return colorNameComponent() == other.colorNameComponent() &&
           tintComponent() == other.tintComponent() && alphaComponent() == other.alphaComponent();
}

std::shared_ptr<VRNSpotColor> VRNSpotColor::copy() const
{
    auto color = std::static_pointer_cast<VRNSpotColor>(objectClass().createInstance());
    if (!color)
        color = platform::create<VRNSpotColor>();
    // The fields are assigned directly because initWithColorSpace would clamp a decoded tint of
    // 1.2 to 1.0 and drop the display pattern.
    color->m_colorSpace = m_colorSpace;
    color->m_tint = m_tint;
    color->m_alpha = m_alpha;
    color->m_displayPattern = m_displayPattern ? m_displayPattern->copy() : nullptr;
    color->updateColorCache();
    return color;
}

void VRNSpotColor::updateColorCache()
{
    if (!m_colorSpace)
        return;
    // At most four colour components fit the component array.
    const quint64 spaceComponents =
        std::clamp<quint64>(m_colorSpace->numberOfColorComponents(), 1, 4);
    // The alpha takes the slot after the colour components: a space with one component gives the
    // tint at 0, the alpha at 1 and a count of 2, while four components fill all five slots.
    m_numberOfComponents = spaceComponents + 1;

    const Color &alternate = m_colorSpace->alternativeColor();
    std::vector<double> display = alternate.components();
    // The tint scales the alpha as well as the components, so a light tint fades out. An alternate
    // of (1.0, 0.4, 0.0) with alpha 1, at tint 0.5 and alpha 0.8, gives (0.5, 0.2, 0.0) with alpha
    // 1 * 0.5 * 0.8 = 0.4.
    double displayAlpha = alternate.alpha() * m_tint;
    for (double &value : display)
        value *= m_tint;
    displayAlpha *= m_alpha;
    m_displayColor = Color(alternate.colorSpace(), display, displayAlpha);

    m_pattern.reset();
    if (m_displayPattern) {
        // The first colour is replaced in a copy, so that the display pattern keeps the colours it
        // was given. A pattern with an empty colour list is drawn unchanged.
        m_pattern = m_displayPattern->copy();
        QVariantList colors = m_pattern->attributes().value(kVRNPatternAttributeColors).toList();
        if (!colors.isEmpty()) {
            colors[0] = QVariant::fromValue(m_displayColor);
            m_pattern->attributes().insert(kVRNPatternAttributeColors, colors);
            // The drawing pattern shows the display colour from the start.
            m_pattern->updatePattern();
        }
    }

    m_components.fill(0);
    for (quint64 i = 0; i + 1 < m_numberOfComponents; ++i)
        m_components[size_t(i)] = m_tint;
    m_components[size_t(m_numberOfComponents - 1)] = m_alpha;

    // A separation space takes a single tint, hence the one component even when the count above is
    // larger.
    m_cgColor = m_colorSpace->cgColorSpace()
                    ? Color(m_colorSpace->cgColorSpace(), {m_components[0]}, m_alpha)
                    : Color();
}

// The caller checks the space for null, as initWithCoder does: without one, updateColorCache
// returns at once and leaves the old caches beside the new fields.
void VRNSpotColor::setDecodedFields(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                                    double alpha, const std::shared_ptr<VRNPatternColor> &pattern)
{
    m_colorSpace = space;
    m_tint = tint;
    m_alpha = alpha;
    m_displayPattern = pattern;
    updateColorCache();
}
