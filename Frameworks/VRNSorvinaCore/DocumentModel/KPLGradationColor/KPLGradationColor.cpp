/*
 * Implements a gradation as a list of colour stops ordered by position, with the drawing style
 * that says how to lay it out. To draw, the stops are converted into one shared colour space and
 * gathered in a sample table, from which a gradient is built and painted along a line or in
 * circles. Changes travel upwards: a stop observes its linked colour and reports a change as one
 * of its own, and the gradation observes its stops, sorts them again if a position moved and asks
 * for a redraw. Positions must ascend for the interpolation to work. componentsForPosition() reads
 * the table as it was last built, so a build has to come first.
 */
#include "KPLGradationColor.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Geometry/AffineTransform.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"

#include <cmath>

const QString KPLColorRepresentationLinkColor = QStringLiteral("KPLColorRepresentationLinkColor");

namespace {
// Spelled like the properties registered below, because observers match key paths by their text.
const QString PositionKey = QStringLiteral("gradationColorPosition");
const QString EmphasisKey = QStringLiteral("gradationEmphasis");
const QString ColorKey = QStringLiteral("color");
const QString NeedsDisplayKey = QStringLiteral("needsDisplay");

// Sub-steps of a transition whose emphasis bends it; the shading is
// piecewise linear between them.
constexpr int BentTransitionSamples = 64;

// The colour manager a new gradation or stop takes its colours from.
std::shared_ptr<KPLColorManager> colorManagerForDocument(const KPLObjectPtr &document)
{
    // The manager is looked up by property name, so any document class that registers colorManager
    // will do. A null document, a missing property or a value of another type leads to the default
    // manager.
    if (document) {
        if (const platform::PropertyAccessor *accessor =
                document->objectClass().findProperty(QStringLiteral("colorManager"))) {
            if (auto manager = platform::cachedPointerCast<KPLColorManager>(
                    platform::objectFromVariant(accessor->get(*document))))
                return manager;
        }
    }
    return KPLDefaultStyleManager<KPLColorManager>();
}

int outputDimensionOfModel(int model)
{
    // Counts the colour components plus one for alpha: 1 + 1 for gray, 3 + 1 for RGB and Lab, 4 +
    // 1 for CMYK. Zero marks a model that cannot be shaded, and buildSampleTable() gives up on it.
    switch (model) {
    case KPLColorSpaceModelGray:
        return 2;
    case KPLColorSpaceModelRGB:
    case KPLColorSpaceModelLab:
        return 4;
    case KPLColorSpaceModelCMYK:
        return 5;
    default:
        return 0;
    }
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLColorRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("gradationColorPosition"),
                  &KPLColorRepresentation::gradationColorPosition,
                  &KPLColorRepresentation::setGradationColorPosition);
    c.addProperty(QStringLiteral("gradationEmphasis"), &KPLColorRepresentation::gradationEmphasis,
                  &KPLColorRepresentation::setGradationEmphasis);
    c.addProperty(QStringLiteral("color"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return platform::toVariant(
                              static_cast<const KPLColorRepresentation &>(object).color());
                      },
                      [](platform::Object &object, const QVariant &value) {
                          static_cast<KPLColorRepresentation &>(object).setColor(
                              platform::objectFromVariant<KPLColor>(value));
                      }});
    c.addKeyPathsAffecting(QStringLiteral("needsUpdateOfVisualRepresentations"),
                           {QStringLiteral("gradationColorPosition"),
                            QStringLiteral("gradationEmphasis"), QStringLiteral("color")});
})

