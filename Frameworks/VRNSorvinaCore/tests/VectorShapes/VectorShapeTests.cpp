/*
 * Checks vector shapes whose outline comes from a creator class found by name, and the server that
 * lists such shapes. A small diamond creator is registered for the tests; shapes carry its class
 * name, an identifier and parameters, and hand size or parameter changes back to it, while shapes
 * without a usable creator rely on their stored path. What the creator was asked is kept in one
 * shared record, which a test has to reset before it compares counts. The remaining tests cover
 * drawing, undo, print scale and archives, each comparing path bounds or pixels with worked
 * values.
 */
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShapeUndoables/KPLVectorShapeUndoables.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"
#include "VRNSorvinaCore.h"

#include "DocumentTestSupport.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;
using platform::Size;

// A creator of diamonds: shape 1 is a diamond filling its size, inset on
// each side by the "inset" parameter. Records what it was asked.
struct DiamondCalls
{
    // Sizes received by setSizeOfShape, in call order.
    QList<Size> resized;
    // Sizes received by the updateShape overload that is given a size; undo and redo of a
    // parameter change add to it too.
    QList<Size> updatedWithSize;
    // Calls of the updateShape overload without a size, which follow a plain change of parameters.
    int updated = 0;
    int decoded = 0;
};
// The creator's methods are reached through a class, not through an object the test holds, so the
// record has to be global. Tests that read it assign {} first; otherwise calls made by an earlier
// test in the same process would be counted.
DiamondCalls diamondCalls;

// Joins the midpoints of the four sides, each moved inward by the inset. For a size of 10 by 10
// and an inset of 2 the corners are (5, 2), (8, 5), (5, 8) and (2, 5), so the path's bounds are
// (2, 2, 6, 6).
void buildDiamond(KPLVectorShape &shape, const Size &size)
{
    // A shape without this parameter gives an invalid variant, which converts to 0, so its diamond
    // touches all four sides.
    const double inset = shape.shapeCreatorAttributes().value(QStringLiteral("inset")).toDouble();
    platform::BezierPath path;
    path.moveTo({size.width / 2, inset});
    path.lineTo({size.width - inset, size.height / 2});
    path.lineTo({size.width / 2, size.height - inset});
    path.lineTo({inset, size.height / 2});
    path.closePath();
    shape.setBezierPath(path);
}

// The class-level half of the creator. Its building methods all end in buildDiamond and differ
// only in where the size comes from and which entry of diamondCalls they touch, so a test can tell
// which route a change took.
class DiamondCreatorSide : public KPLVectorShapeCreatorProtocol
{
public:
    // Makes shape 1 and answers null for any other identifier. Building here is not recorded in
    // diamondCalls, so a new shape leaves the record as it was.
    KPLVectorShapePtr shape(quint64 identifier, const Size &size) override
    {
        if (identifier != 1)
            return nullptr;
        auto made = KPLVectorShape::shape();
        // Name and identifier are what tie the shape to this creator later: the shape stores the
        // name, and copies, archives and undo carry it along.
        made->setCreatorClassName(QStringLiteral("DiamondCreator"));
        made->setShapeIdentifier(1);
        buildDiamond(*made, size);
        return made;
    }
    void setSizeOfShape(KPLVectorShape &shape, const Size &size) override
    {
        diamondCalls.resized << size;
        buildDiamond(shape, size);
    }
    void updateShape(KPLVectorShape &shape, const Size &size) override
    {
        diamondCalls.updatedWithSize << size;
        buildDiamond(shape, size);
    }
    // No size is passed, so the size of the shape's present bounds is used. That equals the full
    // size only while the present path has no inset, as it is when diamond() sets its attributes
    // on a new shape.
    void updateShape(KPLVectorShape &shape) override
    {
        ++diamondCalls.updated;
        buildDiamond(shape, shape.bounds().size);
    }
    // Counts decoded shapes only; the path is left alone, so the archive test can compare the
    // stored path with the original.
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override { ++diamondCalls.decoded; }
    platform::ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    platform::ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }
};

