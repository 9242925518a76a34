/*
 * Tests that a document model survives archiving and reading, that older archives are updated and
 * damaged ones refused or repaired, and that pasted styles and content types merge into a
 * document. The tests start from richDocument(), directly or through DamageScene. The structural
 * damages form a table: each one changes either the model before it is archived or the object list
 * of the finished archive. readAsTheLoaderDoes() then decodes the result and reports whether it
 * opened, the reason if not, and how many decoded objects outlived the reader.
 */
#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"
#include "TextSystem/VRNTextChecker/VRNTextChecker.h"

#include "Categories/ObjectCopying.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UndoManager.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace coretests;

namespace {

// A model of three spreads (five double-sided pages), two document layers
// and guides on two spreads.
VRNDocumentPtr richDocument(TestDomainScope &scope)
{
    QVariantMap settings = defaultDocumentSettings(5);
    settings.insert(KPLDefaultDocDoublePages, true);
    auto document = scope.makeDocument(settings);
    const auto model = document->model();
    auto layer = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("Text"));
    // The new layer goes in at index 1, behind the layer the document starts with. DamageScene and
    // the layer damages count on finding it there.
    platform::IndexSet at;
    at.add(1);
    model->documentLayerManager()->insertDocumentLayers({layer}, at);
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    int n = 0;
    for (const auto &representation : layout->pageContainerRepresentations()) {
        // The counter goes up before the guide is placed, and the second spread is skipped. So the
        // first spread gets its guide at y = 40 (n is 1) and the third at y = 120 (n is 3).
        if (n++ == 1)
            continue;
        auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-100, 0, 200, 0})),
            KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, model);
        guide->translateRelativeBy({0, 40.0 * n}, KPLTransformMode::Carry);
        representation->pageContainer()->addHelplineShapeRepresentation(guide);
    }
    // The order matters: the tests compare the words as a list, and the Python check expects them
    // joined in this order.
    model->setIgnoredWords({QStringLiteral("Sorvina"), QStringLiteral("kerning")});
    model->setMetadataTitle(QStringLiteral("Spring catalogue"));
    return document;
}

std::shared_ptr<KPLDoc> readBack(const QByteArray &data, const VRNDocumentPtr &document,
                                 platform::Error *error = nullptr)
{
    // Null both when the reading fails and when the root is an object of another class.
    return std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, error));
}

// A managed fill style of the document's fill styles.
std::shared_ptr<KPLFillStyle> listedFillStyle(const std::shared_ptr<KPLDoc> &model)
{
    auto style = KPLObject::createForDocument<KPLFillStyle>(model);
    style->setName(QStringLiteral("Brick"));
    style->setColor(
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(0.7, 0.2, 0.1), model));
    style->setStyleType(1);
    // Added once name, colour and type are set, so a copy made from the listed style carries all
    // three.
    model->fillStyleManager()->addStyle(style);
    return style;
}

// A pasted shape whose fill style is a managed copy of the style; with a
// name and colour given, the copy is another style.
KPLShapeRepresentationPtr pastedShape(const std::shared_ptr<KPLDoc> &model,
                                      const std::shared_ptr<KPLFillStyle> &style,
                                      const QString &name = {},
                                      std::optional<platform::Color> color = std::nullopt)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds({0, 0, 50, 50}, nullptr, model);
    // The copy is another object with the same content, so a merge has to match it by what it
    // holds and not by identity.
    auto copy = std::dynamic_pointer_cast<KPLFillStyle>(QORFoundation::copyWithCopySpec(style, 3));
    // Pasted styles keep their managed state (they come from an archive).
    copy->setStyleType(1);
    // With the defaults both changes are skipped and the copy still matches the listed style. The
    // tests that need a new style give a name and a colour together.
    if (!name.isEmpty())
        copy->setName(name);
    if (color)
        copy->setColor(KPLColor::createColorWithNSColor(*color, model));
    shape->setFillStyle(copy);
    return shape;
}