PLATFORM_DEFINE_CLASS(KPLGradationColorDrawingStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("drawingType"), &KPLGradationColorDrawingStyle::drawingType,
                  &KPLGradationColorDrawingStyle::setDrawingType);
    c.addProperty(QStringLiteral("angle"), &KPLGradationColorDrawingStyle::angle,
                  &KPLGradationColorDrawingStyle::setAngle);
    // Announced when set through key-value coding (property commands).
    c.addProperty(
        QStringLiteral("startValue"),
        platform::PropertyAccessor{
            [](const platform::Object &object) {
                return QVariant(
                    static_cast<const KPLGradationColorDrawingStyle &>(object).startValue());
            },
            [](platform::Object &object, const QVariant &value) {
                auto &style = static_cast<KPLGradationColorDrawingStyle &>(object);
                style.willChangeValueForKey(QStringLiteral("startValue"));
                style.setStartValue(value.toDouble());
                style.didChangeValueForKey(QStringLiteral("startValue"));
            }});
    c.addProperty(
        QStringLiteral("endValue"),
        platform::PropertyAccessor{
            [](const platform::Object &object) {
                return QVariant(
                    static_cast<const KPLGradationColorDrawingStyle &>(object).endValue());
            },
            [](platform::Object &object, const QVariant &value) {
                auto &style = static_cast<KPLGradationColorDrawingStyle &>(object);
                style.willChangeValueForKey(QStringLiteral("endValue"));
                style.setEndValue(value.toDouble());
                style.didChangeValueForKey(QStringLiteral("endValue"));
            }});
})

PLATFORM_DEFINE_CLASS(KPLGradationColor, [](platform::Class &c) { c.setVersion(2); })

// ---- Colour stops

std::shared_ptr<KPLColorRepresentation>
KPLColorRepresentation::colorRepresentationWithColor(const KPLColorPtr &color, double position)
{
    auto stop = std::make_shared<KPLColorRepresentation>();
    stop->initWithColor(color);
    // Written directly, without a notification, as nobody can be observing a stop that was just
    // made.
    stop->m_position = position;
    return stop;
}

KPLColorRepresentation::~KPLColorRepresentation()
{
    // The linked colour can outlive this stop, so observation has to end here or the colour would
    // go on notifying a destroyed object.
    KPLGenericStyle::tearDownSubObjectObservation(*this, this, m_observed);
}

void KPLColorRepresentation::init()
{
    PLATFORM_ASSERT(false,
                    QStringLiteral("Do not use -init. Designated initializer is -initWithColor:"));
}

void KPLColorRepresentation::initWithColor(const KPLColorPtr &color)
{
    KPLData::init();
    m_position = 0;
    m_emphasis = 0.5;
    m_cachedSpace.reset();
    // A null colour is allowed: the stop then has no link and color() returns null.
    if (color)
        linkObject(color, KPLColorRepresentationLinkColor);
}

void KPLColorRepresentation::initForDocument(const KPLObjectPtr &document)
{
    const auto manager = colorManagerForDocument(document);
    initWithColor(manager ? platform::cachedPointerCast<KPLColor>(manager->currentStyle())
                          : nullptr);
}

KPLColorPtr KPLColorRepresentation::color() const
{
    return platform::cachedPointerCast<KPLColor>(
        linkedObjectForKey(KPLColorRepresentationLinkColor));
}

void KPLColorRepresentation::setColor(const KPLColorPtr &color)
{
    // Compares the objects, not their contents. Setting the same colour again sends no
    // notification.
    if (color == this->color())
        return;
    willChangeValueForKey(ColorKey);
    if (linkedObjectForKey(KPLColorRepresentationLinkColor))
        unlinkObjectForKey(KPLColorRepresentationLinkColor);
    if (color)
        linkObject(color, KPLColorRepresentationLinkColor);
    // The cache must be dropped before the change is announced, or an observer that asks for the
    // components at once would get those of the former colour.
    m_cachedSpace.reset();
    didChangeValueForKey(ColorKey);
}

void KPLColorRepresentation::setGradationColorPosition(double position)
{
    setValueNotifying(m_position, position, PositionKey);
}

void KPLColorRepresentation::setGradationEmphasis(double emphasis)
{
    setValueNotifying(m_emphasis, emphasis, EmphasisKey);
}

