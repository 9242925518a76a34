// The document's media index: registration through the model's commands,
// the tree of media entities, undo and redo.

#include "MediaFixtures.h"

#include "DocumentTestSupport.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Generic/VRNModelCommand.h"
#include "DocumentModelCommands/Media/VRNRegisterMediaCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace mediatests;

namespace {

// Writes a PNG of one colour and returns its path. Missing parent folders are created first, and
// the size matters only to tests that look at the picture's properties.
QString writePicture(const QString &folder, const QString &name, const QColor &color,
                     int width = 30, int height = 20)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    testsupport::writeFile(path, testsupport::pngOfColor(width, height, color));
    return path;
}

// A picture medium held in memory.
VRNMediaProxyPtr pictureInMemory(const QString &name, const QColor &color)
{
    // The proxy is made from bytes and a name instead of a file URL, so tests using it need no
    // folder on disk.
    return VRNMediaProxy::proxyWithData(testsupport::pngOfColor(8, 8, color), name,
                                        platform::TypePNG, {}, nullptr);
}

// A document of two pages with the media content type, and its first
// spread's first layer.
struct MediaDocument
{
    // The media content type is registered before any test places a frame. The layer taken here is
    // the one that addFrame and removeFrame work on.
    MediaDocument()
    {
        document = scope.makeDocument(coretests::defaultDocumentSettings(2));
        registerMediaContentType(*document->model());
        layout =
            std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
        layer = layout->pageContainerRepresentations()
                    .first()
                    ->pageContainer()
                    ->containerLayerRepresentationsOfDocumentLayers()
                    .first();
    }
    // Empties the undo stack while the document, layout and layer still exist, since members are
    // destroyed only after this body has run.
    ~MediaDocument() { document->undoManager()->removeAllActions(); }

    // Fetched from the document on each call, so the fixture holds no manager of its own.
    std::shared_ptr<VRNMediaManager> manager() const { return document->mediaManager(); }

    // Creates a command of class T, lets the caller prepare it and runs it inside one undo group.
    // Whatever is recorded for undo while the command runs, changes to the media index included,
    // is therefore taken back by a single undo(). The result is returned as well as checked, so a
    // test can stop with ASSERT_TRUE.
    template <typename T, typename Prepare> bool process(const Prepare &prepare)
    {
        const platform::UndoManagerPtr undo = document->undoManager();
        undo->beginUndoGrouping();
        const VRNCommandPtr command = VRNAppKit::createCommandOfClass(T::staticClass());
        platform::Error error;
        // A failed preparation skips the processing. There is no early return here, so the undo
        // group is closed on failure too.
        const bool done = prepare(static_cast<T &>(*command), &error) &&
                          VRNAppKit::processCommand(command, &error);
        undo->endUndoGrouping();
        EXPECT_TRUE(done) << error.localizedDescription().toStdString();
        return done;
    }

    bool addFrame(const KPLShapeRepresentationPtr &frame)
    {
        return process<VRNAddSubRepresentationCmd>([&](auto &command, platform::Error *error) {
            return command.prepareWithDestination(layer, frame, error);
        });
    }

    // Looks the frame up at its present position, because the command takes an index and earlier
    // commands may have shifted it. The frame must be in the layer; otherwise indexOf yields -1.
    bool removeFrame(const KPLShapeRepresentationPtr &frame)
    {
        const qint64 index = layer->subRepresentations().indexOf(frame);
        return process<VRNRemoveSubRepresentationCmd>([&](auto &command, platform::Error *error) {
            return command.prepareWithDestination(layer, index, true, error);
        });
    }

    // "name: frame count" of each level-one entity.
    QStringList tree() const
    {
        // An entity without child nodes stands for its single frame itself and counts 1, or 0 if
        // it has no frame. Once several frames show the medium, each is a child node and the
        // children are counted, as in "photo.png (2): 2".
        QStringList lines;
        for (const auto &entity : manager()->mediaEntities())
            lines << QStringLiteral("%1: %2")
                         .arg(entity->mediaName())
                         .arg(entity->childNodes().isEmpty()
                                  ? (entity->shapeRepresentation() ? 1 : 0)
                                  : entity->childNodes().size());
        return lines;
    }

    // Declared first and so destroyed last: the scope outlives the document, layout and layer made
    // within it.
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLPageLayoutManagerPtr layout;
    KPLPageContainerLayerRepresentationPtr layer;
};

