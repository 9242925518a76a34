/*
 * Implements a string handler and an image handler for document contents, plus helpers that
 * create, register and fill contents of the two types. Import, the setter operation, merging and
 * splitting all write a string through setStringOfContent, which keeps the attribute, the bounds
 * and the owners' notice in step. Images are kept as encoded bytes and decoded again whenever they
 * are measured or drawn. The string handler also logs pipe, content and flow notices in its own
 * fields, so a test can check what was called and in which order. The macros at the end tie each
 * handler class to its type identifier.
 */
#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Foundation/TypeIdentifier.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"

#include <QBuffer>

namespace coretests {

const QString TestStringContentType = QStringLiteral("org.vrn.test.string-content");
const QString TestImageContentType = QStringLiteral("org.vrn.test.image-content");
const QString TestStringAttribute = QStringLiteral("TS:String");
const QString TestImageAttribute = QStringLiteral("TI:PNG");

namespace {

constexpr double CharacterWidth = 7;
constexpr double LineHeight = 12;

// Every fixture error has the same domain and code 1, so only the description tells them apart.
platform::Error fixtureError(const QString &description)
{
    return platform::Error::withDescription(QStringLiteral("ContentFixturesErrorDomain"), 1,
                                            description);
}

// Yields null for a null view, for a controller of another kind and for a controller without a
// representation, so callers need a single check. The pointer does not own the representation.
KPLContentRepresentation *representationOfView(KPXAbstractView *view)
{
    auto *controller =
        view ? dynamic_cast<KPLContentRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->contentRepresentation().get() : nullptr;
}

// The width follows the longest line and the height counts every line, empty ones included.
// "ab\nabcd" gives 4 * 7 = 28 by 2 * 12 = 24, and "ab\n" is also 24 high because the split keeps
// the empty last part. Lengths are UTF-16 units, not visible characters.
platform::Rect stringBounds(const QString &string)
{
    const QStringList lines = string.split(QLatin1Char('\n'));
    qsizetype longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, line.size());
    return {0, 0, CharacterWidth * double(longest), LineHeight * double(lines.size())};
}

} // namespace

// ---- Strings

void TestStringContentTypeHandler::init()
{
    Super::init();
    // Both operations work on the content passed in and capture nothing, so they do not depend on
    // the life of this handler.
    addContentOperation(extendedSelector(QStringLiteral("stringValue")),
                        [](KPLContentTypeHandler &, const QVariantList &, KPLContent *content) {
                            return QVariant(stringOfContent(content));
                        });
    addContentOperation(
        extendedSelector(QStringLiteral("setStringValue:")),
        [](KPLContentTypeHandler &, const QVariantList &arguments, KPLContent *content) {
            // value(0) gives an invalid variant for an empty argument list, which reads as an
            // empty string. Calling the operation without an argument therefore clears the
            // content.
            setStringOfContent(content, arguments.value(0).toString());
            return QVariant();
        });
}

QString TestStringContentTypeHandler::stringOfContent(const KPLContent *content)
{
    // A null content reads as an empty string. The flow state and isContentEmpty rely on this and
    // pass their pointer on unchecked.
    return content ? content->attribute(TestStringAttribute).toString() : QString();
}

// The content must not be null. Code that writes the attribute directly would leave stale bounds
// and uninformed owners.
void TestStringContentTypeHandler::setStringOfContent(KPLContent *content, const QString &string)
{
    // An empty string is stored as a content without data holds it (no
    // attribute, empty bounds), so emptied and new empty contents archive
    // alike.
    if (string.isEmpty()) {
        content->removeAttribute(TestStringAttribute);
        // Runs only when no attribute is left, so emptying the string does not discard other
        // attributes.
        if (content->attributes().isEmpty())
            content->removeAllAttributes();
        content->setBounds({});
    } else {
        content->setAttribute(TestStringAttribute, string);
        content->setBounds(stringBounds(string));
    }
    // Comes last, so owners that react to the notice find the new string together with its
    // matching bounds. It is sent even when the string is the same as before.
    content->informOwnersAboutChange();
}

QStringList TestStringContentTypeHandler::supportedUTIsForImport() const
{
    return {platform::TypePlainText};
}

bool TestStringContentTypeHandler::setContentData(const QVariant &data, const QString &,
                                                  const QUrl &, KPLContent *content,
                                                  platform::Error *error)
{
    // Tests the stored type, not whether it could be converted: a byte array or a number is
    // refused although QVariant could turn it into text. A refused import leaves the content as it
    // was.
    if (data.typeId() != QMetaType::QString) {
        platform::setError(error, fixtureError(QStringLiteral("The data is no text.")));
        return false;
    }
    setStringOfContent(content, data.toString());
    return true;
}

