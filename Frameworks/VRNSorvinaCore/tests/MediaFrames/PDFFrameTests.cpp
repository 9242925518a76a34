// PDF frames: pages of placed PDF files flowing through piped frames, drawn
// on the screen and into PDF, cut and joined with their pipes, converted
// from PostScript, and what damaged files do.

#include "MediaFrameFixtures.h"

#include "LogCapture.h"
#include "MappedLibraries.h"
#include "TestSupport.h"

#include "Foundation/TemporaryFiles.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"

#include "Foundation/TypeIdentifier.h"
#include "PDF/PostScriptConverter.h"
#include "Runtime/Range.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace mediaframetests;

namespace {

// Page i takes colour i, so the tests can tell by a pixel's colour which page a frame shows. There
// are five entries and mid() stops at the end of the list, so a PDF with more pages needs more
// colours here first.
const QList<QColor> PageColors{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta};

// Pages of 200 x 100 pt, one colour each.
QString pdfFile(int pages)
{
    const QList<QSizeF> sizes(pages, QSizeF(200, 100));
    return writeTemporary(QStringLiteral("pages-%1.pdf").arg(pages),
                          pdfOfPages(sizes, PageColors.mid(0, pages)));
}

// frames[i] and members[i] belong together, in pipe order. content is what the first frame was
// placed with and is the handle for settings of the whole PDF, such as its page count or opacity.
struct PDFChain
{
    QList<KPLShapeRepresentationPtr> frames;
    QList<KPLContentRepresentationPtr> members;
    KPLContentPtr content;
};

// The file's pages in a chain of frames 200 x 100 pt, one under the other
// (centres at x 150, y 80 + 120 i).
PDFChain placeChain(const MediaScene &scene, const QString &path, int count)
{
    PDFChain chain;
    platform::Error error;
    // The failure is reported with EXPECT, as gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a chain.
    chain.content = scene.contentFromFile(KPLPDFContentType, path, &error);
    EXPECT_NE(chain.content, nullptr) << error.localizedDescription().toStdString();
    const auto type = scene.document->model()->contentTypeForKey(KPLPDFContentType);
    for (int i = 0; i < count; ++i) {
        // The first frame gets the file's content. Later frames start with a new, empty content of
        // the same type and come to share the first one's content when they join its pipe.
        const auto content = i == 0 ? chain.content : KPLContent::contentOfContentType(type);
        // For i = 2 the centre is at y 320 and the frame covers 270 to 370. Neighbouring frames
        // are thus 20 pt apart, and the output test looks for white in that gap.
        chain.frames << scene.place(content, 150, 80 + 120 * i, 200, 100);
        chain.members << chain.frames.last()->contentRepresentation();
        // The frame is placed first because the pipe takes its content representation, which is
        // read from the placed frame. Index i appends, since i members are already in the pipe.
        if (i > 0)
            chain.members.first()->contentPipe()->insertContentRepresentation(chain.members.last(),
                                                                              i);
    }
    return chain;
}

QList<qint64> shownPages(const PDFChain &chain)
{
    QList<qint64> pages;
    // Asks the handler frame by frame, in pipe order. A frame past the last page yields
    // Range::NotFound, which keeps the list as long as the chain.
    for (const auto &member : chain.members)
        pages << pdfHandler().PDFPageIndexForContentRepresentation(member.get());
    return pages;
}

QList<unsigned> flowStates(const PDFChain &chain)
{
    QList<unsigned> states;
    // The cast to unsigned lets the states be compared with plain number lists in the table of
    // cases.
    for (const auto &member : chain.members)
        states << unsigned(pdfHandler().flowStateOfContentRepresentation(member.get()));
    return states;
}

} // namespace