// Gives a frame a content representation of another content and announces
// it to the frame, as the set-content commands do.
class TestPlaceContentCmd : public VRNModelCommand
{
    // Supplies the class object that process() asks for through T::staticClass(), together with
    // the class definition below.
    PLATFORM_OBJECT(TestPlaceContentCmd, VRNModelCommand)

public:
    // Only gathers what the command needs and leaves the frame untouched. The old representation
    // is kept as an object, so undo puts back the very same one instead of a copy.
    bool prepare(const KPLShapeRepresentationPtr &frame, const KPLContentPtr &content)
    {
        m_frame = frame;
        m_old = frame->contentRepresentation();
        m_new = platform::create<KPLContentRepresentation>();
        m_new->setContent(content);
        setItems({frame});
        return true;
    }
    // The first run takes the same path as a later redo, once the arguments have been verified.
    bool doCommand(platform::Error *error) override
    {
        return verifyArguments(error) && redo(error);
    }
    bool undo(platform::Error *) override
    {
        m_frame->setContentRepresentation(m_old);
        return true;
    }
    bool redo(platform::Error *) override
    {
        m_frame->setContentRepresentation(m_new);
        return true;
    }
    // The key path names the content inside the representation, which is how observers learn that
    // the frame now shows something else. The base class then does its own notifying.
    void doNotify() override
    {
        doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentRepresentation.content")});
        VRNModelCommand::doNotify();
    }

private:
    KPLShapeRepresentationPtr m_frame;
    std::shared_ptr<KPLContentRepresentation> m_old, m_new;
};

PLATFORM_DEFINE_CLASS(TestPlaceContentCmd, [](platform::Class &) {})

} // namespace

// Replacing a frame's content has to drop the old medium from the index and enter the new one.
// Each expectation compares the whole tree, so a leftover entry for the other medium would fail
// it. One undo and one redo must each move both entries together.
TEST(MediaManager, AnotherContentMovesTheFrameToItsMediumInOneStep)
{
    MediaDocument fixture;
    const auto picture = pictureInMemory(QStringLiteral("photo.png"), Qt::red);
    const auto pdf =
        VRNMediaProxy::proxyWithData(testsupport::pdfWithObjects({}), QStringLiteral("flyer.pdf"),
                                     platform::TypePDF, {}, nullptr);
    const auto frame = frameAt(100, 100, 40, mediaContent(picture));
    ASSERT_TRUE(fixture.addFrame(frame));
    ASSERT_TRUE(fixture.process<TestPlaceContentCmd>([&](auto &command, platform::Error *) {
        return command.prepare(frame, mediaContent(pdf));
    }));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("flyer.pdf: 1")}));
    fixture.document->undoManager()->undo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png: 1")}));
    fixture.document->undoManager()->redo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("flyer.pdf: 1")}));
}

// Follows one medium through one frame, two frames and back to one. With a single frame the entity
// carries the frame itself; with two it becomes a parent, and its name gains the count.
TEST(MediaManager, FramesOfOneMediumShareOneEntityThroughUndoAndRedo)
{
    MediaDocument fixture;
    const QString folder = testsupport::temporaryFolder();
    const auto proxy = VRNMediaProxy::proxyWithURL(
        QUrl::fromLocalFile(writePicture(folder, QStringLiteral("photo.png"), Qt::red)), nullptr);
    ASSERT_NE(proxy, nullptr);
    const KPLContentPtr content = mediaContent(proxy);
    const auto first = frameAt(100, 100, 50, content);
    const auto second = frameAt(300, 100, 50, content);

    ASSERT_TRUE(fixture.addFrame(first));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png: 1")}));
    ASSERT_TRUE(fixture.addFrame(second));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png (2): 2")}));
    // The path leads to the first top-level entity and then to its second child, the frame added
    // last.
    EXPECT_EQ(fixture.manager()->indexPathOfMediaEntityForShapeRepresentation(second.get(), proxy),
              QList<qint64>({0, 1}));

    // Removing one frame gives the medium back one entity of its own.
    ASSERT_TRUE(fixture.removeFrame(first));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png: 1")}));
    EXPECT_EQ(fixture.manager()->mediaEntities().first()->shapeRepresentation(), second);

    // Three groups are on the stack: two additions and one removal. This undo and redo go back and
    // forth over the removal alone.
    fixture.document->undoManager()->undo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png (2): 2")}));
    fixture.document->undoManager()->redo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("photo.png: 1")}));
    // From here the removal, the second addition and the first addition are undone in turn. The
    // tree and the lookup by URL must both end up empty, so the medium leaves no trace once its
    // last frame is gone.
    fixture.document->undoManager()->undo();
    fixture.document->undoManager()->undo();
    fixture.document->undoManager()->undo();
    EXPECT_TRUE(fixture.tree().isEmpty());
    EXPECT_TRUE(fixture.manager()->registeredMediaProxiesByURL().isEmpty());
}