// The parent is not consulted. The data is taken as the finished part and passes the same type
// check as an ordinary import.
bool TestStringContentTypeHandler::setContentDataAsSubContent(const QVariant &data, KPLContent *,
                                                              KPLContent *content,
                                                              platform::Error *error)
{
    return setContentData(data, platform::TypePlainText, {}, content, error);
}

bool TestStringContentTypeHandler::isContentValid(KPLContent *content)
{
    // Looks at the type of the attribute and not at its text, unlike isContentEmpty, which judges
    // the text alone and counts a null content as empty.
    return content && content->attribute(TestStringAttribute).typeId() == QMetaType::QString;
}

bool TestStringContentTypeHandler::isContentEmpty(KPLContent *content)
{
    return stringOfContent(content).isEmpty();
}

void TestStringContentTypeHandler::initContentRepresentation(
    KPLContentRepresentation *representation, KPLContent *content, KPLShapeRepresentation *)
{
    // The representation needs a shared pointer. Wrapping the raw pointer in a new one would give
    // the content a second, independent owner count, so the cast reuses the one from selfObject.
    representation->setContent(std::static_pointer_cast<KPLContent>(content->selfObject()));
}

// Judges only whether there is text, without measuring it against the view's frame. A missing
// view, representation or content counts as empty.
KPLContentFlowState
TestStringContentTypeHandler::flowStateOfPipeableContentRepresentationView(KPXAbstractView *view)
{
    KPLContentRepresentation *representation = representationOfView(view);
    const auto content = representation ? representation->content() : nullptr;
    return stringOfContent(content.get()).isEmpty() ? KPLContentFlowStateEmpty
                                                    : KPLContentFlowStateShowsContent;
}

// Derived from the neighbours alone: the first of three linked representations has only the
// successor flag, the middle one both, the last only the predecessor flag. A representation on its
// own gives 0.
unsigned TestStringContentTypeHandler::flagsOfPipeableContentRepresentation(
    KPLContentRepresentation *representation)
{
    if (!representation)
        return 0;
    return (representation->prevInPipe() ? KPLPipeableHasPredecessor : 0) |
           (representation->nextInPipe() ? KPLPipeableHasSuccessor : 0);
}

// Nothing is laid out, so a cut can only fall at the start or the end of the whole string. For
// "abc", cutting after gives 3 and cutting before gives 0. Any other mode, or a view without
// content, gives NotFound, which splitContentPipe accepts as "no cut position".
qint64
TestStringContentTypeHandler::contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                                          unsigned cutMode)
{
    KPLContentRepresentation *representation = representationOfView(view);
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return platform::Range::NotFound;
    if (cutMode == KPLContentCutAfter)
        return stringOfContent(content.get()).size();
    if (cutMode == KPLContentCutBefore)
        return 0;
    return platform::Range::NotFound;
}

std::shared_ptr<KPLContentPipe>
TestStringContentTypeHandler::mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                               const std::shared_ptr<KPLContentPipe> &second,
                                               qint64 *contentCutIndex, platform::Error *error)
{
    const auto firstContent = first ? first->content() : nullptr;
    const auto secondContent = second ? second->content() : nullptr;
    // Both pipes need a content, and both contents must report the same handler. The test precedes
    // every write, so a refused merge changes neither string.
    if (!firstContent || !secondContent ||
        secondContent->contentTypeHandler() != firstContent->contentTypeHandler()) {
        if (error)
            *error = fixtureError(QStringLiteral("Only two strings can be joined."));
        return nullptr;
    }
    // Read before the first content is overwritten, because the cut index is the old length.
    // Merging "abc" and "de" gives "abcde" with index 3, where a split would separate them again.
    // The second content keeps its string.
    const QString head = stringOfContent(firstContent.get());
    if (contentCutIndex)
        *contentCutIndex = head.size();
    setStringOfContent(firstContent.get(), head + stringOfContent(secondContent.get()));
    return first;
}

