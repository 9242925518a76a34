/*
 * Checks KPLContent: how it leaves questions and changes to the handler of its type, what it tells
 * its delegates, and how it keeps sub-objects, archives and copies. The string handler from the
 * fixtures stands for a working handler; contents without a type or with an unknown handler class
 * show the fallback answers. ContentMessageRecorder collects the delegate messages, while the
 * handler keeps its own list. That list belongs to the shared handler, so a test has to clear it
 * before counting on it.
 */
#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace coretests;

namespace {

// Hears what a content (or a content representation) sends its delegates.
class ContentMessageRecorder : public platform::Object, public KPLObjectChangePropagation
{
    PLATFORM_OBJECT(ContentMessageRecorder, platform::Object)
public:
    QStringList log;
    void kplContentDidChange(KPLObject *) override { log << QStringLiteral("didChange"); }
    void kplContentDidInsertSubRepresentation(KPLObject *, KPLObject *, qint64 index) override
    {
        // Only the index is logged, as it tells where in the whole object list the representation
        // landed.
        log << QStringLiteral("didInsert %1").arg(index);
    }
    void kplContentWillRemoveSubRepresentation(KPLObject *, KPLObject *) override
    {
        log << QStringLiteral("willRemove");
    }
    void kplContentDidRemoveSubRepresentation(KPLObject *, KPLObject *) override
    {
        log << QStringLiteral("didRemove");
    }
    void kplContentDidChangeBounds(KPLObject *, const platform::Rect &,
                                   const platform::Rect &newBounds) override
    {
        log << QStringLiteral("bounds %1").arg(platform::stringFromRect(newBounds));
    }
};
PLATFORM_DEFINE_CLASS(ContentMessageRecorder, [](platform::Class &) {})

// A listed sub-object that is no representation.
class ContentPlainSubObject : public KPLData
{
    PLATFORM_OBJECT(ContentPlainSubObject, KPLData)
};
PLATFORM_DEFINE_CLASS(ContentPlainSubObject, [](platform::Class &) {})

TestStringContentTypeHandler &stringHandler()
{
    // The shared pointer is gone once this returns, so the reference holds only as long as the
    // shared handler is kept elsewhere.
    return *KPLObjectTypeHandler::sharedTypeHandler<TestStringContentTypeHandler>();
}

// The classes the unarchiver is given for a content archive; the archive and the damaged-bounds
// tests both use this list.
QList<const platform::Class *> contentClasses()
{
    return {&KPLContent::staticClass(), &KPLContentType::staticClass(),
            &KPLContentPipe::staticClass(), &KPLContentRepresentation::staticClass()};
}

} // namespace

TEST(Contents, ForwardsUnknownOperationsToTheHandlerWithTheContentLast)
{
    auto content = stringContent(QStringLiteral("Hello"));
    EXPECT_TRUE(content->isValid());
    EXPECT_FALSE(content->isEmpty());
    EXPECT_TRUE(content->isPipeable());
    EXPECT_TRUE(content->isFlowable());
    // Five letters at 7 make 35, and one line is 12 high.
    EXPECT_EQ(content->bounds(), platform::Rect(0, 0, 35, 12));
    ASSERT_TRUE(content->respondsToSelector(QStringLiteral("stringValue")));
    EXPECT_EQ(content->perform(QStringLiteral("stringValue")).toString(), QStringLiteral("Hello"));
    // Only the text is passed; the handler also needs to know which content is meant, and the
    // content adds itself as the last argument.
    content->perform(QStringLiteral("setStringValue:"), {QStringLiteral("Hi\nthere")});
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(content.get()),
              QStringLiteral("Hi\nthere"));
    // The longest line counts for the width: "there" has five letters, so it stays 35, while two
    // lines double the height to 24.
    EXPECT_EQ(content->bounds(), platform::Rect(0, 0, 35, 24));
    EXPECT_FALSE(content->respondsToSelector(QStringLiteral("nothing")));
    // The two answers belong together: an operation that respondsToSelector denies throws when it
    // is performed.
    EXPECT_THROW(content->perform(QStringLiteral("nothing")), platform::Exception);
}