KPLColorComponents KPLColorRepresentation::colorComponents(const platform::ColorSpacePtr &space)
{
    // A null space never hits the cache, because a null m_cachedSpace is the mark for an empty
    // one. That is why resetting the space alone is enough to invalidate the components.
    if (space && space == m_cachedSpace)
        return m_cachedComponents;
    KPLColorComponents components;
    if (const KPLColorPtr color = this->color()) {
        // Without a requested space, or when the colour is already in it, the components are taken
        // as they are and no conversion is needed.
        if (color->colorSpace() == space || !space) {
            color->getColorComponents(&components);
        } else {
            const platform::Color value = color->colorValue().drawingColor();
            const std::optional<platform::Color> converted = value.converted(space);
            if (converted) {
                const int n = space->numberOfComponents();
                for (int i = 0; i < n && i < 4; ++i)
                    components[i] = converted->component(i);
                // Alpha follows directly after the colour components: at index 3 for RGB, at index
                // 4 for CMYK. The check keeps the write within the five values.
                if (n < 5)
                    components[n] = converted->alpha();
            }
        }
    }
    // The outcome is remembered even if there was no colour or the conversion failed, so the
    // attempt is not repeated until the colour changes or another space is asked for.
    m_cachedSpace = space;
    m_cachedComponents = components;
    return components;
}

bool KPLColorRepresentation::isEqual(const KPLColorRepresentation &other) const
{
    // Compares cheap values first and demands the exact class.
    if (!other.isMemberOf(staticClass()) || other.m_position != m_position ||
        other.m_emphasis != m_emphasis)
        return false;
    const KPLColorPtr mine = color();
    const KPLColorPtr theirs = other.color();
    // Two stops without a colour are equal; one with and one without are not. Otherwise the
    // colours are compared by content, so stops linking different but matching colours are equal.
    if (!mine || !theirs)
        return !mine && !theirs;
    return mine->matchesObject(theirs.get());
}

int KPLColorRepresentation::compareGradationColorPosition(const KPLColorRepresentation &other) const
{
    // Gives -1, 0 or 1. The 0 for equal positions lets addColorRepresentation() place a new stop
    // behind those already there.
    return m_position < other.m_position ? -1 : (m_position > other.m_position ? 1 : 0);
}

bool KPLColorRepresentation::shouldReplaceStyle(KPLGenericStyle *style,
                                                KPLGenericStyle *replacement)
{
    // The exact class is required, which keeps out a gradation: it is a KPLColor too, and would
    // otherwise end up as the colour of a stop.
    return style && style == color().get() && replacement &&
           replacement->isMemberOf(KPLColor::staticClass());
}

void KPLColorRepresentation::replaceStyle(KPLGenericStyle *style,
                                          const KPLGenericStylePtr &replacement)
{
    if (style && style == color().get())
        setColor(platform::cachedPointerCast<KPLColor>(replacement));
}

QSet<QString> KPLColorRepresentation::observableKeyPaths() const
{
    return {PositionKey, EmphasisKey, ColorKey};
}

void KPLColorRepresentation::observableWasAdded(KPLObject *observable)
{
    PLATFORM_ASSERT(observable != nullptr, QStringLiteral("observable object was nil"));
    // The set records which colours are really being observed, so that set-up and tear-down stay
    // paired even if the same colour is announced twice.
    if (!m_observed.contains(observable) && observable->setUpKVOForObserver(this))
        m_observed.insert(observable);
}

void KPLColorRepresentation::observableWillBeRemoved(KPLObject *observable)
{
    PLATFORM_ASSERT(observable != nullptr, QStringLiteral("observable object was nil"));
    // Observation is ended just for a colour that was in the set; one whose set-up failed was
    // never entered.
    if (m_observed.remove(observable))
        observable->tearDownKVOForObserver(this);
}

void KPLColorRepresentation::observeValueForKeyPath(const QString &keyPath,
                                                    platform::Object *object,
                                                    const platform::KeyValueChange &change,
                                                    void *context)
{
    // The linked colour was edited in place: the link is the same, but its components are not. The
    // change is passed on as a change of this stop's own colour, in both its prior and its final
    // phase, which is how the gradation learns of it.
    if (context == observationContext()) {
        if (change.isPrior) {
            willChangeValueForKey(ColorKey);
        } else {
            // As in setColor(), the cache goes before the announcement.
            m_cachedSpace.reset();
            didChangeValueForKey(ColorKey);
        }
        return;
    }
    KPLData::observeValueForKeyPath(keyPath, object, change, context);
}

void KPLColorRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLData::encodeWithCoder(coder);
    coder.encodeDouble(m_position, QStringLiteral("_colorPosition"));
    // The archive key is part of the file format and must stay as spelled, since decoding looks
    // for the same text.
    coder.encodeDouble(m_emphasis, QStringLiteral("_colorEmphases"));
}

