/*
 * Checks entity trees, URL entities and file entities against real files in a temporary folder,
 * together with the image helpers for thumbnails and tinting. The usual path is folder, file, then
 * an entity for that path; the test changes the entity and compares its properties with what is on
 * disk. Change notices go to a recorder living on the test's stack, which is removed from the
 * entity before its notices are counted. Previews arrive later through the event loop, so those
 * tests spin it until the image version rises.
 */
#include "Entities/QORFileURLEntity/QORFileURLEntity.h"
#include "Entities/QORFileURLEntity/QORImageExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Keeps the key path and kind of each change in order of arrival. The sender is dropped, so one
// recorder watching two objects could not tell them apart. It has to outlive its registration.
struct Recorder : platform::KeyValueObserver
{
    QList<QPair<QString, platform::KeyValueChangeKind>> notices;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        notices.append({keyPath, change.kind});
    }
};

QString makeFolder(const QString &name)
{
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    // Creates missing parents too, so "facts/Q1.2024" needs one call, and a folder that is already
    // there is no error.
    QDir().mkpath(path);
    return path;
}

// The folder must exist already, since QFile does not create it. Opening for writing empties an
// earlier file of that name, and the destructor flushes and closes the file on return, so callers
// can check its size at once.
QString makeFile(const QString &folder, const QString &name, const QByteArray &contents = "x")
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return path;
}

// Does not require the path to exist; the tests also use it for files that were never made.
QORFileURLEntityPtr entityFor(const QString &path)
{
    return platform::create<QORFileURLEntity>(QUrl::fromLocalFile(path));
}

TEST(EntityTree, ChildrenKeepTheirParentAndAreObserved)
{
    auto root = platform::create<QOREntityTree>();
    EXPECT_TRUE(root->isLeaf());
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(root->countOfChildren(), 0);

    Recorder recorder;
    root->addObserver(&recorder, "children");
    auto a = platform::create<QOREntityTree>();
    auto b = platform::create<QOREntityTree>();
    root->addChild(a);
    // Inserting at 0 puts b ahead of a, so index 1, removed further down, is a.
    root->insertObjectInChildrenAtIndex(b, 0);
    EXPECT_EQ(root->children(), (std::vector<QOREntityTreePtr>{b, a}));
    EXPECT_EQ(a->parentNode(), root);
    EXPECT_FALSE(root->isLeaf());

    root->removeObjectInChildrenAtIndex(1);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), root);
    root->removeObserver(&recorder, "children");
    // Two insertions and one removal happened while the recorder was registered. The later
    // setChildren comes after removeObserver and adds no notice.
    ASSERT_EQ(recorder.notices.size(), 3);
    EXPECT_EQ(recorder.notices[0].second, platform::KeyValueChangeKind::Insertion);
    EXPECT_EQ(recorder.notices[2].second, platform::KeyValueChangeKind::Removal);

    // Replacing the children releases the old ones.
    root->setChildren({a});
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(a->parent(), root);

    // The root holds one child here. Index 5 lies beyond the end for an insertion, and index 1
    // equals the count, the first invalid position for a removal.
    EXPECT_THROW(root->insertObjectInChildrenAtIndex(b, 5), platform::Exception);
    EXPECT_THROW(root->removeObjectInChildrenAtIndex(1), platform::Exception);
}

TEST(URLEntity, TitlesAndCopies)
{
    auto web = platform::create<QORURLEntity>(QUrl("https://example.org/a"));
    EXPECT_EQ(web->title(), "https://example.org/a");
    EXPECT_FALSE(web->isFileURL());
    EXPECT_TRUE(web->copy()->URL() == web->URL());
    EXPECT_TRUE(web->description().endsWith(" : https://example.org/a"));

    // A web URL makes creation itself throw, so the caller gets no half-built file entity.
    EXPECT_THROW(platform::create<QORFileURLEntity>(QUrl("https://example.org/a")),
                 platform::Exception);
}

