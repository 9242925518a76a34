/*
 * Builds, places, draws and archives guides. A guide keeps its size and its position apart: the
 * outline is a rectangle centred on the origin, and the transform prefix moves it to its place.
 * Page guides start as plain rectangles computed from the page's format, insets and columns, and
 * become guides through one shared creation path; later changes of the rectangle go through
 * reshapeToRect, which renews both parts in one edit. The type chosen at creation then decides the
 * colour and which edges are stroked, and it travels with the guide through archiving and copying.
 */
#include "KPLHelplineShapeRepresentation.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLHelplineShapeRepresentation, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The constant exists for its initializer, which registers the class with the unarchiver during
// static initialization, before a document is read.
[[maybe_unused]] const bool helplinesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLHelplineShapeRepresentation::staticClass());
    return true;
}();

const QString helplineTypeKey = QStringLiteral("_helplineType");
const QString helplineFlagsKey = QStringLiteral("_helplineFlags");

// One NaN or infinity in any of the four numbers is enough to reject the rectangle.
bool isFiniteRect(const platform::Rect &r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// A rectangle outline centred on the origin, placed at the centre of the
// rectangle by its prefix.
// The outline of a guide for the rectangle (centred on the origin) and the
// placement that puts it at the rectangle's centre.
std::shared_ptr<KPLVectorShape> guideOutlineForRect(const platform::Rect &rect)
{
    // Only the size goes into the outline. A rectangle at (10, 20) of 100 x 50 becomes one at
    // (-50, -25) of 100 x 50; its position is left to guidePlacementForRect.
    const platform::Rect centred{-rect.size.width / 2, -rect.size.height / 2, rect.size.width,
                                 rect.size.height};
    return KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(centred));
}

VRNTransformPrefixPtr guidePlacementForRect(const platform::Rect &rect)
{
    // The other half of guideOutlineForRect: for the rectangle at (10, 20) of 100 x 50 the
    // translation is (60, 45), which brings the outline's corner from (-50, -25) back to (10, 20).
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    return prefix;
}

KPLHelplineShapeRepresentationPtr guideForRect(const platform::Rect &rect, quint64 type,
                                               quint64 flags, const KPLObjectPtr &documentModel)
{
    return KPLHelplineShapeRepresentation::helplineShapeWithShape(
        guideOutlineForRect(rect), type, flags, guidePlacementForRect(rect), documentModel);
}

} // namespace

KPLHelplineShapeRepresentationPtr KPLHelplineShapeRepresentation::helplineShapeWithShape(
    const std::shared_ptr<KPLVectorShape> &shape, quint64 type, quint64 flags,
    const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &documentModel)
{
    auto guide = platform::create<KPLHelplineShapeRepresentation>();
    guide->m_helplineType = type;
    guide->m_helplineFlags = flags;
    // A new guide is set up in one edit.
    KPLEditingScope edit(*guide);
    // The representation flags are set after the shape representation's own setup, within the same
    // edit, so they have the last word over what that setup chose.
    guide->initWithShape(shape, prefix, documentModel);
    // Only the outline is drawn.
    guide->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    guide->changeRepresentationFlag(KPLRepresentationInteriorVisible, false);
    return guide;
}

std::optional<platform::Rect>
KPLHelplineShapeRepresentation::pageBorderRectForPage(const KPLPageRepresentation &page)
{
    const auto format = page.pageFormat();
    if (!format)
        return std::nullopt;
    const KPLPageBorderInsets insets = page.borderInsets();
    const platform::Rect r = format->bounds();
    // Top and bottom insets apply to every page type, unlike the left and right ones. A format of
    // 600 x 800 at the origin with insets top 40, bottom 60, left 50 and right 30 gives a height
    // of 700.
    const double height = r.size.height - insets.top - insets.bottom;
    double inset = 0;
    double width = r.size.width;
    switch (page.pageType()) {
    case KPLPageTypeSingle:
    case KPLPageTypeRight:
        // With the same numbers a single or right page gives x 50 and width 520. A left page gives
        // x 30 and again width 520, as only the side of the larger margin changes.
        inset = insets.left;
        width = r.size.width - insets.left - insets.right;
        break;
    case KPLPageTypeLeft:
        // Left and right are the inner and outer margins: mirrored.
        inset = insets.right;
        width = r.size.width - insets.right - insets.left;
        break;
    // Other page types keep the full width of the format and are inset at top and bottom only.
    default:
        break;
    }
    return platform::Rect{r.origin.x + inset, r.origin.y + insets.top, width, height};
}