bool KPLColorRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLData::initWithCoder(coder))
        return false;
    m_position = coder.decodeDouble(QStringLiteral("_colorPosition"));
    // An archive without an emphasis gets 0.5, a linear transition, where a plain decode could not
    // tell a missing value from a stored one.
    m_emphasis = coder.containsValueForKey(QStringLiteral("_colorEmphases"))
                     ? coder.decodeDouble(QStringLiteral("_colorEmphases"))
                     : 0.5;
    m_cachedSpace.reset();
    return !coder.hasFailed();
}

platform::ObjectPtr KPLColorRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                         QORCopySpec copySpec,
                                                         QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLData::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // Specs 1 and 4 leave the result as the base returned it. For a real copy the cache is
    // dropped, because the copy may link a different colour from this stop.
    if (result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLColorRepresentation *>(result.get());
        copied->m_position = m_position;
        copied->m_emphasis = m_emphasis;
        copied->m_cachedSpace.reset();
    }
    return result;
}

// ---- Drawing style

void KPLGradationColorDrawingStyle::setDrawingType(quint64 type)
{
    willChangeValueForKey(QStringLiteral("drawingType"));
    m_drawingType = type;
    // Processed between the two notifications, so that observers told of the new type find the
    // edit already handled.
    processEditing();
    didChangeValueForKey(QStringLiteral("drawingType"));
}

void KPLGradationColorDrawingStyle::setAngle(double angle)
{
    willChangeValueForKey(QStringLiteral("angle"));
    m_angle = angle;
    processEditing();
    didChangeValueForKey(QStringLiteral("angle"));
}

bool KPLGradationColorDrawingStyle::matchesObject(const platform::Object *object) const
{
    // Needs the exact class and identical numbers, with no tolerance for the angle or the two
    // values, before attributes and substyles are compared.
    const auto *other = platform::cachedCast<const KPLGradationColorDrawingStyle>(object);
    if (!other || !other->isMemberOf(staticClass()))
        return false;
    return m_drawingType == other->m_drawingType && m_angle == other->m_angle &&
           m_startValue == other->m_startValue && m_endValue == other->m_endValue &&
           matchesAttributesAndSubstyles(*other);
}

QSet<QString> KPLGradationColorDrawingStyle::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    paths << QStringLiteral("angle") << QStringLiteral("drawingType");
    return paths;
}

void KPLGradationColorDrawingStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyle::encodeWithCoder(coder);
    // The unsigned type is stored as a signed 64-bit number and cast back when decoded, which
    // keeps its bits.
    coder.encodeInt64(qint64(m_drawingType), QStringLiteral("_drawingType"));
    coder.encodeDouble(m_angle, QStringLiteral("_angle"));
    coder.encodeDouble(m_startValue, QStringLiteral("_startValue"));
    coder.encodeDouble(m_endValue, QStringLiteral("_endValue"));
}

bool KPLGradationColorDrawingStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    m_drawingType = quint64(coder.decodeInt64(QStringLiteral("_drawingType")));
    m_angle = coder.decodeDouble(QStringLiteral("_angle"));
    m_startValue = coder.decodeDouble(QStringLiteral("_startValue"));
    m_endValue = coder.decodeDouble(QStringLiteral("_endValue"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLGradationColorDrawingStyle::copyWithZone(void *zone,
                                                                QORReferenceTable &refTable,
                                                                QORCopySpec copySpec,
                                                                QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // A copy by reference takes over none of these values; they are set on a new object alone.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copied = static_cast<KPLGradationColorDrawingStyle *>(result.get());
        copied->m_drawingType = m_drawingType;
        copied->m_angle = m_angle;
        copied->m_startValue = m_startValue;
        copied->m_endValue = m_endValue;
    }
    return result;
}

// ---- Gradation

void KPLGradationColor::initForDocument(const KPLObjectPtr &document)
{
    KPLColor::initForDocument(document);
    m_opacity = 1;
    const auto manager = colorManagerForDocument(document);
    // Without a manager there are no colours to start from, and the gradation stays without stops.
    if (!manager)
        return;
    // A new gradation runs from standard colour 2 at position 0 to standard colour 1 at position
    // 1.
    auto first = KPLColorRepresentation::colorRepresentationWithColor(manager->standardColor(2), 0);
    auto last = KPLColorRepresentation::colorRepresentationWithColor(manager->standardColor(1), 1);
    insertObject(first, 0);
    insertObject(last, 1);
}

void KPLGradationColor::setOpacity(double opacity)
{
    willChangeValueForKey(QStringLiteral("opacity"));
    // The opacity is applied when the sample table is built, where it scales the alpha of the
    // stops; their colours are not changed.
    addEditFlag(2, staticClass());
    m_opacity = opacity;
    processEditingIfAllowed();
    didChangeValueForKey(QStringLiteral("opacity"));
}

bool KPLGradationColor::isOpaque() const
{
    // Any opacity below 1 settles the answer. After that one translucent colour is enough to say
    // no, while a stop without a colour has no say.
    if (m_opacity < 1)
        return false;
    for (const KPLColorRepresentationPtr &stop : colorRepresentations()) {
        const KPLColorPtr color = stop->color();
        if (color && !color->isOpaque())
            return false;
    }
    return true;
}

platform::ColorSpacePtr KPLGradationColor::drawingColorSpace() const
{
    platform::ColorSpacePtr best;
    for (const KPLColorRepresentationPtr &stop : colorRepresentations()) {
        const KPLColorPtr color = stop->color();
        const platform::ColorSpacePtr space = color ? color->colorSpace() : nullptr;
        if (!space)
            continue;
        // The space with the most components wins, so that a coloured stop is not reduced to gray
        // by a gray neighbour: gray, RGB and CMYK together give CMYK. In a tie, as between RGB and
        // Lab, the earlier stop decides. Null means that no stop has a colour with a space.
        if (!best || space->numberOfComponents() > best->numberOfComponents())
            best = space;
    }
    return best;
}

QList<KPLColorRepresentationPtr> KPLGradationColor::colorRepresentations() const
{
    QList<KPLColorRepresentationPtr> stops;
    for (const KPLObjectPtr &object : objects()) {
        if (auto stop = platform::cachedPointerCast<KPLColorRepresentation>(object))
            stops.append(stop);
    }
    return stops;
}

void KPLGradationColor::addColorRepresentation(const KPLColorRepresentationPtr &stop)
{
    PLATFORM_ASSERT(stop && stop->isMemberOf(KPLColorRepresentation::staticClass()),
                    QStringLiteral("anObject != nil && [anObject isMemberOfClass:"
                                   "[KPLColorRepresentation class]]"));
    const QList<KPLColorRepresentationPtr> stops = colorRepresentations();
    qint64 index = 0;
    // Walks past stops at the same position, so a newcomer lands behind its equals: with stops at
    // 0, 0.5 and 1, a new one at 0.5 gets index 2. This relies on the stops being in ascending
    // order.
    while (index < stops.size() && stops[index]->compareGradationColorPosition(*stop) <= 0)
        ++index;
    insertColorRepresentation(stop, index);
}

void KPLGradationColor::insertColorRepresentation(const KPLColorRepresentationPtr &stop,
                                                  qint64 index)
{
    PLATFORM_ASSERT(stop && stop->isMemberOf(KPLColorRepresentation::staticClass()),
                    QStringLiteral("anObject != nil && [anObject isMemberOfClass:"
                                   "[KPLColorRepresentation class]]"));
    // Announced at the index, so lists of the stops change there only.
    const platform::IndexSet changed(index);
    willChange(platform::KeyValueChangeKind::Insertion, changed,
               QStringLiteral("colorRepresentations"));
    // The flag and the insertion lie between the two announcements, and the edit is processed
    // before the second, so observers see a finished list.
    addEditFlag(1, staticClass());
    insertObject(stop, index);
    processEditingIfAllowed();
    didChange(platform::KeyValueChangeKind::Insertion, changed,
              QStringLiteral("colorRepresentations"));
}

void KPLGradationColor::removeColorRepresentationAtIndex(qint64 index)
{
    const platform::IndexSet changed(index);
    willChange(platform::KeyValueChangeKind::Removal, changed,
               QStringLiteral("colorRepresentations"));
    // Same order as for an insertion: announce, flag, change, process, announce.
    addEditFlag(1, staticClass());
    removeObjectAtIndex(index);
    processEditingIfAllowed();
    didChange(platform::KeyValueChangeKind::Removal, changed,
              QStringLiteral("colorRepresentations"));
}

void KPLGradationColor::removeColorRepresentation(const KPLColorRepresentation *stop)
{
    // Looks for this very object; an equal stop is not removed in its place, and an unknown one is
    // ignored.
    const qint64 index = indexOfObjectIdenticalTo(stop);
    if (index != platform::Range::NotFound)
        removeColorRepresentationAtIndex(index);
}

bool KPLGradationColor::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLGradationColor>(object);
    // The cheap comparisons come first, so most unequal gradations never reach the nested ones
    // below.
    if (!other || !other->isMemberOf(staticClass()) || other->count() != count() ||
        other->m_opacity != m_opacity || other->attributes() != attributes() ||
        other->allSubstyles().size() != allSubstyles().size())
        return false;
    // Substyles may come in a different order, so each is searched for in the other gradation. The
    // equal counts checked above keep extra ones from going unnoticed.
    for (const KPLGenericStylePtr &sub : allSubstyles()) {
        if (!other->containsSubstyleMatching(*sub))
            return false;
    }
    const auto mine = colorRepresentations();
    const auto theirs = other->colorRepresentations();
    // Also guards the loop below, which reads both lists with one index.
    if (mine.size() != theirs.size())
        return false;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (!mine[i]->isEqual(*theirs[i]))
            return false;
    }
    return true;
}

