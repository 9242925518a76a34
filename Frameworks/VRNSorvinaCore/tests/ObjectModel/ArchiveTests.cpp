/*
 * Tests writing object graphs with VRNKeyedArchiver and reading them back with VRNKeyedUnarchiver,
 * with the weight on archives that must be refused. The helper classes at the top are of two
 * kinds: frames and a root that take part in decoding, and writers that put malformed content
 * under the class name of a real model object. A typical test encodes, takes the bytes, decodes
 * them against a document and checks both the returned object and the error. Class registrations
 * are made on the unarchiver class itself and FinishingFrame records into a static list, so the
 * order of steps within a test matters.
 */
#include "TestModel.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Interface/Pasteboard.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

// Registers for the finish-decoding pass (twice when asked) and records
// what the unarchiver told it.
class FinishingFrame : public TestFrame, public VRNFinishDecoding
{
    PLATFORM_OBJECT(FinishingFrame, TestFrame)

    static inline QStringList calls;
    // The base class decodes first because the number of registrations is read from the frame's
    // own decoded attributes.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        if (!Super::initWithCoder(coder))
            return false;
        if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder)) {
            // The root is still decoding its sub-objects here: DecodingRoot sets the model after
            // its base class has returned, so a frame cannot see it yet.
            EXPECT_EQ(unarchiver->decodedDocumentModel(), nullptr);
            // A count of 2 registers the same object twice, which the test uses to see that
            // duplicates are kept.
            for (int i = 0; i < attribute(QStringLiteral("registrations")).toInt(); ++i)
                unarchiver->registerForFinishDecodingMessage(shared_from_this());
        }
        return true;
    }
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override
    {
        // The two comparisons print as 1 or 0, so a frame labelled "a" that finds both the model
        // and the document records "a model:1 document:1".
        calls << QStringLiteral("%1 model:%2 document:%3")
                     .arg(label())
                     .arg(coder.decodedDocumentModel() != nullptr)
                     .arg(coder.document() != nullptr);
    }
};
PLATFORM_DEFINE_CLASS(FinishingFrame, [](platform::Class &) {})

// A model root that announces itself at the end of its decoding.
class DecodingRoot : public TestDoc
{
    PLATFORM_OBJECT(DecodingRoot, TestDoc)
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        // The sub-objects are decoded within this call. Announcing the model before it would make
        // the null check in FinishingFrame fail.
        if (!Super::initWithCoder(coder))
            return false;
        if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder))
            unarchiver->setDecodedDocumentModel(shared_from_this());
        return true;
    }
};
PLATFORM_DEFINE_CLASS(DecodingRoot, [](platform::Class &) {})

// A frame whose second decoding pass throws, as one can on damaged data.
class ThrowingFrame : public TestFrame, public VRNFinishDecoding
{
    PLATFORM_OBJECT(ThrowingFrame, TestFrame)
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        if (!TestFrame::initWithCoder(coder))
            return false;
        // Registering is what brings the object into the second pass; without it
        // finishDecodingWithCoder would not be reached and nothing would throw.
        if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder))
            unarchiver->registerForFinishDecodingMessage(shared_from_this());
        return true;
    }
    void finishDecodingWithCoder(VRNKeyedUnarchiver &) override
    {
        // By now initWithCoder has succeeded, so the failure arises in the second pass and not
        // from an object that declined to decode.
        platform::raise(platform::InvalidArgumentException, QStringLiteral("a damaged frame"));
    }
};
PLATFORM_DEFINE_CLASS(ThrowingFrame, [](platform::Class &) {})

// Writes what a damaged archive could hold: one frame listed twice.
class DoubleLister : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(DoubleLister, platform::Object)
    platform::ObjectPtr frame;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeInt64(1, QStringLiteral("version"));
        // Both entries hold the same pointer, so the archive names one object in two places of the
        // list rather than two equal frames.
        coder.encodeArray({platform::toVariant(frame), platform::toVariant(frame)},
                          QStringLiteral("downlinks"));
    }
    // Decoding is not meant to come here: the tests write this class under another name with
    // setClassName, and the decoder looks for that one.
    bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
};
PLATFORM_DEFINE_CLASS(DoubleLister, [](platform::Class &) {})

