// Aliases, content replacement and the adjust rules of a shape representation.

#include "KPLShapeRepresentation.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>

namespace {

// A new prefix that only scales about the zero point.
VRNTransformPrefixPtr scalingPrefix(double sx, double sy)
{
    auto prefix = VRNTransformPrefix::prefix();
    prefix->scaleXBy(sx, sy, platform::Point(0, 0));
    return prefix;
}

// Scales the content's own bounds and centres them on the frame's outline.
// A frame's outline need not be centred on its origin (a drawn frame spans
// (0, 0) to its size), so the content's translation follows the outline.
VRNTransformPrefixPtr centringPrefix(double sx, double sy, const platform::Rect &content,
                                     const platform::Rect &frame)
{
    auto prefix = scalingPrefix(sx, sy);
    // Scaling about the zero point moves the content's centre to (sx * x, sy * y), and the
    // translation makes up the distance to the frame's centre. Content from (0, 0) to (100, 50)
    // scaled by 2 has its centre at (100, 50); in a frame from (0, 0) to (300, 200), centred on
    // (150, 100), the translation is (50, 50).
    const platform::Point centre = content.center();
    prefix->translateTo(
        platform::Point(frame.center().x - sx * centre.x, frame.center().y - sy * centre.y));
    return prefix;
}

} // namespace

// Calls visit for the shapes that show the same content as this one, until visit returns false;
// the result is false exactly when it was stopped like that. A shape without content visits just
// itself.
bool KPLShapeRepresentation::forEachAlias(
    const std::function<bool(const std::shared_ptr<KPLShapeRepresentation> &)> &visit)
{
    const auto representation = contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return visit(std::static_pointer_cast<KPLShapeRepresentation>(selfObject()));
    auto visitShapes = [&visit](const KPLObjectList &shown) {
        for (const KPLObjectPtr &object : shown) {
            // The unchecked cast depends on the callers below, which both ask for owners of
            // exactly this kind.
            auto *shownBy = static_cast<KPLContentRepresentation *>(object.get());
            // A content representation whose shape is missing or of another class is passed over.
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(
                    shownBy->shapeRepresentation()))
                if (!visit(shape))
                    return false;
        }
        return true;
    };
    // Content that cannot be piped is owned by its representations directly. Pipeable content has
    // pipes in between, so the search goes from the content to its pipes and from there to the
    // representations.
    if (!content->isPipeable())
        return visitShapes(content->ownersOfKind(KPLContentRepresentation::staticClass()));
    for (const KPLObjectPtr &pipe : content->ownersOfKind(KPLContentPipe::staticClass()))
        if (!visitShapes(pipe->ownersOfKind(KPLContentRepresentation::staticClass())))
            return false;
    return true;
}

// A shape without content gives a list holding just itself, so a list that is not empty does not
// prove there are aliases.
QList<std::shared_ptr<KPLShapeRepresentation>> KPLShapeRepresentation::allAliases()
{
    QList<std::shared_ptr<KPLShapeRepresentation>> aliases;
    forEachAlias([&aliases](const std::shared_ptr<KPLShapeRepresentation> &shape) {
        aliases.append(shape);
        return true;
    });
    return aliases;
}

bool KPLShapeRepresentation::isAlias()
{
    // A frame of a long chain has as many aliases as the chain has frames:
    // the second one answers.
    int count = 0;
    // The first shape makes count 1 and the walk goes on; the second makes it 2, the test 2 < 2
    // fails and the walk ends.
    forEachAlias([&count](const std::shared_ptr<KPLShapeRepresentation> &) { return ++count < 2; });
    return count > 1;
}

bool KPLShapeRepresentation::canReplaceContentWithContent(
    const std::shared_ptr<KPLContent> &other) const
{
    PLATFORM_ASSERT(other, QStringLiteral("otherContent != nil"));
    const auto representation = contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    // Where there is nothing to lose, any content may come in, whatever its type.
    if (!content || content->isEmpty())
        return true;
    if (content->isPipeable()) {
        const auto pipes = content->contentPipes();
        // Content with at most one representation in each pipe is not spread over several frames,
        // so its type need not be kept. Having no pipes at all passes as well, because all_of is
        // true for an empty range.
        if (std::all_of(pipes.begin(), pipes.end(), [](const KPLObjectPtr &pipe) {
                return static_cast<KPLContentPipe &>(*pipe).countOfPipedContentRepresentations() <=
                       1;
            }))
            return true;
    }
    // Types with one identifier are one type wherever they come from.
    const auto otherType = other->contentType();
    const auto type = content->contentType();
    // If either type is missing the answer is no.
    return otherType && type && otherType->typeIdentifier() == type->typeIdentifier();
}