TEST(Contents, WithoutHandler)
{
    // A typeless content and one whose type names no loaded handler.
    const QList<KPLContentPtr> contents{
        KPLContent::contentWithBounds({0, 0, 10, 10}),
        KPLContent::contentOfContentType(KPLContentType::contentTypeWithHandlerClassName(
            QStringLiteral("MissingHandler"), QStringLiteral("org.vrn.test.missing")))};
    // Both contents must give the same answers: with no handler to ask, a content counts as valid
    // and not empty, but neither pipeable nor flowable, and the copy spec passes through
    // unchanged.
    for (const KPLContentPtr &content : contents) {
        EXPECT_EQ(content->contentTypeHandler(), nullptr);
        EXPECT_TRUE(content->isValid());
        EXPECT_FALSE(content->isEmpty());
        EXPECT_FALSE(content->isPipeable());
        EXPECT_FALSE(content->isFlowable());
        EXPECT_EQ(content->copySpec(5), 5);
        EXPECT_FALSE(content->respondsToSelector(QStringLiteral("stringValue")));
        EXPECT_THROW(content->perform(QStringLiteral("stringValue")), platform::Exception);
        platform::Error error;
        EXPECT_FALSE(
            content->setContentData(QStringLiteral("x"), platform::TypePlainText, {}, &error));
        EXPECT_FALSE(error.isNull());
    }
    // Data that cannot be set leaves an empty content.
    auto image = KPLContent::contentOfContentType(testImageType(), QByteArray("no image"),
                                                  platform::TypePNG, {});
    EXPECT_FALSE(image->isValid());
    EXPECT_FALSE(image->isPipeable());
}

TEST(Contents, ChangesReachTheHandlerFirstThenTheDelegates)
{
    auto content = stringContent(QStringLiteral("abc"));
    auto recorder = platform::create<ContentMessageRecorder>();
    content->addDelegate(recorder);
    // The handler is shared, so its list may hold messages from making this content or from
    // earlier tests.
    stringHandler().messages.clear();

    content->informOwnersAboutChange();
    EXPECT_EQ(stringHandler().messages, QStringList{QStringLiteral("didChange")});
    EXPECT_EQ(recorder->log, QStringList{QStringLiteral("didChange")});

    // A representation is announced as one; any other object as a change.
    recorder->log.clear();
    stringHandler().messages.clear();
    // The represented content has no type and so no handler, which keeps its own messages out of
    // the string handler's list.
    auto shape = KPLContentRepresentation::contentRepresentationOfContent(
        KPLContent::contentWithBounds({0, 0, 1, 1}));
    // The plain object takes index 0, and addObject appends, so the representation after it is
    // reported at index 1.
    content->addObject(platform::create<ContentPlainSubObject>());
    content->addObject(shape);
    content->removeObjectIdenticalTo(shape.get());
    EXPECT_EQ(recorder->log,
              (QStringList{QStringLiteral("didChange"), QStringLiteral("didInsert 1"),
                           QStringLiteral("willRemove"), QStringLiteral("didRemove")}));
    // The handler hears about the change and the insertion, but the removal goes to the delegates
    // alone.
    EXPECT_EQ(stringHandler().messages,
              (QStringList{QStringLiteral("didChange"), QStringLiteral("didInsert 1")}));

    // Bounds: an equal rectangle says nothing; the handler does not hear it.
    recorder->log.clear();
    content->setBounds(content->bounds());
    // Only this call may leave an entry; the one before it set the rectangle the content already
    // had.
    content->setBounds({1, 2, 3, 4});
    EXPECT_EQ(recorder->log, QStringList{QStringLiteral("bounds {{1, 2}, {3, 4}}")});
}

// A representation added to a content goes right behind its last
// sub-representation, wherever other listed objects stand, as one inserted
// at the count of them does; one that holds the content is refused and the
// list stays as it was.
TEST(Contents, AddedRepresentationsGoBehindTheLastOneAndNeverIntoThemselves)
{
    const auto representation = [] {
        return KPLContentRepresentation::contentRepresentationOfContent(
            KPLContent::contentWithBounds({0, 0, 1, 1}));
    };
    const auto plain = [] { return platform::create<ContentPlainSubObject>(); };
    auto added = KPLContent::contentWithBounds({0, 0, 10, 10});
    auto inserted = KPLContent::contentWithBounds({0, 0, 10, 10});
    // Each step lists an object in both contents alike, or adds a
    // representation to one and inserts it at the count into the other.
    const auto list = [&](bool isRepresentation) {
        if (!isRepresentation) {
            added->addObject(plain());
            inserted->addObject(plain());
            return;
        }
        added->addSubRepresentation(representation());
        // The count of sub-representations is used as the index, which stands for the place right
        // behind the last one and not for a place in the whole object list.
        inserted->insertSubRepresentation(representation(), inserted->subRepresentationCount());
    };
    // Turns the object list into one letter per object, R for a representation and p for anything
    // else, so the order can be compared as text.
    const auto kinds = [](const KPLContent &content) {
        QString listed;
        for (const KPLObjectPtr &object : content.objects())
            listed += platform::cachedCast<KPLRepresentation>(object.get()) ? u'R' : u'p';
        return listed;
    };
    // Each text is the list after that step. The second step already shows the rule: with "p"
    // listed and no representation yet, the new one goes to the front and gives "Rp", and the next
    // one goes behind it and gives "RRp". Plain objects go to the end.
    const std::pair<bool, const char *> steps[] = {
        {false, "p"},    {true, "Rp"},      {true, "RRp"},     {false, "RRpp"},
        {true, "RRRpp"}, {false, "RRRppp"}, {true, "RRRRppp"},
    };
    for (const auto &[isRepresentation, expected] : steps) {
        list(isRepresentation);
        EXPECT_EQ(kinds(*added), QString::fromLatin1(expected));
        EXPECT_EQ(kinds(*inserted), kinds(*added));
    }

    // The holder represents the very content it is added to, so listing it there would make the
    // content contain itself.
    auto holder = KPLContentRepresentation::contentRepresentationOfContent(added);
    const KPLObjectList before = added->objects();
    EXPECT_THROW(added->addSubRepresentation(holder), platform::Exception);
    EXPECT_EQ(added->objects(), before);
}

