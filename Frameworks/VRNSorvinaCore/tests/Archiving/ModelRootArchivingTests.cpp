#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Categories/ObjectCopying.h"

#include "Foundation/UndoManager.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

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
    platform::IndexSet at;
    at.add(1);
    model->documentLayerManager()->insertDocumentLayers({layer}, at);
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    int n = 0;
    for (const auto &representation : layout->pageContainerRepresentations()) {
        if (n++ == 1)
            continue;
        auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-100, 0, 200, 0})),
            KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, model);
        guide->translateRelativeBy({0, 40.0 * n}, 1);
        representation->pageContainer()->addHelplineShapeRepresentation(guide);
    }
    model->setIgnoredWords({QStringLiteral("Sorvina"), QStringLiteral("kerning")});
    model->setMetadataTitle(QStringLiteral("Spring catalogue"));
    return document;
}

std::shared_ptr<KPLDoc> readBack(const QByteArray &data, const VRNDocumentPtr &document,
                                 platform::Error *error = nullptr)
{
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
    auto copy = std::dynamic_pointer_cast<KPLFillStyle>(QORFoundation::copyWithCopySpec(style, 3));
    // Pasted styles keep their managed state (they come from an archive).
    copy->setStyleType(1);
    if (!name.isEmpty())
        copy->setName(name);
    if (color)
        copy->setColor(KPLColor::createColorWithNSColor(*color, model));
    shape->setFillStyle(copy);
    return shape;
}

} // namespace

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
    EXPECT_EQ(read->documentLayerManager()->countOfDocumentLayers(), 2);
    EXPECT_NE(read->documentTag(), model->documentTag());
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    ASSERT_EQ(layout->pageContainerRepresentations().size(), 3);
    const auto guides = layout->pageContainerRepresentations()
                            .first()
                            ->pageContainer()
                            ->helplineShapeRepresentations();
    ASSERT_EQ(guides.size(), 1);
    // A guide is a line and stays one.
    EXPECT_EQ(guides.first()->pathBounds(), platform::Rect(-100, 0, 200, 0));
    EXPECT_EQ(guides.first()->transformPoint({0, 0}), platform::Point(0, 40));
    // Once read, the model archives to the same bytes again and again.
    const QByteArray once = VRNKeyedArchiver::archivedDataWithRootObject(read, document);
    const auto twice = readBack(once, document);
    ASSERT_TRUE(twice);
    EXPECT_EQ(VRNKeyedArchiver::archivedDataWithRootObject(twice, document), once);

    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is needed to read the archive independently";
    const QString path = testsupport::saveTemporary(data, QStringLiteral("model.archive"));
    QString err;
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
    model->setAttribute(KPLSmartGuidesOptionsAttributeName, 7);
    model->setAttribute(KPLDocPreferredPageWidthAttributeName, 100.0);
    model->setAttribute(KPLDocPreferredPageHeightAttributeName, QVariant());
    model->setAttribute(KPLPrintMarksAttributeName, true);
    model->setAttribute(KPLMarksOffsetAttributeName, 6.0);
    model->unregisterStyleManagerForUsedClass(QStringLiteral("KPLFrameStyle"));
    ASSERT_FALSE(model->frameStyleManager());

    const auto read =
        readBack(VRNKeyedArchiver::archivedDataWithRootObject(model, document), document);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attribute(KPLShowSmartGuidesAttributeName).toBool(), true);
    EXPECT_EQ(read->attribute(KPLSmartGuidesGUIColorTypeAttributeName).toLongLong(), 10);
    EXPECT_EQ(read->attribute(KPLSmartGuidesOptionsAttributeName).toULongLong(), 7u);
    // Both preferred sizes from the first page's format.
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    const platform::Size first =
        layout->pageRepresentations().first()->pageFormat()->pageFormatSize();
    EXPECT_DOUBLE_EQ(read->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(),
                     first.width);
    EXPECT_DOUBLE_EQ(read->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(),
                     first.height);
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
    // A model root without its registry of style managers (found by the
    // fuzzer) fails instead of registering a style manager into nothing.
    QFile found(QStringLiteral(SORVINA_SOURCE_DIR
                               "/fuzz/seeds/fuzz_model_root_archive/no-style-manager-registry"));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    platform::Error error;
    EXPECT_FALSE(readBack(found.readAll(), document, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
}

TEST(ModelRootCopy, ACopyTakesThePrintInfo)
{
    TestDomainScope scope;
    const auto document = richDocument(scope);
    const auto model = document->model();
    platform::PrintInfo info = model->printInfo();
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
    const qint64 before = fills->countOfStyles();

    // A pasted shape whose fill style equals one of the document's.
    const auto pasted = pastedShape(model, listed);
    ASSERT_NE(pasted->fillStyle(), listed);
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *e) {
        return KPLDocUndoables::mergeObject(*model, pasted, e);
    }));
    EXPECT_EQ(pasted->fillStyle(), listed);
    EXPECT_EQ(fills->countOfStyles(), before);
    // The document's own style merges as itself.
    EXPECT_EQ(KPLDocUndoables::mergeStyle(*model, listed, nullptr), listed);

    // A new style is added by one undoable step.
    const auto other = pastedShape(model, listed, QStringLiteral("Sea green"),
                                   platform::Color::deviceRGB(0.1, 0.6, 0.4));
    const auto fresh = other->fillStyle();
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *e) {
        return KPLDocUndoables::mergeObject(*model, other, e);
    }));
    EXPECT_EQ(fills->countOfStyles(), before + 1);
    EXPECT_EQ(other->fillStyle(), fresh);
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
    EXPECT_EQ(content->objectType(), own);

    // An object type that is not a content type cannot be merged: an error,
    // no exception.
    auto plainType = platform::create<KPLObjectType>();
    platform::Error error;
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
    const qint64 before = fills->countOfStyles();
    const auto pasted = pastedShape(model, listed);
    const auto other = pastedShape(model, listed, QStringLiteral("Dune"),
                                   platform::Color::deviceRGB(0.8, 0.7, 0.3));
    auto group = KPLContent::contentWithBounds({0, 0, 100, 100});
    group->addSubRepresentation(pasted);
    group->addSubRepresentation(other);
    model->mergeStylesFromObject(group);
    EXPECT_EQ(pasted->fillStyle(), listed);
    EXPECT_EQ(fills->countOfStyles(), before + 1);
    EXPECT_FALSE(document->undoManager()->canUndo());
}