void KPLGradationColor::interpolate(const std::vector<Sample> &table, int dimension, double x,
                                    double *out)
{
    const size_t n = table.size();
    // An empty table leaves the output untouched, so callers have to initialise it.
    if (n == 0)
        return;
    // Ahead of the first stop its colour is held, without any blending.
    if (x < table[0].position) {
        for (int j = 0; j < dimension; ++j)
            out[j] = table[0].values[j];
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const Sample &a = table[i];
        const Sample &b = table[i + 1];
        // The interval is open at its end. Two stops at one position therefore form an empty
        // interval that never matches, which rules out a division by zero, and at that position
        // the later stop's colour applies: a hard edge.
        if (a.position <= x && x < b.position) {
            double t = (x - a.position) / (b.position - a.position);
            const double m = a.emphasis;
            // Bends t with a parabola that keeps 0 and 1 fixed and passes through 1 - m in the
            // middle. With m = 0.25, t = 0.5 becomes 0.75, so the next colour comes in sooner;
            // with m = 0.75 it becomes 0.25. For 0.5 the formula would return t itself, so it is
            // skipped.
            if (m != 0.5)
                t = (4 * m - 2) * t * (t - 0.5) + 2 * (1 - m) * t;
            for (int j = 0; j < dimension; ++j)
                out[j] = a.values[j] * (1 - t) + b.values[j] * t;
            return;
        }
    }
    // At or behind the last stop its colour is held.
    for (int j = 0; j < dimension; ++j)
        out[j] = table[n - 1].values[j];
}

bool KPLGradationColor::buildSampleTable()
{
    const QList<KPLColorRepresentationPtr> stops = colorRepresentations();
    // Cleared before the checks, so that a failed build leaves an empty table and not the samples
    // of an earlier state.
    m_samples.clear();
    m_outputDimension = 0;
    m_tableSpace.reset();
    if (stops.size() < 2)
        return false;
    const platform::ColorSpacePtr space = drawingColorSpace();
    if (!space)
        return false;
    const int dimension = outputDimensionOfModel(KPLColorSpaceModelOfSpace(space));
    // The space's own component count must agree with its model, because alpha is expected right
    // behind the colour values.
    if (dimension == 0 || space->numberOfComponents() != dimension - 1)
        return false;
    m_samples.reserve(size_t(stops.size()));
    for (const KPLColorRepresentationPtr &stop : stops) {
        Sample sample{};
        const KPLColorComponents components = stop->colorComponents(space);
        for (int j = 0; j < 5; ++j)
            sample.values[j] = components[j];
        // Alpha is the last output. In RGB the dimension is 4, so values[3] is scaled: a stop
        // alpha of 0.8 under an opacity of 0.5 gives 0.4.
        if (m_opacity != 1)
            sample.values[dimension - 1] *= m_opacity;
        sample.position = stop->gradationColorPosition();
        sample.emphasis = stop->gradationEmphasis();
        m_samples.push_back(sample);
    }
    m_outputDimension = dimension;
    m_tableSpace = space;
    return true;
}