// Writes what a damaged archive could hold: sub-objects or data that own
// their owner again.
class CycleLister : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(CycleLister, platform::Object)
    QList<platform::ObjectPtr> listed;
    // Written when set. It may point back to the object itself or to one that lists it, which
    // closes a cycle.
    platform::ObjectPtr data;
    // Values may be objects wrapped as variants, so an attribute can own something as well.
    QVariantMap attributes;
    QVariantMap shortcut; // read by styles
    // The list of sub-objects is written even when empty, while the other parts are left out
    // unless a test fills them. Each cycle thus appears under the key it is about.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeInt64(1, QStringLiteral("version"));
        QVariantList downlinks;
        // The archiver's array takes variants, so the object pointers are wrapped one by one, in
        // order.
        for (const platform::ObjectPtr &object : listed)
            downlinks.append(platform::toVariant(object));
        coder.encodeArray(downlinks, QStringLiteral("downlinks"));
        if (data)
            coder.encodeObject(data, QStringLiteral("data"));
        if (!attributes.isEmpty())
            coder.encodeDictionary(attributes, QStringLiteral("attributes"));
        if (!shortcut.isEmpty())
            coder.encodeDictionary(shortcut, QStringLiteral("shortcutDescriptor"));
    }
    bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
};
PLATFORM_DEFINE_CLASS(CycleLister, [](platform::Class &) {})

// Writes what a damaged archive could hold in the common keys of a model
// object: entries of the wrong kind.
class EntryWriter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(EntryWriter, platform::Object)
    QVariant downlinks;
    QVariant namedLinks;
    // An invalid variant leaves its key out of the archive. A test can therefore spoil one key
    // while the other is simply absent.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeInt64(1, QStringLiteral("version"));
        // encodeValue takes a variant of any kind, so a string can be stored where a list belongs;
        // encodeArray would demand a list.
        if (downlinks.isValid())
            coder.encodeValue(downlinks, QStringLiteral("downlinks"));
        if (namedLinks.isValid())
            coder.encodeValue(namedLinks, QStringLiteral("namedLinks"));
    }
    bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
};
PLATFORM_DEFINE_CLASS(EntryWriter, [](platform::Class &) {})

// How many entries of each of the model's classes the archive holds.
const char *const countEntriesByClass =
    "tuple(sum(1 for o in objects if isinstance(o, dict) and '$class' in o "
    "and classname(o) == name) for name in ('TestColor', 'TestStyle', 'TestFrame', 'TestPage'))";

} // namespace

TEST(DocumentArchive, AModelReadsInPlistlibAndDecodesWithSharing)
{
    // The sizes return in the counts below: 20 pages, 20 times 12 = 240 frames, and 16 styles.
    const StandInModel built = buildStandInModel(20, 12, 16);
    const auto &root = built.model.root;
    // Stops early if the builder yields a small graph, on which the later checks would prove
    // little.
    ASSERT_GT(countObjects(root), 280);
    auto document = platform::create<TestBaseDocument>();
    // The first frame links the root by name, and named links own what they
    // link: the archive describes objects that own each other. Reading it
    // fails rather than making a cycle that nothing would free.
    {
        // Archiving accepts the cycle without complaint. The refusal comes on reading, so the
        // check is on the decoder's error.
        const QByteArray cyclic =
            VRNKeyedArchiver::archivedDataWithRootObject(root, built.model.document);
        platform::Error error;
        EXPECT_FALSE(VRNKeyedUnarchiver::unarchiveObjectWithData(cyclic, document, &error));
        EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("would own itself")))
            << error.localizedFailureReason().toStdString();
    }
    // Must come before the second archiving, or its data would be refused like the first. The
    // comparison at the end uses the graph as it is after this step.
    breakCycles(root);
    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(root, built.model.document);

    // Skipping leaves the test at this point, so without python3 the decoding and comparison
    // further down do not run either.
    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is needed to read the archive independently";
    const QString path = testsupport::saveTemporary(data, QStringLiteral("model.archive"));
    QString err;
    // An unexpected result here usually means that the interpreter could not read the file, so its
    // error text is printed along.
    ASSERT_EQ(testsupport::plistlibEval(path, QStringLiteral("','.join(sorted(top.keys()))"), &err),
              QStringLiteral("root"))
        << err.toStdString();
    // Eight colours for sixteen styles: each shared colour is stored once.
    EXPECT_EQ(testsupport::plistlibEval(path, QString::fromLatin1(countEntriesByClass)),
              QStringLiteral("8 16 240 20"));

    platform::Error error;
    const auto decoded = VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error);
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    QString why;
    // The comparison runs against the graph in memory, and the text it fills in says where the two
    // differ.
    EXPECT_TRUE(sameGraph(root, decoded, &why)) << why.toStdString();
}

