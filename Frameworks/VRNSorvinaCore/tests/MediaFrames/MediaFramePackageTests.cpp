// Image and PDF frames saved in a document package and read back: media
// embedded once, sizes, settings and pages kept; the resolution check of
// placed pictures, undone with the placement.

#include "MediaFrameFixtures.h"

#include "HandMadePNG.h"

#include "TestSupport.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageResolutionWarning.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>

using namespace mediaframetests;

namespace {

const QString PackageType = QStringLiteral("org.vrn.sorvina.document");

// The frames of the first layer that show a content, back to front.
QList<KPLShapeRepresentationPtr> placedFrames(const MediaScene &scene)
{
    // Shapes without a content and other kinds of sub-representation are left out, so an index
    // into the result counts only frames that show something.
    QList<KPLShapeRepresentationPtr> frames;
    for (const auto &sub : scene.layer->subRepresentations())
        if (auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(sub))
            if (frame->contentRepresentation())
                frames << frame;
    return frames;
}

// The package opened again into the scene, whose layer is then the first
// layer of its first page.
::testing::AssertionResult reopen(const QString &package, MediaScene &scene)
{
    platform::Error error;
    // Replaces the new document that the scene's constructor made. The layer is renewed only when
    // opening succeeds, so a caller has to stop on failure instead of using the scene.
    scene.document = platform::create<mediatests::PackageDocument>();
    if (!scene.document->initWithContentsOfURL(QUrl::fromLocalFile(package), PackageType, &error))
        return ::testing::AssertionFailure() << error.localizedDescription().toStdString();
    const auto pages = std::static_pointer_cast<KPLPageLayoutManager>(
        scene.document->model()->layoutPageManager());
    scene.layer = pages->pageContainerRepresentations()
                      .first()
                      ->pageContainer()
                      ->containerLayerRepresentationsOfDocumentLayers()
                      .first();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(MediaFramePackage, PicturesAndPDFPagesSurviveSavingAndReopening)
{
    const QString png =
        writeTemporary(QStringLiteral("kept.png"), encoded(quadrants(600, 300), "PNG"));
    const QString pdf =
        writeTemporary(QStringLiteral("kept.pdf"), pdfOfPages(QList<QSizeF>(3, QSizeF(200, 100)),
                                                              {Qt::red, Qt::green, Qt::blue}));
    const QString package = testsupport::temporaryFolder() + QStringLiteral("/Frames.sorvina");
    // Lives outside the block because the first scene is destroyed at its end; the drawing is all
    // that is kept to compare with the reopened document.
    QImage before;
    {
        MediaScene scene;
        const auto picture = scene.place(scene.contentFromFile(KPLImageContentType, png), 100, 100);
        const auto shownContent = picture->contentRepresentation()->content();
        // Fraction, levels and profile are set to something other than an untouched picture's, so
        // that a setting lost in saving cannot pass for a kept one.
        imageHandler().setImageFraction(0.75, shownContent.get());
        imageHandler().setLevelAdjust({0.25, 0.75}, shownContent.get());
        imageHandler().setColorProfile(VRNColorProfile::profileWithSRGB(), shownContent.get());
        const auto first =
            scene.place(scene.contentFromFile(KPLPDFContentType, pdf), 350, 80, 200, 100);
        const auto type = scene.document->model()->contentTypeForKey(KPLPDFContentType);
        // A PDF content without a file of its own. It gets its page by joining the first frame's
        // pipe.
        const auto second = scene.place(KPLContent::contentOfContentType(type), 350, 200, 200, 100);
        // Index 1 puts the second frame behind the first in the pipe. With the start page set to
        // index 1, the first frame shows page 1 (green) and the second page 2 (blue), which are
        // the indexes checked after reopening.
        first->contentRepresentation()->contentPipe()->insertContentRepresentation(
            second->contentRepresentation(), 1);
        pdfHandler().setPDFStartPageIndex(1, first->contentRepresentation()->contentPipe().get());
        before = drawFrames({picture, first, second}, {500, 300}, false);
        platform::Error error;
        ASSERT_TRUE(scene.document->saveToURL(QUrl::fromLocalFile(package), PackageType,
                                              platform::SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
    }
    // The media went into the package byte for byte.
    for (const auto &[copy, source] :
         {std::pair{package + QStringLiteral("/Contents/Resources/Images/kept.png"), png},
          std::pair{package + QStringLiteral("/Contents/Resources/PDFs/kept.pdf"), pdf}}) {
        QString out;
        // cmp ends with 0 only for identical files; what it prints about a difference goes into
        // the failure message.
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("cmp"), {copy, source}, &out), 0)
            << copy.toStdString() << ": " << out.toStdString();
    }

    MediaScene reopened;
    ASSERT_TRUE(reopen(package, reopened));
    const auto frames = placedFrames(reopened);
    // The frames come back in the order in which they were placed: the picture, then the PDF frame
    // that leads the pipe, then the one that continues it. The indexes below rely on it.
    ASSERT_EQ(frames.size(), 3);
    const auto picture = frames[0]->contentRepresentation();
    // The 600 pixels across are 144 points, or 2 inches, which is 300 pixels per inch.
    EXPECT_NEAR(picture->transformedBounds().size.width, 144, 0.01);
    EXPECT_EQ(imageHandler().imageFractionOfContent(picture->content().get()), 0.75);
    EXPECT_EQ(imageHandler().levelAdjustOfContent(picture->content().get()), QPointF(0.25, 0.75));
    EXPECT_NE(imageHandler().colorProfileOfContent(picture->content().get()), nullptr);
    const auto medium = imageHandler().mediaProxyOfContent(picture->content().get());
    ASSERT_NE(medium, nullptr);
    // The medium has to belong to the document just opened; one still tied to the closed document
    // would point at the wrong package.
    EXPECT_EQ(medium->document(), reopened.document);
    EXPECT_FALSE(medium->isMissing());
    const auto pipe = frames[1]->contentRepresentation()->contentPipe();
    EXPECT_EQ(pipe->countOfPipedContentRepresentations(), 2);
    EXPECT_EQ(pdfHandler().PDFStartPageIndexOfContentPipe(pipe.get()), 1);
    EXPECT_EQ(
        pdfHandler().PDFPageIndexForContentRepresentation(frames[2]->contentRepresentation().get()),
        2);
    // Compared pixel by pixel, so size, frame order and drawing mode must be the same as before
    // saving.
    EXPECT_EQ(drawFrames(frames, {500, 300}, false), before);
}

namespace {

// Records the low-resolution warnings the model gives.
class RecordedResolutionWarnings : public KPLImageResolutionWarning
{
public:
    // Notes the threshold of each warning, so the length of the list is also the number of
    // warnings given.
    void picturesWereScaledToThreshold(double threshold) override { thresholds << threshold; }
    QList<double> thresholds;
};

} // namespace

// A picture at or below the resolution threshold is scaled to it when it is
// placed, with one warning through the installed interface (the model shows
// no alert itself); undo takes the scaling back with the placement.
TEST(MediaFramePackage, LowResolutionPicturesAreScaledToTheThreshold)
{
    MediaScene scene;
    const QString path =
        writeTemporary(QStringLiteral("low.png"), encoded(quadrants(300, 150), "PNG"));
    // The frame starts empty, so that undoing the placement can be recognised by a null content.
    const auto frame = scene.place(nullptr, 100, 100, 144, 72);
    const auto content = scene.contentFromFile(KPLImageContentType, path);
    ASSERT_NE(content, nullptr);
    const double oldThreshold = VRNSorvinaCore::imageResolutionThreshold();
    int alerts = 0;
    // Counts alerts and answers them at once, so that an unexpected one fails the test and does
    // not wait for a user.
    const auto oldHandler = platform::Alert::setModalHandler([&](const platform::Alert &) {
        ++alerts;
        return platform::FirstButtonReturn;
    });
    const auto warnings = std::make_shared<RecordedResolutionWarnings>();
    const auto oldWarning = KPLImageResolutionWarning::install(warnings);
    const auto placedSize = [&] {
        return frame->contentRepresentation()->transformedBounds().size;
    };
    struct Case
    {
        double threshold;
        double width; // placed, in points
        QList<double> warnings;
    };
    // The picture has 300 by 150 pixels. Fitted into 144 by 72 points it is 2 inches wide, so 150
    // pixels per inch. With a threshold of 300 it shrinks to 1 inch, 72 by 36 points, and warns
    // once; with a threshold of 0 it stays at 144 by 72 without a warning.
    for (const Case &c : {Case{300, 72, {300}}, Case{0, 144, {}}}) {
        VRNSorvinaCore::setImageResolutionThreshold(c.threshold);
        warnings->thresholds.clear();
        const platform::UndoManagerPtr undo = scene.document->undoManager();
        // The group holds the placement and the scaling that follows from it, so the single undo()
        // below reverts both.
        undo->beginUndoGrouping();
        platform::Error error;
        const bool placed = VRNAppKit::createAndProcessCommandOfClass(
            VRNSetContentCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                // The cast is unchecked and relies on the class passed in above. The block
                // prepares the command before it is processed, and a false result from it would
                // arrive as a failed placement.
                auto set = std::static_pointer_cast<VRNSetContentCmd>(command);
                // Fitted into the frame, the picture has 150 pixels per inch.
                set->setAdjustRule(KPLAdjustContentFitsInFrame);
                return set->prepareWithContent(content, frame, e);
            },
            &error);
        undo->endUndoGrouping();
        ASSERT_TRUE(placed) << error.localizedDescription().toStdString();
        EXPECT_NEAR(placedSize().width, c.width, 0.01) << c.threshold;
        EXPECT_NEAR(placedSize().height, c.width / 2, 0.01) << c.threshold;
        // These bounds are in the frame's own space. place() builds the frame around the origin,
        // so a centred picture has its middle at (0, 0), not at (100, 100).
        const platform::Rect shown = frame->contentRepresentation()->transformedBounds();
        EXPECT_NEAR(shown.midX(), 0, 0.01) << "centred in the frame";
        EXPECT_NEAR(shown.midY(), 0, 0.01) << "centred in the frame";
        EXPECT_EQ(warnings->thresholds, c.warnings) << c.threshold;
        EXPECT_EQ(alerts, 0) << c.threshold;
        // Also leaves the frame empty again for the next case.
        undo->undo();
        EXPECT_EQ(frame->contentRepresentation(), nullptr) << c.threshold;
    }
    // The warning, the alert handler and the threshold are shared by the whole process, and the
    // alert handler refers to a local counter, so the old ones are put back for the tests that
    // follow.
    KPLImageResolutionWarning::install(oldWarning);
    platform::Alert::setModalHandler(oldHandler);
    VRNSorvinaCore::setImageResolutionThreshold(oldThreshold);
}

// The installed warning is given on the main thread only; a worker thread,
// and a program that installed none, get the headless default, which logs
// and shows nothing.
TEST(MediaFramePackage, TheResolutionWarningOffTheMainThreadIsTheHeadlessOne)
{
    int alerts = 0;
    const auto oldHandler = platform::Alert::setModalHandler([&](const platform::Alert &) {
        ++alerts;
        return platform::FirstButtonReturn;
    });
    const auto previous = KPLImageResolutionWarning::install(nullptr);
    // With nothing installed current() still gives an object, never null, so callers need no
    // check. It is kept to be compared with what the worker thread gets.
    const auto headless = KPLImageResolutionWarning::current();
    ASSERT_NE(headless, nullptr);
    headless->picturesWereScaledToThreshold(150);

    const auto warnings = std::make_shared<RecordedResolutionWarnings>();
    KPLImageResolutionWarning::install(warnings);
    std::shared_ptr<KPLImageResolutionWarning> onWorker;
    std::thread worker([&] {
        onWorker = KPLImageResolutionWarning::current();
        onWorker->picturesWereScaledToThreshold(150);
    });
    // Joining first makes it sound to read onWorker and the recorded list here without a lock.
    worker.join();
    // The same object as the default above, not merely one of its kind, although a recording
    // warning was installed when the worker asked.
    EXPECT_EQ(onWorker, headless);
    EXPECT_TRUE(warnings->thresholds.isEmpty());
    // Asking on the worker thread has not disturbed the installed warning: the main thread still
    // gets it.
    EXPECT_EQ(KPLImageResolutionWarning::current(), warnings);
    EXPECT_EQ(alerts, 0);
    KPLImageResolutionWarning::install(previous);
    platform::Alert::setModalHandler(oldHandler);
}

namespace {

// A frame of the rectangle on the scene's page showing the content, as the
// inspectors see it: a frame representation with its own controller.
KPLFrameRepresentationPtr framedContent(const MediaScene &scene, const KPLContentPtr &content,
                                        const platform::Rect &rect)
{
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(rect)), nullptr,
        nullptr);
    // The rectangle is in the layer's space, and the frame is not moved afterwards. One such as
    // (-72, -36, 144, 72) is therefore centred on the page's origin.
    scene.layer->addSubRepresentation(frame);
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    return frame;
}

} // namespace