TEST(Contents, SubContentsAndTheirErrors)
{
    auto parent = stringContent(QStringLiteral("parent"));
    platform::Error error;
    // The new content takes its type from the parent and its text from the given data, not from
    // the parent's text.
    auto sub = KPLContent::subContentOfContent(parent.get(), QStringLiteral("rest"), &error);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->contentType()->typeIdentifier(), TestStringContentType);
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(sub.get()), QStringLiteral("rest"));
    // 42 is no text, so no content comes back and the handler's error is passed on.
    EXPECT_FALSE(KPLContent::subContentOfContent(parent.get(), 42, &error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("The data is no text."));
}

TEST(Contents, ArchiveAndCopy)
{
    auto content = stringContent(QStringLiteral("kept"));
    // Bounds computed from the text would be 28 x 12 (four letters at 7, one line), so these
    // values only come back if the stored ones are decoded.
    content->setBounds({5, 6, 70, 80});
    content->setLinkBackData(QVariantMap{{QStringLiteral("session"), 3}});
    const QByteArray data = platform::KeyedArchiver::archivedData(content);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLContent>(
        platform::KeyedUnarchiver::unarchivedObject(data, contentClasses(), &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->bounds(), platform::Rect(5, 6, 70, 80));
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(decoded.get()), QStringLiteral("kept"));
    EXPECT_EQ(decoded->linkBackData().toMap().value(QStringLiteral("session")).toInt(), 3);
    // The decoded type leads to the same shared handler instance, not to one rebuilt from the
    // archive.
    EXPECT_EQ(decoded->contentTypeHandler(), &stringHandler());

    // Copies: a deep copy has the bounds; reference copies are the object.
    auto copy = std::dynamic_pointer_cast<KPLContent>(content->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, content);
    EXPECT_EQ(copy->bounds(), content->bounds());
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(copy.get()), QStringLiteral("kept"));
    // With either of these copy specs the result is the content itself, compared by pointer.
    for (QORCopySpec spec : {1, 4}) {
        QORReferenceTable table;
        EXPECT_EQ(content->copyWithZone(nullptr, table, spec, spec), content);
    }
}

TEST(Contents, DamagedBoundsDecodeFinite)
{
    // Replacements of the same length keep the binary archive intact.
    for (const QString &bounds :
         {QStringLiteral("{{1e999, 2}, {3, 4}}"), QStringLiteral("{{1, 2}, {1e999, 4}}")}) {
        auto content = KPLContent::contentWithBounds({1, 2, 30, 4000});
        QByteArray data = platform::KeyedArchiver::archivedData(content);
        // Without this check a different spelling of the bounds would leave nothing to replace,
        // and the test would pass on undamaged data.
        ASSERT_TRUE(data.contains("{{1, 2}, {30, 4000}}"));
        data.replace("{{1, 2}, {30, 4000}}", bounds.toUtf8());
        auto decoded = std::dynamic_pointer_cast<KPLContent>(
            platform::KeyedUnarchiver::unarchivedObject(data, contentClasses()));
        // Damaged numbers must not make decoding fail; the content comes back and only its bounds
        // are made finite.
        ASSERT_TRUE(decoded) << bounds.toStdString();
        const platform::Rect r = decoded->bounds();
        for (double value : {r.origin.x, r.origin.y, r.size.width, r.size.height})
            EXPECT_TRUE(std::isfinite(value)) << bounds.toStdString();
    }
}