TEST(FileURLEntity, NamesAndFacts)
{
    // The dot in the folder name matters: a directory's title keeps ".2024", while the file's
    // title drops ".pdf".
    const QString folder = makeFolder("facts/Q1.2024");
    const QString report = makeFile(folder, "Report.pdf", "12345");
    // A leading dot does not start an extension, so the title must stay ".profile" and not become
    // empty.
    const QString dotfile = makeFile(folder, ".profile");

    auto file = entityFor(report);
    EXPECT_EQ(file->title(), "Report");
    EXPECT_EQ(file->filename(), "Report.pdf");
    EXPECT_EQ(file->filesize(), 5u);
    EXPECT_TRUE(file->isLeaf());
    EXPECT_FALSE(file->representedObject().isValid());
    EXPECT_EQ(file->fileUTI(), platform::TypePDF);
    EXPECT_TRUE(file->modificationDate().isValid());
    EXPECT_FALSE(file->imageSubtitle().isEmpty());
    EXPECT_EQ(entityFor(dotfile)->title(), ".profile");

    auto dir = entityFor(folder);
    EXPECT_EQ(dir->title(), "Q1.2024");
    EXPECT_TRUE(dir->isDirectory());
    EXPECT_FALSE(dir->isPackage());
    EXPECT_EQ(dir->representedObject(), QVariant(QVariantList()));
    // The folder on disk already holds two files, yet the entity is a leaf. Only children added to
    // the tree count, as the next step shows.
    EXPECT_TRUE(dir->isLeaf());
    dir->addChild(file);
    EXPECT_FALSE(dir->isLeaf());
    EXPECT_EQ(dir->filesize(), 0u);

    // A missing file raises nothing at creation. Each fact falls back to its own blank value: a
    // null name, an empty title, size 0 and an invalid date.
    auto missing = entityFor(QDir(folder).filePath("gone.txt"));
    EXPECT_TRUE(missing->filename().isNull());
    EXPECT_TRUE(missing->title().isEmpty());
    EXPECT_EQ(missing->filesize(), 0u);
    EXPECT_FALSE(missing->modificationDate().isValid());
    EXPECT_TRUE(missing->imageSubtitle().isEmpty());

    // The result names the folder holding the file, with the home path shortened to "~". Nothing
    // is created here, so the path alone decides it.
    const QString inHome = QDir::homePath() + "/Docs/a.txt";
    EXPECT_EQ(entityFor(inHome)->abbreviatedPath(), "~/Docs");
}