// The archive of a model keeps its bytes: the order of the entries, shared
// objects stored once and references two bytes wide.
TEST(DocumentArchive, AModelArchivesToTheBytesOfItsReference)
{
    // The reference belongs to exactly these sizes. Changing them, or what the builder produces,
    // makes the stored file stale.
    const StandInModel built = buildStandInModel(20, 12, 16);
    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(built.model.root, built.model.document);
    // Comes after archiving, unlike in the test above: the reference describes the graph with its
    // cycles still in place. Breaking them first would change the bytes.
    breakCycles(built.model.root);
    // The path is joined at compile time from the source directory, so the test does not depend on
    // the directory it is run from.
    QFile file(QStringLiteral(SORVINA_SOURCE_DIR
                              "/Frameworks/VRNSorvinaCore/tests/ObjectModel/fixtures/"
                              "stand-in-model.archive"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray reference = file.readAll();
    // The size is compared on its own because a failure then prints two numbers. The check of the
    // contents below prints a short message instead of both archives.
    EXPECT_EQ(data.size(), reference.size());
    EXPECT_TRUE(data == reference) << "the archive differs from the reference";
}

TEST(DocumentArchive, AClassThatIsNotAllowedFailsTheArchiveAndMakesNothing)
{
    auto page = platform::create<TestPage>();
    page->addObject(platform::create<TestFrame>());
    // The link puts an object into the archive whose class the decoder does not accept for a
    // document.
    page->linkObject(platform::create<TestViewNode>(), QStringLiteral("view"));
    auto document = platform::create<TestBaseDocument>();
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(page, document);
    // Taken after the page's own view node exists, so a difference later could come only from a
    // node made while decoding.
    const int made = TestViewNode::made;

    testsupport::LogCapture logCapture;
    platform::Error error;
    const auto decoded = VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error);
    const QStringList logged = logCapture.lines();
    EXPECT_EQ(decoded, nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("TestViewNode")) ||
                error.localizedFailureReason().contains(QStringLiteral("TestViewNode")))
        << error.localizedDescription().toStdString();
    // The class is refused before an instance is made, not made first and dropped afterwards.
    EXPECT_EQ(TestViewNode::made, made);

    // Pasteboard data may hold the pasteboard kinds, a document only the model.
    VRNKeyedUnarchiver::registerPasteboardClass(TestViewNode::staticClass());
    const auto pasteboard =
        platform::Pasteboard::pasteboardWithName(QStringLiteral("archive test"));
    // The same bytes now decode through the overload that takes a pasteboard, while the document
    // overload on the next line still refuses them. The registration must stay below the first
    // attempt and must not widen what documents accept.
    EXPECT_TRUE(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, pasteboard, &error));
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error), nullptr);
}