// The model of richDocument with a chain of three text frames on the second
// document layer of the first spread, and a second master spread; the two
// masters are named.
struct DamageScene
{
    // The document has to come first: the model and both page managers are taken from it in the
    // body.
    explicit DamageScene(TestDomainScope &scope) : document(richDocument(scope))
    {
        model = document->model();
        layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        masters = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
        const auto first = layout->pageContainerRepresentations().first()->pageContainer();
        // Layer index 1 is the "Text" layer that richDocument() inserted. The damage that removes
        // this layer relies on the frames being here.
        const auto textLayer =
            first->containerLayerRepresentationForLayerIndex(1)->pageContainerLayer();
        KPLContentRepresentationPtr previous;
        for (int i = 0; i < 3; ++i) {
            auto frame = platform::create<KPLShapeRepresentation>();
            // The frames stand at x = -200, -140 and -80, each 40 wide, so they lie side by side
            // with gaps of 20.
            frame->initWithBounds({-200.0 + 60 * i, 0, 40, 40}, nullptr, nullptr);
            // Only the first frame gets text; the other two start with an empty string and are
            // joined to it by the pipe.
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(
                    stringContent(i == 0 ? QStringLiteral("story") : QString()), frame.get()));
            textLayer->addSubRepresentation(frame);
            // After the loop the first frame has only a next link, the middle one has both links
            // and the last one only a previous link. The pipe damages find the ends of the chain
            // by this pattern.
            if (previous)
                previous->pipeTo(frame->contentRepresentation(), nullptr, nullptr, nullptr,
                                 nullptr);
            previous = frame->contentRepresentation();
        }
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. A failure is recorded and the construction goes on.
        EXPECT_TRUE(TestDomainScope::step(document, [&](platform::Error *error) {
            return VRNAppKit::createAndProcessCommandOfClass(
                VRNNewMasterSpreadCmd::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *e) {
                    return std::static_pointer_cast<VRNNewMasterSpreadCmd>(command)
                        ->prepareWithDocumentModel(
                            model, 1, layout->pageRepresentations().first()->pageFormat(), 1, e);
                },
                error);
        }));
        // Drops what the command left to undo, so a scene begins with an empty undo stack.
        document->undoManager()->removeAllActions();
        // The names turn up in the error expected for a master of a master, so a change here has
        // to be made in that table entry too.
        master(0)->setName(QStringLiteral("A-Master"));
        master(1)->setName(QStringLiteral("B-Master"));
    }
    // The index has to exist: the scene has master 0, "A-Master", and master 1, "B-Master".
    KPLPageContainerPtr master(qsizetype index) const
    {
        return masters->pageContainerRepresentations().at(index)->pageContainer();
    }
    // Archives the model as it stands at the call, so a damage to the model has to be made before
    // it and repaired after it.
    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    }

    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    KPLPageLayoutManagerPtr layout;
    KPLPageLayoutManagerPtr masters;
};

// Sees every object the unarchiver makes.
class DecodedObjectRecorder : public platform::KeyedUnarchiverDelegate
{
public:
    platform::ObjectPtr didDecodeObject(platform::KeyedUnarchiver &,
                                        const platform::ObjectPtr &object) override
    {
        // Giving back the same object leaves the decoding as it is, since a delegate may put
        // another object in its place.
        decoded.push_back(object);
        return object;
    }
    qsizetype alive() const
    {
        // A weak pointer expires when the last owner lets go, so this counts the objects that
        // something still owns.
        return std::count_if(decoded.cbegin(), decoded.cend(),
                             [](const std::weak_ptr<platform::Object> &o) { return !o.expired(); });
    }
    // Weak pointers, as owning ones would themselves keep alive the objects whose release is being
    // checked.
    std::vector<std::weak_ptr<platform::Object>> decoded;
};

// The outcome of one reading. The initial values describe a reading that did not open and left
// nothing alive.
struct DamagedReading
{
    bool opened = false;
    QString reason;
    // Objects of the archive still alive once the reader and what it gave
    // are gone.
    qsizetype alive = 0;
};

// Reads the archive as the document loader does (decode, finish, look at the
// unarchiver's failure) and lets go of everything.
DamagedReading
readAsTheLoaderDoes(const QByteArray &data, const VRNDocumentPtr &document,
                    const std::function<void(const std::shared_ptr<KPLDoc> &)> &inspect = {})
{
    DamagedReading reading;
    // Stands outside the block below because the unarchiver keeps a plain pointer to it, and
    // because the objects are counted after the unarchiver has gone.
    DecodedObjectRecorder recorder;
    {
        VRNKeyedUnarchiver unarchiver(data);
        unarchiver.setDelegate(&recorder);
        platform::ObjectPtr root = unarchiver.decodeRootObjectForDocument(document);
        unarchiver.finishDecoding();
        // A root alone is not enough, since a failure can be noted while a root is still given.
        // The question comes after finishDecoding(), so a failure found there counts too.
        reading.opened = root && !unarchiver.hasFailed();
        reading.reason = unarchiver.error().localizedFailureReason();
        // The inspection runs inside the block, while the model is still held, and only for an
        // archive that opened.
        if (reading.opened && inspect)
            inspect(std::dynamic_pointer_cast<KPLDoc>(root));
    }
    // By now the root and the unarchiver are destroyed. Whatever is still alive is held by
    // something else, such as objects that own each other.
    reading.alive = recorder.alive();
    return reading;
}

bool isArchiveUID(const QVariant &value)
{
    // References have a type of their own in the archive, so a plain number with the same value is
    // not taken for one.
    return value.metaType() == QMetaType::fromType<platform::PropertyListUID>();
}