TEST(FileURLEntity, Renaming)
{
    const QString folder = makeFolder("rename/Drafts");
    const QString report = makeFile(folder, "Report.pdf");
    // Exists only to collide. New names are given without extension, so "Taken" stands for
    // Taken.pdf.
    makeFile(folder, "Taken.pdf");
    auto file = entityFor(report);
    auto dir = entityFor(folder);

    // A file accepts its current title as a new name, whereas the directory refuses its own.
    EXPECT_TRUE(file->canRenameWithName("Report"));
    EXPECT_FALSE(dir->canRenameWithName("Drafts"));
    EXPECT_FALSE(file->canRenameWithName("Taken"));
    // A null name, the two dot names and a name that climbs out of the folder must fail in both
    // the check and the rename, and the rename must also fill in an error text.
    for (const QString &bad : {QString(), QString("."), QString(".."), QString("../Escape")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(file->canRenameWithName(bad));
        platform::Error error;
        EXPECT_FALSE(file->renameWithName(bad, &error));
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }

    // An existing file is never replaced.
    platform::Error error;
    EXPECT_FALSE(file->renameWithName("Taken", &error));
    EXPECT_TRUE(QFile::exists(report));

    // Renaming to the current name succeeds and leaves the file in place. The next call carries
    // the extension over, so "Final" gives Final.pdf.
    EXPECT_TRUE(file->renameWithName("Report", &error));
    EXPECT_TRUE(file->renameWithName("Final", &error));
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Final.pdf")));
    EXPECT_EQ(file->title(), "Final");
    EXPECT_EQ(file->filename(), "Final.pdf");

    // The directory is renamed last because the file checks above build their paths from its old
    // name. The variable folder still holds that old path, so the expected path is built through
    // ".."; cleanPath works on the text alone and does not need the old folder to exist.
    EXPECT_TRUE(dir->renameWithName("Sent", &error));
    EXPECT_EQ(dir->filePath(), QDir(folder + "/..").cleanPath(folder + "/../Sent"));
    EXPECT_TRUE(QFileInfo(dir->filePath()).isDir());
    EXPECT_EQ(dir->title(), "Sent");
}

// Spins the event loop instead of sleeping, so that work queued for this thread can run. It gives
// up after about ten seconds and reads the version once more, so a preview arriving in the last
// spin still counts.
bool waitForVersion(const QORFileURLEntityPtr &entity, quint64 version)
{
    QElapsedTimer timer;
    timer.start();
    while (entity->imageVersion() < version && timer.elapsed() < 10000)
        testsupport::spinEventLoop(10);
    return entity->imageVersion() >= version;
}

TEST(FileURLEntity, PreviewReplacesTheIconOnce)
{
    const QString folder = makeFolder("previews");
    // The size differs from the 48 by 48 icon, which lets the checks below tell icon and preview
    // apart.
    QImage picture(200, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString imagePath = QDir(folder).filePath("picture.png");
    ASSERT_TRUE(picture.save(imagePath));
    const QString textPath = makeFile(folder, "notes.txt", "plain words");

    auto image = entityFor(imagePath);
    Recorder recorder;
    image->addObserver(&recorder, "imageVersion");
    // The first request returns the icon at once and starts the load. The version stays 0 until
    // the event loop has run.
    const QImage first = image->thumbnailImage();
    EXPECT_EQ(first.size(), QSize(48, 48));
    EXPECT_EQ(image->imageVersion(), 0u);
    EXPECT_TRUE(image->thumbnailImageLoading());
    ASSERT_TRUE(waitForVersion(image, 1));
    EXPECT_FALSE(image->thumbnailImageLoading());
    EXPECT_EQ(image->thumbnailImage().size(), QSize(200, 400));
    EXPECT_EQ(image->thumbnailImage().pixelColor(100, 200), QColor(Qt::red));
    image->removeObserver(&recorder, "imageVersion");
    // The whole load gives a single notice, for the step from version 0 to 1.
    EXPECT_EQ(recorder.notices.size(), 1);

    // Asking again does not reload.
    image->thumbnailImage();
    EXPECT_FALSE(image->thumbnailImageLoading());

    auto text = entityFor(textPath);
    text->thumbnailImage();
    ASSERT_TRUE(waitForVersion(text, 1));
    // A text file has no pixel size of its own; its preview fills the full 1024 square.
    EXPECT_EQ(text->thumbnailImage().size(), QSize(1024, 1024));

    // An entity freed while its preview is made is simply left out.
    entityFor(imagePath)->thumbnailImage();
    // The entity above was held only by a temporary pointer, which is gone by the end of that
    // statement.
    platform::OperationQueue &queue = QORFileURLEntity::sharedOperationQueue();
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 2);
    // Order matters: the queue is drained first, then the loop spins so that anything the workers
    // posted to this thread is handled before the test ends.
    queue.waitUntilAllOperationsAreFinished();
    testsupport::spinEventLoop(20);
}

TEST(FileURLEntity, PreviewsFitTheirSize)
{
    const QString folder = makeFolder("fit");
    // The width is the tighter limit: 3000 shrinks to 1024, and 1500 * 1024 / 3000 gives 512.
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const QString path = QDir(folder).filePath("big.png");
    ASSERT_TRUE(big.save(path));
    EXPECT_EQ(QORFileURLEntity::imageWithPreviewOfFileURL(QUrl::fromLocalFile(path),
                                                          QSize(1024, 1024), false)
                  .size(),
              QSize(1024, 512));
    EXPECT_TRUE(QORFileURLEntity::imageWithPreviewOfFileURL(QUrl("https://example.org/x.png"),
                                                            QSize(64, 64), false)
                    .isNull());
}

} // namespace

namespace {

TEST(EntityTree, ChildrenByIndexSets)
{
    auto root = platform::create<QOREntityTree>();
    std::vector<QOREntityTreePtr> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(platform::create<QOREntityTree>());
        nodes.back()->setTitle(QString::number(i));
    }
    root->insertChildrenAtIndexes({nodes[0], nodes[1], nodes[2]},
                                  platform::IndexSet(platform::Range(0, 3)));
    // The indexes are positions in the finished list. From 0 1 2, node 3 goes in at 1, giving 0 3
    // 1 2, and node 4 then fits at 4. Against the original three children, 4 would be out of
    // range.
    platform::IndexSet spread;
    spread.add(1);
    spread.add(4);
    root->insertChildrenAtIndexes({nodes[3], nodes[4]}, spread);
    QStringList titles;
    for (const auto &child : root->children())
        titles << child->title();
    EXPECT_EQ(titles, (QStringList{"0", "3", "1", "2", "4"}));
    EXPECT_EQ(root->childrenAtIndexes(spread), (std::vector<QOREntityTreePtr>{nodes[3], nodes[4]}));

    // Both indexes refer to the list before removal. Taking out 1 first moves node 4 down to index
    // 3, so a plain front-to-back removal would miss it.
    root->removeChildrenAtIndexes(spread);
    EXPECT_EQ(root->children(), (std::vector<QOREntityTreePtr>{nodes[0], nodes[1], nodes[2]}));
    EXPECT_EQ(nodes[3]->parent(), nullptr);
    EXPECT_EQ(nodes[4]->parent(), nullptr);
    EXPECT_EQ(nodes[1]->parent(), root);
    EXPECT_THROW(root->removeChildrenAtIndexes(platform::IndexSet(3)), platform::Exception);
}