// Has no instance behaviour. It exists so that its name can be looked up and lead to the class
// side attached below.
class DiamondCreator : public platform::Object
{
    PLATFORM_OBJECT(DiamondCreator, platform::Object)
};
PLATFORM_DEFINE_CLASS(DiamondCreator, [](platform::Class &c) {
    // One DiamondCreatorSide object serves the class; it holds no state of its own, so sharing it
    // between shapes is harmless.
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<DiamondCreatorSide>());
})

// A loaded class that creates no shapes.
class NotACreator : public platform::Object
{
    PLATFORM_OBJECT(NotACreator, platform::Object)
};
// The empty initialiser attaches no class side, so the name resolves to a class but not to a
// creator.
PLATFORM_DEFINE_CLASS(NotACreator, [](platform::Class &) {})

class ShapeEditCounter : public KPLData, public KPLVectorPathObserver
{
    PLATFORM_OBJECT(ShapeEditCounter, KPLData)
public:
    // Number of path edits reported to this container by the shapes added to it.
    int edited = 0;
    void kplVectorPathEdited(KPLVectorPath *) override { ++edited; }
};
PLATFORM_DEFINE_CLASS(ShapeEditCounter, [](platform::Class &) {})

KPLVectorShapePtr diamond(const Size &size, const QVariantMap &attributes = {})
{
    // Goes through the class registry by name, as the shapes do. Both the class and its class side
    // are dereferenced unchecked, so DiamondCreator must be registered before this is called.
    const KPLVectorShapePtr shape = (*platform::Class::named(QStringLiteral("DiamondCreator"))
                                          ->classSide<KPLVectorShapeCreatorProtocol>())
                                        .shape(1, size);
    // Setting attributes makes the shape call its creator, so a diamond made with attributes adds
    // one to diamondCalls.updated and one made without adds nothing.
    if (!attributes.isEmpty())
        shape->setShapeCreatorAttributes(attributes);
    return shape;
}

KPLVectorShapePtr rectangleShape(const Rect &rect)
{
    return KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(rect));
}

KPLVectorShapePtr decodeShape(const QByteArray &data)
{
    platform::Error error;
    // The set names the classes accepted from the archive: the shape itself and the transform it
    // keeps for its points.
    auto decoded =
        std::dynamic_pointer_cast<KPLVectorShape>(platform::KeyedUnarchiver::unarchivedObject(
            data, {&KPLVectorShape::staticClass(), &VRNAffineTransform::staticClass()}, &error));
    // ASSERT_ macros return without a value and so cannot be used in a function that returns one.
    // The failure is recorded here, and callers assert on the result before they dereference it.
    EXPECT_TRUE(decoded) << error.localizedDescription().toStdString();
    return decoded;
}

} // namespace

// Sets bounds on three shapes that differ only in what their creator name leads to: a working
// creator, no class at all, and a class that is not a creator.
TEST(VectorShape, RegisteredCreatorsRebuildAndMissingOnesFallBack)
{
    diamondCalls = {};
    const auto managed = diamond({10, 10});
    EXPECT_TRUE(managed->isManagedByCreator());
    // Only the size reaches the creator. The origin (30, 40) does not show up in the rebuilt path,
    // whose bounds start at (0, 0).
    managed->setBounds({30, 40, 20, 8});
    ASSERT_EQ(diamondCalls.resized, (QList<Size>{{20, 8}}));
    // The creator rebuilt the path; the point transform was not asked.
    EXPECT_EQ(managed->bezierPath().bounds(), (Rect{0, 0, 20, 8}));
    EXPECT_TRUE(managed->pointTransform()->isIdentity());

    // A plug-in that is not loaded: the stored path is scaled as an
    // unmanaged shape's would be.
    const auto orphan = rectangleShape({0, 0, 10, 5});
    orphan->setCreatorClassName(QStringLiteral("MissingCreatorOfAnUninstalledPlugIn"));
    orphan->setBounds({0, 0, 40, 10});
    // The factors are new size over old size: 40 / 10 = 4 across and 10 / 5 = 2 up, with no
    // translation.
    EXPECT_EQ(orphan->pointTransform()->transformStruct(),
              (platform::AffineTransform{4, 0, 0, 2, 0, 0}));
    EXPECT_EQ(orphan->bounds(), (Rect{0, 0, 40, 10}));

    // A loaded class that creates nothing: the shape keeps its size.
    const auto stray = rectangleShape({0, 0, 10, 5});
    stray->setCreatorClassName(QStringLiteral("NotACreator"));
    stray->setBounds({0, 0, 40, 10});
    // Unlike the missing class above, a class that is found but is no creator blocks the resize:
    // neither the path nor the bounds change.
    EXPECT_EQ(stray->bounds(), (Rect{0, 0, 10, 5}));
    EXPECT_EQ(stray->creator(), nullptr);
}