QVariant archiveUID(qsizetype index)
{
    return QVariant::fromValue(platform::PropertyListUID{quint64(index)});
}

// The index of the entry a reference names, or -1.
qsizetype referencedEntry(const QVariantList &objects, const QVariant &reference)
{
    // A value that is no reference gives -1, which lets callers pass on whatever a map lookup
    // returned, even a missing entry.
    if (!isArchiveUID(reference))
        return -1;
    const quint64 index = reference.value<platform::PropertyListUID>().value;
    // The range is checked on the unsigned value, before the conversion: a huge index from a
    // damaged archive becomes -1 and not some wrapped number.
    return index < quint64(objects.size()) ? qsizetype(index) : -1;
}

QString archivedClassName(const QVariantList &objects, const QVariant &reference)
{
    // Takes two steps: the reference leads to the object's entry, and the "$class" reference in
    // that entry leads to the class entry that holds "$classname". If either step finds nothing
    // the name is empty, so entries that are plain strings or numbers match no class.
    const qsizetype entry = referencedEntry(objects, reference);
    const qsizetype cls =
        entry < 0
            ? -1
            : referencedEntry(objects, objects.at(entry).toMap().value(QStringLiteral("$class")));
    return cls < 0 ? QString()
                   : objects.at(cls).toMap().value(QStringLiteral("$classname")).toString();
}

// Rewrites the objects of a keyed archive; null when the damage found
// nothing to damage.
QByteArray damagedArchive(const QByteArray &data,
                          const std::function<bool(QVariantList &objects)> &damage)
{
    QVariantMap archive = platform::PropertyList::read(data).toMap();
    // This is a copy of the list. The damage works on the copy, which has to be put back into the
    // archive below to take effect.
    QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // The empty result lets the caller tell a damage that found no target from one that was made,
    // so a case cannot pass on an unchanged archive.
    if (!damage(objects))
        return {};
    archive.insert(QStringLiteral("$objects"), objects);
    return platform::PropertyList::write(archive, platform::PropertyListFormat::Binary);
}

// One way a model's archive can be damaged: in the model before it is
// archived (giving back what repairs the test's own model), or in the
// archive itself; and the words the error must use.
struct PageStructureDamage
{
    // Shown as the trace of the case when an expectation fails.
    const char *name;
    // Each entry sets either this function or the next one and leaves the other null. This one
    // returns the function that undoes the damage.
    std::function<std::function<void()>(DamageScene &)> damageModel;
    std::function<bool(QVariantList &)> damageArchive;
    // The words the error must use; with none, the archive must open and the
    // model pass the check of the repair.
    QStringList named;
    // Being set is also the expectation: the archive has to open exactly when there is a function
    // here to look at the repaired model.
    std::function<void(const std::shared_ptr<KPLDoc> &)> repaired = nullptr;
};

// The keys under which an archived frame content refers to its neighbours in the chain. A key that
// is absent means there is no neighbour on that side.
const QString NextInPipe = QStringLiteral("nextInPipe");
const QString PrevInPipe = QStringLiteral("prevInPipe");