bool TestStringContentTypeHandler::splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe,
                                                    qint64 contentIndex,
                                                    std::shared_ptr<KPLContentPipe> *leftPipe,
                                                    std::shared_ptr<KPLContentPipe> *rightPipe,
                                                    unsigned preferredContentPart,
                                                    platform::Error *error)
{
    const auto content = pipe ? pipe->content() : nullptr;
    // Fails without filling in an error, unlike an index out of range below.
    if (!content)
        return false;
    std::shared_ptr<KPLContentPipe> left, right;
    // NotFound is a marker, not a position, so it is handled before the range check. The string
    // stays whole: part 1 puts the given pipe on the right and an empty one on the left, any other
    // value does the reverse.
    if (contentIndex == platform::Range::NotFound) {
        auto empty = KPLContentPipe::emptyPipeOfType(content->contentType());
        left = preferredContentPart == 1 ? empty : pipe;
        right = preferredContentPart == 1 ? pipe : empty;
    } else {
        const QString string = stringOfContent(content.get());
        // Both ends are allowed. Cutting "abc" at 3 keeps "abc" on the left and asks for an empty
        // rest.
        if (contentIndex < 0 || contentIndex > string.size()) {
            if (error)
                *error = fixtureError(QStringLiteral("The cut lies beyond the string."));
            return false;
        }
        // The rest is made before the original is shortened, so a failure here loses no text.
        // Cutting "hello" at 2 creates a content for "llo", then leaves "he" in the given pipe,
        // which becomes the left one.
        auto rest = KPLContent::subContentOfContent(content.get(), string.mid(contentIndex), error);
        if (!rest)
            return false;
        setStringOfContent(content.get(), string.left(contentIndex));
        left = pipe;
        right = KPLContentPipe::contentPipeForContent(rest);
    }
    // The results are written only once the split has succeeded, and a caller may pass null for a
    // side it does not need.
    if (leftPipe)
        *leftPipe = left;
    if (rightPipe)
        *rightPipe = right;
    return true;
}

// Logs the indexes in the order given: 1 and 2 become "willRemove 1,2". All notices share one
// list, so a test can also check how different kinds follow each other.
void TestStringContentTypeHandler::willRemovePipedContentRepresentations(
    KPLContentPipe *, const QList<qint64> &indexes)
{
    QStringList numbers;
    for (qint64 index : indexes)
        numbers << QString::number(index);
    messages << QStringLiteral("willRemove %1").arg(numbers.join(u','));
}

void TestStringContentTypeHandler::didInsertPipedContentRepresentations(
    const QList<std::shared_ptr<KPLContentRepresentation>> &, KPLContentPipe *,
    const QList<qint64> &indexes)
{
    QStringList numbers;
    for (qint64 index : indexes)
        numbers << QString::number(index);
    // The prefix differs from the "didInsert" of kplContentDidInsertSubRepresentation, which keeps
    // the two insertions apart in the shared log.
    messages << QStringLiteral("didInsertPiped %1").arg(numbers.join(u','));
}

bool TestStringContentTypeHandler::hasFlowableContent(KPLShapeRepresentation *shape)
{
    // Shapes flow unless a test has put them in the set. They are compared by address only.
    return !notFlowingAround.contains(shape);
}

void TestStringContentTypeHandler::updateContentFlowOfShapeRepresentation(
    KPLShapeRepresentation *shape, const QList<KPLShapeRepresentation *> &flowAround,
    const QList<KPLShapeRepresentation *> &changed)
{
    // Replaces the shape's earlier count, whereas flowUpdates below keeps the whole history.
    lastFlowAroundCounts.insert(shape, flowAround.size());
    // Records bare addresses that serve for comparison. They do not keep the shapes alive.
    const auto pointers = [](const QList<KPLShapeRepresentation *> &shapes) {
        return QList<const void *>(shapes.cbegin(), shapes.cend());
    };
    flowUpdates.append({shape, pointers(flowAround), pointers(changed)});
    // Calling an unset std::function would throw, so a test that needs no callback can leave it
    // empty.
    if (afterFlowUpdate)
        afterFlowUpdate(shape);
}

void TestStringContentTypeHandler::kplContentDidChange(KPLContent *)
{
    messages << QStringLiteral("didChange");
}

void TestStringContentTypeHandler::kplContentDidInsertSubRepresentation(KPLContent *,
                                                                        KPLRepresentation *,
                                                                        qint64 index)
{
    messages << QStringLiteral("didInsert %1").arg(index);
}

// ---- Images

QStringList TestImageContentTypeHandler::supportedUTIsForImport() const
{
    return {platform::TypePNG, platform::TypeJPEG};
}