TEST(VectorShape, ParametersRebuildThroughTheCreatorAndUnmanagingClearsThem)
{
    diamondCalls = {};
    const auto shape = diamond({20, 20});
    shape->setShapeCreatorAttributes({{QStringLiteral("inset"), 5.0}});
    EXPECT_EQ(diamondCalls.updated, 1);
    // The diamond was 20 by 20, so an inset of 5 on each side leaves 20 - 2 * 5 = 10 in both
    // directions, starting at (5, 5).
    EXPECT_EQ(shape->bezierPath().bounds(), (Rect{5, 5, 10, 10}));

    const auto owner = platform::create<ShapeEditCounter>();
    owner->addObject(shape);
    // The shape has this creator name already, so setting it again must not be reported as an
    // edit.
    shape->setCreatorClassName(QStringLiteral("DiamondCreator"));
    EXPECT_EQ(owner->edited, 0);
    shape->convertToUnmanaged();
    // Name, identifier and parameters are all cleared, yet the observer hears of a single edit.
    EXPECT_EQ(owner->edited, 1);
    EXPECT_FALSE(shape->isManagedByCreator());
    EXPECT_EQ(shape->shapeIdentifier(), KPLVectorShapeNoIdentifier);
    EXPECT_FALSE(shape->attribute(KPLVectorShapeAttributesKey).isValid());
    // Unmanaged, a size change scales the path.
    shape->setBounds({0, 0, 20, 20});
    EXPECT_TRUE(diamondCalls.resized.isEmpty());
    // The bounds (5, 5, 10, 10) are scaled by 20 / 10 = 2 about the origin of the coordinates,
    // which moves the corner to (10, 10). The requested origin (0, 0) is not applied.
    EXPECT_EQ(shape->bounds(), (Rect{10, 10, 20, 20}));
}

TEST(VectorShape, CopiesAndArchivesKeepTheCreator)
{
    diamondCalls = {};
    const auto shape = diamond({10, 10}, {{QStringLiteral("inset"), 2.0}});
    // Both of these specs must yield a new object that carries the creator's name, identifier and
    // parameters.
    for (const QORCopySpec spec : {QORCopySpec(2), QORCopySpec(3)}) {
        QORReferenceTable table;
        auto copied = std::static_pointer_cast<KPLVectorShape>(
            shape->copyWithZone(nullptr, table, spec, spec));
        ASSERT_NE(copied.get(), shape.get());
        EXPECT_EQ(copied->creatorClassName(), QStringLiteral("DiamondCreator"));
        EXPECT_EQ(copied->shapeIdentifier(), 1);
        EXPECT_EQ(copied->shapeCreatorAttributes().value(QStringLiteral("inset")).toDouble(), 2.0);
    }
    QORReferenceTable shared;
    // With spec 4 the copy is the very same object, shared instead of duplicated.
    EXPECT_EQ(shape->copyWithZone(nullptr, shared, 4, 4).get(), shape.get());

    const auto decoded = decodeShape(platform::KeyedArchiver::archivedData(shape));
    ASSERT_TRUE(decoded);
    // Just one call for the one decoded shape, which also shows that the two copies above did not
    // go through the decoding hook.
    EXPECT_EQ(diamondCalls.decoded, 1);
    EXPECT_EQ(decoded->creatorClassName(), QStringLiteral("DiamondCreator"));
    EXPECT_EQ(decoded->shapeIdentifier(), 1);
    EXPECT_EQ(decoded->bezierPath(), shape->bezierPath());

    // A document whose creator is missing still loads with its stored path.
    const auto orphan = rectangleShape({0, 0, 3, 4});
    orphan->setCreatorClassName(QStringLiteral("MissingCreatorOfAnUninstalledPlugIn"));
    orphan->setShapeIdentifier(7);
    const auto reloaded = decodeShape(platform::KeyedArchiver::archivedData(orphan));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->shapeIdentifier(), 7);
    EXPECT_EQ(reloaded->bezierPath(), orphan->bezierPath());
    // Still one: the orphan names another creator, so DiamondCreator is not told about its
    // decoding.
    EXPECT_EQ(diamondCalls.decoded, 1);
}