void KPLShapeRepresentation::replaceContentWithContent(const std::shared_ptr<KPLContent> &content,
                                                       unsigned adjustRule)
{
    const auto representation = contentRepresentation();
    if (!representation) {
        // With no representation yet, there are no other frames to follow, so a new one is made
        // for this shape alone.
        replaceContentRepresentationBy(
            KPLContentRepresentation::contentRepresentationOfContent(content, this), adjustRule);
        return;
    }
    const auto current = representation->content();
    if (!current)
        return;
    // Every frame showing the current content changes with this one.
    const KPLObjectList shownBy = current->firstSuperObjectsOfClass(
        KPLContentRepresentation::staticClass(), KPLDoc::staticClass());
    for (const KPLObjectPtr &object : shownBy) {
        auto shown = std::static_pointer_cast<KPLContentRepresentation>(object);
        auto shape =
            platform::cachedPointerCast<KPLShapeRepresentation>(shown->shapeRepresentation());
        if (content) {
            shown->setContent(content);
            if (shape)
                shape->adjustWithAdjustRule(adjustRule);
        } else if (shape) {
            // Null content takes the whole representation out of its frame instead of leaving an
            // empty one behind. No adjust rule is applied then.
            shape->setContentRepresentation(nullptr);
        }
    }
}

void KPLShapeRepresentation::replaceContentRepresentationBy(
    const std::shared_ptr<KPLContentRepresentation> &representation, unsigned adjustRule)
{
    // Linking comes first because the rule measures whichever representation is linked at that
    // moment.
    setContentRepresentation(representation);
    adjustWithAdjustRule(adjustRule);
}

void KPLShapeRepresentation::adjustWithAdjustRule(unsigned adjustRule)
{
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    const auto representation = getContentInfo(&content, &handler, nullptr, nullptr);
    if (!representation)
        return;
    // Both bounds are measured once per call. The combined rules below call this method again for
    // each step, so that the second step sees what the first one changed.
    const platform::Rect frame = pathBounds();
    const platform::Rect contentBounds = representation->pathBounds();
    // The scale factors divide by these sizes, so the scaling rules skip content without width or
    // height.
    const bool contentEmpty = contentBounds.width() == 0 || contentBounds.height() == 0;
    // This is true only with both a handler and a content, which is why the original-size rule can
    // use the handler without testing it again.
    const bool originalSize =
        handler && content && handler->isOriginalContentSizeAvailable(content.get());
    switch (adjustRule) {
    case KPLAdjustFrameToContent:
        translateRelativeBy(contentBounds.center(), KPLTransformMode::Keep);
        representation->translateTo(platform::Point(0, 0), KPLTransformMode::Keep);
        // The frame's new bounds are read last, since the translateTo before it changes the
        // transformed bounds.
        setPathBounds(representation->transformedBounds(), KPLTransformMode::Keep);
        break;
    case KPLAdjustContentStretchedToFrame:
        // Width and height are scaled independently, so proportions may change: content of 100 by
        // 50 in a frame of 300 by 200 gets the factors 3 and 4.
        if (!contentEmpty)
            representation->setTransformPrefix(
                centringPrefix(frame.width() / contentBounds.width(),
                               frame.height() / contentBounds.height(), contentBounds, frame),
                KPLTransformMode::Keep);
        break;
    case KPLAdjustOriginalSizeThenFrame:
        // Without an original size neither step runs, so the frame is not resized around content
        // that kept its old scale.
        if (originalSize) {
            adjustWithAdjustRule(KPLAdjustContentToOriginalSize);
            adjustWithAdjustRule(KPLAdjustFrameToContent);
        }
        break;
    case KPLAdjustContentToOriginalSize:
        if (originalSize && !contentEmpty) {
            const platform::Size original =
                handler->originalSizeForContentRepresentation(representation.get());
            // The frame supplies just the centre here; the factors come from the original size. An
            // original of 400 by 100 for content bounds of 100 by 50 gives 4 and 2.
            representation->setTransformPrefix(
                centringPrefix(original.width / contentBounds.width(),
                               original.height / contentBounds.height(), contentBounds, frame),
                KPLTransformMode::Keep);
        }
        break;
    case KPLAdjustContentProportionally:
    case KPLAdjustContentCoversFrame:
    case KPLAdjustContentFitsInFrame:
        if (!contentEmpty) {
            const double sx = frame.width() / contentBounds.width();
            const double sy = frame.height() / contentBounds.height();
            // Fitting takes the smaller factor, the other two rules the larger. For content of 100
            // by 50 in a frame of 300 by 200, sx is 3 and sy is 4: fitting gives 300 by 150,
            // inside the frame, while covering gives 400 by 200, which fills the height and runs
            // past the width.
            const double s =
                adjustRule == KPLAdjustContentFitsInFrame ? std::min(sx, sy) : std::max(sx, sy);
            representation->setTransformPrefix(centringPrefix(s, s, contentBounds, frame),
                                               KPLTransformMode::Keep);
        }
        break;
    case KPLAdjustFitThenFrameToContent:
        // Fitting must come first, since the frame then takes the size of the scaled content. In
        // the example above the frame would go from 300 by 200 to 300 by 150.
        adjustWithAdjustRule(KPLAdjustContentFitsInFrame);
        adjustWithAdjustRule(KPLAdjustFrameToContent);
        break;
    // The rule arrives as a plain number, and a value not listed above leaves frame and content as
    // they are.
    default:
        break;
    }
}