const std::vector<PageStructureDamage> &pageStructureDamages()
{
    // Built at the first call and kept, so the references handed out stay valid.
    static const std::vector<PageStructureDamage> damages = {
        {"a pipe that loops back on itself",
         nullptr,
         [](QVariantList &objects) {
             // The last frame of the chain feeds the first again.
             qsizetype first = -1;
             qsizetype last = -1;
             // Contents outside a chain have neither key and match neither test. With the chain 0,
             // 1, 2 of the scene, first becomes the entry of frame 0 and last that of frame 2; the
             // middle frame has both keys and is passed over.
             for (qsizetype i = 0; i < objects.size(); ++i) {
                 const QVariantMap entry = objects.at(i).toMap();
                 if (entry.contains(NextInPipe) && !entry.contains(PrevInPipe))
                     first = i;
                 if (entry.contains(PrevInPipe) && !entry.contains(NextInPipe))
                     last = i;
             }
             if (first < 0 || last < 0)
                 return false;
             QVariantMap entry = objects.at(last).toMap();
             // The links now run 0, 1, 2 and back to 0.
             entry.insert(NextInPipe, archiveUID(first));
             // The entry was a copy, so it has to be written back into the list.
             objects[last] = entry;
             return true;
         },
         // The ownership check of the reader finds the cycle first.
         {QStringLiteral("KPLContentRepresentation"), QStringLiteral("would own itself")}},
        {"a frame piped to itself",
         nullptr,
         [](QVariantList &objects) {
             for (qsizetype i = 0; i < objects.size(); ++i) {
                 QVariantMap entry = objects.at(i).toMap();
                 // Looks for the head of the chain, the one entry with a next link and no previous
                 // link.
                 if (!entry.contains(NextInPipe) || entry.contains(PrevInPipe))
                     continue;
                 // The link to the second frame is overwritten with the entry's own index, a loop
                 // of length one. The words expected here are those of the check on content pipes,
                 // not those of the ownership check.
                 entry.insert(NextInPipe, archiveUID(i));
                 objects[i] = entry;
                 return true;
             }
             return false;
         },
         {QStringLiteral("A content pipe of the document loops back on itself.")}},
        {"a frame on a layer index that does not exist",
         [](DamageScene &scene) -> std::function<void()> {
             // The document loses its second layer; the spreads keep its
             // containers, and the frames stay on them.
             const auto layers = scene.model->layerManager();
             // Held by the repair function below, which needs this very layer to put it back at
             // index 1. The expected message counts spreads from one but layer indexes from zero,
             // so the frames on the first spread appear as "Spread 1" and "layer index 1". Of two
             // layers one is left, hence "1 layer".
             const KPLLayerPtr text = layers->layerAtIndex(1);
             layers->removeLayerAtIndex(1);
             return [layers, text] { layers->insertLayer(text, 1); };
         },
         nullptr,
         {QStringLiteral("Spread 1 of the layout pages holds items on layer index 1"),
          QStringLiteral("does not exist"), QStringLiteral("the document has 1 layer.")}},
        {"a spread layer of another layer",
         [](DamageScene &scene) -> std::function<void()> {
             // The second spread's container of the second layer names the
             // first layer.
             const auto container = scene.layout->pageContainerRepresentations()
                                        .at(1)
                                        ->pageContainer()
                                        ->containerLayerRepresentationForLayerIndex(1)
                                        ->pageContainerLayer();
             // The container's own layer is remembered for the repair. Its place stays at layer
             // index 1 while it names the layer of index 0, and the check has to notice that the
             // two disagree.
             const KPLLayerPtr own = container->layer();
             container->setLayer(scene.model->layerManager()->layerAtIndex(0));
             return [container, own] { container->setLayer(own); };
         },
         nullptr,
         {QStringLiteral("Spread 2 of the layout pages keeps layer index 1 for another layer")}},
        {"a master of a master",
         [](DamageScene &scene) -> std::function<void()> {
             const auto page = scene.master(0)->firstPageRepresentation();
             // A page of one master is based on the other master. No object comes to own itself
             // here, so the reader has to refuse this by the rule that a master has no master.
             page->setMasterPageContainer(scene.master(1));
             return [page] { page->setMasterPageContainer(nullptr); };
         },
         nullptr,
         {QStringLiteral("master of its own"),
          QStringLiteral("page 1 of the master \u201CA-Master\u201D"),
          QStringLiteral("\u201CB-Master\u201D")}},
        {"a master page based on its own spread",
         [](DamageScene &scene) -> std::function<void()> {
             // A cycle of owning links: the spread holds the page, the page
             // its master.
             const auto page = scene.master(1)->firstPageRepresentation();
             page->setMasterPageContainer(scene.master(1));
             // The repair also matters for the test's own model: the cycle of owning links would
             // otherwise keep the spread alive after the scene has gone.
             return [page] { page->setMasterPageContainer(nullptr); };
         },
         nullptr,
         {QStringLiteral("KPLPageContainer"), QStringLiteral("would own itself")}},
        {"a page whose spread lists it twice",
         nullptr,
         [](QVariantList &objects) {
             // The page layer container lists its first page again.
             for (qsizetype i = 0; i < objects.size(); ++i) {
                 // The entry's own index is wrapped as a reference so that the class lookup can be
                 // used on the entry itself.
                 if (archivedClassName(objects, archiveUID(i)) !=
                     QStringLiteral("KPLPageContainerLayer"))
                     continue;
                 QVariantMap entry = objects.at(i).toMap();
                 QVariantList listed = entry.value(QStringLiteral("downlinks")).toList();
                 for (const QVariant &item : std::as_const(listed)) {
                     if (archivedClassName(objects, item) !=
                         QStringLiteral("KPLPageRepresentation"))
                         continue;
                     // A list [page, other] becomes [page, other, page]. The append changes the
                     // list being walked, so the loop is left right after it.
                     listed.append(item);
                     entry.insert(QStringLiteral("downlinks"), listed);
                     objects[i] = entry;
                     return true;
                 }
             }
             return false;
         },
         {QStringLiteral("KPLPageContainerLayer"), QStringLiteral("listed twice")}},
        {"a guide at NaN",
         nullptr,
         [](QVariantList &objects) {
             // A user guide's placement moves to y = NaN.
             for (qsizetype i = 0; i < objects.size(); ++i) {
                 const QVariantMap guide = objects.at(i).toMap();
                 // The class and the guide type both have to match; the first user guide found is
                 // the one damaged.
                 if (archivedClassName(objects, archiveUID(i)) !=
                         QStringLiteral("KPLHelplineShapeRepresentation") ||
                     guide.value(QStringLiteral("_helplineType")).toLongLong() !=
                         KPLHelplineUserType)
                     continue;
                 // The placement is an entry of its own that the guide refers to, so the change is
                 // made there and not in the guide's entry.
                 const qsizetype placement =
                     referencedEntry(objects, guide.value(QStringLiteral("transform")));
                 if (placement < 0)
                     return false;
                 QVariantMap prefix = objects.at(placement).toMap();
                 prefix.insert(QStringLiteral("offset"), QStringLiteral("{0, nan}"));
                 objects[placement] = prefix;
                 return true;
             }
             return false;
         },
         {},
         // A placement is stored as text, whose numbers are read as finite
         // ones: the guide is repaired, not lost.
         [](const std::shared_ptr<KPLDoc> &model) {
             const auto layout =
                 std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
             // Counted so that a guide dropped during the reading is noticed: richDocument() puts
             // one on the first spread and one on the third, which makes 2.
             qsizetype guides = 0;
             for (const auto &spread : layout->pageContainerRepresentations())
                 for (const auto &guide : spread->pageContainer()->helplineShapeRepresentations()) {
                     // The transformed bounds include the placement, so a NaN left in the offset
                     // would show up in them.
                     const platform::Rect r = guide->transformedBounds();
                     EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
                                 std::isfinite(r.size.width) && std::isfinite(r.size.height));
                     ++guides;
                 }
             EXPECT_EQ(guides, 2);
         }},
    };
    return damages;
}

} // namespace