TEST(VectorShape, UndoRestoresCreatorNamesAndParameters)
{
    diamondCalls = {};
    const auto undo = platform::create<platform::UndoManager>();
    // Groups are opened and closed by hand, so what one undo() takes back does not depend on turns
    // of the event loop.
    undo->setGroupsByEvent(false);
    // Stands for the document; the undoables are only given its address.
    const int document = 0;
    const auto shape = diamond({10, 10}, {{QStringLiteral("inset"), 1.0}});

    undo->beginUndoGrouping();
    // An empty name together with KPLVectorShapeNoIdentifier takes the shape away from its creator
    // as one undoable step.
    KPLVectorShapeUndoables::setCreatorClassName(*undo, &document, shape, QString(),
                                                 KPLVectorShapeNoIdentifier);
    undo->endUndoGrouping();
    EXPECT_FALSE(shape->isManagedByCreator());
    undo->undo();
    EXPECT_EQ(shape->creatorClassName(), QStringLiteral("DiamondCreator"));
    EXPECT_EQ(shape->shapeIdentifier(), 1);
    undo->redo();
    EXPECT_FALSE(shape->isManagedByCreator());
    // Leaves the shape managed again; the parameter change below needs the creator to rebuild the
    // path.
    undo->undo();

    const QVariantMap oldAttributes = shape->shapeCreatorAttributes();
    undo->beginUndoGrouping();
    // Old and new sizes travel with the old and new parameters, since undo has to rebuild at the
    // old size and cannot read it from the inset path.
    KPLVectorShapeUndoables::updateShape(*undo, &document, shape, oldAttributes,
                                         {{QStringLiteral("inset"), 3.0}}, {10, 10}, {30, 30});
    undo->endUndoGrouping();
    // An inset of 3 in 30 by 30 leaves 30 - 2 * 3 = 24 on each side.
    EXPECT_EQ(shape->bezierPath().bounds(), (Rect{3, 3, 24, 24}));
    undo->undo();
    EXPECT_EQ(shape->shapeCreatorAttributes(), oldAttributes);
    // Undo rebuilt at the recorded 10 by 10, not at the 24 by 24 of the current bounds; with the
    // old inset of 1 that gives 10 - 2 = 8 below.
    EXPECT_EQ(diamondCalls.updatedWithSize.last(), (Size{10, 10}));
    EXPECT_EQ(shape->bezierPath().bounds(), (Rect{1, 1, 8, 8}));
}

