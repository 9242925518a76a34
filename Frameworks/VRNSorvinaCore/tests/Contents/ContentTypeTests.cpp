/*
 * Checks how a content type finds its handler, how a content finds its type, and how the content
 * type registry answers lookups by UTI, URL and pasteboard. A type stores the class name of its
 * handler and asks for the shared handler of that name; a content reads its type from a named
 * link. Answers may be kept between calls, so several tests change the name, the link or the
 * shared handler and ask again. The small handler classes at the top give the tests identifiers
 * and import lists of their own. The handlers are shared between tests, so a test that replaces
 * one has to put it back.
 */
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Two handlers with disjoint import lists, like the image and PDF handlers.
class RegistryBitmapHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(RegistryBitmapHandler, KPLContentTypeHandler)
    QStringList supportedUTIsForImport() const override
    {
        return {platform::TypePNG, platform::TypeJPEG};
    }
};
// The class side carries the type identifier and the class of type to make, which is what
// createType works from. The identifier is set here and not on the instance, so a type can be made
// from the class alone.
PLATFORM_DEFINE_CLASS(RegistryBitmapHandler, [](platform::Class &c) {
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.registry-bitmap"), &KPLContentType::staticClass()}));
})

class RegistryDocumentHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(RegistryDocumentHandler, KPLContentTypeHandler)
    QStringList supportedUTIsForImport() const override { return {platform::TypePDF}; }
};
PLATFORM_DEFINE_CLASS(RegistryDocumentHandler, [](platform::Class &c) {
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.registry-document"), &KPLContentType::staticClass()}));
})

// A type handler of another kind: its name in a content type is no handler.
class RegistryForeignHandler : public KPLObjectTypeHandler
{
    PLATFORM_OBJECT(RegistryForeignHandler, KPLObjectTypeHandler)
};
// This handler's types are plain KPLObjectType objects, which sets it apart from the handlers
// whose types are content types.
PLATFORM_DEFINE_CLASS(RegistryForeignHandler, [](platform::Class &c) {
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.registry-foreign"), &KPLObjectType::staticClass()}));
})

// A handler whose shared instance the tests replace.
class RegistryReplacedHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(RegistryReplacedHandler, KPLContentTypeHandler)
};
PLATFORM_DEFINE_CLASS(RegistryReplacedHandler, [](platform::Class &c) {
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.registry-replaced"), &KPLContentType::staticClass()}));
})

// A content that asks for its type before its links are decoded, as a
// subclass's decoder may: the answer it got then must not outlive them.
class TypeAskingContent : public KPLContent
{
    PLATFORM_OBJECT(TypeAskingContent, KPLContent)

public:
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        // Has to come before the call to Super, which decodes the links. Asked afterwards, it
        // would give the decoded type and the test would no longer cover an early answer.
        typeBeforeDecoding = contentType();
        return Super::initWithCoder(coder);
    }
    std::shared_ptr<KPLContentType> typeBeforeDecoding;
};
PLATFORM_DEFINE_CLASS(TypeAskingContent, [](platform::Class &) {})

std::shared_ptr<KPLContentType> bitmapType()
{
    // The cast is unchecked. It holds because the handler's class side names KPLContentType as the
    // class of its types.
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(RegistryBitmapHandler::staticClass()));
}

std::shared_ptr<KPLContentType> documentType()
{
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(RegistryDocumentHandler::staticClass()));
}

std::shared_ptr<KPLContentTypeRegistry> layerOnlyRegistry()
{
    // A registry with just the three layer types, which have no handler and import nothing.
    // Lookups in it must find nothing until a test adds types with handlers.
    auto registry = KPLContentTypeRegistry::contentTypeRegistry();
    for (const QString &identifier :
         {KPLPageLayerContentType, KPLGuideLayerContentType, KPLDocumentLayerContentType})
        registry->registerContentType(KPLContentType::contentTypeWithTypeIdentifier(identifier));
    return registry;
}

} // namespace