QList<platform::Rect>
KPLHelplineShapeRepresentation::pageColumnRectsForPage(const KPLPageRepresentation &page,
                                                       const platform::Rect &r)
{
    QList<platform::Rect> rects;
    const quint64 n = page.columnCount();
    // Returning here keeps the division below from dividing by zero and the unsigned n - 1 from
    // wrapping around.
    if (n == 0)
        return rects;
    const double bar = page.columnBarWidth();
    // The bars lie between the columns, so n columns have n - 1 bars. A width of 520 with 3
    // columns and bars of 20 gives (520 - 40) / 3 = 160; the columns start 0, 180 and 360 from the
    // left edge and the last one ends at 520.
    const double column = (r.size.width - double(n - 1) * bar) / double(n);
    rects.reserve(qsizetype(n));
    for (quint64 i = 0; i < n; ++i)
        rects.append({r.origin.x + double(i) * (column + bar), r.origin.y, column, r.size.height});
    return rects;
}

KPLHelplineShapeRepresentationPtr
KPLHelplineShapeRepresentation::pageBorderHelplineShapeForPage(const KPLPageRepresentation &page,
                                                               const KPLObjectPtr &documentModel)
{
    const std::optional<platform::Rect> rect = pageBorderRectForPage(page);
    if (!rect)
        return nullptr;
    auto guide =
        guideForRect(*rect, KPLHelplinePageBorderType, KPLHelplinePageBorderFlags, documentModel);
    // Column guides do not get this flag; it is set here and not in guideForRect, which both kinds
    // use.
    guide->changeRepresentationFlag(KPLRepresentationProtected, true);
    return guide;
}

QList<KPLHelplineShapeRepresentationPtr>
KPLHelplineShapeRepresentation::pageColumnHelplineShapesForPage(const KPLPageRepresentation &page,
                                                                const KPLObjectPtr &documentModel)
{
    QList<KPLHelplineShapeRepresentationPtr> guides;
    // The columns are measured from the page's present border shape, not computed anew from format
    // and insets. After a change of margins the border has to be brought up to date before the
    // columns are asked for.
    const auto border = page.borderShape();
    const QList<platform::Rect> rects =
        pageColumnRectsForPage(page, border ? border->transformedBounds() : platform::Rect{});
    guides.reserve(rects.size());
    for (const platform::Rect &rect : rects)
        guides.append(guideForRect(rect, KPLHelplinePageColumnType, KPLHelplinePageColumnFlags,
                                   documentModel));
    return guides;
}

void KPLHelplineShapeRepresentation::reshapeToRect(const platform::Rect &rect)
{
    const platform::Rect centred{-rect.size.width / 2, -rect.size.height / 2, rect.size.width,
                                 rect.size.height};
    const platform::BezierPath path = platform::BezierPath::withRect(centred);
    // The guide's own plain outline takes the new path in place: a page's
    // guides follow every change of format or margins, and a new outline
    // object each time would be linked and unlinked for nothing. An outline
    // that something else shares or manages is replaced instead.
    const auto current = shape();
    // The last condition matters for the geometry: with an identity point transform the new path
    // counts exactly as given.
    const bool inPlace = current && current->countOwners() == 1 && !current->isManagedByCreator() &&
                         current->shapeIdentifier() == KPLVectorShapeNoIdentifier &&
                         current->pointTransformStruct().isIdentity();
    std::shared_ptr<KPLVectorShape> outline;
    if (!inPlace) {
        outline = KPLVectorShape::shapeWithBezierPath(path);
        // Both validity checks come before the edit begins, so a rectangle that gives no usable
        // outline leaves the old outline and the old placement together.
        if (!outline || !outline->isValid())
            return;
    } else if (const int count = path.elementCount();
               count == 0 ||
               (count == 1 && path.elementAt(0) == platform::PathElement::ClosePath)) {
        // What a new outline of this path would not be valid with.
        return;
    }
    // Placement and outline change in one edit because neither is right without the other: the new
    // outline holds only the size and the prefix only the centre.
    KPLEditingScope edit(*this);
    setTransformPrefix(guidePlacementForRect(rect), KPLTransformMode::Carry);
    if (outline)
        setShape(outline);
    else
        current->setBezierPath(path);
}

void KPLHelplineShapeRepresentation::initForDocument(const KPLObjectPtr &documentModel)
{
    Super::initForDocument(documentModel);
    // Set after the base class's setup: a guide initialized for a document starts as a user guide
    // without flags. Page guides get their type in helplineShapeWithShape.
    m_helplineType = KPLHelplineUserType;
    m_helplineFlags = 0;
}