// The words ignored in a document are the spell checker's as it has them
// when saved; a model read gives them back to it, and a model that goes
// takes them away.
TEST(ModelRootArchive, IgnoredWordsTravelThroughTheSpellCheckerAndGoWithTheModel)
{
    TestDomainScope scope;
    // The tags outlive the block as plain numbers. They allow the spell checker to be asked about
    // models that are gone, without keeping those models alive.
    qint64 savedTag = 0;
    qint64 readTag = 0;
    {
        const auto document = richDocument(scope);
        const auto model = document->model();
        savedTag = model->documentTag();
        // This word goes straight to the spell checker and not through the model. Finding it in
        // the model read back shows that the archive takes the words from the checker.
        VRNTextChecker::ignoreWordInSpellDocumentWithTag(QStringLiteral("Qux"), savedTag);
        // The two words set by richDocument() come first and the word added later stands last.
        const QStringList words{QStringLiteral("Sorvina"), QStringLiteral("kerning"),
                                QStringLiteral("Qux")};
        const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(model, document);
        const auto read = readBack(data, document);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ignoredWords(), words);
        // The model read back has a tag of its own, under which the checker has to know the same
        // words.
        readTag = read->documentTag();
        EXPECT_EQ(VRNTextChecker::ignoredWordsInSpellDocumentWithTag(readTag), words);
        EXPECT_TRUE(VRNTextChecker::isWordIgnoredInSpellDocumentWithTag("Qux", readTag));
    }
    // The document and both models went out of scope with the block, so both tags must have lost
    // their words.
    EXPECT_TRUE(VRNTextChecker::ignoredWordsInSpellDocumentWithTag(savedTag).isEmpty());
    EXPECT_TRUE(VRNTextChecker::ignoredWordsInSpellDocumentWithTag(readTag).isEmpty());
}