TEST(DocumentArchive, TheFinishDecodingPassCallsBackInOrderOfRegistration)
{
    auto root = platform::create<DecodingRoot>();
    const QStringList labels{QStringLiteral("a"), QStringLiteral("b")};
    // i + 1 gives frame "a" one registration and frame "b" two, hence the expected calls a, b, b.
    for (int i = 0; i < 2; ++i) {
        auto frame = platform::create<FinishingFrame>();
        frame->setLabel(labels[i]);
        frame->setAttribute(QStringLiteral("registrations"), i + 1);
        root->addObject(frame);
    }
    auto document = platform::create<TestBaseDocument>();
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(root, document);
    VRNKeyedUnarchiver::registerDocumentModelClass(DecodingRoot::staticClass());

    // The list is static and outlives a run of the test, so leftovers from an earlier run have to
    // go.
    FinishingFrame::calls.clear();
    // An unarchiver object is used instead of the static function so that the state between
    // decoding the root and finishing can be examined.
    VRNKeyedUnarchiver unarchiver(data);
    const auto decoded = unarchiver.decodeRootObjectForDocument(document);
    ASSERT_TRUE(decoded);
    // Registering alone calls nobody back; the calls wait for finishDecoding.
    EXPECT_TRUE(FinishingFrame::calls.isEmpty());
    unarchiver.finishDecoding();
    EXPECT_EQ(FinishingFrame::calls, (QStringList{QStringLiteral("a model:1 document:1"),
                                                  QStringLiteral("b model:1 document:1"),
                                                  QStringLiteral("b model:1 document:1")}));
    // Finishing lets go of the document but keeps the decoded model, so the model can still be
    // fetched from the unarchiver while the document cannot.
    EXPECT_EQ(unarchiver.document(), nullptr);
    EXPECT_EQ(unarchiver.decodedDocumentModel(), decoded);

    // Data without a root decodes to nothing, without an error.
    platform::KeyedArchiver plain;
    plain.encodeInt32(1, QStringLiteral("other"));
    platform::Error error;
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(plain.encodedData(), document, &error),
              nullptr);
}

TEST(DocumentArchive, PlainEntryPointsAreRefused)
{
    auto frame = platform::create<TestFrame>();
    const QByteArray data = VRNKeyedArchiver::archivedDefaultDataWithRootObject(frame);
    // The default pair of functions works without a document, which sets it apart from the plain
    // entry points refused below.
    EXPECT_TRUE(VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data));
    testsupport::LogCapture logCapture;
    EXPECT_THROW(VRNKeyedUnarchiver::unarchiveObjectWithData(data), platform::Exception);
    // The lines are copied before the next refusals, so whatever those log does not enter the
    // comparison. The whole list is compared, which means one message and no more.
    const QStringList logged = logCapture.lines();
    EXPECT_EQ(logged,
              QStringList{QStringLiteral("VRNKeyedArchiver does not support "
                                         "+unarchiveObjectWithData:. Use "
                                         "+unarchiveObjectWithData:forDocument: instead.")});
    EXPECT_THROW(VRNKeyedArchiver::archivedData(frame), platform::Exception);
    VRNKeyedArchiver archiver;
    EXPECT_THROW(archiver.encodeRootObject(frame), platform::Exception);
    // With a null root the two-argument form fails by assertion, a different type from the
    // exception raised for a missing document.
    EXPECT_THROW(VRNKeyedArchiver::archivedDataWithRootObject(nullptr, frame),
                 platform::AssertionFailure);

    auto document = platform::create<TestBaseDocument>();
    const auto pasteboard =
        platform::Pasteboard::pasteboardWithName(QStringLiteral("archive test"));
    VRNKeyedArchiver forPasteboard;
    // The document and the pasteboard state last from this call until finishEncoding. Code that
    // asks for them while encoding has to run in between.
    forPasteboard.encodeRootObject(frame, document, pasteboard);
    EXPECT_TRUE(forPasteboard.isEncodingForPasteboard());
    EXPECT_EQ(forPasteboard.document(), document);
    forPasteboard.finishEncoding();
    EXPECT_FALSE(forPasteboard.isEncodingForPasteboard());
    EXPECT_EQ(forPasteboard.document(), nullptr);
}

// A sub-object has one place in its tree, so a second mention in the list is an error and is not
// quietly merged or dropped.
TEST(DocumentArchive, ASubObjectListedTwiceFailsTheArchive)
{
    auto lister = platform::create<DoubleLister>();
    lister->frame = platform::create<TestFrame>();
    VRNKeyedArchiver archiver;
    // From here the lister's contents are stored under the name TestPage, so the decoder reads
    // them as a page with a faulty list.
    archiver.setClassName(QStringLiteral("TestPage"), DoubleLister::staticClass());
    auto document = platform::create<TestBaseDocument>();
    archiver.encodeRootObject(lister, document);
    const QByteArray data = archiver.encodedData();
    platform::Error error;
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error), nullptr);
    EXPECT_FALSE(error.isNull());
}