TEST(PDFFrames, PipedFramesShowConsecutivePagesFromTheStartPage)
{
    MediaScene scene;
    const PDFChain chain = placeChain(scene, pdfFile(5), 2);
    KPLPDFFrameTypeHandler &handler = pdfHandler();
    const auto pipe = chain.members.first()->contentPipe();
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(handler.PDFPageCountOfContent(chain.content.get()), 5);
    // Joining the pipe replaced the second frame's own empty content with the shared one.
    EXPECT_EQ(chain.members.last()->content(), chain.content);

    constexpr qint64 none = platform::Range::NotFound;
    struct Case
    {
        qint64 start;
        QList<qint64> pages;
        QList<unsigned> states;
    };
    // Two frames over five pages. From start 0 they show pages 0 and 1, and the last frame's state
    // is 3 while pages 2 to 4 are left over. From 3 the pages just run out, and both states are 1.
    // From 4 the second frame has no page, and its state is 2. Starts outside the PDF, 5 and -1,
    // give the same result as the last page, 4.
    for (const Case &c :
         {Case{0, {0, 1}, {1, 3}}, Case{3, {3, 4}, {1, 1}}, Case{4, {4, none}, {1, 2}},
          Case{5, {4, none}, {1, 2}}, Case{-1, {4, none}, {1, 2}}}) {
        // The start page is set on the pipe, not on a frame, so one call moves both frames. The
        // cases reuse the same chain, and each one overrides the start page left by the one
        // before.
        handler.setPDFStartPageIndex(c.start, pipe.get());
        EXPECT_EQ(shownPages(chain), c.pages) << "start " << c.start;
        EXPECT_EQ(flowStates(chain), c.states) << "start " << c.start;
    }
    // The flags follow the place in the pipe and not the pages: after the last case the second
    // frame shows no page, yet it still has its predecessor. The exact comparison also rules out a
    // predecessor for the first frame.
    EXPECT_EQ(handler.flagsOfPipeableContentRepresentation(chain.members[0].get()),
              KPLPipeableHasSuccessor);
    EXPECT_EQ(handler.flagsOfPipeableContentRepresentation(chain.members[1].get()),
              KPLPipeableHasPredecessor);

    // Each frame is as large as the page it shows.
    handler.setPDFStartPageIndex(0, pipe.get());
    // The bounds are centred on the frame's own origin, so a page of 200 x 100 runs from -100,
    // -50. Where the frame sits in the document does not show here.
    const platform::Rect bounds = chain.members.first()->bounds();
    EXPECT_EQ(bounds, platform::Rect(-100, -50, 200, 100));

    // Opacity 1 and blend mode -1 are never stored.
    handler.setOpacityOfContent(0.4, chain.content.get());
    EXPECT_EQ(handler.opacityOfContent(chain.content.get()), 0.4);
    // 0.4 was stored just before, so setting 1.0 has to remove the attribute, not merely skip
    // writing it.
    handler.setOpacityOfContent(1.0, chain.content.get());
    EXPECT_FALSE(chain.content->attribute(QStringLiteral("TH:Transparency")).isValid());
    handler.setBlendModeOfContent(-1, chain.content.get());
    EXPECT_FALSE(chain.content->attribute(QStringLiteral("TH:BlendMode")).isValid());
}

// A three-page PDF across three piped frames: each frame shows its page, on
// the screen and as vectors in PDF output.
TEST(PDFFrames, ThreePagesFlowAcrossThreeFramesOnScreenAndInPDF)
{
    MediaScene scene;
    const PDFChain chain = placeChain(scene, pdfFile(3), 3);
    const QImage screen = drawFrames(chain.frames, {300, 400}, true);
    // The saved picture is not compared with anything; the checks below read single pixels from
    // the image in memory.
    screen.save(testsupport::screenshotPath(QStringLiteral("pdf-frames-screen.png")));
    const QString pdf = drawFramesToPDF(chain.frames, {300, 400});
    // The structure of the PDF is checked by qpdf before Poppler renders it, so a malformed file
    // is reported as such and not just as a wrong colour.
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));
    const QImage printed = testsupport::renderPDFWithPoppler(pdf);
    ASSERT_FALSE(printed.isNull());
    for (int i = 0; i < 3; ++i) {
        // The same point is used in both images, which relies on the rendered PDF having one pixel
        // per point, like the screen image.
        const QPoint centre(150, 80 + 120 * i);
        EXPECT_TRUE(near(screen.pixelColor(centre), PageColors[i]))
            << "screen frame " << i << ": " << screen.pixelColor(centre).name().toStdString();
        EXPECT_TRUE(near(printed.pixelColor(centre), PageColors[i]))
            << "PDF frame " << i << ": " << printed.pixelColor(centre).name().toStdString();
        // A frame ends 50 pt below its centre, so 55 pt is just outside it. White there means the
        // page did not spill over its frame; for the last frame the point is y 375, still inside
        // the 400 pt of the drawing.
        EXPECT_EQ(printed.pixelColor(centre + QPoint(0, 55)), QColor(Qt::white)) << i;
    }
}