TEST(ModelRootArchive, AModelReadsBackToTheSameArchiveAndPlistlibFindsTheRoot)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    platform::Error error;
    const auto read = readBack(data, document, &error);
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    EXPECT_EQ(read->ignoredWords(), model->ignoredWords());
    EXPECT_EQ(read->metadataTitle(), QStringLiteral("Spring catalogue"));
    EXPECT_EQ(read->printInfo(), model->printInfo());
    // The layer the document starts with and the "Text" layer.
    EXPECT_EQ(read->documentLayerManager()->countOfDocumentLayers(), 2);
    // Both models belong to one document, yet each needs its own tag; with a shared one, the end
    // of one model would take the ignored words from the other.
    EXPECT_NE(read->documentTag(), model->documentTag());
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    // Fatal when wrong, because the lines below take the first spread from the list.
    ASSERT_EQ(layout->pageContainerRepresentations().size(), 3);
    const auto guides = layout->pageContainerRepresentations()
                            .first()
                            ->pageContainer()
                            ->helplineShapeRepresentations();
    ASSERT_EQ(guides.size(), 1);
    // A guide is a line and stays one.
    EXPECT_EQ(guides.first()->pathBounds(), platform::Rect(-100, 0, 200, 0));
    // The guide of the first spread was moved by 40.0 * 1. The path above still lies at y = 0, so
    // the shift has been kept in the transform.
    EXPECT_EQ(guides.first()->transformPoint({0, 0}), platform::Point(0, 40));
    // Reopened, the model archives to the bytes of its first save, and again
    // and again; it finds the same style managers by used class as the new
    // model did.
    const QByteArray once = VRNKeyedArchiver::archivedDataWithRootObject(read, document);
    // Compared as a plain truth value, so a failure does not print two whole archives.
    EXPECT_TRUE(once == data);
    // Only the presence of a manager is compared, as the two models have separate manager objects.
    for (const char *used : {"KPLColor", "KPLSpotColor", "KPLRegistrationColor", "KPLFillStyle"})
        EXPECT_EQ(bool(read->styleManagerForUsedClass(QLatin1String(used))),
                  bool(model->styleManagerForUsedClass(QLatin1String(used))))
            << used;
    // A second round shows that reading a model which was itself read adds or loses nothing.
    const auto twice = readBack(once, document);
    ASSERT_TRUE(twice);
    EXPECT_EQ(VRNKeyedArchiver::archivedDataWithRootObject(twice, document), once);

    // The skip ends the test here, after the checks that need no other program have run.
    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is needed to read the archive independently";
    const QString path = testsupport::saveTemporary(data, QStringLiteral("model.archive"));
    QString err;
    // The expression joins four values with spaces: the keys of "$top", the class name of the
    // root, its version and the ignored words. The expected text has them in that order.
    EXPECT_EQ(testsupport::plistlibEval(
                  path,
                  QStringLiteral("(','.join(sorted(plist['$top'].keys())), classname(root), "
                                 "root['version'], ','.join(deref(root['_ignoredWords'])))"),
                  &err),
              QStringLiteral("root KPLDoc 2 Sorvina,kerning"))
        << err.toStdString();
}

TEST(ModelRootArchive, OlderArchivesAreBroughtUpToDate)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    // An older model: no smart-guide settings, one preferred size, print
    // marks kept as attributes, no frame styles.
    model->setAttribute(KPLShowSmartGuidesAttributeName, QVariant());
    model->setAttribute(KPLSmartGuidesGUIColorTypeAttributeName, QVariant());
    // This option stays set, to show that the update fills in what is missing and leaves a present
    // value alone.
    model->setAttribute(KPLSmartGuidesOptionsAttributeName, 7);
    // Only the width is given. The pair is incomplete, and the reading is expected to replace both
    // sizes, including this 100.
    model->setAttribute(KPLDocPreferredPageWidthAttributeName, 100.0);
    model->setAttribute(KPLDocPreferredPageHeightAttributeName, QVariant());
    model->setAttribute(KPLPrintMarksAttributeName, true);
    model->setAttribute(KPLMarksOffsetAttributeName, 6.0);
    model->unregisterStyleManagerForUsedClass(QStringLiteral("KPLFrameStyle"));
    // Without this check the later one for a frame style manager could pass although nothing had
    // been brought up to date.
    ASSERT_FALSE(model->frameStyleManager());

    const auto read =
        readBack(VRNKeyedArchiver::archivedDataWithRootObject(model, document), document);
    ASSERT_TRUE(read);
    // Values that were taken away above come back as defaults: the guides are shown and the colour
    // type is 10. The options keep their 7.
    EXPECT_EQ(read->attribute(KPLShowSmartGuidesAttributeName).toBool(), true);
    EXPECT_EQ(read->attribute(KPLSmartGuidesGUIColorTypeAttributeName).toLongLong(), 10);
    EXPECT_EQ(read->attribute(KPLSmartGuidesOptionsAttributeName).toULongLong(), 7u);
    // Both preferred sizes from the first page's format.
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    const platform::Size first =
        layout->pageRepresentations().first()->pageFormat()->pageFormatSize();
    // The width in the archive was 100, so this also checks that a lone width is not kept beside a
    // height from the page format.
    EXPECT_DOUBLE_EQ(read->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(),
                     first.width);
    EXPECT_DOUBLE_EQ(read->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(),
                     first.height);
    // The marks were archived as attributes of the model, with an offset of 6, and have moved into
    // the print info.
    EXPECT_DOUBLE_EQ(read->printInfo().value(VRNPrintMarksOffsetAttributeName).toDouble(), 6.0);
    EXPECT_TRUE(read->printInfo().value(VRNPrintMarksAttributeName).toBool());
    EXPECT_FALSE(read->printInfo().isHorizontallyCentered());
    EXPECT_FALSE(read->printInfo().isVerticallyCentered());
    EXPECT_TRUE(read->frameStyleManager());
    // The page sequences have their model root as delegate again.
    EXPECT_EQ(layout->delegate(), static_cast<KPLPageLayoutManagerDelegate *>(read.get()));

    // Present values stay as they are.
    model->setAttribute(KPLDocPreferredPageHeightAttributeName, 50.0);
    const auto again =
        readBack(VRNKeyedArchiver::archivedDataWithRootObject(model, document), document);
    EXPECT_DOUBLE_EQ(again->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(again->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(), 50.0);
}

