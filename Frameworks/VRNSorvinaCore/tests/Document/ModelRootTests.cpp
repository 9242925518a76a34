/*
 * Checks the model root, KPLDoc, as the center of a document: how it is attached, replaced and
 * detached, how it guards its metadata, what it passes on to listeners, and what comes back from
 * its archive. Two document subclasses support this, one counting replaced models and one reading
 * an archive from a flat file. The archive tests encode a model together with its document, decode
 * it again and compare the results by value, since decoding makes new objects.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Counts how often its model was replaced.
class CountingDocument : public VRNDocument
{
    PLATFORM_OBJECT(CountingDocument, VRNDocument)

public:
    int replacements = 0;
    void documentModelWasReplaced() override { ++replacements; }
};

PLATFORM_DEFINE_CLASS(CountingDocument, [](platform::Class &) {})

// Reads a flat file holding an archived model root, as the application's
// document reads its package.
class ArchiveDocument : public VRNDocument
{
    PLATFORM_OBJECT(ArchiveDocument, VRNDocument)

public:
    bool readFromData(const QByteArray &data, const QString &, platform::Error *error) override
    {
        // The document passes itself along for the objects to be decoded with. The cast also turns
        // down an archive whose root is something other than a model.
        auto model = std::dynamic_pointer_cast<KPLDoc>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, self(), error));
        if (!model)
            return false;
        // Setting the model is what links the decoded objects to this document; decoding alone
        // does not make it the document's model.
        setModel(model);
        return true;
    }
};

PLATFORM_DEFINE_CLASS(ArchiveDocument, [](platform::Class &) {})

class ReimposeListener : public KPLData, public KPLDocChangeReceiver
{
    PLATFORM_OBJECT(ReimposeListener, KPLData)

public:
    // One word for each callback, in the order received, so a missing or extra call shows in the
    // comparison.
    QStringList heard;
    void documentModelWillStartPageTransaction(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("transaction");
    }
    void documentModelNeedsReimposing(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("reimpose");
    }
};

PLATFORM_DEFINE_CLASS(ReimposeListener, [](platform::Class &) {})

} // namespace

TEST(ModelRoot, OnlyAReplacedModelTellsTheEditors)
{
    TestDomainScope scope;
    auto document = platform::create<CountingDocument>();
    // Initialization installs the first model. That replaces nothing, so the counter must still be
    // 0 afterwards; editors have nothing to refresh yet.
    ASSERT_TRUE(document->initForDocumentDomain(TestDocumentDomain::Identifier,
                                                defaultDocumentSettings(), nullptr));
    EXPECT_EQ(document->replacements, 0);
    // A second model takes the place of an existing one, and the hook runs once.
    document->setModel(KPLDoc::createForDocumentDomain(TestDocumentDomain::Identifier,
                                                       defaultDocumentSettings(), nullptr));
    EXPECT_EQ(document->replacements, 1);
    EXPECT_EQ(document->documentDomain(), scope.domain());
}

TEST(ModelRoot, AModelThatOutlivesItsDocumentIsDetached)
{
    TestDomainScope scope;
    // Declared outside the block so that the model is still held when the document is destroyed at
    // the end of it.
    KPLDocPtr kept;
    {
        const VRNDocumentPtr document = scope.makeDocument();
        kept = document->model();
        // Makes sure the link exists to begin with; otherwise the null checks below would prove
        // nothing.
        ASSERT_EQ(kept->layerManager()->documentModel(), kept);
    }
    // Other code may hold a model longer than its document. The document therefore clears the
    // links on its way out, in the model and in the managers below it, so that no one follows a
    // pointer to a destroyed document.
    EXPECT_EQ(kept->baseDocument(), nullptr);
    EXPECT_EQ(kept->document(), nullptr);
    EXPECT_EQ(kept->layerManager()->documentModel(), nullptr);
    EXPECT_EQ(kept->colorManager()->documentModel(), nullptr);
}

TEST(ModelRoot, MetadataAndCover)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const KPLDocPtr model = document->model();
    model->setMetadataTitle(QStringLiteral("Menu"));
    // The attributes are returned by value. The change goes into this map alone, and the model's
    // title stays "Menu".
    QVariantMap copy = model->documentMetadataAttributes();
    copy.insert(KPLMetadataTitleKey, QStringLiteral("changed outside"));
    EXPECT_EQ(model->metadataTitle(), QStringLiteral("Menu"));
    // A null title removes the entry altogether and does not leave an empty one behind.
    model->setMetadataTitle(QString());
    EXPECT_FALSE(model->documentMetadataAttributes().contains(KPLMetadataTitleKey));

    EXPECT_FALSE(model->hasCover());
    // Having no cover manager is a normal state and simply means no cover. The style manager
    // registry below is required, and passing null there throws.
    model->setCoverPageManager(nullptr);
    EXPECT_FALSE(model->hasCover());
    EXPECT_THROW(model->setStyleManagerRegistry(nullptr), platform::Exception);
    const KPLDoc::BorderInsets insets = model->borderInsets();
    EXPECT_EQ(insets.top, 15.0);
    EXPECT_EQ(insets.right, 15.0);
}

TEST(ModelRoot, PageSequenceChangesReachTheModelsListeners)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    auto listener = platform::create<ReimposeListener>();
    document->model()->addDelegate(listener);
    // The model stands between the page layout manager and its own listeners: it is told of the
    // transaction and passes that on. The change that follows carries no flags, so no reimposing
    // is requested and the list keeps its single entry.
    document->model()->pageLayoutManagerWillStartPageTransaction(nullptr);
    document->model()->pageLayoutManagerDidChange(nullptr); // no flags: nothing to redo
    EXPECT_EQ(listener->heard, QStringList{QStringLiteral("transaction")});
}

TEST(ModelRoot, ArchivesItsSettingsStylesLayersAndContentTypes)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const KPLDocPtr model = document->model();
    // A second layer, with its containers on every spread.
    platform::IndexSet at;
    // Index 1 puts the new layer after the one the document starts with.
    at.add(1);
    // The document layer manager is used, and not the plain layer manager, because the page
    // containers need their part of the layer as well.
    model->documentLayerManager()->insertDocumentLayers(
        {KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("Text"))}, at);
    platform::Error error;
    // The document goes along for both writing and reading, unlike with the default styles, which
    // are archived without one.
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    auto decoded = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error));
    ASSERT_NE(decoded, nullptr) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(decoded->attributes(), model->attributes());
    ASSERT_NE(decoded->layerManager(), nullptr);
    // The layer the document starts with and the inserted "Text".
    EXPECT_EQ(decoded->layerManager()->countOfLayers(), 2);
    ASSERT_NE(decoded->colorManager(), nullptr);
    EXPECT_EQ(decoded->colorManager()->countOfStyles(), model->colorManager()->countOfStyles());
    ASSERT_NE(decoded->contentTypeRegistry(), nullptr);
    EXPECT_EQ(decoded->registeredContentTypes().size(), model->registeredContentTypes().size());
}

TEST(ModelRoot, ShapesOnItsPagesComeBackWithTheirStyles)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument(defaultDocumentSettings(2));
    const KPLDocPtr model = document->model();
    // The model hands out its page manager as a more general type, and the page containers are
    // reached through the concrete one.
    const auto manager =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto spread = manager->pageContainerRepresentations().first()->pageContainer();
    auto shape = platform::create<KPLShapeRepresentation>();
    // The rectangle is x 10, y 20, width 100 and height 50; it is compared again after decoding.
    shape->initWithBounds({10, 20, 100, 50}, nullptr, model);
    // The shape goes into the container for layer 0 on the first spread, and the decoded model is
    // searched along the same path.
    spread->containerLayerRepresentationForLayerIndex(0)
        ->pageContainerLayer()
        ->addSubRepresentation(shape);
    // Placed under the document, it can make its line and fill styles.
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
    // Turning on the interior has created the fill style. Without one here, the comparison at the
    // end would have nothing to compare.
    ASSERT_NE(shape->fillStyle(), nullptr);

    platform::Error error;
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    auto decoded = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error));
    ASSERT_NE(decoded, nullptr) << error.localizedDescription().toStdString();
    const auto decodedManager =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(decoded->layoutPageManager());
    const auto decodedLayer = decodedManager->pageContainerRepresentations()
                                  .first()
                                  ->pageContainer()
                                  ->containerLayerRepresentationForLayerIndex(0)
                                  ->pageContainerLayer();
    // Behind the shape, the master frame that shows the page's master.
    QList<KPLRepresentationPtr> items;
    // The master frame shares the layer with the shape, so it is filtered out by class before the
    // items are counted.
    for (const auto &item : decodedLayer->subRepresentations())
        if (!std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(item))
            items.append(item);
    ASSERT_EQ(items.size(), 1);
    const auto decodedShape = std::dynamic_pointer_cast<KPLShapeRepresentation>(items.first());
    ASSERT_NE(decodedShape, nullptr);
    EXPECT_EQ(decodedShape->transformedBounds(), shape->transformedBounds());
    ASSERT_NE(decodedShape->fillStyle(), nullptr);
    // The decoded style is a separate object, so the names are compared and not the pointers.
    EXPECT_EQ(decodedShape->fillStyle()->name(), shape->fillStyle()->name());
}

TEST(ModelRoot, ADocumentReadFromAFileGetsItsServices)
{
    TestDomainScope scope;
    const VRNDocumentPtr made = scope.makeDocument();
    // A new document calls its layer "Layer 1", so finding "Pictures" later proves that the model
    // came from the file.
    made->model()->layerManager()->layerAtIndex(0)->setName(QStringLiteral("Pictures"));
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/model.archive");
    testsupport::writeFile(path, VRNKeyedArchiver::archivedDataWithRootObject(made->model(), made));

    auto document = platform::create<ArchiveDocument>();
    platform::Error error;
    // This leads to the readFromData override above, which decodes the file and sets the model.
    ASSERT_TRUE(document->initWithContentsOfURL(QUrl::fromLocalFile(path),
                                                QStringLiteral("org.vrn.sorvina.document"), &error))
        << error.localizedDescription().toStdString();
    ASSERT_NE(document->model(), nullptr);
    EXPECT_EQ(document->model()->layerManager()->layerAtIndex(0)->name(),
              QStringLiteral("Pictures"));
    EXPECT_EQ(document->model()->layerManager()->documentModel(), document->model());
    // The document was not set up through a domain, so these checks show that reading from a file
    // also provides the notification center and the managers.
    EXPECT_NE(document->notificationCenter(), nullptr);
    EXPECT_NE(document->mediaManager(), nullptr);
    EXPECT_NE(document->contentPipeManager(), nullptr);

    // A file that is no archive: no document, with the reader's error.
    testsupport::writeFile(path, "not an archive");
    // A new document object, so that nothing from the successful read above can hide the failure.
    auto broken = platform::create<ArchiveDocument>();
    platform::Error brokenError;
    EXPECT_FALSE(broken->initWithContentsOfURL(
        QUrl::fromLocalFile(path), QStringLiteral("org.vrn.sorvina.document"), &brokenError));
    EXPECT_FALSE(brokenError.isNull());
    // readFromData returned before setting a model, so the document is left without one and not
    // with a partly decoded one.
    EXPECT_EQ(broken->model(), nullptr);
}