// Inspectors read the image and PDF settings of a frame through its
// controller and change them as undoable commands; other contents answer
// neutral values.
TEST(MediaFramePackage, InspectorPropertiesChangeSettingsUndoably)
{
    MediaScene scene;
    const QString path =
        writeTemporary(QStringLiteral("inspected.png"), encoded(quadrants(600, 300), "PNG"));
    const auto content = scene.contentFromFile(KPLImageContentType, path);
    // 600 by 300 pixels in 144 by 72 points make 300 pixels per inch, the value the effectiveDPI
    // check below starts from.
    const auto frame = framedContent(scene, content, {-72, -36, 144, 72});
    const auto view = frame->createViewTreeForDocumentView(nullptr);
    ASSERT_NE(view, nullptr);
    // A plain pointer got from the view, so the view is held until the end of the test.
    KPLController *controller = view->controller();
    ASSERT_NE(dynamic_cast<KPLFrameController *>(controller), nullptr);
    const auto representation = frame->contentRepresentation();
    const platform::UndoManagerPtr undo = scene.document->undoManager();
    // Gives each change an undo group of its own, so that one undo() takes back exactly one step.
    const auto step = [&](const std::function<void()> &change) {
        undo->beginUndoGrouping();
        change();
        undo->endUndoGrouping();
    };

    EXPECT_EQ(controller->valueForKey(QStringLiteral("imageOpacity")).toDouble(), 1.0);
    step([&] { controller->setValueForKey(0.25, QStringLiteral("imageOpacity")); });
    EXPECT_EQ(imageHandler().imageFractionOfContent(content.get()), 0.25);
    undo->undo();
    EXPECT_EQ(imageHandler().imageFractionOfContent(content.get()), 1.0);

    const QSizeF dpi = controller->valueForKey(QStringLiteral("effectiveDPI")).toSizeF();
    EXPECT_NEAR(dpi.width(), 300, 0.01);
    // The resolution is changed by resizing the picture, not its pixels: 600 pixels at 600 per
    // inch are 1 inch, so the width goes from 144 to 72 points.
    step([&] { controller->setValueForKey(QSizeF(600, 600), QStringLiteral("effectiveDPI")); });
    EXPECT_NEAR(representation->transformedBounds().size.width, 72, 0.01);
    undo->undo();
    EXPECT_NEAR(representation->transformedBounds().size.width, 144, 0.01);
    // The text is made from the path bounds in whole numbers, with fractions cut off by the
    // conversion to qint64 and not rounded.
    const platform::Rect bounds = representation->pathBounds();
    EXPECT_EQ(controller->valueForKey(QStringLiteral("imageSize")).toString(),
              QStringLiteral("%1 x %2").arg(qint64(bounds.width())).arg(qint64(bounds.height())));
    EXPECT_EQ(controller->valueForKey(QStringLiteral("colorModelName")).toString(),
              QStringLiteral("RGB"));

    // Corrections: the frame's controller carries filter values, the content
    // representation's controller slider positions; a reset is one step.
    step([&] { controller->setValueForKey(-1.0, QStringLiteral("imageExposure")); });
    EXPECT_EQ(imageHandler().filterValueOfContent(KPLImageFilterSetting::Exposure, content.get()),
              -1.0);
    const auto contentView =
        std::dynamic_pointer_cast<KPLShapeRepresentationView>(view)->contentRepresentationView();
    ASSERT_NE(contentView, nullptr);
    KPLController *contentController = contentView->controller();
    // This controller takes a slider position and stores a filter value: 1.0 on the slider becomes
    // a contrast of 4.0, and reading the key turns it back into 1.0.
    step([&] { contentController->setValueForKey(1.0, QStringLiteral("imageContrast")); });
    EXPECT_EQ(imageHandler().filterValueOfContent(KPLImageFilterSetting::Contrast, content.get()),
              4.0);
    EXPECT_EQ(contentController->valueForKey(QStringLiteral("imageContrast")).toDouble(), 1.0);
    // Position 0.0 is neutral and removes the stored attribute instead of writing a neutral value.
    step([&] { contentController->setValueForKey(0.0, QStringLiteral("imageContrast")); });
    EXPECT_FALSE(content->attribute(QStringLiteral("TH:CIColorControls.Contrast")).isValid());
    // Still true after the contrast is gone, because the exposure of -1.0 set earlier remains.
    EXPECT_TRUE(controller->valueForKey(QStringLiteral("canResetFilteringOfContent")).toBool());
    const platform::ActionHandler *reset =
        controller->objectClass().findAction(QStringLiteral("resetImageFiltering"));
    // The action is looked up by name and may not be found, so it is checked before it is
    // dereferenced and called below.
    ASSERT_NE(reset, nullptr);
    step([&] { (*reset)(*controller, nullptr); });
    EXPECT_FALSE(imageHandler().canResetFilteringOfContent(content.get()));
    EXPECT_EQ(imageHandler().imageFractionOfContent(content.get()), 1.0) << "opacity stays";
    // One undo brings the corrections back; the exposure stands for them, as the contrast was
    // neutral already.
    undo->undo();
    EXPECT_EQ(imageHandler().filterValueOfContent(KPLImageFilterSetting::Exposure, content.get()),
              -1.0);

    // A PDF content answers the image keys neutrally, and the PDF keys.
    const QString pdf = writeTemporary(QStringLiteral("inspected.pdf"),
                                       pdfOfPages(QList<QSizeF>(2, QSizeF(100, 100)), {}));
    const auto pdfContent = scene.contentFromFile(KPLPDFContentType, pdf);
    // Inspectors may ask for either family of keys without knowing the kind of content. A PDF
    // answers opacity 1.0 and blend mode -1 to the image keys; an image answers page count 0 and
    // opacity 1.0 to the PDF keys.
    EXPECT_EQ(pdfContent->valueForKey(QStringLiteral("imageOpacity")).toDouble(), 1.0);
    EXPECT_EQ(pdfContent->valueForKey(QStringLiteral("imageBlendMode")).toLongLong(), -1);
    EXPECT_EQ(pdfContent->valueForKey(QStringLiteral("PDFPageCount")).toLongLong(), 2);
    EXPECT_EQ(content->valueForKey(QStringLiteral("PDFPageCount")).toLongLong(), 0);
    EXPECT_EQ(content->valueForKey(QStringLiteral("PDFOpacity")).toDouble(), 1.0);
}