TEST(ModelRootArchive, DamagedArchivesFailWithAnError)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
    // Truncated anywhere, or with bytes flipped, the archive fails cleanly or
    // reads back a model; it never crashes.
    for (const int cut : {8, int(data.size() / 3), int(data.size()) - 20}) {
        platform::Error error;
        const auto read = readBack(data.left(cut), document, &error);
        EXPECT_FALSE(read) << cut;
        EXPECT_FALSE(error.localizedDescription().isEmpty()) << cut;
    }
    // Reads a stored archive from the source tree. The lambda returns a value, so it can use only
    // EXPECT; a file that does not open is recorded as a failure.
    const auto seed = [](const char *name) {
        QFile file(QStringLiteral(SORVINA_SOURCE_DIR "/fuzz/seeds/fuzz_model_root_archive/") +
                   QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    // A model root without its registry of style managers (found by the
    // fuzzer) fails instead of registering a style manager into nothing.
    platform::Error error;
    EXPECT_FALSE(readBack(seed("no-style-manager-registry"), document, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // Objects that own each other through named links (found by the
    // fuzzer): a page based on its own spread, then a value of the wrong
    // type; and a master frame held on the master spread that the page it
    // is shown on is based on. Each archive fails, and what it made is freed.
    for (const char *name :
         {"a-cycle-then-a-damaged-value", "a-master-frame-on-the-master-its-page-is-based-on"}) {
        // Names the archive in each failure message of this round.
        SCOPED_TRACE(name);
        // Read in the loader's way and not with readBack(), because only this one also counts the
        // objects left alive.
        const DamagedReading cycle = readAsTheLoaderDoes(seed(name), document);
        EXPECT_FALSE(cycle.opened);
        // Checks the reason as well, so that a failure from some other damage in the archive does
        // not count as finding the cycle.
        EXPECT_TRUE(cycle.reason.contains(QStringLiteral("would own itself")))
            << cycle.reason.toStdString();
        // Objects that own each other keep each other alive even when nothing else holds them.
        // Zero therefore shows that the reader undid the links when it failed.
        EXPECT_EQ(cycle.alive, 0) << "objects of the archive stay alive";
    }
}

TEST(ModelRootArchive, DamagedPageStructuresFailNamingWhatIsWrongOrAreRepaired)
{
    {
        // Undamaged, the scene reads back and everything it made is freed.
        TestDomainScope scope;
        DamageScene scene(scope);
        const DamagedReading sound = readAsTheLoaderDoes(scene.archive(), scene.document);
        // Without this base case a scene that never opens would make the damages below look as if
        // they had been found. It is fatal for that reason and ends the test before the table.
        ASSERT_TRUE(sound.opened) << sound.reason.toStdString();
        EXPECT_EQ(sound.alive, 0);
    }
    for (const PageStructureDamage &damage : pageStructureDamages()) {
        SCOPED_TRACE(damage.name);
        // Each damage gets its own scope and scene, so no change to a model carries over to the
        // next case.
        TestDomainScope scope;
        DamageScene scene(scope);
        // Empty for a damage to the archive, in which case the model is never changed and the
        // repair below is skipped.
        const std::function<void()> repair =
            damage.damageModel ? damage.damageModel(scene) : std::function<void()>();
        QByteArray data = scene.archive();
        // The archive already holds the damage. The test's own model is put right before anything
        // is read, so objects counted later do not come from a damaged scene.
        if (repair)
            repair();
        if (damage.damageArchive) {
            // Applied to the archive of an undamaged model, because a damage to the archive comes
            // without one to the model.
            data = damagedArchive(data, damage.damageArchive);
            ASSERT_FALSE(data.isEmpty()) << "nothing to damage";
        }
        // The check of the repair is passed on as the inspection and is null in the cases that
        // have to fail.
        const DamagedReading reading = readAsTheLoaderDoes(data, scene.document, damage.repaired);
        EXPECT_EQ(reading.opened, bool(damage.repaired)) << reading.reason.toStdString();
        // Every phrase has to occur in the one reason. For a repaired archive the list is empty
        // and nothing is compared.
        for (const QString &words : damage.named)
            EXPECT_TRUE(reading.reason.contains(words))
                << reading.reason.toStdString() << " does not name " << words.toStdString();
        EXPECT_EQ(reading.alive, 0) << "objects of the archive stay alive";
        // The document reader's entry point gives the same outcome.
        platform::Error error;
        // A second reading of the same bytes through readBack(), which has to agree on both the
        // outcome and the reason.
        EXPECT_EQ(readBack(data, scene.document, &error) != nullptr, reading.opened);
        EXPECT_EQ(error.localizedFailureReason(), reading.reason);
    }
}

TEST(ModelRootCopy, ACopyTakesThePrintInfo)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    platform::PrintInfo info = model->printInfo();
    // Set by the test so that the copy has to show a value taken from this model's print info.
    info.setScalingFactor(0.5);
    model->setPrintInfo(info);
    const auto copied =
        std::dynamic_pointer_cast<KPLDoc>(QORFoundation::copyWithCopySpec(model, 0));
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, model);
    EXPECT_DOUBLE_EQ(copied->printInfo().scalingFactor(), 0.5);
}

TEST(ModelRootMerge, MatchingStylesAreReplacedAndNewOnesAddedInOneUndoStep)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    const auto fills = model->fillStyleManager();
    ASSERT_TRUE(fills);
    const auto listed = listedFillStyle(model);
    // Counted after the listed style was added, so that style is part of the number.
    const qint64 before = fills->countOfStyles();

    // A pasted shape whose fill style equals one of the document's.
    const auto pasted = pastedShape(model, listed);
    // The shape has to start with a style object of its own, or the comparison after the merge
    // would prove nothing.
    ASSERT_NE(pasted->fillStyle(), listed);
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *e) {
        return KPLDocUndoables::mergeObject(*model, pasted, e);
    }));
    // The shape now uses the document's own style object, and the unchanged count below shows that
    // its copy was not added to the list.
    EXPECT_EQ(pasted->fillStyle(), listed);
    EXPECT_EQ(fills->countOfStyles(), before);
    // The document's own style merges as itself.
    EXPECT_EQ(KPLDocUndoables::mergeStyle(*model, listed, nullptr), listed);

    // A new style is added by one undoable step.
    const auto other = pastedShape(model, listed, QStringLiteral("Sea green"),
                                   platform::Color::deviceRGB(0.1, 0.6, 0.4));
    // Remembered to show later that a style without a match is added as it is and stays on the
    // shape.
    const auto fresh = other->fillStyle();
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *e) {
        return KPLDocUndoables::mergeObject(*model, other, e);
    }));
    // One more than before: the different name and colour keep it from matching the listed style.
    EXPECT_EQ(fills->countOfStyles(), before + 1);
    EXPECT_EQ(other->fillStyle(), fresh);
    // A single undo has to take the added style out again, as the whole merge ran in one step.
    document->undoManager()->undo();
    EXPECT_EQ(fills->countOfStyles(), before);
}

