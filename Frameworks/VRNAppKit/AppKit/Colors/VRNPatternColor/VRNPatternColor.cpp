/*
 * Keeps the registry of pattern creators and turns a colour's identifier, attributes and transform
 * into a pattern. The constructor only stores the values; init then calls updatePattern, which
 * looks up the creator and asks it for the pattern. Painting wraps the current pattern and the
 * alpha in a platform colour and hands that to the context. A creator must therefore be registered
 * before a colour that names it is made, or updatePattern must be called again afterwards.
 */
#include "VRNPatternColor.h"

#include "Graphics/GraphicsContext.h"

#include <QHash>

PLATFORM_DEFINE_CLASS(VRNPatternColor, [](platform::Class &c) { c.setVersion(1); })

namespace {

QHash<QString, std::shared_ptr<VRNPatternCreator>> &registry()
{
    // Filled on first use, so it also works when called during the start-up of other static
    // objects.
    static QHash<QString, std::shared_ptr<VRNPatternCreator>> creators = [] {
        QHash<QString, std::shared_ptr<VRNPatternCreator>> initial;
        auto checkerboard = VRNCheckerboardPattern::sharedCreator();
        auto grid = VRNGridPattern::sharedCreator();
        initial.insert(checkerboard->identifier(), checkerboard);
        initial.insert(grid->identifier(), grid);
        return initial;
    }();
    return creators;
}

} // namespace

VRNPatternColor::VRNPatternColor(const QString &patternId,
                                 const std::optional<platform::AffineTransform> &patternTransform,
                                 const QVariantMap &attributes, double alpha)
    : m_patternTransform(patternTransform), m_attributes(attributes), m_patternId(patternId),
      m_alpha(alpha)
{
}

void VRNPatternColor::init()
{
    Object::init();
    updatePattern();
}

std::shared_ptr<VRNPatternColor> VRNPatternColor::colorWithPatternId(
    const QString &patternId, const std::optional<platform::AffineTransform> &patternTransform,
    const QVariantMap &attributes, double alpha)
{
    return platform::create<VRNPatternColor>(patternId, patternTransform, attributes, alpha);
}

bool VRNPatternColor::registerPatternCreator(const std::shared_ptr<VRNPatternCreator> &creator)
{
    if (!creator || registry().contains(creator->identifier()))
        return false;
    registry().insert(creator->identifier(), creator);
    return true;
}

void VRNPatternColor::unregisterPatternCreator(const std::shared_ptr<VRNPatternCreator> &creator)
{
    // Removes by identifier, not by object. Colours made earlier keep the pattern they hold.
    if (creator)
        registry().remove(creator->identifier());
}

std::shared_ptr<VRNPatternCreator> VRNPatternColor::creatorForIdentifier(const QString &identifier)
{
    // value() gives a null pointer for an unknown identifier and, unlike operator[], adds no
    // entry.
    return registry().value(identifier);
}

void VRNPatternColor::updatePattern()
{
    const auto creator = creatorForIdentifier(m_patternId);
    if (!creator)
        return;
    m_pattern = creator->newPatternWithAttributes(m_attributes, m_patternTransform);
}

platform::Color VRNPatternColor::color() const
{
    return platform::Color::withPattern(m_pattern, m_alpha);
}

void VRNPatternColor::setToContext(platform::GraphicsContext &context) const
{
    context.setFillAndStrokeColor(color());
}

void VRNPatternColor::setFillToContext(platform::GraphicsContext &context) const
{
    context.setFillColor(color());
}

void VRNPatternColor::setStrokeToContext(platform::GraphicsContext &context) const
{
    context.setStrokeColor(color());
}

// Allocates through the object's own class so that a subclass yields its own kind, with a plain
// pattern colour as fallback. init comes last because it builds the pattern from the values copied
// before it.
std::shared_ptr<VRNPatternColor> VRNPatternColor::copy() const
{
    auto result = std::static_pointer_cast<VRNPatternColor>(objectClass().allocInstance());
    if (!result)
        result = std::make_shared<VRNPatternColor>();
    result->m_patternId = m_patternId;
    result->m_patternTransform = m_patternTransform;
    result->m_attributes = m_attributes;
    result->m_alpha = m_alpha;
    result->init();
    return result;
}