// Exposure and saturation stay within the bounds the inspector offers,
// however they are set: through the frame's controller (an undoable step)
// or the handler. A value inside is stored as given, one outside as the
// nearest bound.
TEST(MediaFramePackage, ExposureAndSaturationAreKeptWithinTheirBounds)
{
    // The bounds are written out as numbers because the expected values in the table below depend
    // on them.
    EXPECT_EQ(KPLImageFrameTypeHandler::minExposure(), -2.5);
    EXPECT_EQ(KPLImageFrameTypeHandler::maxExposure(), 2.5);
    EXPECT_EQ(KPLImageFrameTypeHandler::minSaturation(), 0.0);
    EXPECT_EQ(KPLImageFrameTypeHandler::maxSaturation(), 2.0);

    MediaScene scene;
    const QString path =
        writeTemporary(QStringLiteral("bounded.png"), encoded(quadrants(60, 30), "PNG"));
    const auto content = scene.contentFromFile(KPLImageContentType, path);
    ASSERT_NE(content, nullptr);
    const auto frame = framedContent(scene, content, {-30, -15, 60, 30});
    const auto view = frame->createViewTreeForDocumentView(nullptr);
    ASSERT_NE(view, nullptr);
    KPLController *controller = view->controller();
    const platform::UndoManagerPtr undo = scene.document->undoManager();

    using S = KPLImageFilterSetting;
    // Each row gives a key, its filter setting, the value set and the value expected in store.
    // Exposure 1000 is stored as 2.5 and -7.25 as -2.5, while 2.5 lies on the bound and is kept;
    // saturation 5 becomes 2 and -3 becomes 0.
    const struct
    {
        const char *key;
        S setting;
        double value;
        double stored;
    } cases[] = {
        {"imageExposure", S::Exposure, -1.0, -1.0},   {"imageExposure", S::Exposure, 1000, 2.5},
        {"imageExposure", S::Exposure, -7.25, -2.5},  {"imageExposure", S::Exposure, 2.5, 2.5},
        {"imageSaturation", S::Saturation, 0.5, 0.5}, {"imageSaturation", S::Saturation, 5, 2},
        {"imageSaturation", S::Saturation, -3, 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.value));
        // Read anew for each row and used twice: to check the undo and to restore the value after
        // the handler's turn.
        const double before = imageHandler().filterValueOfContent(row.setting, content.get());
        undo->beginUndoGrouping();
        controller->setValueForKey(row.value, QString::fromLatin1(row.key));
        undo->endUndoGrouping();
        EXPECT_EQ(imageHandler().filterValueOfContent(row.setting, content.get()), row.stored);
        // The controller must report the bounded value as well, so that an inspector shows what is
        // stored and not what was typed.
        EXPECT_EQ(controller->valueForKey(QString::fromLatin1(row.key)).toDouble(), row.stored);
        undo->undo();
        EXPECT_EQ(imageHandler().filterValueOfContent(row.setting, content.get()), before);

        // The same value again, now straight through the handler and without the controller, to
        // show that the bounds hold on this way too.
        imageHandler().setFilterValue(row.setting, row.value, content.get());
        EXPECT_EQ(imageHandler().filterValueOfContent(row.setting, content.get()), row.stored);
        // Put back by hand, since this change was made outside an undo group; the next row then
        // starts from the same state.
        imageHandler().setFilterValue(row.setting, before, content.get());
    }
}