// A medium is recognised by its file, not by the proxy object: two proxies for one URL must end in
// one entity with two frames.
TEST(MediaManager, OneFileIsOneMediumPerDocument)
{
    MediaDocument fixture;
    const QString folder = testsupport::temporaryFolder();
    const QUrl url =
        QUrl::fromLocalFile(writePicture(folder, QStringLiteral("logo.png"), Qt::blue));
    // Asks the document's manager instead of making the proxy directly, so that later lookups can
    // be compared with this very object.
    const auto proxy = fixture.manager()->mediaProxyForURL(url, nullptr);
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(fixture.addFrame(frameAt(100, 100, 40, mediaContent(proxy))));

    // Placing the same file again hands out the document's proxy; a proxy
    // made apart from the file is still the same medium.
    EXPECT_EQ(fixture.manager()->mediaProxyForURL(url, nullptr), proxy);
    const auto apart = VRNMediaProxy::proxyWithURL(url, nullptr);
    EXPECT_EQ(fixture.manager()->registeredMediaProxyMatching(apart), proxy);
    ASSERT_TRUE(fixture.addFrame(frameAt(200, 100, 40, mediaContent(apart))));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("logo.png (2): 2")}));
    // The separately made proxy must not add a second entry for the same URL.
    EXPECT_EQ(fixture.manager()->registeredMediaProxiesByURL().size(), 1);
}

// Calls the manager directly, without a command, to check that registering and unregistering
// tolerate calls that should have no effect.
TEST(MediaManager, UnregisteringAnotherFrameKeepsTheMedium)
{
    MediaDocument fixture;
    const auto proxy = pictureInMemory(QStringLiteral("green.png"), Qt::green);
    const auto shown = frameAt(100, 100, 40, mediaContent(proxy));
    ASSERT_TRUE(fixture.addFrame(shown));
    // A frame that never showed the medium.
    fixture.manager()->unregisterShapeRepresentation(frameAt(0, 0, 10), proxy);
    // The medium must survive as long as a frame that really shows it is registered; it stays in
    // the tree and can still be found by its UUID.
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("green.png: 1")}));
    EXPECT_EQ(fixture.manager()->mediaProxyForUUID(proxy->UUID()), proxy);
    // Registering a frame twice changes nothing.
    fixture.manager()->registerShapeRepresentation(shown, proxy);
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("green.png: 1")}));
}

// Runs the registering command by itself on a frame that is never put into the layer, so the entry
// in the tree can come only from the command.
TEST(MediaManager, MediaCommandsChangeOnlyTheIndex)
{
    MediaDocument fixture;
    const auto proxy = pictureInMemory(QStringLiteral("a.png"), Qt::green);
    const auto frame = frameAt(100, 100, 40, mediaContent(proxy));
    // Taken before the command runs. An equal count afterwards shows that the manager did not take
    // the change to its own index for a change of the model.
    const qint64 heard = fixture.manager()->observedModelChanges();
    ASSERT_TRUE(fixture.process<VRNRegisterMediaCmd>([&](auto &command, platform::Error *error) {
        command.setTarget(fixture.document);
        return command.prepareWithShapeRepresentation(frame, proxy, fixture.manager(), error);
    }));
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("a.png: 1")}));
    EXPECT_EQ(fixture.manager()->observedModelChanges(), heard);
    fixture.document->undoManager()->undo();
    EXPECT_TRUE(fixture.tree().isEmpty());
    fixture.document->undoManager()->redo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("a.png: 1")}));
}

// No command names the frame here: it leaves the index only because its page is deleted, and it
// must return with the page on undo.
TEST(MediaManager, DeletingAPageUnregistersTheFramesOnIt)
{
    MediaDocument fixture;
    const auto proxy = pictureInMemory(QStringLiteral("b.png"), Qt::green);
    const auto frame = frameAt(100, 100, 40, mediaContent(proxy));
    ASSERT_TRUE(fixture.addFrame(frame));
    KPLPageRepresentationPtr page;
    // Only the page is wanted, so the other outputs are passed as null. The page is then checked
    // before it is handed to the delete command.
    fixture.layout->pageInfosForRepresentation(*frame, nullptr, nullptr, &page);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(fixture.process<VRNDeletePageCmd>([&](auto &command, platform::Error *error) {
        return command.prepareWithPageLayoutManager(fixture.layout, {page}, error);
    }));
    EXPECT_TRUE(fixture.tree().isEmpty());
    fixture.document->undoManager()->undo();
    EXPECT_EQ(fixture.tree(), QStringList({QStringLiteral("b.png: 1")}));
    fixture.document->undoManager()->redo();
    EXPECT_TRUE(fixture.tree().isEmpty());
}