platform::Gradient KPLGradationColor::shadingGradient()
{
    if (!buildSampleTable())
        return {};
    const int d = m_outputDimension;
    std::vector<platform::Gradient::Stop> stops;
    auto addStop = [&](double location) {
        double out[5] = {0, 0, 0, 0, 0};
        // Used for points inside a bent transition, where the colour has to be worked out.
        interpolate(m_samples, d, location, out);
        platform::Gradient::Stop stop;
        // Gradient locations are kept within 0 to 1, even for a stop placed outside.
        stop.location = std::clamp(location, 0.0, 1.0);
        stop.components.assign(out, out + d - 1);
        stop.alpha = out[d - 1];
        stops.push_back(stop);
    };
    // A stop adds its own values without interpolating. At a shared position interpolate() would
    // give the later colour twice; this way both colours reach the gradient and the hard edge
    // survives.
    auto addSample = [&](const Sample &sample) {
        platform::Gradient::Stop stop;
        stop.location = std::clamp(sample.position, 0.0, 1.0);
        stop.components.assign(sample.values, sample.values + d - 1);
        stop.alpha = sample.values[d - 1];
        stops.push_back(stop);
    };
    for (size_t i = 0; i < m_samples.size(); ++i) {
        const Sample &a = m_samples[i];
        addSample(a);
        if (i + 1 == m_samples.size())
            break;
        const Sample &b = m_samples[i + 1];
        // A linear transition needs nothing between its two ends, and one without length has no
        // room for it.
        if (a.emphasis == 0.5 || !(b.position > a.position))
            continue;
        // Adds the 63 inner points and leaves both ends to addSample(). Between stops at 0 and 1,
        // k = 16 gives location 0.25.
        for (int k = 1; k < BentTransitionSamples; ++k)
            addStop(a.position + (b.position - a.position) * k / BentTransitionSamples);
        // The end of the transition: the next stop's own values.
    }
    return platform::Gradient(m_tableSpace, stops);
}

KPLColorComponents KPLGradationColor::componentsForPosition(double position) const
{
    KPLColorComponents result;
    // Nothing is rebuilt here. With an empty table the result stays as constructed.
    if (!m_samples.empty())
        interpolate(m_samples, m_outputDimension, position, result.values);
    return result;
}

void KPLGradationColor::drawGradationColorInRect(const platform::Rect &rect, quint64 drawingType,
                                                 double angle)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    // Built anew for each drawing, so that the current stops and opacity are used. This also
    // refreshes the table for componentsForPosition().
    const platform::Gradient gradient = shadingGradient();
    if (!gradient.isValid())
        return;
    const double x = rect.origin.x;
    const double y = rect.origin.y;
    const double w = rect.size.width;
    const double h = rect.size.height;
    const platform::Point centre{x + w / 2, y + h / 2};
    // Both ends are extended to colour what the axis or the circle does not reach. Nothing here
    // clips to the rect, so the caller has to set a clip if the paint must stay inside.
    const platform::GradientDrawingOptions extend =
        platform::GradientDrawsBeforeStart | platform::GradientDrawsAfterEnd;
    // Any type but 0 draws circles, and the angle is ignored. The radius is half the longer side:
    // in a rect of 100 by 60 it is 50, while the corners lie about 58 from the centre and get
    // their colour from the extension.
    if (drawingType != 0) {
        context->drawRadialGradient(gradient, centre, 0, centre, std::max(w, h) / 2, extend);
        return;
    }
    const double radians = angle * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Turns a point about the centre of the rect, not about the origin, so the middle of the
    // gradation stays in the middle at any angle.
    auto rotate = [&](double px, double py) {
        const double dx = px - centre.x;
        const double dy = py - centre.y;
        return platform::Point{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
    };
    // The axis keeps the rect's width as its length at any angle. For a rect of 100 by 60 at the
    // origin and 90 degrees, it runs from (50, -20) to (50, 80), so the outermost colours fall
    // beyond the rect.
    context->drawLinearGradient(gradient, rotate(x, centre.y), rotate(x + w, centre.y), extend);
}