// Sub-objects, data, attribute values and a style's shortcut are owned: an
// archive in which they own their owner again describes a cycle that nothing
// would free, and fails.
TEST(DocumentArchive, ValuesOwningTheirOwnerFailTheArchive)
{
    // Three cases close the cycle in one step, an object owning itself. The other three need two
    // steps, page to frame and back to page, which a check of the direct owner alone would miss.
    enum class Cycle {
        ListsItself,
        ListsItsOwner,
        DataIsItself,
        DataListsItsOwner,
        AttributeIsItsOwner,
        ShortcutHoldsTheStyle
    };
    for (const Cycle cycle :
         {Cycle::ListsItself, Cycle::ListsItsOwner, Cycle::DataIsItself, Cycle::DataListsItsOwner,
          Cycle::AttributeIsItsOwner, Cycle::ShortcutHoldsTheStyle}) {
        auto page = platform::create<CycleLister>();
        auto frame = platform::create<CycleLister>();
        // Pages serve for all cases but the last, which needs a style because the shortcut is read
        // there.
        QString className = QStringLiteral("TestPage");
        switch (cycle) {
        case Cycle::ListsItself:
            page->listed = {page};
            break;
        case Cycle::ListsItsOwner:
            page->listed = {frame};
            frame->listed = {page};
            break;
        case Cycle::DataIsItself:
            page->data = page;
            break;
        case Cycle::DataListsItsOwner:
            // Mixes two kinds of ownership: the page holds the frame as data and the frame lists
            // the page.
            page->data = frame;
            frame->listed = {page};
            break;
        case Cycle::AttributeIsItsOwner:
            page->listed = {frame};
            frame->attributes = {{QStringLiteral("owner"), platform::toVariant(page)}};
            break;
        case Cycle::ShortcutHoldsTheStyle:
            // The style sits in a list inside the dictionary, so the cycle is found only if nested
            // containers are searched too.
            page->shortcut = {{QStringLiteral("key"), QVariantList{platform::toVariant(page)}}};
            className = QStringLiteral("KPLGenericStyle");
            break;
        }
        VRNKeyedArchiver archiver;
        // The name applies to the class, so the frame, where it takes part, is stored under it as
        // well as the page.
        archiver.setClassName(className, CycleLister::staticClass());
        auto document = platform::create<TestBaseDocument>();
        archiver.encodeRootObject(page, document);
        // The bytes must be taken while the cycle is still in place, before the loop below clears
        // it.
        const QByteArray data = archiver.encodedData();
        // The listers own each other in memory as well. Emptying their fields lets both be freed
        // at the end of the round; the archive keeps its copy of the cycle.
        for (const auto &lister : {page, frame}) {
            lister->listed.clear();
            lister->data.reset();
            lister->attributes.clear();
            lister->shortcut.clear();
        }

        platform::Error error;
        // The number printed on failure is the position of the case in the enumeration, from 0 for
        // ListsItself to 5 for ShortcutHoldsTheStyle.
        EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error), nullptr)
            << int(cycle);
        EXPECT_FALSE(error.isNull()) << int(cycle);
    }
}

// An archive whose root is missing or null opens nothing, and says why.
TEST(DocumentArchive, AnArchiveWithoutARootFailsWithAnError)
{
    for (const bool nullRoot : {false, true}) {
        platform::KeyedArchiver archiver;
        // In the first round a good frame lies under a key that is not the root's. In the second
        // the root key is there but holds null.
        archiver.encodeObject(nullRoot ? nullptr : platform::create<TestFrame>(),
                              nullRoot ? platform::KeyedArchiveRootObjectKey
                                       : QStringLiteral("notTheRoot"));
        const QByteArray data = archiver.encodedData();
        auto document = platform::create<TestBaseDocument>();
        platform::Error error;
        EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error), nullptr);
        EXPECT_FALSE(error.isNull()) << nullRoot;
        // A fresh error for the second entry point, so that one left by the first cannot make the
        // check pass.
        platform::Error defaultError;
        EXPECT_EQ(VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data, &defaultError), nullptr);
        EXPECT_FALSE(defaultError.isNull()) << nullRoot;
    }
}