// Draws a 20 by 20 square at (10, 10) into a 40 by 40 bitmap and samples pixels inside and outside
// it.
TEST(VectorShape, FillsWithTheOverrideColourOrClipsTheGradation)
{
    // The fill holds a gradation throughout, so plain red can only come from the override colour
    // passed to the first call.
    const auto fill = KPLObject::createForDocument<KPLFillStyle>(nullptr);
    fill->setColor(KPLObject::createForDocument<KPLGradationColor>(nullptr));
    const auto shape = rectangleShape({10, 10, 20, 20});
    auto context = platform::CairoContext::forBitmap(40, 40);
    {
        // The scope makes the bitmap the current drawing target, and the block ends it before the
        // image is read.
        platform::GraphicsContextScope scope(*context);
        shape->fillWithStyle(fill.get(), platform::Color::deviceRGB(1, 0, 0), 0, 0, nullptr);
    }
    QImage image = context->image();
    // Bitmap rows run top-down, the drawing's y up.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    // Both flag values must keep the gradation inside the path.
    for (const quint64 flags : {quint64(0), quint64(0x10000000)}) {
        auto gradationContext = platform::CairoContext::forBitmap(40, 40);
        {
            platform::GraphicsContextScope scope(*gradationContext);
            shape->fillWithStyle(fill.get(), flags, 0, nullptr);
        }
        image = gradationContext->image();
        EXPECT_GT(image.pixelColor(20, 20).alpha(), 0) << flags;
        EXPECT_NE(image.pixelColor(20, 20), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0) << flags;
        // The corner opposite (5, 5) is checked as well, because a gradation that escaped the clip
        // could still leave one corner empty.
        EXPECT_EQ(image.pixelColor(35, 35).alpha(), 0) << flags;
    }
}

TEST(VectorShapeServer, ListsEntriesAndDefaultEntries)
{
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    ASSERT_EQ(server, KPLVectorShapeServer::sharedVectorShapeServer());
    // There is one server: allocating another, also by class, gives none.
    EXPECT_EQ(KPLVectorShapeServer::allocateServer(), nullptr);
    EXPECT_EQ(KPLVectorShapeServer::staticClass().createInstance(), nullptr);
    EXPECT_EQ(platform::Class::named(QStringLiteral("KPLVectorShapeServer"))->allocInstance(),
              nullptr);
    QList<QVariantMap> posted;
    // The callback writes to the local list by reference, so the observer has to be removed before
    // this test returns.
    const auto observer = platform::NotificationCenter::defaultCenter()->addObserver(
        KPLVectorShapeServerListDidChangeNotification, server,
        [&posted](const platform::NotificationPtr &note) { posted << note->userInfo(); });

    // Registered first and owned by another plug-in, this list puts an entry ahead of the stock
    // entries without becoming the source of the default.
    const auto foreign = KPLVectorShapeList::createWithName(QStringLiteral("Arrows"), 1,
                                                            QStringLiteral("OtherShapesPlugIn"));
    foreign->addEntry(
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("DiamondCreator"), 9));
    const auto stock = KPLVectorShapeList::createWithName(QStringLiteral("Shapes"), 1,
                                                          KPLVectorShapeServerStockListsOwner);
    const auto first =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("DiamondCreator"), 1);
    stock->addEntry(first);
    // No class of this name is registered. The entry is still listed and counted, but it cannot
    // make a shape.
    stock->addEntry(KPLVectorShapeListEntry::createWithCreator(QStringLiteral("Nowhere"), 1));
    // A stock list of type 0 without entries, to tell an empty list (null default) from a missing
    // one (exception).
    const auto emptyLines = KPLVectorShapeList::createWithName(QStringLiteral("Lines"), 0,
                                                               KPLVectorShapeServerStockListsOwner);
    server->registerList(foreign);
    server->registerList(stock);
    server->registerList(emptyLines);

    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted.first().value(KPLVectorShapeServerListTypeKey).toULongLong(), 1u);
    EXPECT_EQ(posted.last().value(KPLVectorShapeServerListTypeKey).toULongLong(), 0u);
    EXPECT_EQ(server->registeredListsOfType(1), (QList<KPLVectorShapeListPtr>{foreign, stock}));
    const auto entries = server->entriesOfType(1);
    // One foreign entry and two stock entries, in the order their lists were registered.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0)->shapeIdentifier(), 9);
    EXPECT_EQ(entries.at(1), first);
    // The stock list decides, even behind another plug-in's list.
    EXPECT_EQ(server->defaultEntryOfType(1), first);
    EXPECT_EQ(server->defaultEntryOfType(0), nullptr);
    try {
        server->defaultEntryOfType(5);
        // Reached only if the call above did not throw.
        ADD_FAILURE() << "a missing stock list must be reported";
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), QStringLiteral("No default shape available."));
        EXPECT_EQ(exception.reason(),
                  QStringLiteral("Vector shape server could not find default shape."));
    }

    // Entries make their shapes through the creator.
    const auto made = first->shapeWithSize({30, 10});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bezierPath().bounds(), (Rect{0, 0, 30, 10}));
    EXPECT_EQ(stock->entries().at(1)->shapeWithSize({30, 10}), nullptr);

    // Unregistering posts a notification too, the fourth, and takes away the one foreign entry: 3
    // - 1 = 2.
    server->unregisterList(foreign.get());
    EXPECT_EQ(posted.size(), 4);
    EXPECT_EQ(server->entriesOfType(1).size(), 2);
    // The server is shared by the whole process, so lists left registered would show up in later
    // tests.
    server->unregisterList(stock.get());
    server->unregisterList(emptyLines.get());
    platform::NotificationCenter::defaultCenter()->removeObserver(observer);
    // With the stock list of type 1 gone, this type now throws just as type 5 did.
    EXPECT_THROW(server->defaultEntryOfType(1), platform::Exception);
}