TEST(ModelRootMerge, ContentsTakeTheDocumentsTypeAndOtherTypesFailWithAnError)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    const auto own = model->contentTypeForKey(KPLDocumentLayerContentType);
    ASSERT_TRUE(own);
    // A content of another document's type of the same identifier.
    auto foreignType = KPLContentType::contentTypeWithTypeIdentifier(own->typeIdentifier());
    auto content = KPLContent::contentWithBounds({0, 0, 10, 10});
    content->setObjectType(foreignType);
    ASSERT_NE(content->objectType(), own);
    ASSERT_TRUE(KPLDocUndoables::mergeObject(*model, content, nullptr));
    // Compared by identity: the content must now point to the document's type and no longer to the
    // equal one from outside.
    EXPECT_EQ(content->objectType(), own);

    // An object type that is not a content type cannot be merged: an error,
    // no exception.
    auto plainType = platform::create<KPLObjectType>();
    platform::Error error;
    // The refusal comes back as false together with a filled error, so the caller has to look at
    // the result.
    EXPECT_FALSE(KPLDocUndoables::mergeObject(*model, plainType, &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("content types")))
        << error.localizedDescription().toStdString();
}

TEST(ModelRootMerge, TheDirectMergeReplacesAndAddsWithoutUndo)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    const auto fills = model->fillStyleManager();
    const auto listed = listedFillStyle(model);
    // Taken after the listed style was added, as in the test with undo.
    const qint64 before = fills->countOfStyles();
    const auto pasted = pastedShape(model, listed);
    const auto other = pastedShape(model, listed, QStringLiteral("Dune"),
                                   platform::Color::deviceRGB(0.8, 0.7, 0.3));
    // Both shapes go into one group, so a single call has to reach the styles of nested shapes,
    // one with a match and one without.
    auto group = KPLContent::contentWithBounds({0, 0, 100, 100});
    group->addSubRepresentation(pasted);
    group->addSubRepresentation(other);
    model->mergeStylesFromObject(group);
    EXPECT_EQ(pasted->fillStyle(), listed);
    // The matching style adds nothing and the new one adds one, hence one more.
    EXPECT_EQ(fills->countOfStyles(), before + 1);
    // Nothing can be undone: neither the preparation above nor the merge left an action on the
    // undo stack.
    EXPECT_FALSE(document->undoManager()->canUndo());
}