TEST(PDFFrames, CuttingAndJoiningPipesKeepsEveryPage)
{
    MediaScene scene;
    // A PDF held in the document (no file): the cut keeps only the first pages.
    const auto type = scene.document->model()->contentTypeForKey(KPLPDFContentType);
    const QByteArray five = pdfOfPages(QList<QSizeF>(5, QSizeF(200, 100)), PageColors);
    const auto content = KPLContent::contentOfContentType(type, five, platform::TypePDF, {});
    ASSERT_TRUE(content->isValid());
    KPLPDFFrameTypeHandler &handler = pdfHandler();
    // The pipe is obtained from the content alone. No frame is placed in this test, so cutting and
    // joining work on the PDF data itself.
    const auto pipe = KPLContentPipe::contentPipeForContent(content);

    std::shared_ptr<KPLContentPipe> left, right;
    platform::Error error;
    // The index is the number of pages that stay on the left: a cut at 2 keeps pages 0 and 1 there
    // and moves pages 2, 3 and 4 to the right.
    ASSERT_TRUE(handler.splitContentPipe(pipe, 2, &left, &right, 0, &error))
        << error.localizedDescription().toStdString();
    // The cut reuses the given pipe as its left part, so whoever holds that pipe now holds one
    // with fewer pages.
    EXPECT_EQ(left, pipe);
    EXPECT_EQ(handler.PDFPageCountOfContent(left->content().get()), 2);
    EXPECT_EQ(handler.PDFPageCountOfContent(right->content().get()), 3);

    // Starts at -1 so that the value 2 checked below must have been written by the merge. It is
    // the page index of the seam, equal to the left part's page count.
    qint64 cut = -1;
    const auto joined = handler.mergeContentPipe(left, right, &cut, &error);
    ASSERT_NE(joined, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(cut, 2);
    EXPECT_EQ(handler.PDFPageCountOfContent(joined->content().get()), 5);

    // Cuts outside the pages fail with an error and change nothing.
    for (const qint64 index : {qint64(0), qint64(5), qint64(-3)}) {
        platform::Error failure;
        EXPECT_FALSE(handler.splitContentPipe(joined, index, &left, &right, 0, &failure)) << index;
        EXPECT_FALSE(failure.localizedDescription().isEmpty());
    }
    EXPECT_EQ(handler.PDFPageCountOfContent(joined->content().get()), 5);
}

TEST(PDFFrames, PostScriptAndSVGAreConvertedAndOtherFilesAreRefused)
{
    MediaScene scene;
    platform::Error error;
    const QString text = writeTemporary(QStringLiteral("notes.txt"), "just text");
    // A file that is neither PDF nor convertible gives no content at all, and the error's domain
    // and code are fixed by the two checks below.
    EXPECT_EQ(scene.contentFromFile(KPLPDFContentType, text, &error), nullptr);
    EXPECT_EQ(error.domain(), QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(error.code(), -3001);

    // SVG: placed at its size; a file it names is not loaded.
    const QString red =
        writeTemporary(QStringLiteral("outside.png"), encoded(quadrants(10, 10), "PNG"));
    const QString svg = writeTemporary(
        QStringLiteral("drawing.svg"),
        QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='100pt' height='50pt'>"
                       "<rect width='100%' height='100%' fill='#0000ff'/>"
                       "<image x='0' y='0' width='100' height='50' xlink:href='%1'/></svg>")
            .arg(QUrl::fromLocalFile(red).toString())
            .toUtf8());
    // The SVG reader is loaded with the first drawing placed, not with the program.
    EXPECT_FALSE(testsupport::isLibraryMapped(QStringLiteral("librsvg")));
    const auto drawing = scene.contentFromFile(KPLPDFContentType, svg, &error);
    ASSERT_NE(drawing, nullptr) << error.localizedDescription().toStdString();
    EXPECT_TRUE(testsupport::isLibraryMapped(QStringLiteral("librsvg")));
    const auto svgFrame = scene.place(drawing, 150, 100, 100, 50);
    // The drawing gives its size in points, and that is what must come back. Taken as CSS pixels,
    // 96 to the inch, 100 pt would read as about 133, far outside the tolerance of 0.5.
    const platform::Size svgSize =
        pdfHandler().originalSizeForContentRepresentation(svgFrame->contentRepresentation().get());
    EXPECT_NEAR(svgSize.width, 100, 0.5);
    EXPECT_NEAR(svgSize.height, 50, 0.5);
    // The content holds the converted PDF, so the proxy's name keeps the base name of the placed
    // file and changes its ending.
    EXPECT_EQ(pdfHandler().mediaProxyOfContent(drawing.get())->fileName(),
              QStringLiteral("drawing.pdf"));
    const QImage shown = drawFrames({svgFrame}, {300, 200}, false);
    EXPECT_TRUE(near(shown.pixelColor(110, 85), Qt::blue))
        << "the outside picture stays out: " << shown.pixelColor(110, 85).name().toStdString();
    // The conversion itself reports unreadable data by returning empty bytes.
    EXPECT_TRUE(pdfHandler().pdfDataForSVG("<svg").isEmpty());
    // A file the SVG reader refuses (cut short) is refused by its name, the
    // reader's words kept below it.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"cut.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect"},
    };
    for (const auto &r : refused) {
        platform::Error refusal;
        EXPECT_EQ(scene.contentFromFile(KPLPDFContentType,
                                        writeTemporary(QString::fromLatin1(r.name), r.bytes),
                                        &refusal),
                  nullptr)
            << r.name;
        // The description is compared in full, with its curly quotes, while the reason is compared
        // by its beginning because the reader's own words follow there.
        EXPECT_EQ(
            refusal.localizedDescription(),
            QStringLiteral("\u201C%1\u201D cannot be placed.").arg(QString::fromLatin1(r.name)));
        EXPECT_TRUE(refusal.localizedFailureReason().startsWith("It is not an SVG drawing"))
            << r.name << ": " << refusal.localizedFailureReason().toStdString();
    }

    // The conversion needs Ghostscript. On a machine without it this part is skipped and the test
    // still passes, so a pass alone does not prove that PostScript works.
    if (!platform::PostScriptConverter::ghostscriptProgram().isEmpty()) {
        const QString eps = writeTemporary(
            QStringLiteral("box.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n"
                                       "1 0 0 setrgbcolor 0 0 200 100 rectfill showpage\n%%EOF\n");
        const auto content = scene.contentFromFile(KPLPDFContentType, eps, &error);
        ASSERT_NE(content, nullptr) << error.localizedDescription().toStdString();
        // The frame is 50 x 50 on purpose unlike the box of 200 x 100, so the size checked below
        // can only come from the file and not from the frame.
        const auto frame = scene.place(content, 150, 100, 50, 50);
        const platform::Size size =
            pdfHandler().originalSizeForContentRepresentation(frame->contentRepresentation().get());
        EXPECT_NEAR(size.width, 200, 0.5);
        EXPECT_NEAR(size.height, 100, 0.5);
        EXPECT_EQ(pdfHandler().mediaProxyOfContent(content.get())->fileName(),
                  QStringLiteral("box.pdf"));
    }
}

// Damaged and unsound PDF files (a page tree naming one page twice) are
// refused when they are placed, with an error that names the file. One that
// a document already holds shows no pages, nothing is drawn, it is said
// once, and drawing it again does not read it again.
TEST(PDFFrames, DamagedFilesAreRefusedWhenPlacedAndShowNoPagesWhenHeld)
{
    MediaScene scene;
    const QByteArray good = pdfOfPages({QSizeF(200, 100)}, {Qt::red});
    // The objects are numbered from 1 in list order. Here the page tree, object 2, names itself as
    // its own child, so following the children without a guard would never end.
    const QByteArray loop = testsupport::pdfWithObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
    // Object 3 is a sound page, but the tree names it twice and counts 2.
    const QByteArray repeated = testsupport::pdfWithObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << >> >>"});
    for (const auto &[name, bytes] :
         {std::pair{"truncated.pdf", good.left(good.size() / 2)}, std::pair{"loop.pdf", loop},
          std::pair{"garbage.pdf", QByteArray(500, 'x')}, std::pair{"repeated.pdf", repeated}}) {
        const QString path = writeTemporary(QString::fromLatin1(name), bytes);
        platform::Error placeError;
        EXPECT_EQ(scene.contentFromFile(KPLPDFContentType, path, &placeError), nullptr) << name;
        EXPECT_TRUE(placeError.localizedDescription().contains(QString::fromLatin1(name)))
            << name << ": " << placeError.localizedDescription().toStdString();

        // Held already (as a document from elsewhere may hold it).
        testsupport::LogCapture log;
        const auto content = KPLContent::contentOfContentType(
            scene.document->model()->contentTypeForKey(KPLPDFContentType));
        // Storing the bytes succeeds even though they are damaged. The damage comes to light when
        // the content is first used, which is what the loop below does.
        ASSERT_TRUE(
            pdfHandler().setPDFData(bytes, QString::fromLatin1(name), content.get(), nullptr));
        const auto frame = scene.place(content, 150, 100, 200, 100);
        // The second turn repeats the calls on content that has already failed. It must again
        // return a null image with a filled error, so the failure has to be remembered along with
        // its message.
        for (int turn = 0; turn < 2; ++turn) {
            platform::Error error;
            EXPECT_EQ(pdfHandler().imageForContent(content.get(), &error), nullptr) << name;
            EXPECT_FALSE(error.localizedDescription().isEmpty()) << name;
            EXPECT_EQ(pdfHandler().PDFPageCountOfContent(content.get()), 0) << name;
            const QImage screen = drawFrames({frame}, {300, 200}, false);
            // This is the centre of the frame, where a page would be drawn.
            EXPECT_EQ(screen.pixelColor(150, 100), QColor(Qt::white)) << name;
            // A frame without pages must still leave a valid PDF behind, not a broken reference.
            EXPECT_TRUE(testsupport::qpdfCheck(drawFramesToPDF({frame}, {300, 200}))) << name;
        }
        // Two turns ask for the image and draw on the screen and into PDF, yet the message may
        // appear once.
        EXPECT_EQ(log.count(QStringLiteral("cannot be drawn")), 1)
            << name << ": " << log.lines().join('\n').toStdString();
    }
}

TEST(PDFFrames, ARefusedPDFIsNamedByTheUsersFileAndNoCopyOutlivesItsFrames)
{
    // Reads the folder afresh at each call. It covers the whole process, so copies left by other
    // tests would be found as well.
    const auto copies = [] {
        return QDir(platform::processTemporaryFolder())
            .entryList({QStringLiteral("image-*")}, QDir::Files);
    };
    {
        // The scene lives in an inner block so that it and its document are destroyed before the
        // last check.
        MediaScene scene;
        // A page without area, placed from its file.
        const QString empty = writeTemporary(
            QStringLiteral("Empty page.pdf"),
            testsupport::pdfWithObjects(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Resources << >> >>"}));
        platform::Error error;
        EXPECT_EQ(scene.contentFromFile(KPLPDFContentType, empty, &error), nullptr);
        // Both texts are joined so that the check for "image-", the prefix of the temporary
        // copies, covers everything the user would read.
        const QString said = error.localizedDescription() + ' ' + error.localizedFailureReason();
        EXPECT_TRUE(
            error.localizedFailureReason().contains(QStringLiteral("\u201cEmpty page.pdf\u201d")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("image-"))) << said.toStdString();

        // Pasted PDFs are kept in temporary copies while frames show them.
        for (int index = 0; index < 3; ++index) {
            const auto content = KPLContent::contentOfContentType(
                scene.document->model()->contentTypeForKey(KPLPDFContentType));
            ASSERT_TRUE(content->setContentData(pdfOfPages({QSizeF(100, 100)}, {Qt::red}),
                                                platform::TypePDF, {}, nullptr));
            // The local pointers end with each turn, but the frame stays placed in the scene, so
            // its copy is still in use when the folder is looked at after the loop.
            const auto frame = scene.place(content, 150, 100, 100, 100);
            EXPECT_TRUE(near(drawFrames({frame}, {300, 200}, false).pixelColor(150, 100), Qt::red));
        }
        EXPECT_FALSE(copies().isEmpty());
    }
    // The document closed: no copy is left.
    EXPECT_EQ(copies(), QStringList());
}