TEST(VectorShape, PrintImagesUseTheScaleOfTheDocumentsDomain)
{
    // Without a view there is no document to ask, so the program-wide default applies.
    EXPECT_EQ(KPLVectorShape::objectImagePrintOutputScaleFactor(nullptr),
              VRNSorvinaCore::defaultObjectImagePrintOutputScaleFactor());
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    const auto shape = rectangleShape({0, 0, 10, 10});
    // The scale is found from the view through its controller and the controlled shape to the
    // document's domain, so each of these links has to be set up.
    document->model()->addObject(shape);
    const auto controller = platform::create<KPLController>();
    controller->setControlledObject(shape);
    const auto view = platform::create<KPXAbstractView>();
    view->setController(controller);
    EXPECT_EQ(KPLVectorShape::objectImagePrintOutputScaleFactor(view.get()),
              scope.domain()->objectImagePrintOutputScaleFactor());
}

TEST(VectorShape, PathsShapesAndFormatsTravelInDocumentArchives)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    // A plain container as the archive's root, so that three unrelated kinds of object go through
    // in one pass.
    const auto root = platform::create<KPLData>();
    const auto path = KPLVectorPath::vectorPathWithRect({0, 0, 10, 20});
    path->setPointTransform(VRNAffineTransform::transformWith({1, 0, 0, 1, 5, 5}));
    const auto shape = diamond({12, 8}, {{QStringLiteral("inset"), 1.0}});
    const auto format = KPLPageFormat::pageFormatWithStandardFormat(20);
    for (const KPLObjectPtr &object : KPLObjectList{path, shape, format})
        root->addObject(object);

    platform::Error error;
    // The document is given both when writing and when reading, unlike the plain archiver used by
    // decodeShape.
    const auto decoded =
        std::dynamic_pointer_cast<KPLData>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            VRNKeyedArchiver::archivedDataWithRootObject(root, document), document, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    // Order matters as well as number, since the objects are fetched by the index at which they
    // were added.
    ASSERT_EQ(decoded->count(), 3);
    const auto decodedPath = std::dynamic_pointer_cast<KPLVectorPath>(decoded->objectAtIndex(0));
    ASSERT_TRUE(decodedPath);
    // The stored translation by (5, 5) moves the 10 by 20 rectangle from (0, 0), so the transform
    // survived along with the path.
    EXPECT_EQ(decodedPath->bounds(), (Rect{5, 5, 10, 20}));
    const auto decodedShape = std::dynamic_pointer_cast<KPLVectorShape>(decoded->objectAtIndex(1));
    ASSERT_TRUE(decodedShape);
    EXPECT_EQ(decodedShape->creatorClassName(), QStringLiteral("DiamondCreator"));
    EXPECT_EQ(decodedShape->shapeCreatorAttributes().value(QStringLiteral("inset")).toDouble(),
              1.0);
    const auto decodedFormat = std::dynamic_pointer_cast<KPLPageFormat>(decoded->objectAtIndex(2));
    ASSERT_TRUE(decodedFormat);
    EXPECT_EQ(decodedFormat->pageFormatSize(), (Size{612, 792}));
}