// A decoding pass that throws fails the archive with its reason, on the
// default path (the default-styles file) as on the document path: nothing
// escapes.
TEST(DocumentArchive, ADecoderThatThrowsFailsTheArchiveWithAnError)
{
    VRNKeyedUnarchiver::registerDocumentModelClass(ThrowingFrame::staticClass());
    // The throwing frame is itself the root, so the first pass succeeds and the second alone
    // fails.
    const QByteArray data =
        VRNKeyedArchiver::archivedDefaultDataWithRootObject(platform::create<ThrowingFrame>());

    testsupport::LogCapture logCapture;
    platform::Error defaultError;
    // Declared outside because the macro wraps its statement in a block of its own, and the result
    // is needed after it.
    platform::ObjectPtr decoded;
    EXPECT_NO_THROW(decoded =
                        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data, &defaultError));
    EXPECT_EQ(decoded, nullptr);
    // The reason may stand in either text of the error; the test asks only that it is not lost.
    EXPECT_TRUE(defaultError.localizedFailureReason().contains(QStringLiteral("a damaged frame")) ||
                defaultError.localizedDescription().contains(QStringLiteral("a damaged frame")))
        << defaultError.localizedDescription().toStdString();
    auto document = platform::create<TestBaseDocument>();
    platform::Error error;
    EXPECT_NO_THROW(decoded = VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error));
    EXPECT_EQ(decoded, nullptr);
    EXPECT_FALSE(error.isNull());
    const QStringList logged = logCapture.lines();
    // Two failing calls were made since the capture began, one on each path, and each logs one
    // line.
    EXPECT_EQ(logged.size(), 2);
}

// Listed sub-objects and named links of the wrong kind fail the archive with
// an error; nothing of it is handed out.
TEST(DocumentArchive, EntriesOfTheWrongKindFailTheArchive)
{
    struct Case
    {
        // Identifies the case in failure messages; it plays no part in the archive.
        const char *fault;
        QVariant downlinks, namedLinks;
        // A piece of text that the error's failure reason must contain.
        const char *reason;
    };
    // An empty pair of braces is an invalid variant, so that key is not written. The number beside
    // a frame shows that one good entry does not save the list. For a wrong link the reason must
    // quote the link's own name, and for a wrong container the name of its key.
    const Case cases[] = {
        {"a listed string", QVariantList{QStringLiteral("frame")}, {}, "not a tree node"},
        {"a listed number beside a frame",
         QVariantList{platform::toVariant(platform::create<TestFrame>()), 7},
         {},
         "not a tree node"},
        {"listed objects that are not a list", QStringLiteral("frames"), {}, "downlinks"},
        {"a named number", {}, QVariantMap{{QStringLiteral("style"), 3}}, "\"style\""},
        {"a named list", {}, QVariantMap{{QStringLiteral("style"), QVariantList{}}}, "\"style\""},
        {"named links that are not a dictionary", {}, QVariantList{1, 2}, "namedLinks"},
    };
    for (const Case &c : cases) {
        auto writer = platform::create<EntryWriter>();
        writer->downlinks = c.downlinks;
        writer->namedLinks = c.namedLinks;
        VRNKeyedArchiver archiver;
        // The decoder takes the entries for those of a page, so the faults reach the code that
        // reads a real model object.
        archiver.setClassName(QStringLiteral("TestPage"), EntryWriter::staticClass());
        auto document = platform::create<TestBaseDocument>();
        archiver.encodeRootObject(writer, document);
        const QByteArray data = archiver.encodedData();

        platform::Error error;
        EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error), nullptr)
            << c.fault;
        EXPECT_FALSE(error.isNull()) << c.fault;
        // Checking the text as well as the failure makes sure the archive was refused for the
        // intended fault and not for some other one.
        EXPECT_TRUE(error.localizedFailureReason().contains(QLatin1String(c.reason)))
            << c.fault << ": " << error.localizedFailureReason().toStdString();
    }
}