void KPLGradationColor::drawGradationColorInRect(const platform::Rect &rect,
                                                 const KPLGradationColorDrawingStyle *style)
{
    // Without a style the gradation is linear and unrotated.
    drawGradationColorInRect(rect, style ? style->drawingType() : 0, style ? style->angle() : 0);
}

QString KPLGradationColor::description() const
{
    QStringList stops;
    for (const KPLColorRepresentationPtr &stop : colorRepresentations())
        stops << QStringLiteral("%1@%2")
                     .arg(stop->color() ? stop->color()->name() : QString())
                     .arg(stop->gradationColorPosition());
    return QStringLiteral("KPLGradationColor: (%1)").arg(stops.join(QStringLiteral(", ")));
}

void KPLGradationColor::sortStops()
{
    // The casts are unchecked and rely on the list holding nothing but colour stops, which
    // decoding verifies.
    sortUsingComparator([](KPLObject *a, KPLObject *b) {
        return static_cast<KPLColorRepresentation *>(a)->gradationColorPosition() <
               static_cast<KPLColorRepresentation *>(b)->gradationColorPosition();
    });
}

void KPLGradationColor::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                               const platform::KeyValueChange &change,
                                               void *context)
{
    // Changes of other observed objects, and other contexts, are left to the base class.
    if (context == observationContext() && platform::cachedCast<KPLColorRepresentation>(object)) {
        if (change.isPrior) {
            willChangeValueForKey(NeedsDisplayKey);
            return;
        }
        // Sorted before the redraw is announced, as interpolate() needs ascending positions.
        // Colour and emphasis do not affect the order.
        if (keyPath == PositionKey)
            sortStops();
        didChangeValueForKey(NeedsDisplayKey);
        // Flag 4 marks a change within a stop, as opposed to flag 1 for the list of stops and 2
        // for the opacity.
        addEditFlag(4, staticClass());
        processEditingIfAllowed();
        return;
    }
    KPLColor::observeValueForKeyPath(keyPath, object, change, context);
}

void KPLGradationColor::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLColor::encodeWithCoder(coder);
    coder.encodeDouble(m_opacity, QStringLiteral("_opacity"));
}

bool KPLGradationColor::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLColor::initWithCoder(coder))
        return false;
    for (const KPLObjectPtr &object : objects()) {
        // Fails the decoding if a foreign object is in the list, because sortStops() casts without
        // checking.
        if (!object->isMemberOf(KPLColorRepresentation::staticClass())) {
            coder.failWithReason(QStringLiteral("KPLGradationColor: a stop is no colour stop"));
            return false;
        }
    }
    // Archives of class version 1 carry no opacity and are read as fully opaque. The key is read
    // from version 2 on.
    m_opacity = coder.versionForClassName(QStringLiteral("KPLGradationColor")) > 1
                    ? coder.decodeDouble(QStringLiteral("_opacity"))
                    : 1.0;
    // Samples from before the decoding would not fit the new stops.
    m_samples.clear();
    return !coder.hasFailed();
}

platform::ObjectPtr KPLGradationColor::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                    QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLColor::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copy = static_cast<KPLGradationColor *>(result.get());
        copy->m_opacity = m_opacity;
        // The fresh copy got the two stops of a new gradation before the
        // stops of this one were copied into it: only the copies stay.
        KPLObjectList copiedStops;
        // The reference table maps originals to their copies, which is how the copied stops are
        // told from the initial ones.
        for (const KPLColorRepresentationPtr &stop : colorRepresentations())
            if (const auto hit = refTable.find(platform::ObjectPtr(stop)); hit != refTable.end())
                if (auto copied = platform::cachedPointerCast<KPLObject>(hit->second))
                    copiedStops.append(copied);
        // If no copied stop was found, the initial stops are left in place and the copy is not
        // emptied.
        if (!copiedStops.isEmpty())
            for (const KPLObjectPtr &stop : copy->objects())
                if (!copiedStops.contains(stop))
                    copy->removeObjectIdenticalTo(stop.get());
    }
    return result;
}