// The frames go straight into the layer, without commands, and a second manager is then set up on
// the filled document. It has to find both frames by itself during initWithDocument, as no
// registration follows.
TEST(MediaManager, AnOpenedModelIsIndexedAtOnce)
{
    MediaDocument fixture;
    const auto proxy = pictureInMemory(QStringLiteral("c.png"), Qt::green);
    const KPLContentPtr content = mediaContent(proxy);
    fixture.layer->addSubRepresentation(frameAt(100, 100, 40, content));
    fixture.layer->addSubRepresentation(frameAt(200, 100, 40, content));
    auto manager = platform::create<VRNMediaManager>();
    ASSERT_TRUE(manager->initWithDocument(fixture.document, nullptr));
    ASSERT_EQ(manager->mediaEntities().size(), 1);
    EXPECT_EQ(manager->mediaEntities().first()->mediaName(), QStringLiteral("c.png (2)"));
    // The test created this manager beside the document's own, so it also shuts it down, while the
    // document still exists.
    manager->invalidate();
}

// Checks what an entity reports for a placed file, then how its warning level rises: 0 for an
// intact source, 1 once the source has changed, 2 for a medium of unknown kind.
TEST(MediaManager, EntitiesTellPageStateAndProperties)
{
    MediaDocument fixture;
    const QString folder = testsupport::temporaryFolder();
    const QString path = writePicture(folder, QStringLiteral("page.png"), Qt::red, 40, 30);
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    const auto frame = frameAt(100, 100, 40, mediaContent(proxy));
    ASSERT_TRUE(fixture.addFrame(frame));
    const auto entity = fixture.manager()->mediaEntityForShapeRepresentation(frame.get(), proxy);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->pageString(), QStringLiteral("1"));
    EXPECT_EQ(entity->warningLevel(), 0);
    EXPECT_EQ(entity->entityProperties().value(QStringLiteral("PageIndex")).toString(),
              QStringLiteral("1"));
    // Collects the property keys into one list, so a failed check can print all that were found.
    QStringList keys;
    for (const QVariant &node : entity->mediaProperties())
        keys << node.toMap().value(QStringLiteral("key")).toString();
    EXPECT_TRUE(keys.contains(QStringLiteral("Page"))) << keys.join(u',').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("Pixel Size"))) << keys.join(u',').toStdString();
    EXPECT_TRUE(entity->canUpdateEmbeddedMediaFromSource());

    // The source changes: an in-memory medium warns; then it goes: missing.
    testsupport::writeFile(path, testsupport::pngOfColor(41, 30, Qt::blue));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is set a minute ahead, so the file counts as modified even if it was rewritten
        // within the resolution of its timestamp. QFile needs the file open to set it.
        file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                         QFileDevice::FileModificationTime);
    }
    // Read before the notification, to show that the changed file raises a warning without its
    // bytes being taken over.
    const quint64 version = proxy->dataVersion();
    // Delivers the change by hand, so the test need not wait for the file system to report it.
    proxy->presentedItemDidChange();
    EXPECT_EQ(entity->warningLevel(), 1);
    EXPECT_EQ(entity->stateIcon(), VRNMediaEntityStateIcon::PartiallyAvailable);
    EXPECT_EQ(proxy->dataVersion(), version) << "a medium in memory keeps its bytes";
    // A medium of unknown kind is missing.
    const auto missing =
        VRNDocumentMediaEntity::treeNodeWithRepresentedObject(platform::create<VRNMediaProxy>());
    EXPECT_EQ(missing->warningLevel(), 2);
    // A node without any represented object must still answer: it shows the caution icon and an
    // empty property list.
    const auto orphan = VRNDocumentMediaEntity::treeNodeWithRepresentedObject(nullptr);
    EXPECT_EQ(orphan->stateIcon(), VRNMediaEntityStateIcon::Caution);
    EXPECT_TRUE(orphan->mediaProperties().isEmpty());
}
