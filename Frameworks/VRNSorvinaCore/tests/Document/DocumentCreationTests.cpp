/*
 * Tests how a new document and its model come about from a map of settings and a document domain.
 * Settings are checked first, then the domain limits the page counts and prepares the model, and
 * only after that does the caller get a document. The tests read the finished model back piece by
 * piece: attributes, content types, metadata, print defaults, styles, layers and cover. The
 * refusals differ in form: a bad setting or a refusing domain gives a null document and an error,
 * while an unknown domain throws. The test domain logs its calls, which shows how far a creation
 * got.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNContentPipeManager/VRNContentPipeManager.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace coretests;

namespace {

// Google Test can stream a std::string, so failed expectations can show the error's own message.
std::string text(const platform::Error &error)
{
    return error.localizedDescription().toStdString();
}

} // namespace

TEST(DocumentCreation, FromSettingsGivesTheAttributesMetadataPrintDefaultsStylesAndFirstLayer)
{
    TestDomainScope scope;
    // The argument is the number of pages, read back below as the initial layout page count.
    QVariantMap settings = defaultDocumentSettings(3);
    settings.insert(KPLDefaultDocPageSizeWidth, 595.28);
    settings.insert(KPLDefaultDocPageSizeHeight, 841.89);
    settings.insert(KPLDefaultDocDoublePages, true);
    settings.insert(KPLDefaultDocGridSizeWidth, 12.5);
    platform::Error error;
    const VRNDocumentPtr document = scope.makeDocument(settings, &error);
    ASSERT_NE(document, nullptr) << text(error);
    const KPLDocPtr model = document->model();
    ASSERT_NE(model, nullptr);

    // The settings' values stand as given; the rest are the defaults.
    EXPECT_EQ(model->attribute(KPLDocPreferredPageWidthAttributeName), QVariant(595.28));
    EXPECT_EQ(model->attribute(KPLDocPreferredPageHeightAttributeName), QVariant(841.89));
    ASSERT_NE(model->initialPageFormat(), nullptr);
    // The attributes keep the width as the double that was given, while the page format is
    // compared with its single-precision value, within a small tolerance.
    EXPECT_NEAR(model->initialPageFormat()->pageFormatSize().width, double(float(595.28)), 1e-4);
    EXPECT_TRUE(model->attribute(KPLDoublePageAttributeName).toBool());
    EXPECT_EQ(model->attribute(KPLGridRectWidthAttributeName).toDouble(), 12.5);
    EXPECT_EQ(model->attribute(KPLDocColumnsAttributeName).toULongLong(), 1u);
    EXPECT_EQ(model->attribute(KPLDocColumnsDistanceAttributeName).toDouble(), 15.0);
    EXPECT_EQ(model->attribute(KPLCatchRadiusAttributeName).toDouble(), 4.0); // the resource's
    EXPECT_EQ(model->documentDomainIdentifier(), TestDocumentDomain::Identifier);
    EXPECT_EQ(model->initialLayoutPageCount(), 3u);
    EXPECT_EQ(model->initialMasterPageCount(), 2u); // double pages: a two-page master
    EXPECT_FALSE(model->hasCover());
    // The domain is asked about the page count before it prepares the document. There is no cover,
    // so there is no second question about the count.
    EXPECT_EQ(scope.domain()->calls,
              (QStringList{QStringLiteral("constrain 3"), QStringLiteral("prepareDocument")}));

    // Content types: the four frame types and the three layer types.
    ASSERT_NE(model->contentTypeRegistry(), nullptr);
    for (const QString &identifier :
         {KPLImageContentType, KPLTextContentType, KPLPDFContentType, KPLGroupContentType,
          KPLPageLayerContentType, KPLGuideLayerContentType, KPLDocumentLayerContentType})
        EXPECT_NE(model->contentTypeForKey(identifier), nullptr) << identifier.toStdString();
    // Together with the loop, the count shows that these seven are registered and nothing else; a
    // type outside them reads as null.
    EXPECT_EQ(model->registeredContentTypes().size(), 7);
    EXPECT_EQ(model->contentTypeForKey(KPLTableContentType), nullptr);
    EXPECT_EQ(model->contentTypeRegistry()->documentModel(), model);

    // Metadata.
    EXPECT_EQ(model->metadataTitle(), QString());
    // The title is empty but its key is present, which an empty string from the getter alone could
    // not tell from a missing entry.
    EXPECT_TRUE(model->documentMetadataAttributes().contains(KPLMetadataTitleKey));
    EXPECT_EQ(model->documentMetadataAttributes().value(KPLMetadataCreatorKey).toString(),
              QStringLiteral("Sorvina"));
    EXPECT_TRUE(model->metadataCreationDate().isValid());
    // A new document counts as unmodified, so both dates must hold the same moment and not two
    // successive readings of the clock.
    EXPECT_EQ(model->metadataCreationDate(), model->metadataModificationDate());

    // Print defaults: the settings' archived print info, with the document's
    // print marks applied when the framework made the defaults.
    const VRNPrintMarksInfo marks = model->printMarks();
    EXPECT_FALSE(marks.marksVisible());
    EXPECT_EQ(marks.marksMask(), 63u);
    EXPECT_FLOAT_EQ(marks.marksLineWidth(), 0.25f);
    EXPECT_EQ(model->printInfo().leftMargin(), 0.0);

    // Styles: every kind, the colours under both colour classes.
    ASSERT_NE(model->colorManager(), nullptr);
    // Either class name must lead to the same manager object; two managers would split the
    // document's colours.
    EXPECT_EQ(model->styleManagerForUsedClass(QStringLiteral("KPLGradationColor")),
              model->styleManagerForUsedClass(QStringLiteral("KPLColor")));
    EXPECT_NE(model->textStyleManager(), nullptr);
    EXPECT_NE(model->textParagraphStyleManager(), nullptr);
    EXPECT_NE(model->numberingStyleManager(), nullptr);
    EXPECT_NE(model->shadowStyleManager(), nullptr);
    EXPECT_NE(model->fillStyleManager(), nullptr);
    EXPECT_NE(model->lineStyleManager(), nullptr);
    EXPECT_NE(model->frameStyleManager(), nullptr);
    EXPECT_NE(model->textReplacementStyleManager(), nullptr);
    EXPECT_NE(model->colorManager()->findRegistrationColor(), nullptr);

    // The first layer, editable and visible, selected.
    const auto layers = model->layerManager();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->countOfLayers(), 1);
    // Compared as objects: the selection refers to the layer in the list, not to a copy.
    EXPECT_EQ(layers->selectedLayer(), layers->layerAtIndex(0));
    EXPECT_EQ(layers->layerAtIndex(0)->layerFlags(), 3u);
    EXPECT_FALSE(layers->layerAtIndex(0)->name().isEmpty());

    // Attached: every archived object knows the model; the services exist;
    // creating left no undo step.
    EXPECT_EQ(model->baseDocument(), document);
    // Once attached, document() gives the model itself and baseDocument() the document around it.
    // Both are null for a model that has no document yet, as the last test shows.
    EXPECT_EQ(model->document(), model);
    EXPECT_EQ(layers->layerAtIndex(0)->documentModel(), model);
    EXPECT_EQ(model->colorManager()->documentModel(), model);
    EXPECT_NE(document->notificationCenter(), nullptr);
    EXPECT_NE(document->lazyNotificationCenter(), nullptr);
    ASSERT_NE(document->mediaManager(), nullptr);
    EXPECT_EQ(document->mediaManager()->document(), document);
    ASSERT_NE(document->contentPipeManager(), nullptr);
    EXPECT_FALSE(document->undoManager()->canUndo());
    // Registration must be on again once creation is over, or the user's first change could not be
    // undone.
    EXPECT_TRUE(document->isUndoRegistrationEnabled());
}

TEST(DocumentCreation, TwoDocumentsGetEqualButSeparateDefaultStyles)
{
    TestDomainScope scope;
    const VRNDocumentPtr first = scope.makeDocument();
    const VRNDocumentPtr second = scope.makeDocument();
    ASSERT_TRUE(first && second);
    const auto colorsA = first->model()->colorManager();
    const auto colorsB = second->model()->colorManager();
    ASSERT_NE(colorsA, colorsB);
    ASSERT_EQ(colorsA->countOfStyles(), colorsB->countOfStyles());
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_GT(colorsA->countOfStyles(), 0);
    // The shared defaults are the third party here: a document must hold styles that are neither
    // the other document's nor these.
    const auto defaults = KPLDefaultStyleManager<KPLColorManager>();
    for (qint64 i = 0; i < colorsA->countOfStyles(); ++i) {
        EXPECT_NE(colorsA->styles().at(i), colorsB->styles().at(i));
        EXPECT_NE(colorsA->styles().at(i), defaults->styles().at(i));
        // Equal names at equal positions show that the order of the defaults is kept.
        EXPECT_EQ(colorsA->styles().at(i)->name(), colorsB->styles().at(i)->name());
    }
    // Changing one document's style leaves the other and the defaults alone.
    const QString before = colorsB->styles().at(2)->name();
    colorsA->styles().at(2)->setName(QStringLiteral("Renamed"));
    EXPECT_EQ(colorsB->styles().at(2)->name(), before);
    EXPECT_EQ(defaults->styles().at(2)->name(), before);
}

TEST(DocumentCreation, TheDomainConstrainsThePageCountAndTheSettingsCannotGetAroundIt)
{
    TestDomainScope scope;
    // Three pages and six cover pages are asked for, and both counts must come down to 2.
    scope.domain()->maximumPageCount = 2;
    QVariantMap settings = defaultDocumentSettings(3);
    settings.insert(KPLDefaultDocHasCover, true);
    settings.insert(KPLDefaultCoverPageNumber, 6);
    platform::Error error;
    const VRNDocumentPtr document = scope.makeDocument(settings, &error);
    ASSERT_NE(document, nullptr) << text(error);
    EXPECT_EQ(document->model()->initialLayoutPageCount(), 2u);
    // The cover's pages are asked for too.
    EXPECT_EQ(document->model()->initialCoverPageCount(), 2u);
    // The domain sees the requested 6, not an already reduced number.
    EXPECT_TRUE(scope.domain()->calls.contains(QStringLiteral("constrain 6")));
}

// A book's cover spans both covers and the spine: it has a size of its own,
// and no borders of the pages.
TEST(DocumentCreation, TheCoverTakesTheCoverSizeOfTheSettings)
{
    TestDomainScope scope;
    QVariantMap settings = defaultDocumentSettings(4);
    // Twice this width is 1104, less than the cover's 1176, and the heights differ as well, so a
    // cover size derived from the page size would not pass.
    settings.insert(KPLDefaultDocPageSizeWidth, 552.0);
    settings.insert(KPLDefaultDocPageSizeHeight, 765.0);
    // Set to a value other than zero so that the cover's empty insets below mean something: the
    // page has the 20, the cover must not.
    settings.insert(KPLDefaultDocBorderTop, 20.0);
    settings.insert(KPLDefaultDocHasCover, true);
    settings.insert(KPLDefaultCoverPageNumber, 1);
    settings.insert(KPLDefaultCoverPageSizeWidth, 1176.0);
    settings.insert(KPLDefaultCoverPageSizeHeight, 793.5);
    platform::Error error;
    const VRNDocumentPtr document = scope.makeDocument(settings, &error);
    ASSERT_NE(document, nullptr) << text(error);
    const auto cover =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->coverPageManager());
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->countOfPageRepresentations(), 1);
    const KPLPageRepresentationPtr coverPage = cover->pageRepresentations().first();
    // Exact comparison works because these sizes can be held without rounding even at single
    // precision.
    EXPECT_EQ(coverPage->transformedBounds().size, platform::Size(1176.0, 793.5));
    EXPECT_EQ(coverPage->borderInsets(), KPLPageBorderInsets());
    const auto pages =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const KPLPageRepresentationPtr page = pages->pageRepresentations().first();
    EXPECT_EQ(page->transformedBounds().size, platform::Size(552.0, 765.0));
    EXPECT_EQ(page->borderInsets().top, 20.0);
}

TEST(DocumentCreation, AnUnknownDomainCannotCreateADocument)
{
    TestDomainScope scope;
    // An empty identifier gets the same treatment as one that names no registered domain; it does
    // not fall back to a default.
    for (const QString &identifier : {QString(), QStringLiteral("org.example.NoSuchDomain")}) {
        auto document = platform::create<VRNDocument>();
        try {
            // No error object is passed, since this failure is reported by exception.
            document->initForDocumentDomain(identifier, defaultDocumentSettings(), nullptr);
            ADD_FAILURE() << "no exception for " << identifier.toStdString();
        } catch (const platform::Exception &exception) {
            EXPECT_EQ(exception.name(), QStringLiteral("Cannot create document."));
        }
        // The document object outlives the throw. It must have no half-made model, and undo
        // registration must be on, even though initialisation was left early.
        EXPECT_EQ(document->model(), nullptr);
        EXPECT_TRUE(document->isUndoRegistrationEnabled());
    }
}

TEST(DocumentCreation, BadSettingsNameTheValueAndMakeNoDocument)
{
    TestDomainScope scope;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One setting to be replaced in an otherwise valid map.
    struct Case
    {
        QString key;
        QVariant value;
    };
    // The cases cover numbers out of range, numbers that are not finite and values of the wrong
    // type. Nothing is converted to make it fit: 2.5 pages are not cut to 2, the text "yes" is not
    // a boolean and neither is 7.
    const Case cases[] = {
        {KPLDefaultDocPageNumber, 0},
        {KPLDefaultDocPageNumber, 1000000},
        {KPLDefaultDocPageNumber, QStringLiteral("three")},
        {KPLDefaultDocPageNumber, 2.5},
        {KPLDefaultDocPageSizeWidth, -595.0},
        {KPLDefaultDocPageSizeWidth, nan},
        {KPLDefaultDocPageSizeHeight, 0},
        {KPLDefaultDocPageSizeHeight, 1e300}, // no single-precision value
        {KPLDefaultDocDoublePages, QStringLiteral("yes")},
        {KPLDefaultDocColumns, -2},
        {KPLDefaultDocColumnsDistance, QVariantList{1, 2}},
        {KPLDefaultDocBorderTop, std::numeric_limits<double>::infinity()},
        {KPLDefaultDocGridVis, 7},
        {KPLDefaultPrintInfoData, QByteArray("not an archive")},
        {KPLDefaultPrintInfoData, 12},
    };
    for (const Case &badCase : cases) {
        // Starting again from valid settings keeps each case down to a single bad value, so the
        // error can only be about that one.
        QVariantMap settings = defaultDocumentSettings(2);
        settings.insert(badCase.key, badCase.value);
        platform::Error error;
        // The scope is shared by the cases, so the log has to be emptied before each of them.
        scope.domain()->calls.clear();
        EXPECT_EQ(scope.makeDocument(settings, &error), nullptr) << badCase.key.toStdString();
        EXPECT_EQ(error.code(), KPLDocInvalidDocumentSettingError);
        // The message must name the key, so a caller with many settings can find the wrong one.
        EXPECT_TRUE(error.localizedDescription().contains(badCase.key)) << text(error);
        // Nothing of a model was started.
        EXPECT_TRUE(scope.domain()->calls.isEmpty());
    }
    // The cover's count is checked when there is a cover.
    QVariantMap settings = defaultDocumentSettings(2);
    settings.insert(KPLDefaultDocHasCover, true);
    // The page count of 2 is valid, so the message has to name the cover's key.
    settings.insert(KPLDefaultCoverPageNumber, 0);
    platform::Error error;
    EXPECT_EQ(scope.makeDocument(settings, &error), nullptr);
    EXPECT_TRUE(error.localizedDescription().contains(KPLDefaultCoverPageNumber)) << text(error);
}

TEST(DocumentCreation, ADomainThatRefusesTheModelFailsTheDocumentWithItsError)
{
    TestDomainScope scope;
    // Makes the test domain refuse while the settings are good, so creation gets past the checks
    // and fails later.
    scope.domain()->prepareError = platform::Error::withDescription(
        QStringLiteral("TestDomain"), 7, QStringLiteral("No paper left."));
    std::vector<platform::Error> presented;
    // The current hooks are copied and one is replaced, so the others keep working.
    VRNAppKit::CommandEntryHooks hooks = VRNAppKit::commandEntryHooks();
    hooks.presentError = [&](const platform::Error &error) { presented.push_back(error); };
    VRNAppKit::setCommandEntryHooks(hooks);
    platform::Error error;
    EXPECT_EQ(scope.makeDocument(defaultDocumentSettings(), &error), nullptr);
    // The domain's error goes two ways: unchanged to the caller, and once, not twice, to the hook
    // that presents errors.
    EXPECT_EQ(error.code(), 7);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented.front().localizedDescription(), QStringLiteral("No paper left."));
}

TEST(DocumentCreation, AttributesGivenAtCreationOverrideTheDefaultsButNotTheDomain)
{
    TestDomainScope scope;
    // Makes the model directly, without a document around it. The map asks for 3 columns, which
    // replaces the default, and for another domain, which loses to the identifier in the first
    // argument.
    const KPLDocPtr model = KPLDoc::createForDocumentDomain(
        TestDocumentDomain::Identifier, 4, KPLPageFormat::pageFormatWithSize({300, 400}),
        {{KPLDocColumnsAttributeName, quint64(3)},
         {KPLDocDomainIdentifierAttributeName, QStringLiteral("org.example.Other")}},
        nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->attribute(KPLDocColumnsAttributeName).toULongLong(), 3u);
    EXPECT_EQ(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 300.0);
    EXPECT_EQ(model->documentDomainIdentifier(), TestDocumentDomain::Identifier);
    // Attributes that the map does not mention still get their defaults.
    EXPECT_TRUE(model->attribute(KPLDisplayOverprintAttributeName).toBool());
    EXPECT_EQ(model->attribute(KPLPageHelplinesGUIColorTypeAttributeName).toULongLong(), 11u);
    EXPECT_EQ(model->baseDocument(), nullptr);
    EXPECT_EQ(model->document(), nullptr);
    // The domain is fixed once the model exists. The attempt throws and, as the next check shows,
    // leaves the identifier as it was.
    EXPECT_THROW(model->setDocumentDomainIdentifier(QStringLiteral("org.example.Other")),
                 platform::Exception);
    EXPECT_EQ(model->documentDomainIdentifier(), TestDocumentDomain::Identifier);
    // Without the attribute the default domain's identifier stands.
    model->removeAttribute(KPLDocDomainIdentifierAttributeName);
    EXPECT_EQ(model->documentDomainIdentifier(), TestDocumentDomain::Identifier);
}