bool TestImageContentTypeHandler::setContentData(const QVariant &data, const QString &,
                                                 const QUrl &, KPLContent *content,
                                                 platform::Error *error)
{
    // There is no type check as for strings: whatever the variant converts to goes to the decoder,
    // which decides.
    const QByteArray bytes = data.toByteArray();
    platform::Error readError;
    const platform::Image image = platform::Image::fromData(bytes, &readError);
    if (image.isNull()) {
        // The decoder's own reason is preferred, and the general message is used only when it gave
        // none.
        platform::setError(error, readError.isNull()
                                      ? fixtureError(QStringLiteral("The data is no image."))
                                      : readError);
        return false;
    }
    // Stores the bytes as received, so JPEG data stays JPEG under this attribute. This is reached
    // only after decoding succeeded, so a failed import keeps the earlier data.
    content->setAttribute(TestImageAttribute, bytes);
    // Converts pixels to points: 300 pixels at a resolution of 144 give 300 * 72 / 144 = 150.
    content->setBounds({0, 0, image.width() * 72.0 / image.horizontalResolution(),
                        image.height() * 72.0 / image.verticalResolution()});
    return true;
}

bool TestImageContentTypeHandler::isContentValid(KPLContent *content)
{
    // Checks only that bytes are present and does not decode them.
    return content && !content->attribute(TestImageAttribute).toByteArray().isEmpty();
}

void TestImageContentTypeHandler::initContentRepresentation(
    KPLContentRepresentation *representation, KPLContent *content, KPLShapeRepresentation *)
{
    representation->setContent(std::static_pointer_cast<KPLContent>(content->selfObject()));
}

bool TestImageContentTypeHandler::isOriginalContentSizeAvailable(KPLContent *content)
{
    return isContentValid(content);
}

// Decodes the stored bytes instead of reading the bounds, so the result stays the same if the
// bounds are changed later. Without valid content the size is empty.
platform::Size TestImageContentTypeHandler::originalSizeForContentRepresentation(
    KPLContentRepresentation *representation)
{
    const auto content = representation ? representation->content() : nullptr;
    if (!isContentValid(content.get()))
        return {};
    const platform::Image image =
        platform::Image::fromData(content->attribute(TestImageAttribute).toByteArray());
    return {image.width() * 72.0 / image.horizontalResolution(),
            image.height() * 72.0 / image.verticalResolution()};
}

void TestImageContentTypeHandler::drawContentsRect(const platform::Rect &, quint64, int phase,
                                                   KPXAbstractView *,
                                                   KPLContentRepresentation *representation)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const auto content = representation ? representation->content() : nullptr;
    // Drawing happens in phase 0 only, so a view drawn in several phases shows the image once.
    if (!gc || phase != 0 || !isContentValid(content.get()))
        return;
    const platform::Image image =
        platform::Image::fromData(content->attribute(TestImageAttribute).toByteArray());
    // The validity check does not prove that the bytes decode, hence this second test. The image
    // is fitted to the content's bounds, whatever its own size.
    if (!image.isNull())
        gc->drawImage(content->bounds(), image);
}

// ---- Helpers

std::shared_ptr<KPLContentType> testStringType()
{
    // The cast is not checked at run time, so the type that createType returns has to be a
    // KPLContentType.
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(TestStringContentTypeHandler::staticClass()));
}

std::shared_ptr<KPLContentType> testImageType()
{
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(TestImageContentTypeHandler::staticClass()));
}

void registerTestContentTypes(KPLContentTypeRegistry &registry)
{
    registry.registerContentType(testStringType());
    registry.registerContentType(testImageType());
}

KPLContentPtr stringContent(const QString &string)
{
    return KPLContent::contentOfContentType(testStringType(), string, platform::TypePlainText, {});
}

// The handler imports encoded data, so the image is first written as PNG, which is lossless and
// keeps the pixels comparable.
KPLContentPtr imageContent(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return KPLContent::contentOfContentType(testImageType(), bytes, platform::TypePNG, {});
}

QByteArray solidPNG(int width, int height, const QColor &color)
{
    // The format has no alpha channel, so a translucent colour ends up opaque. A new QImage holds
    // uninitialised pixels, which makes the fill necessary.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and must be open before the image is saved to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The class side pairs the identifier with KPLContentType as the type class, which the cast in
// testStringType relies on. The image handler below follows the same pattern.
PLATFORM_DEFINE_CLASS_NAMED(TestStringContentTypeHandler, "TestStringContentTypeHandler",
                            [](platform::Class &c) {
                                c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
                                    KPLObjectTypeHandlerClassSide{TestStringContentType,
                                                                  &KPLContentType::staticClass()}));
                            })
PLATFORM_DEFINE_CLASS_NAMED(TestImageContentTypeHandler, "TestImageContentTypeHandler",
                            [](platform::Class &c) {
                                c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
                                    KPLObjectTypeHandlerClassSide{TestImageContentType,
                                                                  &KPLContentType::staticClass()}));
                            })

} // namespace coretests