TEST(ImageExtensions, ThumbnailsKeepProportionsByWidth)
{
    QImage tall(200, 400, QImage::Format_RGB32);
    tall.fill(Qt::green);
    // The width alone sets the scale: 200 to 100 halves the image, so the height becomes 200 even
    // though the given size says 50.
    const QImage thumb = QORImageExtensions::thumbnailImageWithMaxSize(tall, QSize(100, 50));
    EXPECT_EQ(thumb.size(), QSize(100, 200));
    EXPECT_EQ(thumb.pixelColor(50, 100), QColor(Qt::green));
    EXPECT_TRUE(QORImageExtensions::thumbnailImageWithMaxSize(QImage(), QSize(10, 10)).isNull());

    const QString path = QDir(testsupport::temporaryFolder()).filePath("Cover.png");
    ASSERT_TRUE(tall.save(path));
    const QImage read =
        QORImageExtensions::thumbnailImageWithContentsOfURL(QUrl::fromLocalFile(path), {128, 128});
    // The same rule gives 400 * 128 / 200 = 256. The description text is the file name without its
    // extension.
    EXPECT_EQ(read.size(), QSize(128, 256));
    EXPECT_EQ(read.text("Description"), "Cover");
    // The name says PNG but the bytes are text, so decoding fails and a null image comes back.
    const QString notImage = makeFile(testsupport::temporaryFolder(), "plain.png", "no image");
    EXPECT_TRUE(QORImageExtensions::thumbnailImageWithContentsOfURL(QUrl::fromLocalFile(notImage),
                                                                    {128, 128})
                    .isNull());
}

TEST(ImageExtensions, TintTakesTheShapeOfTheImage)
{
    QImage shape(10, 10, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before columns 0 to 4 are painted.
    // Column 2 then lies inside the shape and column 7 outside.
    shape.fill(Qt::transparent);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 10; ++y)
            shape.setPixelColor(x, y, Qt::black);
    // An invalid size keeps the source size. The tint replaces the black but follows the alpha, so
    // clear pixels stay clear.
    const QImage tinted = QORImageExtensions::tintedImage(shape, Qt::red, QSize());
    EXPECT_EQ(tinted.size(), QSize(10, 10));
    EXPECT_EQ(tinted.pixelColor(2, 5), QColor(Qt::red));
    EXPECT_EQ(tinted.pixelColor(7, 5).alpha(), 0);
    EXPECT_EQ(QORImageExtensions::tintedImage(shape, Qt::red, QSize(20, 30)).size(), QSize(20, 30));
}

} // namespace

namespace {

TEST(URLEntity, ArchivesKeepTheURLOnly)
{
    const QString path = makeFile(testsupport::temporaryFolder(), "Kept Name.txt");
    auto entity = entityFor(path);
    // Sets a title that differs from the file name, so the check after decoding shows that it was
    // not archived.
    entity->setTitle("Shown");
    QByteArray data = platform::KeyedArchiver::archivedData(entity);
    platform::Error error;
    // The cast gives null both when decoding fails and when another type comes back, and the
    // assertion then stops the test before the pointer is used.
    auto decoded =
        std::dynamic_pointer_cast<QORFileURLEntity>(platform::KeyedUnarchiver::unarchivedObject(
            data, {&QORFileURLEntity::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->URL(), entity->URL());
    EXPECT_TRUE(decoded->title().isEmpty());

    auto web = platform::create<QORURLEntity>(QUrl("https://example.org/a b"));
    data = platform::KeyedArchiver::archivedData(web);
    EXPECT_EQ(platform::KeyedUnarchiver::unarchivedObject(data, {&QORURLEntity::staticClass()})
                  ->valueForKey("URL")
                  .toUrl(),
              web->URL());
}

TEST(URLEntity, DisplayNameFollowsRenaming)
{
    const QString folder = makeFolder("observed");
    auto file = entityFor(makeFile(folder, "Old.txt"));
    Recorder recorder;
    file->addObserver(&recorder, "displayName");
    EXPECT_TRUE(file->renameWithName("New"));
    file->removeObserver(&recorder, "displayName");
    // Only a lower bound: one rename may report the key more than once.
    EXPECT_GE(recorder.notices.size(), 1);
    EXPECT_EQ(file->valueForKey("displayName").toString(), "New");
}

} // namespace