TEST(ContentTypes, HandlerTypesAreContentTypesWithTheHandlersIdentifier)
{
    const auto type = bitmapType();
    ASSERT_TRUE(type);
    // The identifier comes from the class side, the handler name from the class itself.
    EXPECT_EQ(type->typeIdentifier(), QStringLiteral("org.vrn.test.registry-bitmap"));
    EXPECT_EQ(type->typeHandlerClassName(), QStringLiteral("RegistryBitmapHandler"));
    EXPECT_EQ(type->contentTypeHandler(),
              KPLObjectTypeHandler::sharedTypeHandler<RegistryBitmapHandler>().get());
    // The type has no list of its own: it passes on the handler's, in the handler's order.
    EXPECT_EQ(type->supportedUTIsForImport(), (QStringList{platform::TypePNG, platform::TypeJPEG}));
    // The base class has no identifier and makes no type.
    EXPECT_THROW(KPLObjectTypeHandler::createType(KPLContentTypeHandler::staticClass()),
                 platform::Exception);
    // Layer types have no handler and nothing to import.
    const auto layer = KPLContentType::contentTypeWithTypeIdentifier(KPLPageLayerContentType);
    EXPECT_EQ(layer->contentTypeHandler(), nullptr);
    EXPECT_TRUE(layer->supportedUTIsForImport().isEmpty());
}

// The handler follows the type's handler class name and the shared handlers
// as they are now, however often it was asked before.
TEST(ContentTypes, HandlerFollowsTheNameAndTheSharedHandlers)
{
    const auto type = bitmapType();
    KPLContentTypeHandler *const bitmap =
        KPLObjectTypeHandler::sharedTypeHandler<RegistryBitmapHandler>().get();
    KPLContentTypeHandler *const document =
        KPLObjectTypeHandler::sharedTypeHandler<RegistryDocumentHandler>().get();
    struct Step
    {
        QString className;
        KPLContentTypeHandler *handler;
    };
    // The steps go from one handler to another, then through three names that give none: an empty
    // one, a handler of the wrong kind and a class that does not exist. Ending on the first name
    // again shows that neither the earlier handler nor a "none" sticks.
    const QList<Step> steps{
        {QStringLiteral("RegistryBitmapHandler"), bitmap},
        {QStringLiteral("RegistryDocumentHandler"), document},
        {QString(), nullptr},
        {QStringLiteral("RegistryForeignHandler"), nullptr},
        {QStringLiteral("NoSuchHandlerClass"), nullptr},
        {QStringLiteral("RegistryBitmapHandler"), bitmap},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.className.toStdString());
        type->setTypeHandlerClassName(step.className);
        EXPECT_EQ(type->contentTypeHandler(), step.handler);
        // Asked a second time, because this answer may come from what the type kept from the
        // first.
        EXPECT_EQ(type->contentTypeHandler(), step.handler);
    }

    // A shared handler taken out of the registry and replaced: the type
    // answers the new one, not the one it found before.
    const auto replacedType = std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(RegistryReplacedHandler::staticClass()));
    // Held until the end of the test. While this object lives, the second handler cannot be given
    // its address, so the pointer comparisons below do tell the two apart.
    const auto first = KPLObjectTypeHandler::sharedTypeHandler<RegistryReplacedHandler>();
    EXPECT_EQ(replacedType->contentTypeHandler(), first.get());
    auto &registry = VRNObjectTypeHandlerRegistry::sharedRegistry();
    registry.unregisterObjectTypeHandler(first);
    // With the first one out of the registry, asking for the shared handler yields a new instance.
    const auto second = KPLObjectTypeHandler::sharedTypeHandler<RegistryReplacedHandler>();
    ASSERT_NE(second, first);
    EXPECT_EQ(replacedType->contentTypeHandler(), second.get());
    // The second handler is taken out before the first goes back in, which leaves the shared
    // registry with the handler it had before and checks one more replacement along the way.
    registry.unregisterObjectTypeHandler(second);
    registry.registerObjectTypeHandler(first);
    EXPECT_EQ(replacedType->contentTypeHandler(), first.get());
}