// An edit sent back for a PDF frame is read as PDF, a URL or an image, in
// that order; the kinds that are placed as PDF by converting them are not
// taken from an edit.
TEST(MediaFramePackage, PDFFramesReadEditsAsPDFURLOrImage)
{
    const auto pasteboard = platform::Pasteboard::pasteboardWithUniqueName();
    const QStringList readable = pdfHandler().readableTypesForPasteboard(*pasteboard);
    // The whole list is compared, so an added type or another order fails. The order matters
    // because it decides which type is taken when the pasteboard offers several.
    EXPECT_EQ(readable,
              (QStringList{platform::TypePDF, QStringLiteral("public.url"), platform::TypeImage}));
    pasteboard->setData(QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n"),
                        platform::TypeEncapsulatedPostScript);
    // EPS data alone offers a PDF frame nothing to read, so no type is found.
    EXPECT_TRUE(pasteboard->availableTypeFromArray(readable).isEmpty());
    pasteboard->setData(pdfOfPages({QSizeF(100, 100)}, {}), platform::TypePDF);
    // Once PDF data is there, it is the type chosen, being first in the list.
    EXPECT_EQ(pasteboard->availableTypeFromArray(readable), platform::TypePDF);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// This branch serves compilers that announce the sanitizers through predefined macros.
constexpr bool addressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test for __has_feature stands in an outer condition of its own, because a preprocessor
// without it could not parse the call even behind an &&.
constexpr bool addressSpaceCanBeLimited = false;
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif
#else
// Each branch has to define the constant, as the test below uses it whichever compiler is at work.
constexpr bool addressSpaceCanBeLimited = true;
#endif

// A picture of 16,000 × 16,000 pixels (256 megapixels in a few megabytes of
// PNG) placed, drawn on the screen and into a bitmap, saved and opened
// again by a process that may use 2 GB of address space: nothing decodes it
// whole (that alone takes 1 GB, and drawing it so took 4 GB).
TEST(MediaFramePackage, ALargePictureIsPlacedDrawnSavedAndOpenedWithinTwoGigabytes)
{
    if (!addressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    // Without the variable this is the parent run: it starts the same test in a second process
    // with the variable set and judges the outcome. The limit set below also lowers the hard
    // limit, which an ordinary process cannot raise again, so it must not be set in the process
    // that runs the other tests.
    if (qEnvironmentVariableIsEmpty("SORVINA_LARGE_PICTURE_TEST")) {
        QString out, err;
        const int code = testsupport::runTestInSecondProcess(
            "SORVINA_LARGE_PICTURE_TEST",
            QStringLiteral(
                "MediaFramePackage.ALargePictureIsPlacedDrawnSavedAndOpenedWithinTwoGigabytes"),
            &out, &err, 300000);
        EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
        // The exit code alone is not enough: a run that skipped the test, or whose filter matched
        // no test, ends with 0 too. This line appears only when one test really passed.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    // A chequerboard of 32 by 32 squares, each 500 pixels wide, in the greys 200 and 40. At x =
    // 750, y = 0 the sum is 1 + 0, which is odd, so the pixel is 200.
    const QByteArray png = testsupport::handMadePNG(16000, 16000, [](quint32 x, quint32 y) {
        return quint8(((x / 500 + y / 500) % 2) ? 200 : 40);
    });
    const QString picture = writeTemporary(QStringLiteral("Large picture.png"), png);
    const QString package = testsupport::temporaryFolder() + QStringLiteral("/Large.sorvina");
    // Soft and hard limit are both 2,147,483,648 bytes. The ull suffix is needed because the
    // product does not fit a 32-bit int. The limit comes after the PNG is made, so only the work
    // on the document has to live within it.
    rlimit limit{2048ull * 1024 * 1024, 2048ull * 1024 * 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    const auto shows = [](const QImage &drawn) {
        // Inside the frame: one of the picture's two greys, never white.
        const QColor middle = drawn.pixelColor(150, 150);
        // The middle lies where four squares meet (150 / 300 × 16000 = 8000, and 8000 / 500 = 16),
        // so scaling may blend the two greys. The check therefore asks only for a colour that is
        // not white and whose red and blue differ by less than 8.
        return middle != QColor(Qt::white) && std::abs(middle.red() - middle.blue()) < 8;
    };
    {
        // The first scene lives in a block of its own, so its document and views are gone before
        // the package is opened again under the same limit.
        MediaScene scene;
        platform::Error error;
        const auto content = scene.contentFromFile(KPLImageContentType, picture, &error);
        ASSERT_TRUE(content) << error.localizedDescription().toStdString();
        const auto frame = scene.place(content, 150, 150, 300, 300);
        // The screen drawing waits for previews and the bitmap drawing does not, so both ways of
        // reading the picture are tried under the limit.
        EXPECT_TRUE(shows(drawFrames({frame}, {300, 300}, true)));
        EXPECT_TRUE(shows(drawFrames({frame}, {300, 300}, false)));
        ASSERT_TRUE(scene.document->saveToURL(QUrl::fromLocalFile(package), PackageType,
                                              platform::SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
    }
    // The embedded file equals the original bytes, so saving copied the picture and did not encode
    // it again.
    EXPECT_EQ(testsupport::fileContents(
                  package + QStringLiteral("/Contents/Resources/Images/Large picture.png")),
              png);
    MediaScene reopened;
    ASSERT_TRUE(reopen(package, reopened));
    const auto frames = placedFrames(reopened);
    ASSERT_EQ(frames.size(), 1);
    // Drawn from the reopened package, which shows that the embedded copy, too, can be drawn
    // within the limit.
    EXPECT_TRUE(shows(drawFrames(frames, {300, 300}, false)));
}