QString KPLHelplineShapeRepresentation::controllerClassName() const
{
    // Has to stay equal to the name under which the controller class is defined; the compiler does
    // not check the two against each other.
    return QStringLiteral("KPLHelplineShapeController");
}

std::optional<platform::Color> KPLHelplineShapeRepresentation::helplineColor() const
{
    QString attribute;
    switch (m_helplineType) {
    case KPLHelplineUserType:
        attribute = KPLHelplineGUIColorTypeAttributeName;
        break;
    case KPLHelplinePageBorderType:
        attribute = KPLPageHelplinesGUIColorTypeAttributeName;
        break;
    case KPLHelplinePageColumnType:
        attribute = KPLColumnHelplinesGUIColorTypeAttributeName;
        break;
    case KPLHelplineAlertType:
        // The alert colour is fixed, so it needs neither a document nor a setting.
        return platform::Color::deviceRGB(1, 0, 0);
    default:
        return std::nullopt;
    }
    const KPLObjectPtr model = documentModel();
    // A guide without a document, or a document without this setting, falls back to colour type 0.
    const QVariant type = model ? model->attribute(attribute) : QVariant();
    return VRNGUIColor::colorForGUIColorType(type.isValid() ? type.toInt() : 0);
}

platform::Rect KPLHelplineShapeRepresentation::boundsOversize() const
{
    // Bounds of (10, 20) with 100 x 50 become (9, 19) with 102 x 52. A vertical line of width 0
    // thus still has an extent 2 wide.
    const platform::Rect b = bounds();
    return {b.origin.x - 1, b.origin.y - 1, b.size.width + 2, b.size.height + 2};
}

void KPLHelplineShapeRepresentation::drawContentsRect(const platform::Rect &, quint64, int phase,
                                                      KPXAbstractView *)
{
    if (phase > 1 || !outlineVisiblyState())
        return;
    const auto outline = shape();
    if (!outline || !outline->isValid())
        return;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // A type without a colour of its own is stroked in whatever colour the graphics context
    // already has.
    if (const auto color = helplineColor())
        gc->setStrokeColor(*color);
    if (m_helplineType == KPLHelplinePageColumnType) {
        // The two sides of the column; top and bottom stay open.
        const platform::Rect b = outline->bounds();
        platform::BezierPath edges;
        edges.moveTo({b.minX(), b.minY()});
        edges.lineTo({b.minX(), b.maxY()});
        // A second moveTo starts a separate subpath, so no line joins the two sides.
        edges.moveTo({b.maxX(), b.minY()});
        edges.lineTo({b.maxX(), b.maxY()});
        VRNAppKit::strokeAsHelpPath(edges);
    } else {
        outline->strokeAsHelpPath();
    }
}

void KPLHelplineShapeRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    Super::encodeWithCoder(coder);
    // Stored as a signed number and cast back when read: the alert type, the largest unsigned
    // value, is archived as -1 and comes back unchanged.
    coder.encodeInt64(qint64(m_helplineType), helplineTypeKey);
    coder.encodeInt64(qint64(m_helplineFlags), helplineFlagsKey);
}

bool KPLHelplineShapeRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!Super::initWithCoder(coder))
        return false;
    m_helplineType = quint64(coder.decodeInt64(helplineTypeKey));
    m_helplineFlags = quint64(coder.decodeInt64(helplineFlagsKey));
    if (coder.hasFailed())
        return false;
    const auto outline = shape();
    // The outline's bounds are tested after the prefix is applied, so a bad number in either of
    // them is caught. Without an outline an empty rectangle at the origin is used, which still
    // tests the prefix.
    if (!transformPrefix() ||
        !isFiniteRect(transformRect(outline ? outline->bounds() : platform::Rect{}))) {
        coder.failWithReason(QStringLiteral("A guide of type %1 lies at a position that is not a "
                                            "finite number.")
                                 .arg(qint64(m_helplineType)));
        return false;
    }
    return true;
}

platform::ObjectPtr KPLHelplineShapeRepresentation::copyWithZone(void *zone,
                                                                 QORReferenceTable &refTable,
                                                                 QORCopySpec copySpec,
                                                                 QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // For spec 1 the base class's result is returned as it is, without writing type or flags to
    // it.
    if (copySpec == 1)
        return copy;
    // The base class may hand back this same object or none of this class; the two fields are
    // written only to a separate guide.
    if (auto guide = platform::cachedPointerCast<KPLHelplineShapeRepresentation>(copy);
        guide && guide.get() != this) {
        guide->m_helplineType = m_helplineType;
        guide->m_helplineFlags = m_helplineFlags;
    }
    return copy;
}