// A content answers the type its type link holds now, and that type's
// handler, after every way the link changes; each answer is asked twice, the
// second time from what the content kept.
TEST(ContentTypes, ContentAnswersTheTypeItsLinkHoldsNow)
{
    const auto bitmap = bitmapType();
    const auto document = documentType();
    // A type object, but no content type: linked as the type, it must make the content answer
    // none.
    const auto notContentType = platform::create<KPLObjectType>();
    KPLContentTypeHandler *const bitmapHandler =
        KPLObjectTypeHandler::sharedTypeHandler<RegistryBitmapHandler>().get();
    KPLContentTypeHandler *const documentHandler =
        KPLObjectTypeHandler::sharedTypeHandler<RegistryDocumentHandler>().get();
    // The key under which setObjectType stores the type, so the steps below can change the same
    // link without going through that setter.
    const QString &link = KPLTypedObjectLinkTypeReference;
    const auto content = KPLContent::contentWithBounds({0, 0, 10, 10});
    struct Step
    {
        const char *change;
        std::function<void()> apply;
        std::shared_ptr<KPLContentType> type;
        KPLContentTypeHandler *handler;
    };
    // The steps alternate between a type and none, or between two types, so an answer kept from
    // the step before would be wrong in the next one. They cover the setter, linking and unlinking
    // by key, overlinking, and removing all links at once.
    const QList<Step> steps{
        {"no type yet", [] {}, nullptr, nullptr},
        {"type set", [&] { content->setObjectType(bitmap); }, bitmap, bitmapHandler},
        {"type replaced", [&] { content->setObjectType(document); }, document, documentHandler},
        {"type taken away", [&] { content->setObjectType(nullptr); }, nullptr, nullptr},
        {"linked by name", [&] { content->linkObject(bitmap, link); }, bitmap, bitmapHandler},
        {"unlinked by name", [&] { content->unlinkObjectForKey(link); }, nullptr, nullptr},
        {"overlinked", [&] { content->overlinkObjectForKey(link, document); }, document,
         documentHandler},
        {"overlinked with another kind of type",
         [&] { content->overlinkObjectForKey(link, notContentType); }, nullptr, nullptr},
        {"type set again", [&] { content->setObjectType(bitmap); }, bitmap, bitmapHandler},
        {"all links removed", [&] { content->removeAllNamedLinks(); }, nullptr, nullptr},
        {"type set last", [&] { content->setObjectType(document); }, document, documentHandler},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        // The first round finds the answer after the change, the second has to repeat it.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(content->contentType(), step.type);
            EXPECT_EQ(content->contentTypeHandler(), step.handler);
        }
    }
    // A copy answers its own link, the copied type.
    const auto copy = std::dynamic_pointer_cast<KPLContent>(content->copy());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->contentType());
    // Compared with the copy's own link, and by identifier with the original, since the type was
    // copied along with the content.
    EXPECT_EQ(copy->contentType(), copy->objectType());
    EXPECT_EQ(copy->contentType()->typeIdentifier(), document->typeIdentifier());
    // Changing the copy's type afterwards must not reach the original, which still answers the
    // document type.
    copy->setObjectType(bitmap);
    EXPECT_EQ(copy->contentType(), bitmap);
    EXPECT_EQ(content->contentType(), document);

    // Decoded: the type asked before the links were read (none) gives way
    // to the decoded one.
    const auto asking = platform::create<TypeAskingContent>();
    asking->setObjectType(bitmap);
    // The type is archived with the content because it hangs on a named link; the early question
    // in initWithCoder comes before that link is read.
    const QByteArray data = platform::KeyedArchiver::archivedData(asking);
    platform::Error error;
    const auto decoded =
        std::dynamic_pointer_cast<TypeAskingContent>(platform::KeyedUnarchiver::unarchivedObject(
            data, {&TypeAskingContent::staticClass(), &KPLContentType::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    // Confirms that the early question was really asked without a type. Otherwise the checks after
    // it would prove nothing.
    EXPECT_EQ(decoded->typeBeforeDecoding, nullptr);
    ASSERT_TRUE(decoded->contentType());
    EXPECT_EQ(decoded->contentType()->typeIdentifier(), bitmap->typeIdentifier());
    EXPECT_EQ(decoded->contentTypeHandler(), bitmapHandler);
}

TEST(ContentTypes, BaseHandlerDefaults)
{
    // RegistryBitmapHandler overrides only its import list, so the other answers here are those of
    // the base class.
    auto handler = KPLObjectTypeHandler::sharedTypeHandler<RegistryBitmapHandler>();
    auto content = KPLContent::contentWithBounds({1, 2, 30, 40});
    EXPECT_EQ(handler->boundsOfContent(content.get(), nullptr), platform::Rect(1, 2, 30, 40));
    // Without a content the answer is an empty rectangle and no failure.
    EXPECT_EQ(handler->boundsOfContent(nullptr, nullptr), platform::Rect());
    // The base handler has no geometry of its own and writes the bounds straight into the content.
    handler->setBoundsOfContent({0, 0, 5, 6}, content.get(), nullptr);
    EXPECT_EQ(content->bounds(), platform::Rect(0, 0, 5, 6));
    // Without a shape the requested rectangle comes back as it was given.
    EXPECT_EQ(handler->setBoundsOfShapeRepresentation(nullptr, {1, 1, 2, 2}),
              platform::Rect(1, 1, 2, 2));
    // Not valid, so empty, for every content.
    EXPECT_FALSE(handler->isContentValid(content.get()));
    EXPECT_TRUE(handler->isContentEmpty(content.get()));
    EXPECT_EQ(handler->contentCopySpec(5, content.get()), 5);
    EXPECT_TRUE(handler->allowsEditingOfContentRepresentation(nullptr));
    EXPECT_TRUE(handler->shouldOpenShapeRepresentationViewForContentEditing(nullptr));
    EXPECT_FALSE(handler->shouldOpenContentRepresentationViewForContentEditing(nullptr));
    EXPECT_FALSE(handler->allowsAreaOperations());
    EXPECT_FALSE(handler->supressAutoresizingOfSubRepresentations());
    EXPECT_TRUE(handler->pasteActionName().isEmpty());
    // QString tells an empty text from a null one, and the paste action name must be the empty
    // kind.
    EXPECT_FALSE(handler->pasteActionName().isNull());
    // The import primitives are abstract.
    EXPECT_THROW(handler->setContentData(QStringLiteral("x"), platform::TypePlainText, {},
                                         content.get(), nullptr),
                 platform::Exception);
    EXPECT_THROW(handler->setContentDataAsSubContent({}, content.get(), content.get(), nullptr),
                 platform::Exception);
}

TEST(ContentTypes, RegistryRegistersOnlyThroughItsOwnOperations)
{
    auto registry = KPLContentTypeRegistry::contentTypeRegistry();
    const auto type = bitmapType();
    // Both the name and the reason are checked, as the reason tells the caller which operations to
    // use instead.
    try {
        registry->registerObjectType(type);
        FAIL() << "registerObjectType did not throw";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Abstract members not allowed"));
        EXPECT_EQ(e.reason(), QStringLiteral("Use methods of content type registry instead"));
    }
    // Through the base class as well.
    KPLObjectTypeRegistry &base = *registry;
    EXPECT_THROW(base.unregisterObjectType(type), platform::Exception);
    registry->registerContentType(type);
    EXPECT_EQ(registry->contentTypeForTypeIdentifier(type->typeIdentifier()), type);
    // A second type of the identifier leaves the first in place.
    registry->registerContentType(bitmapType());
    // Compared by pointer: contents may already be linked to the first type, so a later one of the
    // same identifier does not push it out.
    EXPECT_EQ(registry->contentTypeForTypeIdentifier(type->typeIdentifier()), type);
    EXPECT_EQ(registry->registeredContentTypes().size(), 1);
    EXPECT_EQ(registry->contentTypeForTypeIdentifier(QStringLiteral("nothing")), nullptr);
}

TEST(ContentTypes, UnknownOrWrongKindHandlerClassesAreErrorsNamingTheClass)
{
    auto registry = KPLContentTypeRegistry::contentTypeRegistry();
    struct Case
    {
        QString className;
        QString identifier;
    };
    // Three ways for a class name to fail: no such class, a type handler of another kind, and an
    // existing class that is no handler at all.
    const QList<Case> cases{
        {QStringLiteral("NoSuchHandlerClass"), QStringLiteral("org.vrn.test.missing")},
        {QStringLiteral("RegistryForeignHandler"), QStringLiteral("org.vrn.test.foreign")},
        // A class that is no type handler at all.
        {QStringLiteral("KPLContent"), QStringLiteral("org.vrn.test.content-class")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        auto type = KPLContentType::contentTypeWithHandlerClassName(c.className, c.identifier);
        platform::Error error;
        // The error does not stop the registration: the type is entered and marked as unknown, as
        // the checks below show.
        registry->registerContentType(type, &error);
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(error.localizedDescription().contains(c.className));
        // Registered, unknown, without handler: its contents survive.
        auto registered = registry->contentTypeForTypeIdentifier(c.identifier);
        ASSERT_TRUE(registered);
        EXPECT_TRUE(registered->isUnknownObjectType());
        EXPECT_EQ(registered->contentTypeHandler(), nullptr);
    }
    // A later registration with a loaded class fills in the unknown type.
    auto unknown = KPLContentType::contentTypeWithHandlerClassName(
        QStringLiteral("NotLoadedYet"), QStringLiteral("org.vrn.test.registry-document"));
    registry->registerContentType(unknown);
    // Without a handler the type has no import list, so no UTI leads to it yet.
    EXPECT_EQ(registry->contentTypeForUTI(platform::TypePDF), nullptr);
    platform::Error error;
    // Instead of replacing the entry, this fills in the unknown type. The lookups below return
    // that same object, so contents linked to it before get their handler without being relinked.
    registry->registerContentType(documentType(), &error);
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(
        registry->contentTypeForTypeIdentifier(QStringLiteral("org.vrn.test.registry-document")),
        unknown);
    EXPECT_EQ(registry->contentTypeForUTI(platform::TypePDF), unknown);
}

TEST(ContentTypes, LookupsByTypeIdentifierURLAndPasteboard)
{
    // Kept without handler types to the end of the test, as the counterpart to the registry that
    // gets two of them.
    auto layers = layerOnlyRegistry();
    auto registry = layerOnlyRegistry();
    registry->registerContentType(bitmapType());
    registry->registerContentType(documentType());

    const QString folder = testsupport::temporaryFolder();
    const QString png = folder + QStringLiteral("/picture.png");
    const QString pdf = folder + QStringLiteral("/page.pdf");
    const QString text = folder + QStringLiteral("/notes.txt");
    // All three files hold the same few bytes, so the types found below come from the file names
    // and not from the contents.
    for (const QString &path : {png, pdf, text})
        testsupport::writeFile(path, "data");

    // Exact identifiers only: a type that merely conforms does not match.
    EXPECT_EQ(registry->contentTypeForUTI(platform::TypePNG)->typeIdentifier(),
              QStringLiteral("org.vrn.test.registry-bitmap"));
    EXPECT_EQ(registry->contentTypeHandlerForUTI(platform::TypePDF),
              KPLObjectTypeHandler::sharedTypeHandler<RegistryDocumentHandler>().get());
    // TypeImage is not in the bitmap handler's list, though PNG and JPEG are, so it finds nothing.
    EXPECT_EQ(registry->contentTypeForUTI(platform::TypeImage), nullptr);
    EXPECT_EQ(registry->contentTypeForUTI(platform::TypePlainText), nullptr);

    EXPECT_EQ(registry->contentTypeForURL(QUrl::fromLocalFile(png))->typeIdentifier(),
              QStringLiteral("org.vrn.test.registry-bitmap"));
    EXPECT_EQ(registry->contentTypeForURL(QUrl::fromLocalFile(pdf))->typeIdentifier(),
              QStringLiteral("org.vrn.test.registry-document"));
    platform::Error error;
    // No match and a failure are kept apart: both return null, but only a file that cannot be read
    // sets the error. This order matters, since the error object is used again for the missing
    // file.
    EXPECT_EQ(registry->contentTypeForURL(QUrl::fromLocalFile(text), &error), nullptr);
    EXPECT_TRUE(error.isNull()); // readable, but nobody imports it
    EXPECT_EQ(registry->contentTypeForURL(QUrl::fromLocalFile(folder + "/gone.png"), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    // A URL that is no local file gives no type, although its path ends in .png.
    EXPECT_EQ(registry->contentTypeForURL(QUrl(QStringLiteral("https://example.org/a.png"))),
              nullptr);

    // A pasteboard with a file URL is looked up by the file's type, even
    // when it also holds data of another supported type.
    auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("content-types"));
    // The pasteboard is found by name, so it is emptied first in case it already holds something.
    pasteboard->clearContents();
    pasteboard->setData(QByteArray("%PDF-1.4"), platform::TypePDF);
    EXPECT_EQ(registry->contentTypeForPasteboard(*pasteboard)->typeIdentifier(),
              QStringLiteral("org.vrn.test.registry-document"));
    // Added without clearing, so the PDF data is still there when the file URL takes precedence
    // and the answer changes to the bitmap type.
    pasteboard->setData(QUrl::fromLocalFile(png).toString().toUtf8(), KPLFileURLPasteboardType);
    EXPECT_EQ(registry->contentTypeForPasteboard(*pasteboard)->typeIdentifier(),
              QStringLiteral("org.vrn.test.registry-bitmap"));

    // Only layer types: nothing matches anywhere.
    EXPECT_EQ(layers->contentTypeForUTI(platform::TypePNG), nullptr);
    EXPECT_EQ(layers->contentTypeForURL(QUrl::fromLocalFile(png)), nullptr);
    // The pasteboard still holds both the file URL and the PDF data here.
    EXPECT_EQ(layers->contentTypeForPasteboard(*pasteboard), nullptr);
    // Cleared again so that only data is left. This checks the lookup by data on its own, without
    // a file URL in front of it.
    pasteboard->clearContents();
    pasteboard->setData(QByteArray("%PDF-1.4"), platform::TypePDF);
    EXPECT_EQ(layers->contentTypeForPasteboard(*pasteboard), nullptr);
}

TEST(ContentTypes, RegistryArchivesItsTypes)
{
    auto registry = layerOnlyRegistry();
    registry->registerContentType(bitmapType());
    const QByteArray data = platform::KeyedArchiver::archivedData(registry);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLContentTypeRegistry>(
        platform::KeyedUnarchiver::unarchivedObject(
            data, {&KPLContentTypeRegistry::staticClass(), &KPLContentType::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    QStringList identifiers;
    for (const auto &type : decoded->registeredContentTypes())
        identifiers << type->typeIdentifier();
    // The types were registered as page, guide, document and bitmap, so the expected order is not
    // the order of registration.
    EXPECT_EQ(identifiers, (QStringList{KPLDocumentLayerContentType, KPLGuideLayerContentType,
                                        KPLPageLayerContentType,
                                        QStringLiteral("org.vrn.test.registry-bitmap")}));
    // The lookup works right after decoding, without registering anything again: the decoded type
    // finds its handler by class name, and the handler supplies the import list.
    EXPECT_TRUE(decoded->contentTypeForUTI(platform::TypeJPEG));
}
