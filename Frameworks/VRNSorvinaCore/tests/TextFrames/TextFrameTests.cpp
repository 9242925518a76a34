// Text frames of a real document: their columns, the text of a pipe flowing
// through a chain of frames across pages and around a wrap frame with real
// fonts and layout, page numbers, archiving, piping commands with undo,
// inspector properties and text exchange.

#include "DocumentTestSupport.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLTableCellRepresentation/KPLTableCellRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationRemoveFromPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationsPipingCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "Categories/ObjectCopying.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/UndoManager.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Log.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/RTFWriter.h"
#include "Text/TextAttributes.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ThreadErrorTracker.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

using namespace platform;

namespace {

KPLTextFrameTypeHandler &textHandler()
{
    return *KPLTextFrameTypeHandler::sharedHandler();
}

// Line breaks and widths in these tests come from this font. If it is not installed, the
// expectation fails and a default font is returned, so the test goes on without reading an empty
// result.
Font textFrameFont()
{
    const auto font = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 12);
    EXPECT_TRUE(font);
    return font ? *font : Font();
}

// English-looking paragraphs from a fixed seed.
QString chainText(int words)
{
    // The order of the words is part of the result: a word is picked by its index, so adding or
    // moving one changes the text and with it the line breaks.
    static const QStringList vocabulary{
        "the",       "layout",     "of",      "linked",  "frames",  "carries",
        "text",      "through",    "columns", "and",     "around",  "pictures",
        "while",     "designers",  "adjust",  "margins", "gutters", "hyphenation",
        "justified", "paragraphs", "read",    "evenly",  "across",  "pages",
        "with",      "careful",    "spacing", "between", "words"};
    // The standard fixes the numbers this engine gives for a seed, and the plain remainder below
    // avoids library distributions, which may differ. The same call thus gives the same text
    // everywhere.
    std::mt19937 random(7);
    QString text;
    for (int i = 0; i < words; ++i) {
        text += vocabulary[int(random() % vocabulary.size())];
        // The 60th, 120th, 180th word and so on end a paragraph; other words are followed by a
        // space. The text therefore ends with a separator, and 300 words give five line breaks.
        text += (i % 60 == 59) ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    return text;
}

// A document of two pages (or as many as asked, facing or not) holding text
// frames; the text of the first frame flows through those linked to it.
QVariantMap sceneSettings(quint64 pages, bool facing)
{
    QVariantMap settings = coretests::defaultDocumentSettings(pages);
    if (facing)
        settings.insert(KPLDefaultDocDoublePages, true);
    return settings;
}

struct TextFrameScene
{
    explicit TextFrameScene(quint64 pages = 2, bool facing = false)
        : document(scope.makeDocument(sceneSettings(pages, facing))), model(document->model()),
          layout(std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager()))
    {
        // Done before page representations are looked up by index, as the helpers below do.
        layout->ensureGlobalPageIndices();
    }

    KPLPageRepresentationPtr page(int index) const
    {
        return layout->pageRepresentations().at(index);
    }
    // Searches the spreads for the one that holds the page, because facing pages can share a
    // spread and a page's index is then not the index of its spread. Gives null when no spread has
    // the page.
    KPLPageContainerPtr spreadOf(int pageIndex) const
    {
        const auto wanted = page(pageIndex);
        for (const auto &spread : layout->pageContainerRepresentations())
            if (spread->pageContainer()->pageRepresentations().contains(wanted))
                return spread->pageContainer();
        return nullptr;
    }
    // The rectangle (page coordinates, from the page's top left) in the
    // coordinates of the page's spread.
    Rect onPage(int pageIndex, const Rect &rect) const
    {
        // The page's own corner within the spread is added and the size is kept, so a test can
        // state places on a page whatever side of the spread the page is on.
        const Rect pageRect = page(pageIndex)->transformedBounds();
        return {pageRect.minX() + rect.minX(), pageRect.minY() + rect.minY(), rect.width(),
                rect.height()};
    }
    // With text set to false the frame has no content and makes the text of other frames flow
    // around it.
    KPLFrameRepresentationPtr frame(int pageIndex, const Rect &rect, bool text)
    {
        return frameOnSpread(spreadOf(pageIndex), onPage(pageIndex, rect), text);
    }
    // A frame at the placed rectangle (spread coordinates) of the spread.
    KPLFrameRepresentationPtr frameOnSpread(const KPLPageContainerPtr &spread, const Rect &placed,
                                            bool text)
    {
        // The path is centred on the origin and the transform carries it to its place. A rectangle
        // of 240 x 200 at (40, 40) becomes a path from (-120, -100), moved by (160, 140). Tests
        // that set path bounds later use these centred coordinates.
        const Rect centred(-placed.width() / 2, -placed.height() / 2, placed.width(),
                           placed.height());
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({placed.midX(), placed.midY()});
        auto made = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(centred)), prefix, model);
        if (text) {
            // The new text content brings a pipe with this frame as its single member, so a frame
            // can be typed into before it is linked.
            auto content =
                KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
            made->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content, made.get()));
        } else {
            // Text keeps clear of the frame's rectangle, and with zero distances it may come right
            // up to its edge. That lets the tests compute the free width from the frame sizes
            // alone.
            made->setContentFlowMode(KPLContentFlowRectangular);
            made->setContentFlowDistances(Rect(0, 0, 0, 0));
        }
        // The content or the wrap mode is set before the frame joins the layer, so it arrives
        // there complete.
        spread->containerLayerRepresentationForLayerIndex(0)
            ->pageContainerLayer()
            ->addSubRepresentation(made);
        return made;
    }
    // Links the frame's content representation to the end of the chain.
    void link(const KPLFrameRepresentationPtr &first, const KPLFrameRepresentationPtr &next)
    {
        // The count used as the index puts the frame behind the present members. Afterwards it
        // shares the pipe and the text storage of the first frame, so a chain must be linked in
        // reading order.
        const auto pipe = first->contentRepresentation()->contentPipe();
        pipe->insertContentRepresentation(next->contentRepresentation(),
                                          pipe->countOfPipedContentRepresentations());
    }
    // Two frames on the first page and one on the second, linked.
    std::array<KPLFrameRepresentationPtr, 3> threeFrameChain()
    {
        // The first two frames are 200 high and the third 300, so the chain crosses from the first
        // page to the second after two frames.
        std::array<KPLFrameRepresentationPtr, 3> frames{frame(0, Rect(40, 40, 240, 200), true),
                                                        frame(0, Rect(40, 300, 240, 200), true),
                                                        frame(1, Rect(40, 40, 240, 300), true)};
        link(frames[0], frames[1]);
        link(frames[0], frames[2]);
        return frames;
    }
    // Brings the wrap registries of the first two pages up to date, so a scene needs at least two
    // pages. Tests call it after wrap frames were added or moved and before they read what a
    // column flows around.
    void updateFlow()
    {
        for (int p = 0; p < 2; ++p)
            spreadOf(p)->contentFlowRegistry()->updateContentFlow();
    }

    // The constructor's initializers run in this order, and each needs the one before it: the
    // scope makes the document, the document has the model, the model has the layout. Destruction
    // goes the other way, so the scope outlives the rest.
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    KPLPageLayoutManagerPtr layout;
};

// The storage hangs on the content, not on the frame. Frames of one chain therefore give the same
// pointer, which is how the tests tell whether frames are linked.
std::shared_ptr<VRNTextStorage> storageOf(const KPLFrameRepresentationPtr &frame)
{
    return textHandler().textStorageOfContent(frame->contentRepresentation()->content().get());
}

// Replaces the text of the whole chain, whichever of its frames is given. Font and alignment are
// stated here so that the layout does not depend on the defaults of a new document.
void setText(const KPLFrameRepresentationPtr &frame, const QString &text)
{
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    storageOf(frame)->replaceCharactersInRange(
        Range(0, storageOf(frame)->length()),
        AttributedString(text, {{FontAttributeName, QVariant::fromValue(textFrameFont())},
                                {ParagraphStyleAttributeName, QVariant::fromValue(style)}}));
}

// One container for each text column, left to right; the gutters between columns are not in the
// list.
QList<KPLTextContainerRepresentationPtr> columnsOf(const KPLFrameRepresentationPtr &frame)
{
    return KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentation(
        *frame->contentRepresentation());
}

// The characters each text container of the pipe shows.
QList<Range> characterRangesOfContainers(VRNLayoutManager &manager)
{
    QList<Range> ranges;
    for (const auto &container : manager.textContainers())
        ranges << manager.characterRangeForGlyphRange(
            manager.glyphRangeForTextContainer(container.get()));
    return ranges;
}

// The target has to be set before the command is done. The step around it makes the command one
// undo step, which the tests rely on when they undo once.
bool runTextFrameCommand(const VRNDocumentPtr &document, const VRNCommandPtr &command)
{
    command->setTarget(document);
    return coretests::TestDomainScope::step(
        document, [&](Error *error) { return document->doCommand(command, error); });
}

} // namespace

TEST(TextFrames, ANewTextFrameHasOneColumnAndTheDefaults)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(50, 50, 300, 200), true);
    const auto table = frame->contentRepresentation();
    const auto content = table->content();
    // The frame's inside is a table; one column means one cell, hence the unit cell rectangle
    // below.
    EXPECT_EQ(textHandler().textColumnNumberOfContentRepresentation(*table), 1u);
    EXPECT_EQ(textHandler().barWidthOfContentRepresentation(*table), 12.0);
    EXPECT_EQ(textHandler().flagsOfTextContentRepresentation(*table), 0u);
    EXPECT_EQ(textHandler().textCellRectOfContentRepresentation(*table), Rect(0, 0, 1, 1));
    EXPECT_EQ(textHandler().textFractionOfContent(content.get()).toDouble(), 1.0);
    // Must come before the getter is called: the attribute is missing at first, and asking
    // blendModeOfContent both answers -1 and stores it, as the line after the call shows.
    EXPECT_FALSE(content->attribute(KPLTextFrameBlendModeAttribute).isValid());
    EXPECT_EQ(textHandler().blendModeOfContent(content.get()).toLongLong(), -1);
    EXPECT_EQ(content->attribute(KPLTextFrameBlendModeAttribute).toLongLong(), -1);
    EXPECT_EQ(textHandler().hyphenationFactorOfContentPipe(*table->contentPipe()), 0.9f);
    ASSERT_EQ(columnsOf(frame).size(), 1);
    // A column's bounds start at the frame's own corner, not at its place on the page, so the 50
    // points of offset do not appear.
    EXPECT_EQ(columnsOf(frame)[0]->bounds(), Rect(0, 0, 300, 200));
    EXPECT_EQ(columnsOf(frame)[0]->associatedContentPipe(), table->contentPipe());
    EXPECT_EQ(columnsOf(frame)[0]->frameRepresentation(), frame);
    EXPECT_EQ(columnsOf(frame)[0]->globalIndex(), 0);
    // Text frames do not clip.
    EXPECT_FALSE(frame->checkRepresentationFlag(KPLRepresentationOutlineIsClippingPath));
    EXPECT_EQ(KPLTextFrameTypeHandler::textStoragesOfDocument(*scene.model).size(), 1);
}

// Observers of a frame's content and its columns read every observable key
// path, the pipe's included, when they change: linking two frames and
// typing into them logs nothing, and each key answers its value.
TEST(TextFrames, EveryObservableKeyOfContentAndColumnsAnswersWithoutALogLine)
{
    // Set up before the scene, so that log lines written while the document and the frames are
    // made are caught as well.
    testsupport::LogCapture logCapture;
    TextFrameScene scene;
    const auto first = scene.frame(0, Rect(40, 40, 240, 100), true);
    const auto second = scene.frame(0, Rect(40, 300, 240, 100), true);
    scene.link(first, second);
    scene.updateFlow();
    setText(first, chainText(80));
    // Plain pointers are enough here, as the scene keeps the objects alive. The columns are
    // collected after linking and typing, when they belong to the joint pipe.
    QList<platform::Object *> observed = {first->contentRepresentation().get(),
                                          second->contentRepresentation().get()};
    for (const auto &column : columnsOf(first))
        observed << column.get();
    for (platform::Object *object : observed) {
        const auto *observable = dynamic_cast<KPLObject *>(object);
        // The list of observable key paths is offered by KPLObject, so the object is cast once for
        // the list and the values are then read by key path.
        ASSERT_TRUE(observable);
        for (const QString &keyPath : observable->observableKeyPaths())
            object->valueForKeyPath(keyPath);
    }
    // Read before the checks below, so a line in this list comes from the scene or from reading
    // the key paths. A key that cannot be answered would show up here.
    const QStringList logged = logCapture.lines();
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    const auto pipe = first->contentRepresentation()->contentPipe();
    EXPECT_EQ(platform::objectFromVariant(
                  columnsOf(first)[0]->valueForKey(QStringLiteral("associatedContentPipe"))),
              pipe);
    // The value under the key is the second frame's content representation, the next member after
    // the first in the pipe's order.
    EXPECT_EQ(platform::objectFromVariant(
                  first->contentRepresentation()->valueForKey(QStringLiteral("nextInPipe"))),
              second->contentRepresentation());
}

TEST(TextFrames, ColumnCountsShareTheWidthOrGrowAFixedWidthFrame)
{
    struct Case
    {
        bool fixedWidth;
        quint64 requested, columns;
        double frameWidth, columnWidth;
    };
    // Columns and gutters of 12 share the frame. Without a fixed width the frame stays at 300 and
    // the columns shrink; with it the columns stay at 300 and the frame becomes 3 x 300 + 2 x 12 =
    // 924.
    const Case cases[] = {
        {false, 3, 3, 300, 92},  // (300 - 2 x 12) / 3
        {true, 3, 3, 924, 300},  // grows by 2 x (12 + 300)
        {false, 0, 1, 300, 300}, // a frame keeps one column
        {false, 1, 1, 300, 300},
    };
    for (const Case &c : cases) {
        // A new scene for each case, because a fixed width changes the frame itself.
        TextFrameScene scene;
        const auto frame = scene.frame(0, Rect(50, 50, 300, 200), true);
        const auto table = frame->contentRepresentation();
        if (c.fixedWidth)
            textHandler().setFlags(KPLTextFrameFixedColumnWidth, *table);
        // The fixed-width flag has to be set before this call, which reads it to decide whether
        // the frame or the columns give way.
        textHandler().setTextColumnNumber(*table, c.requested);
        EXPECT_EQ(textHandler().textColumnNumberOfContentRepresentation(*table), c.columns);
        EXPECT_NEAR(frame->pathBounds().width(), c.frameWidth, 1e-6) << c.requested;
        const auto columns = columnsOf(frame);
        ASSERT_EQ(quint64(columns.size()), c.columns);
        for (const auto &column : columns)
            EXPECT_NEAR(column->bounds().width(), c.columnWidth, 1e-6);
        // Columns and gutters are cells in turn, so n columns take 2n - 1 cells: 3 columns make 5,
        // and a single one makes 1.
        EXPECT_EQ(textHandler().textCellRectOfContentRepresentation(*table),
                  Rect(0, 0, double(2 * c.columns - 1), 1));
        // Back to one column: the table is one cell again.
        textHandler().setTextColumnNumber(*table, 1);
        // The gutter cells must go along with the columns, or the cell rectangle would stay wider
        // than 1.
        EXPECT_EQ(textHandler().textCellRectOfContentRepresentation(*table), Rect(0, 0, 1, 1));
        EXPECT_EQ(columnsOf(frame).size(), 1);
    }
}

TEST(TextFrames, NarrowingAFixedWidthFrameDropsColumnsButKeepsOne)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(50, 50, 200, 200), true);
    const auto table = frame->contentRepresentation();
    textHandler().setFlags(KPLTextFrameFixedColumnWidth, *table);
    textHandler().setTextColumnNumber(*table, 3);
    // With a fixed width of 200, three columns and two gutters make 624.
    EXPECT_NEAR(frame->pathBounds().width(), 3 * 200 + 2 * 12, 1e-6);
    // Narrower than two columns: the frame snaps to one column.
    frame->setPathBoundsKeepingPoint(4, KPLTransformMode::Carry, Rect(-150, -100, 300, 200));
    // Two columns would need 2 x 200 + 12 = 412, more than the 300 asked for, so one column fits.
    // The frame then takes that column's width and not the requested one.
    EXPECT_EQ(textHandler().textColumnNumberOfContentRepresentation(*table), 1u);
    EXPECT_NEAR(frame->pathBounds().width(), 200, 1e-6);
    // Ten points are narrower than even one column. The count stays at 1 instead of falling to 0,
    // so the text keeps a place to go.
    frame->setPathBoundsKeepingPoint(4, KPLTransformMode::Carry, Rect(-5, -100, 10, 200));
    EXPECT_EQ(textHandler().textColumnNumberOfContentRepresentation(*table), 1u);
    EXPECT_EQ(columnsOf(frame).size(), 1);
}

TEST(TextFrames, TextFlowsThroughAChainAcrossPagesAndAroundAWrapFrame)
{
    TextFrameScene scene;
    const auto first = scene.frame(0, Rect(40, 40, 240, 300), true);
    const auto second = scene.frame(0, Rect(40, 380, 400, 200), true);
    const auto third = scene.frame(1, Rect(40, 40, 240, 300), true);
    // Set before linking, so this frame brings both of its columns into the pipe: 1 + 2 + 1 give
    // the four containers expected below.
    textHandler().setTextColumnNumber(*second->contentRepresentation(), 2);
    scene.link(first, second);
    scene.link(first, third);
    // A picture in the middle of the first frame.
    scene.frame(0, Rect(110, 120, 100, 80), false);
    // The first column must know the picture before the text is laid out.
    scene.updateFlow();
    const QString text = chainText(300);
    setText(first, text);

    const auto pipe = first->contentRepresentation()->contentPipe();
    ASSERT_EQ(pipe->countOfPipedContentRepresentations(), 3);
    // Checks a frame on another page: linking across pages shares the storage as well.
    EXPECT_EQ(storageOf(third), storageOf(first));
    const auto containers =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
    ASSERT_EQ(containers.size(), 4);
    for (qsizetype i = 0; i < containers.size(); ++i) {
        // The global index counts columns through the whole pipe, not within one frame.
        EXPECT_EQ(containers[i]->globalIndex(), i);
        EXPECT_EQ(containers[i]->associatedContentPipe(), pipe);
    }
    // The pipe answers for its containers and members by index.
    EXPECT_EQ(pipe->textContainerRepresentations(), containers);
    EXPECT_EQ(pipe->numberOfTextContainerRepresentations(), 4);
    EXPECT_EQ(pipe->lastTextContainerRepresentation(), containers[3]);
    EXPECT_EQ(pipe->textContainerRepresentationAtIndex(2), containers[2]);
    // An index one past the end gives null, and a container that is not in the pipe gives
    // NotFound. Callers can ask without checking the range first.
    EXPECT_EQ(pipe->textContainerRepresentationAtIndex(4), nullptr);
    EXPECT_EQ(pipe->indexOfTextContainerRepresentation(containers[1].get()), 1);
    EXPECT_EQ(pipe->indexOfTextContainerRepresentation(nullptr), Range::NotFound);
    // The containers are handed over as 3, 1 and the answer is an index set, so the indexes come
    // back in ascending order.
    EXPECT_EQ(pipe->indexesOfTextContainerRepresentations({containers[3], containers[1]}).indexes(),
              (QList<qint64>{1, 3}));
    EXPECT_EQ(pipe->objectInPipedContentRepresentationsAtIndex(2), third->contentRepresentation());
    EXPECT_EQ(pipe->objectInPipedContentRepresentationsAtIndex(3), nullptr);
    // Indexes with a gap, to show that the members are picked one by one and not as a stretch.
    IndexSet firstAndLast(0);
    firstAndLast.add(2);
    EXPECT_EQ(pipe->pipedContentRepresentationsAtIndexes(firstAndLast),
              (QList<KPLContentRepresentationPtr>{first->contentRepresentation(),
                                                  third->contentRepresentation()}));
    // The first column knows the picture (and its own frame); the others
    // only their frame.
    EXPECT_EQ(containers[0]->flowAroundShapeDescriptors().size(), 2);
    EXPECT_FALSE(containers[0]->isSimpleRectangularTextContainer());
    // The picture lies over the first frame alone, so the last column keeps its plain rectangle.
    EXPECT_TRUE(containers[3]->isSimpleRectangularTextContainer());

    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe);
    ASSERT_TRUE(manager);
    // The ranges below depend on finished layout; asking for it in one go avoids reading
    // containers that are still unfilled.
    manager->ensureLayoutForAll();
    const QList<Range> shown = characterRangesOfContainers(*manager);
    ASSERT_EQ(shown.size(), 4);
    // Each container continues where the one before stopped; the text
    // reaches the third frame on the second page.
    EXPECT_EQ(shown[0].location, 0);
    for (int i = 1; i < 4; ++i) {
        // The container before must show something, or an unused column would pass the check on
        // the next line.
        EXPECT_GT(shown[i - 1].length, 0) << i;
        EXPECT_EQ(shown[i].location, shown[i - 1].location + shown[i - 1].length) << i;
    }
    EXPECT_GT(shown[3].length, 0);
    // The last container ends at the end of the text, so no character is left over after the
    // fourth column.
    EXPECT_EQ(shown[3].location + shown[3].length, text.size());

    // No line of the first column touches the picture (at 70..170 x 80..160
    // in the column); lines beside it have text on both sides.
    const Rect picture(70, 80, 100, 80);
    const Range glyphs = manager->glyphRangeForTextContainer(manager->textContainers()[0].get());
    int besideLeft = 0, besideRight = 0;
    // Goes from line fragment to line fragment: the query returns the glyph range of the fragment
    // that g is in, and g then moves to its end. A line beside the picture consists of two
    // fragments, one on either side.
    for (qint64 g = glyphs.location; g < glyphs.location + glyphs.length;) {
        Range line;
        const Rect used = manager->lineFragmentUsedRectForGlyphAtIndex(g, &line);
        // The picture is shrunk by half a point on each side, so text that just touches its edge
        // through rounding does not count as overlapping.
        EXPECT_FALSE(used.intersects(picture.insetBy(0.5, 0.5))) << g;
        // Counts just the fragments at the height of the picture; a comparison adds 1 when it
        // holds. A fragment to the left ends before x 70, one to the right begins after x 170.
        if (used.maxY() > picture.minY() && used.minY() < picture.maxY()) {
            besideLeft += used.maxX() <= picture.minX();
            besideRight += used.minX() >= picture.maxX();
        }
        g = line.location + line.length;
    }
    EXPECT_GT(besideLeft, 0);
    EXPECT_GT(besideRight, 0);
}

// Frames that join a chain as one change get their columns into the pipe
// and show the text exactly as frames linked one by one do.
TEST(TextFrames, FramesLinkedAsOneChangeFlowTheTextLikeFramesLinkedOneByOne)
{
    // Enough words to fill five columns, so that a column missing from the pipe would change the
    // ranges.
    const QString text = chainText(600);
    QList<QList<Range>> shownByWay;
    // Builds the same scene twice, first linked frame by frame and then by a single insertion, and
    // keeps the character ranges of both for the comparison at the end.
    for (const bool asOneChange : {false, true}) {
        SCOPED_TRACE(asOneChange);
        TextFrameScene scene;
        const std::array<KPLFrameRepresentationPtr, 4> frames{
            scene.frame(0, Rect(40, 40, 240, 200), true),
            scene.frame(0, Rect(40, 300, 240, 200), true),
            scene.frame(1, Rect(40, 40, 240, 200), true),
            scene.frame(1, Rect(40, 300, 240, 200), true)};
        // One frame with two columns makes the columns and the frames differ in number: 1 + 1 + 2
        // + 1 give five containers for four frames.
        textHandler().setTextColumnNumber(*frames[2]->contentRepresentation(), 2);
        const auto pipe = frames[0]->contentRepresentation()->contentPipe();
        if (asOneChange) {
            // Index 1 is the place behind the first frame, which is already a member of its own
            // pipe.
            pipe->insertContentRepresentations({frames[1]->contentRepresentation(),
                                                frames[2]->contentRepresentation(),
                                                frames[3]->contentRepresentation()},
                                               1);
        } else {
            for (int i = 1; i < 4; ++i)
                scene.link(frames[0], frames[i]);
        }
        scene.updateFlow();
        setText(frames[0], text);

        const auto containers =
            KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
        ASSERT_EQ(containers.size(), 5);
        for (qsizetype i = 0; i < containers.size(); ++i) {
            // Indexes must run on without a gap in both ways of linking; a column that joined late
            // would carry a wrong one.
            EXPECT_EQ(containers[i]->globalIndex(), i);
            EXPECT_EQ(containers[i]->associatedContentPipe(), pipe);
        }
        const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe);
        ASSERT_TRUE(manager);
        manager->ensureLayoutForAll();
        const QList<Range> shown = characterRangesOfContainers(*manager);
        ASSERT_EQ(shown.size(), 5);
        // Enough text for every column.
        EXPECT_GT(shown[4].length, 0);
        shownByWay << shown;
    }
    // Compares all five ranges, so a difference in one column is enough to fail. Entry 0 is the
    // chain linked one by one, entry 1 the one linked at once.
    EXPECT_EQ(shownByWay[1], shownByWay[0]);
}

TEST(TextFrames, PageNumberFieldsShowThePageOfTheirFrame)
{
    TextFrameScene scene;
    // Just 60 points high, so that the 80 words run over into the frame on the second page.
    const auto first = scene.frame(0, Rect(40, 40, 240, 60), true);
    const auto second = scene.frame(1, Rect(40, 40, 240, 300), true);
    scene.link(first, second);
    setText(first, chainText(20) + QStringLiteral("\n") + chainText(60));
    const auto storage = storageOf(first);
    // A page-number field at the start (first page) and at the end (second
    // page), and a page count.
    const auto insertField = [&](qint64 subType, qint64 index) {
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            QStringLiteral("VRNPageNumberTextGenerator"), subType, storage.get(), index,
            scene.model, {}, nullptr);
        EXPECT_TRUE(field);
        storage->insertAttributedString(*field, index);
        storage->fixReferencesInRange(Range(index, field->length()));
    };
    // The two fields at the end go in before the one at 0. Their places are read from the current
    // length, and the later insertion shifts both by five characters without harm.
    insertField(VRNPageNumberTextGenerator::PageNumber, storage->length());
    insertField(VRNPageNumberTextGenerator::PageCount, storage->length());
    insertField(VRNPageNumberTextGenerator::PageNumber, 0);
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *first->contentRepresentation()->contentPipe());
    manager->ensureLayoutForAll();
    // Position 1 is the first character of the field at 0. The expected glyphs are generated with
    // the same attributes, so font differences cannot cause a mismatch.
    const QVariantMap attributes = storage->attributesAtIndex(1, nullptr);
    const auto shownAt = [&](qint64 fieldIndex) {
        QList<quint32> glyphs;
        // The storage keeps four placeholder characters behind the attachment; the number is seen
        // in the glyphs that layout puts in their place, not in the string.
        for (qint64 i = 1; i <= 4; ++i)
            glyphs << manager->glyphAtIndex(manager->glyphIndexForCharacterAtIndex(fieldIndex + i));
        return glyphs;
    };
    const auto expected = [&](const QString &number) {
        QList<quint32> glyphs =
            VRNATSTypesetter::generateGlyphsForPageNumberingString(number, attributes);
        // A number has fewer digits than the four places, so the rest must be null glyphs. On page
        // 2 that is one digit and three null glyphs.
        while (glyphs.size() < 4)
            glyphs << NullGlyph;
        return glyphs;
    };
    // The number shown is the page's index from 0 plus this offset, while the page count is not
    // shifted.
    const qint64 offset = scene.layout->pageIndexOffset();
    EXPECT_EQ(shownAt(0), expected(QString::number(0 + offset)));
    // Each field takes five characters, so the last two begin at 10 and 5 before the end.
    EXPECT_EQ(shownAt(storage->length() - 10), expected(QString::number(1 + offset)));
    EXPECT_EQ(shownAt(storage->length() - 5), expected(QStringLiteral("2")));
    // A frame of a master page shows placeholders.
    const auto master =
        std::static_pointer_cast<KPLPageLayoutManager>(scene.model->masterPageManager())
            ->pageContainerRepresentationAtIndex(0)
            ->pageContainer();
    // Placed by spread coordinates, because the page helpers of the scene look just at the layout
    // pages and not at master pages.
    const auto onMaster = scene.frameOnSpread(master, Rect(40, 40, 240, 100), true);
    setText(onMaster, QStringLiteral("Page "));
    const auto masterStorage = storageOf(onMaster);
    const auto insertMasterField = [&](qint64 subType) {
        const qint64 index = masterStorage->length();
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            QStringLiteral("VRNPageNumberTextGenerator"), subType, masterStorage.get(), index,
            scene.model, {}, nullptr);
        ASSERT_TRUE(field);
        masterStorage->insertAttributedString(*field, index);
        masterStorage->fixReferencesInRange(Range(index, field->length()));
    };
    insertMasterField(VRNPageNumberTextGenerator::PageNumber);
    insertMasterField(VRNPageNumberTextGenerator::PageCount);
    const auto masterManager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *onMaster->contentRepresentation()->contentPipe());
    masterManager->ensureLayoutForAll();
    // The same reading as above, but from the layout manager of the master page's own pipe.
    const auto masterShownAt = [&](qint64 fieldIndex) {
        QList<quint32> glyphs;
        for (qint64 i = 1; i <= 4; ++i)
            glyphs << masterManager->glyphAtIndex(
                masterManager->glyphIndexForCharacterAtIndex(fieldIndex + i));
        return glyphs;
    };
    // "Page " has 5 characters, so the first field is at 5 and the second at 10. Placeholders of
    // three signs are padded with one null glyph.
    EXPECT_EQ(masterShownAt(5), expected(QStringLiteral("###")));
    EXPECT_EQ(masterShownAt(10), expected(QStringLiteral("#!#")));

    // The field's frame lies on the second page.
    EXPECT_EQ(manager->textContainerForGlyphAtIndex(manager->numberOfGlyphs() - 1),
              manager->textContainers().back().get());

    // The pages a character lies on, by the page sequence asked.
    const auto pagesOf = [&](VRNTextStorage &text, qint64 index, const KPLObjectPtr &pages) {
        // The caller names the page sequence, layout or master pages, and gets page indexes from 0
        // without the offset.
        return VRNLayoutManager::pageIndicesForCharIndex(
            text, index, *std::static_pointer_cast<KPLPageLayoutManager>(pages));
    };
    EXPECT_EQ(pagesOf(*storage, 0, scene.layout), QList<qint64>{0});
    EXPECT_EQ(pagesOf(*storage, storage->length() - 1, scene.layout), QList<qint64>{1});
    // The text stands on a master page, so among the layout pages there is no page to report, and
    // the list is empty rather than an error.
    EXPECT_TRUE(pagesOf(*masterStorage, 0, scene.layout).isEmpty());
    EXPECT_EQ(pagesOf(*masterStorage, 0, scene.model->masterPageManager()), QList<qint64>{0});
}

// Page-number fields in a chain of one frame per page of a facing-pages
// document numbered from 8 (numbers of one and of two digits) show the page
// of the line they stand on: at a paragraph's start, and in paragraphs
// begun on an earlier page, also two fields of one paragraph on two pages.
// Text put in before them moves them to other pages, and they follow.
TEST(TextFrames, PageNumberFieldsShowThePageOfTheirLineWhereverTheirParagraphBegan)
{
    TextFrameScene scene(5, true);
    ASSERT_TRUE(scene.layout->doublePages());
    // The five pages are numbered 8 to 12, which puts the step from one digit to two between the
    // second and the third page.
    const qint64 offset = 8;
    scene.layout->setPageIndexOffset(offset);
    std::vector<KPLFrameRepresentationPtr> frames;
    // One frame on each page, linked in page order. The index of a container is therefore also the
    // index of its page, and the checks below use it that way.
    for (int p = 0; p < 5; ++p) {
        frames.push_back(scene.frame(p, Rect(40, 40, 240, 110), true));
        if (p > 0)
            scene.link(frames.front(), frames.back());
    }
    // Paragraphs of 100 words run over more than one frame.
    QString text = chainText(500);
    // Moves the paragraph breaks from every 60th word to every 100th. Each separator ends one
    // word, so they are counted: number 60 turns from a line break into a space, number 100 from a
    // space into a line break.
    for (qsizetype i = 0, words = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\n'))
            text[i] = ++words % 100 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    setText(frames.front(), text);
    const auto storage = storageOf(frames.front());
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *frames.front()->contentRepresentation()->contentPipe());
    ASSERT_TRUE(manager);
    manager->ensureLayoutForAll();
    // A reference to the manager's own list, so it stays right when layout is done again after the
    // text changed.
    const auto &containers = manager->textContainers();
    ASSERT_EQ(containers.size(), 5u);
    // Finds the container through the character's glyph and compares addresses. The answer -1
    // means that the character is in none of them.
    const auto containerIndexOfCharacter = [&](qint64 index) {
        const TextContainer *container =
            manager->textContainerForGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(index));
        for (std::size_t i = 0; i < containers.size(); ++i)
            if (containers[i].get() == container)
                return qint64(i);
        return qint64(-1);
    };
    const QString string = storage->string();
    const auto paragraphStart = [&](qint64 index) {
        return storage->paragraphRangeForRange(Range(index, 0)).location;
    };
    // The start of the second word of the container's first line, and of
    // the line before its last.
    const auto secondWordOfContainer = [&](int container) {
        // From the container's first character the next space is looked for, and the field goes
        // right behind it. The place is then on the container's first line and not at its edge.
        const Range glyphs = manager->glyphRangeForTextContainer(containers[container].get());
        const qint64 first = manager->characterIndexForGlyphAtIndex(glyphs.location);
        return string.indexOf(QLatin1Char(' '), first) + 1;
    };
    const auto lateWordOfContainer = [&](int container) {
        const Range glyphs = manager->glyphRangeForTextContainer(containers[container].get());
        // The last glyph gives the last line, and the glyph before that line's start gives the
        // line above it. The container must hold at least two lines. Staying off the last line
        // leaves room for the field to push words on.
        Range lastLine, lineBefore;
        manager->lineFragmentRectForGlyphAtIndex(glyphs.max() - 1, &lastLine);
        manager->lineFragmentRectForGlyphAtIndex(lastLine.location - 1, &lineBefore);
        const qint64 first = manager->characterIndexForGlyphAtIndex(lineBefore.location);
        return string.indexOf(QLatin1Char(' '), first) + 1;
    };
    struct Case
    {
        const char *name;
        qint64 index;
        qint64 container; // where the field goes
    };
    // The first line break ends the first paragraph, so the next character begins the second.
    const qint64 secondParagraph = string.indexOf(QLatin1Char('\n')) + 1;
    std::vector<Case> cases{
        {"at the start of the second paragraph", secondParagraph,
         containerIndexOfCharacter(secondParagraph)},
        {"on page 1 before its paragraph goes on to page 2", lateWordOfContainer(0), 0},
        {"on page 2 in a paragraph begun on page 1", secondWordOfContainer(1), 1},
        {"on page 3 before its paragraph goes on to page 4", lateWordOfContainer(2), 2},
        {"on page 4 in a paragraph begun on page 3", secondWordOfContainer(3), 3},
    };
    // The text breaks where the cases need.
    ASSERT_EQ(paragraphStart(cases[1].index), paragraphStart(cases[2].index));
    // These checks name the cases by their place in the list, so they have to come before the list
    // is sorted.
    ASSERT_EQ(containerIndexOfCharacter(paragraphStart(cases[2].index)), 0);
    ASSERT_EQ(paragraphStart(cases[3].index), paragraphStart(cases[4].index));
    ASSERT_EQ(containerIndexOfCharacter(paragraphStart(cases[4].index)), 2);
    // In text order, as the fields are found.
    std::sort(cases.begin(), cases.end(),
              [](const Case &a, const Case &b) { return a.index < b.index; });
    // Taken while the text is still plain, so that the lines put in later get the attributes of
    // the body text and not those of a field.
    const QVariantMap textAttributes = storage->attributesAtIndex(0, nullptr);
    // Put in from the last (so the indexes stay good), each laid out before
    // the next is put in, as when they are typed: a field comes before
    // others of its paragraph already showing their numbers.
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        // The field takes the attributes of the text at its place, so its digits are set in the
        // same font as the words around it.
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            QStringLiteral("VRNPageNumberTextGenerator"), VRNPageNumberTextGenerator::PageNumber,
            storage.get(), c->index, scene.model, storage->attributesAtIndex(c->index, nullptr),
            nullptr);
        ASSERT_TRUE(field);
        storage->insertAttributedString(*field, c->index);
        storage->fixReferencesInRange(Range(c->index, field->length()));
        // Layout is brought up to date after each insertion, so that the next field meets numbers
        // already set and has to renew what comes after it.
        manager->ensureLayoutForAll();
    }
    // Each field's attachment character and the container its number is in.
    const auto fieldsAndContainers = [&] {
        // The test changes the text between calls, so the layout is settled here before places are
        // read.
        manager->ensureLayoutForAll();
        QList<std::pair<qint64, qint64>> fields;
        for (qint64 i = 0; i < storage->length(); ++i)
            if (VRNSorvinaCore::handledAttachmentAtIndex(*storage, i))
                fields << std::pair{i, containerIndexOfCharacter(i + 1)};
        return fields;
    };
    const auto expectNumbersOfTheirPages = [&](const QList<std::pair<qint64, qint64>> &fields) {
        ASSERT_EQ(fields.size(), qsizetype(cases.size()));
        for (const auto &[field, container] : fields) {
            ASSERT_GE(container, 0);
            // A field in the third container must show 2 + 8 = 10, its container's index plus the
            // offset.
            const QString number = QString::number(container + offset);
            QList<quint32> shown, expected = VRNATSTypesetter::generateGlyphsForPageNumberingString(
                                      number, storage->attributesAtIndex(field + 1, nullptr));
            while (expected.size() < 4)
                expected << NullGlyph;
            // Reads the four glyphs behind the attachment and compares them with the digits padded
            // by null glyphs, so leftovers of an earlier, longer number would be seen.
            for (qint64 i = 1; i <= 4; ++i)
                shown << manager->glyphAtIndex(manager->glyphIndexForCharacterAtIndex(field + i));
            EXPECT_EQ(shown, expected)
                << "field at " << field << " on page " << number.toStdString();
        }
    };
    const auto placed = fieldsAndContainers();
    // The fields are where the cases put them.
    ASSERT_EQ(placed.size(), qsizetype(cases.size()));
    for (qsizetype f = 0; f < placed.size(); ++f)
        EXPECT_EQ(placed[f].second, cases[std::size_t(f)].container) << cases[std::size_t(f)].name;
    expectNumbersOfTheirPages(placed);

    // Lines put in before them move the fields on.
    const QString before = chainText(30) + QStringLiteral("\n");
    // An empty range at 0 makes this a plain insertion in front of the first paragraph.
    storage->replaceCharactersInRange(Range(0, 0), AttributedString(before, textAttributes));
    const auto moved = fieldsAndContainers();
    expectNumbersOfTheirPages(moved);
    ASSERT_EQ(moved.size(), placed.size());
    // At least one field must have changed its page; otherwise the numbers would be right without
    // having followed anything.
    bool anotherPage = false;
    for (qsizetype f = 0; f < moved.size(); ++f)
        anotherPage = anotherPage || moved[f].second != placed[f].second;
    EXPECT_TRUE(anotherPage);
    // And back where they were once those lines are gone.
    storage->replaceCharactersInRange(Range(0, before.size()), QString());
    // Compares indexes as well as containers, so neither the text nor the line breaks may have
    // kept a trace of the lines.
    EXPECT_EQ(fieldsAndContainers(), placed);
    expectNumbersOfTheirPages(placed);
}

// The layout manager regenerates the fields of one generator (and subtype),
// or all of them; undoably, as one undo step.
TEST(TextFrames, LayoutManagerRegeneratesFieldsOfAGeneratorAsOneUndoStep)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 300, 100), true);
    setText(frame, QStringLiteral("Page "));
    const auto storage = storageOf(frame);
    // Appends a field and returns the index of its attachment character: 5 for the page number and
    // 10 for the count.
    const auto insertField = [&](qint64 subType) {
        const qint64 index = storage->length();
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            QStringLiteral("VRNPageNumberTextGenerator"), subType, storage.get(), index,
            scene.model, {}, nullptr);
        EXPECT_TRUE(field);
        storage->insertAttributedString(*field, index);
        storage->fixReferencesInRange(Range(index, field->length()));
        return index;
    };
    const qint64 number = insertField(VRNPageNumberTextGenerator::PageNumber);
    const qint64 count = insertField(VRNPageNumberTextGenerator::PageCount);
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *frame->contentRepresentation()->contentPipe());
    // The text as generated, kept as the result that regenerating has to bring back.
    const QString fresh = storage->string();
    const auto contentsOf = [&](qint64 field) {
        return storage->stringFromRange(
            VRNSorvinaCore::rangeForTextFieldContentsAtIndex(*storage, field));
    };
    // Overwrites the generated text, so that a field which was regenerated can be told from one
    // that was left alone.
    storage->replaceContentsOfTextFieldAt(number, QStringLiteral("xx"));
    // Replacing four characters by two moved the second field from 10 to 8, so it is found again
    // by its attachment character instead of by the old index.
    const qint64 shiftedCount = storage->string().indexOf(QChar(AttachmentCharacter), number + 1);
    storage->replaceContentsOfTextFieldAt(shiftedCount, QStringLiteral("yy"));
    ASSERT_EQ(contentsOf(number), QStringLiteral("xx"));

    // Something that generates no field text is refused.
    coretests::ThreadErrorTracker tracker;
    const auto notAGenerator = create<Object>();
    manager->invalidateTextFieldsOfTextReplacementGenerator(notAGenerator.get(), 0, true);
    ASSERT_EQ(tracker->errors().size(), 1);
    EXPECT_EQ(contentsOf(number), QStringLiteral("xx"));

    const auto undo = scene.document->undoManager();
    // An empty undo stack is needed for the check that the regeneration added exactly one step.
    undo->removeAllActions();
    manager->invalidateTextFieldsOfTextReplacementGenerator(
        VRNPageNumberTextGenerator::sharedHandler().get(), VRNPageNumberTextGenerator::PageCount,
        true);
    // Just the page counts were asked for, so the number field still has the text that was written
    // over it.
    EXPECT_EQ(contentsOf(number), QStringLiteral("xx"));
    EXPECT_NE(contentsOf(storage->string().indexOf(QChar(AttachmentCharacter), number + 1)),
              QStringLiteral("yy"));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    // Nothing is left after a single undo, so changing the field took one step and not several.
    EXPECT_FALSE(undo->canUndo()) << "one undo step";

    // All fields, directly.
    undo->removeAllActions();
    manager->invalidateAllTextFields();
    // Both fields are generated again here, whatever text they held after the undo, and no undo
    // step is recorded for it.
    EXPECT_EQ(storage->string(), fresh);
    EXPECT_FALSE(undo->canUndo());
    (void)count;
}

TEST(TextFrames, ArchivedChainsReadBackWithTheirColumnsPipesAndWrap)
{
    TextFrameScene scene;
    const auto first = scene.frame(0, Rect(40, 40, 240, 300), true);
    const auto second = scene.frame(1, Rect(40, 40, 400, 300), true);
    // Two columns in the second frame give the chain three containers, so the archive has to keep
    // more than one per frame.
    textHandler().setTextColumnNumber(*second->contentRepresentation(), 2);
    scene.link(first, second);
    scene.frame(0, Rect(110, 120, 100, 80), false);
    scene.updateFlow();
    const QString text = chainText(500);
    setText(first, text);
    // The layout of the original is the yardstick for the one made from the archive.
    const auto before = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *first->contentRepresentation()->contentPipe());
    before->ensureLayoutForAll();

    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    Error error;
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, scene.document, &error));
    // Stops here if reading fails, with the error's own words, since everything below needs the
    // model that was read.
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    const auto storages = KPLTextFrameTypeHandler::textStoragesOfDocument(*read);
    // Two linked frames share one text; a second storage would mean that the link was lost on the
    // way.
    ASSERT_EQ(storages.size(), 1);
    EXPECT_EQ(storages[0]->string(), text);
    // The pipe of the read text, through the text contents of the read model.
    const auto contents = read->contentTypeForKey(KPLTextContentType)->allObjects();
    ASSERT_EQ(contents.size(), 1);
    // The scene's variables point to the original objects. In the model that was read, the pipe is
    // found as one of the owners of the single text content.
    std::shared_ptr<KPLContentPipe> pipe;
    for (const KPLObjectPtr &owner : contents[0]->owners())
        if (auto found = std::dynamic_pointer_cast<KPLContentPipe>(owner))
            pipe = found;
    ASSERT_TRUE(pipe);
    ASSERT_EQ(pipe->countOfPipedContentRepresentations(), 2);
    const auto containers =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe);
    ASSERT_EQ(containers.size(), 3);
    // The picture and the column's own frame, as before archiving; the wrap is there without a new
    // flow update on the model that was read.
    EXPECT_EQ(containers[0]->flowAroundShapeDescriptors().size(), 2);
    for (const auto &container : containers) {
        EXPECT_EQ(container->associatedContentPipe(), pipe);
        EXPECT_TRUE(container->frameRepresentation());
    }
    // A frame of 400 less one gutter of 12, shared by two columns: 388 / 2 = 194.
    EXPECT_EQ(containers[1]->bounds().size, Size(194, 300));
    const auto after = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe);
    after->ensureLayoutForAll();
    // Equal ranges mean that the font, the columns and the wrap came back exactly enough to break
    // the text at the same characters.
    EXPECT_EQ(characterRangesOfContainers(*after), characterRangesOfContainers(*before));
}

TEST(TextFrames, CuttingAChainMovesTheTextAfterTheFrameAndUndoJoinsItAgain)
{
    TextFrameScene scene;
    const auto [first, second, third] = scene.threeFrameChain();
    const QString text = chainText(400);
    setText(first, text);
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *first->contentRepresentation()->contentPipe());
    // The place of the cut depends on where the first frame's text ends, so the layout must be
    // finished before it is asked for.
    manager->ensureLayoutForAll();
    const qint64 cutIndex = KPLTextFrameTypeHandler::contentCutIndexForContentRepresentation(
        *first->contentRepresentation(), *manager, KPLContentCutAfter);
    // The cut has to fall inside the text, so that both sides get characters and the comparisons
    // below are not empty.
    ASSERT_GT(cutIndex, 0);
    ASSERT_LT(cutIndex, text.size());

    auto cut = create<VRNContentRepresentationCutPipeCmd>();
    // The index is handed to the command, which divides the text there; the frames behind the
    // first one leave its chain.
    cut->prepareToCutAfter(first->contentRepresentation(), cutIndex, nullptr, nullptr, nullptr);
    ASSERT_TRUE(runTextFrameCommand(scene.document, cut));
    EXPECT_EQ(storageOf(first)->string(), text.left(cutIndex));
    EXPECT_EQ(storageOf(second)->string(), text.mid(cutIndex));
    // The two frames behind the cut stay linked to each other and share the new storage.
    EXPECT_EQ(storageOf(third), storageOf(second));
    EXPECT_NE(storageOf(second), storageOf(first));
    const auto rest = second->contentRepresentation()->contentPipe();
    // The columns must follow their frame into the new pipe, or they would still name the chain
    // they were cut from.
    for (const auto &column : columnsOf(second))
        EXPECT_EQ(column->associatedContentPipe(), rest);

    scene.document->undoManager()->undo();
    EXPECT_EQ(storageOf(first)->string(), text);
    // After undo the pointers are equal again, not just the text: the frames are back on the
    // storage of the first one.
    EXPECT_EQ(storageOf(second), storageOf(first));
    EXPECT_EQ(storageOf(third), storageOf(first));
    EXPECT_EQ(columnsOf(third)[0]->associatedContentPipe(),
              first->contentRepresentation()->contentPipe());
}

// A cut gives the text after it copies of its style representations; undo
// and redo give the joined and the cut text back the very values they held,
// so that runs of one paragraph style share it again, byte for byte.
TEST(TextFrames, UndoingAndRedoingACutGivesTheTextItsOwnStyleRepresentations)
{
    TextFrameScene scene;
    const auto [first, second, third] = scene.threeFrameChain();
    const QString text = chainText(400);
    setText(first, text);
    const auto storage = storageOf(first);
    // One style object covers the whole text, and the font change below splits it into several
    // runs that share that object. An archive would differ if undo gave the runs separate copies.
    storage->setParagraphStyle(KPLObject::createForDocument<KPLTextParagraphStyle>(scene.model),
                               Range(0, storage->length()));
    const auto font = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 9);
    ASSERT_TRUE(font);
    storage->addAttribute(FontAttributeName, QVariant::fromValue(*font), Range(10, 20));
    // The setup must not be on the undo stack, so that the one undo further down takes back the
    // cut.
    scene.document->undoManager()->removeAllActions();
    const auto archive = [&] {
        return VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    };
    // The archive serves as a fingerprint of the document. It holds which objects are shared as
    // well as their values.
    const QByteArray before = archive();

    auto cut = create<VRNContentRepresentationCutPipeCmd>();
    // Cut at character 5, ahead of the run with the smaller font, so that run lies in the part
    // that gets a new storage.
    cut->prepareToCutAfter(first->contentRepresentation(), 5, nullptr, nullptr, nullptr);
    ASSERT_TRUE(runTextFrameCommand(scene.document, cut));
    EXPECT_EQ(storageOf(second)->string(), text.mid(5));
    const QByteArray after = archive();
    const auto undo = scene.document->undoManager();
    undo->undo();
    // The rejoined frame must have the very storage it had before, not one with equal text.
    EXPECT_EQ(storageOf(second), storage);
    // Compared inside EXPECT_TRUE, so a failure does not print two whole archives.
    EXPECT_TRUE(archive() == before);
    undo->redo();
    EXPECT_TRUE(archive() == after);
    // A second undo after the redo shows that redoing left the stored values fit for another
    // round.
    undo->undo();
    EXPECT_TRUE(archive() == before);
}

// Linking a text frame to a frame without content gives that frame a text
// content, which sets it up as a text frame; undo gives the frame back as
// it was, and the document byte for byte.
TEST(TextFrames, UndoingALinkToAnEmptyFrameGivesTheEmptyFrameBackAsItWas)
{
    TextFrameScene scene;
    const auto text = scene.frame(0, Rect(40, 40, 240, 200), true);
    setText(text, chainText(300));
    const auto empty = scene.frame(1, Rect(40, 40, 240, 300), false);
    // Made as a wrap frame by the helper; switching the wrap off leaves a plain empty frame that
    // does not touch the other text.
    empty->setContentFlowMode(KPLContentFlowNone);
    scene.updateFlow();
    scene.document->undoManager()->removeAllActions();
    // Becoming a text frame can change these flags, so they are noted now and compared after the
    // undo.
    const quint64 flags = empty->representationFlags();
    ASSERT_FALSE(empty->contentRepresentation());
    const auto archive = [&] {
        return VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    };
    const QByteArray before = archive();

    // The command is made from its class and prepared in the inner block with the text frame as
    // source and the empty one as target, all inside one undo step.
    ASSERT_TRUE(coretests::TestDomainScope::step(scene.document, [&](Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNShapeRepresentationsPipingCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *e) {
                return std::static_pointer_cast<VRNShapeRepresentationsPipingCmd>(command)
                    ->prepareWithSource(text, empty, e);
            },
            error);
    }));
    // The empty frame has been given a content representation by the command, and that one is in
    // the source's pipe.
    ASSERT_TRUE(empty->contentRepresentation());
    EXPECT_EQ(empty->contentRepresentation()->contentPipe(),
              text->contentRepresentation()->contentPipe());
    scene.updateFlow();

    scene.document->undoManager()->undo();
    // Before and after are both compared with the flow up to date, so a difference in the archive
    // is not just a pending update.
    scene.updateFlow();
    EXPECT_FALSE(empty->contentRepresentation());
    EXPECT_EQ(empty->representationFlags(), flags);
    EXPECT_FALSE(empty->contentInflowPath());
    EXPECT_TRUE(archive() == before);
}

// Restacking text frames and wrap frames leaves the spread's text-wrap
// registries as they were: undo gives back the document byte for byte, and
// redo the one the command made.
TEST(TextFrames, UndoingAndRedoingRestackingGivesBackTheTextWrapRegistries)
{
    // The four commands are all prepared as VRNStackingOrderCmd, so one body serves them and the
    // trace names the one that failed.
    const QList<const platform::Class *> classes = {
        &VRNSendBackwardCmd::staticClass(), &VRNSendToBackCmd::staticClass(),
        &VRNBringForwardCmd::staticClass(), &VRNBringToFrontCmd::staticClass()};
    for (const platform::Class *cls : classes) {
        SCOPED_TRACE(cls->name().toStdString());
        TextFrameScene scene;
        QList<KPLRepresentationPtr> frames;
        // Even frames hold text and odd ones are wrapped around, which gives the two and two
        // checked below. Each is moved by (30, 40) from the one before and measures 200 x 120, so
        // neighbours overlap.
        for (int i = 0; i < 4; ++i)
            frames << scene.frame(0, Rect(40 + 30 * i, 40 + 40 * i, 200, 120), i % 2 == 0);
        scene.updateFlow();
        scene.document->undoManager()->removeAllActions();
        const auto registry = scene.spreadOf(0)->contentFlowRegistry();
        // Copies of the two lists as they stand before the command; the order of the entries
        // counts as well as their number.
        const auto wraps = registry->framesToFlowAround()->objects();
        const auto texts = registry->framesWithFlowableContent()->objects();
        ASSERT_EQ(wraps.size(), 2);
        ASSERT_EQ(texts.size(), 2);
        const auto archive = [&] {
            return VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
        };
        const QByteArray before = archive();

        ASSERT_TRUE(coretests::TestDomainScope::step(scene.document, [&](Error *error) {
            return VRNAppKit::createAndProcessCommandOfClass(
                *cls,
                [&](const VRNCommandPtr &command, Error *e) {
                    // The middle two of the four frames, one of each kind, so there is a frame to
                    // pass in both directions.
                    return std::static_pointer_cast<VRNStackingOrderCmd>(command)
                        ->prepareWithSubRepresentations({frames[1], frames[2]}, e);
                },
                error);
        }));
        scene.updateFlow();
        const QByteArray after = archive();
        // Restacking must have changed the document, or undo would have nothing to prove.
        ASSERT_NE(after, before);
        // A second round catches state that survives one undo and redo but is worn out by it.
        for (int round = 0; round < 2; ++round) {
            scene.document->undoManager()->undo();
            scene.updateFlow();
            EXPECT_TRUE(registry->framesToFlowAround()->objects() == wraps) << round;
            EXPECT_TRUE(registry->framesWithFlowableContent()->objects() == texts) << round;
            EXPECT_TRUE(archive() == before) << round;
            scene.document->undoManager()->redo();
            scene.updateFlow();
            EXPECT_TRUE(archive() == after) << round;
        }
    }
}

TEST(TextFrames, SplittingAndMergingPipesMovesTheCharacters)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 240, 200), true);
    setText(frame, QStringLiteral("Hello world"));
    const auto pipe = frame->contentRepresentation()->contentPipe();
    std::shared_ptr<KPLContentPipe> left, right;
    // The pipe itself goes on as the left part with the first 5 characters, and a new pipe takes
    // the remaining ones, the space included.
    ASSERT_TRUE(textHandler().splitContentPipe(pipe, 5, &left, &right, 0, nullptr));
    EXPECT_EQ(left, pipe);
    EXPECT_EQ(storageOf(frame)->string(), QStringLiteral("Hello"));
    EXPECT_EQ(textHandler().textStorageOfContent(right->content().get())->string(),
              QStringLiteral(" world"));
    qint64 cutIndex = -1;
    // The merge keeps the left pipe and reports the index where the two texts were joined, which
    // is the place to split them again.
    EXPECT_EQ(textHandler().mergeContentPipe(left, right, &cutIndex, nullptr), left);
    EXPECT_EQ(cutIndex, 5);
    EXPECT_EQ(storageOf(frame)->string(), QStringLiteral("Hello world"));

    // Without a cut the text stays whole on the preferred side.
    ASSERT_TRUE(textHandler().splitContentPipe(pipe, Range::NotFound, &left, &right, 0, nullptr));
    // The original pipe keeps the text, and the other side gets a storage of length 0 rather than
    // none.
    EXPECT_EQ(left, pipe);
    EXPECT_EQ(textHandler().textStorageOfContent(right->content().get())->length(), 0);
    // Data of another kind cannot become a sub-content's text.
    Error error;
    // A number is not text, so no sub-content is made and the reason comes back in the error.
    EXPECT_FALSE(KPLContent::subContentOfContent(pipe->content().get(), QVariant(42), &error));
    EXPECT_FALSE(error.isNull());
}

TEST(TextFrames, RemovingTheMiddleFrameOfAChainKeepsAllTheText)
{
    TextFrameScene scene;
    const auto [first, second, third] = scene.threeFrameChain();
    const QString text = chainText(150);
    setText(first, text);
    auto remove = create<VRNContentRepresentationRemoveFromPipeCmd>();
    // The command needs the member and the pipe it leaves; the pipe is read from the first frame,
    // which stays in it.
    remove->prepareWithContentRepresentation(second->contentRepresentation(),
                                             first->contentRepresentation()->contentPipe(),
                                             scene.document, nullptr);
    ASSERT_TRUE(runTextFrameCommand(scene.document, remove));
    const auto pipe = first->contentRepresentation()->contentPipe();
    EXPECT_EQ(pipe->countOfPipedContentRepresentations(), 2);
    // Removing a frame takes away a place to show text, not the text itself.
    EXPECT_EQ(storageOf(first)->string(), text);
    EXPECT_EQ(storageOf(third), storageOf(first));
    // The removed frame's column is on another pipe now, so it no longer shows a part of the
    // chain.
    EXPECT_NE(columnsOf(second)[0]->associatedContentPipe(), pipe);
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe);
    manager->ensureLayoutForAll();
    EXPECT_EQ(manager->textContainers().size(), 2u);
    // The first character without layout is the one past the end, so the two frames left can hold
    // all 150 words.
    EXPECT_EQ(manager->firstUnlaidCharacterIndex(), text.size());
}

namespace {

// Six linked frames over three pages and a frame with a text of its own;
// each step one undo step: an edit of a frame's text, a cut or a link.
struct EditsAmongCuts
{
    EditsAmongCuts() : scene(3)
    {
        // Frames 0 to 5 stand in pairs on pages 0, 1 and 2: i / 2 gives the page, and i % 2 puts
        // them at a height of 40 or 340.
        for (int i = 0; i < 6; ++i)
            frames.push_back(scene.frame(i / 2, Rect(40, 40 + 300 * (i % 2), 240, 200), true));
        for (int i = 1; i < 6; ++i)
            scene.link(frames[0], frames[i]);
        // Frame 6 is not linked. It has a pipe of its own that the cases can join to the chain.
        frames.push_back(scene.frame(2, Rect(300, 40, 200, 200), true));
        setText(frames[0], chainText(120));
        setText(frames[6], QStringLiteral("A text of its own."));
        // Building the fixture must not be undoable, so that the undo steps match the steps of a
        // case one to one.
        scene.document->undoManager()->removeAllActions();
    }

    bool step(const std::function<bool()> &work)
    {
        return coretests::TestDomainScope::step(scene.document, [&](Error *) { return work(); });
    }
    // Replaces length characters at from (negative: from the end) of the
    // frame's text.
    bool edit(int frame, qint64 from, qint64 length, const QString &by)
    {
        // Positions count in the text of the whole chain that the frame belongs to, not in the
        // part it shows. With from = -40 and 500 characters the change begins at 460. The storage
        // is looked up now, because earlier cuts and links may have exchanged it.
        return step([&] {
            const auto storage = storageOf(frames[frame]);
            const qint64 at = from < 0 ? storage->length() + from : from;
            // Goes through the undoable replacement and not through the storage directly, since
            // the undo manager has to know of the edit.
            VRNTextStorageUndoables::replaceCharacters(*scene.document, storage, Range(at, length),
                                                       by);
            return true;
        });
    }
    // Without an index the text is not divided and goes to one side whole. For a cut before a
    // frame, the cases below leave backPiping false where the text stays and set it where the text
    // moves.
    bool cut(int frame, bool after, bool backPiping = false, qint64 index = Range::NotFound)
    {
        auto command = create<VRNContentRepresentationCutPipeCmd>();
        const auto at = frames[frame]->contentRepresentation();
        if (after)
            command->prepareToCutAfter(at, index, nullptr, nullptr, nullptr);
        else
            command->prepareToCutBefore(at, index, nullptr, nullptr, backPiping, nullptr);
        return runTextFrameCommand(scene.document, command);
    }
    // Joins the chain of the one frame with that of the other as a command, unlike the scene's own
    // link, which calls the pipe directly.
    bool link(int from, int to)
    {
        auto command = create<VRNContentRepresentationsPipingCmd>();
        command->prepareWithSource(frames[from]->contentRepresentation(),
                                   frames[to]->contentRepresentation(), nullptr);
        return runTextFrameCommand(scene.document, command);
    }

    // Each chain as its frames and its text: "0-1-2=text".
    QStringList chains() const
    {
        QStringList result;
        // A chain is written down at the first of its frames and skipped at the others, so it
        // appears once however many frames it has.
        QSet<const KPLContentPipe *> seen;
        for (const auto &frame : frames) {
            const auto pipe = frame->contentRepresentation()->contentPipe();
            if (seen.contains(pipe.get()))
                continue;
            seen.insert(pipe.get());
            QStringList members;
            // Members are listed in the pipe's order, not in that of the frames, so a wrong order
            // after an undo is seen. At the start the result is "0-1-2-3-4-5=" with the chain's
            // text, and "6=A text of its own.".
            for (const auto &member : pipe->pipedContentRepresentations())
                for (size_t i = 0; i < frames.size(); ++i)
                    if (frames[i]->contentRepresentation() == member)
                        members << QString::number(i);
            result << members.join(u'-') + u'=' + storageOf(frame)->string();
        }
        return result;
    }
    // Declared before the frames, so that the constructor has the scene when it fills them and the
    // frames are let go first.
    TextFrameScene scene;
    std::vector<KPLFrameRepresentationPtr> frames;
};

} // namespace

TEST(TextFrames, EditsUndoAndRedoOnTheirOwnCharactersWhateverCutsAndLinksCameBetween)
{
    using Steps = std::function<bool(EditsAmongCuts &)>;
    // A case is a name and its steps. Edits remember positions while cuts and links move
    // characters to other storages, so each case mixes both kinds in a different order.
    const QList<std::pair<const char *, QList<Steps>>> cases = {
        {"a replacement near the end, then a cut before the sixth frame keeping the text",
         {[](auto &s) { return s.edit(5, -40, 4, QStringLiteral("eleven char")); },
          [](auto &s) { return s.cut(5, false); }}},
        {"a replacement, then a cut before the sixth frame moving the text",
         {[](auto &s) { return s.edit(5, -40, 4, QStringLiteral("eleven char")); },
          [](auto &s) { return s.cut(5, false, true); }}},
        {"a cut after the fifth frame, then a word typed into the sixth",
         {[](auto &s) { return s.cut(4, true); },
          [](auto &s) { return s.edit(5, 0, 0, QStringLiteral("Word ")); }}},
        {"a cut moving the text, a word typed into the first frame, then a relink",
         {[](auto &s) { return s.cut(3, false, true); },
          [](auto &s) { return s.edit(0, 0, 0, QStringLiteral("Lead ")); },
          [](auto &s) { return s.edit(3, 5, 10, QString()); },
          [](auto &s) { return s.link(2, 3); }}},
        {"a cut dividing the text, edits on both sides, then a relink",
         {[](auto &s) { return s.cut(1, true, false, 200); },
          [](auto &s) { return s.edit(0, -3, 3, QStringLiteral("end")); },
          [](auto &s) { return s.edit(2, 0, 2, QStringLiteral("start")); },
          [](auto &s) { return s.link(1, 2); }, [](auto &s) { return s.cut(3, false, true); }}},
        {"an edit of a single frame's text, then a link into it and an edit across the seam",
         {[](auto &s) { return s.edit(6, 2, 4, QStringLiteral("story")); },
          [](auto &s) { return s.cut(5, false); }, [](auto &s) { return s.link(4, 6); },
          [](auto &s) { return s.edit(6, -30, 25, QStringLiteral("joined")); }}},
    };
    for (const auto &[name, steps] : cases) {
        EditsAmongCuts s;
        // The state before the first step is entry 0, so entry i is the state after step i.
        // Undoing step i must give entry i - 1, and redoing it entry i again.
        QList<QStringList> texts{s.chains()};
        for (const Steps &step : steps) {
            ASSERT_TRUE(step(s)) << name;
            texts << s.chains();
        }
        // Noted after the last step. Equal text in another storage would pass the comparison of
        // chains, so the pointers are kept to be compared at the end.
        std::vector<std::shared_ptr<VRNTextStorage>> storages;
        for (const auto &frame : s.frames)
            storages.push_back(storageOf(frame));
        const auto undo = s.scene.document->undoManager();
        for (qsizetype i = steps.size(); i > 0; --i) {
            undo->undo();
            EXPECT_EQ(s.chains(), texts[i - 1]) << name << ", undo " << i;
        }
        for (qsizetype i = 1; i <= steps.size(); ++i) {
            undo->redo();
            EXPECT_EQ(s.chains(), texts[i]) << name << ", redo " << i;
        }
        // The chains hold the same storages as when the steps were first done.
        for (size_t i = 0; i < s.frames.size(); ++i)
            EXPECT_EQ(storageOf(s.frames[i]), storages[i]) << name << ", frame " << i;
    }
}

TEST(TextFrames, InspectorSettingsAreUndoableCommands)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 300, 200), true);
    auto controller = create<KPLFrameController>();
    // The controller stands for what an inspector reads and sets: values go in and out by key, not
    // through the frame.
    controller->initForRepresentation(frame);
    EXPECT_EQ(controller->valueForKey(QStringLiteral("textColumnNumber")).toULongLong(), 1u);
    EXPECT_FALSE(controller->valueForKey(QStringLiteral("isMultiColumnTextFrame")).toBool());

    // Sets one value by its key as one undo step, so that a single undo afterwards takes back just
    // that setting.
    const auto set = [&](KPLFrameController &target, const QVariant &value, const char *key) {
        coretests::TestDomainScope::step(scene.document, [&](Error *) {
            target.setValueForKey(value, QString::fromLatin1(key));
            return true;
        });
    };
    set(*controller, 3, "textColumnNumber");
    EXPECT_EQ(controller->valueForKey(QStringLiteral("textColumnNumber")).toULongLong(), 3u);
    EXPECT_TRUE(controller->valueForKey(QStringLiteral("isMultiColumnTextFrame")).toBool());
    // Three columns and two gutters of 12 in a frame of 300: (300 - 24) / 3 = 92.
    EXPECT_NEAR(controller->valueForKey(QStringLiteral("textColumnWidth")).toDouble(), 92, 1e-6);
    scene.document->undoManager()->undo();
    EXPECT_EQ(controller->valueForKey(QStringLiteral("textColumnNumber")).toULongLong(), 1u);

    // Set directly on the frame with four different values, so that a change to the wrong side
    // would be seen.
    frame->setContentInflowDistances(Rect(1, 2, 3, 4));
    set(*controller, 5.0, "leftContentInflowDistance");
    // The left distance is the first of the four; the other three must keep their values.
    EXPECT_EQ(frame->contentInflowDistances(), Rect(5, 2, 3, 4));
    scene.document->undoManager()->undo();
    EXPECT_EQ(frame->contentInflowDistances(), Rect(1, 2, 3, 4));

    // A picture over the frame shapes its text until the frame stops flowing
    // around others.
    scene.frame(0, Rect(100, 100, 60, 60), false);
    scene.updateFlow();
    // The picture and the frame's own shape.
    EXPECT_EQ(columnsOf(frame)[0]->flowAroundShapeDescriptors().size(), 2);
    set(*controller, true, "doNotFlowAround");
    EXPECT_TRUE(controller->valueForKey(QStringLiteral("doNotFlowAround")).toBool());
    scene.updateFlow();
    // Just the frame's own shape is left after the flow was updated; the picture still lies over
    // the frame but is passed over.
    EXPECT_EQ(columnsOf(frame)[0]->flowAroundShapeDescriptors().size(), 1);
    EXPECT_FALSE(textHandler().hasFlowableContent(frame.get()));
    // Without a frame the answer is true, so just a frame that was told not to flow around others
    // answers false.
    EXPECT_TRUE(textHandler().hasFlowableContent(nullptr));

    // A frame of another kind answers the neutral values and ignores setters.
    const auto picture = scene.frame(0, Rect(400, 40, 50, 50), false);
    auto other = create<KPLFrameController>();
    other->initForRepresentation(picture);
    set(*other, true, "doNotFlowAround");
    EXPECT_FALSE(other->valueForKey(QStringLiteral("doNotFlowAround")).toBool());
    EXPECT_FALSE(other->valueForKey(QStringLiteral("isMultiColumnTextFrame")).toBool());
}

TEST(TextFrames, TextComesInAsDataOfTextTypesOnly)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 240, 200), true);
    const auto content = frame->contentRepresentation()->content();
    const QString line = QStringLiteral("Gr\u00fc\u00dfe \u4e16\u754c");
    // The string's own code units are taken as they lie in memory, two bytes each. The two bytes
    // put in front mark them as little-endian, which fits a little-endian machine.
    QByteArray utf16(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    utf16.prepend("\xff\xfe", 2);
    ASSERT_TRUE(textHandler().setContentData(utf16, QStringLiteral("public.utf16-plain-text"), {},
                                             content.get(), nullptr));
    EXPECT_EQ(storageOf(frame)->string(), line);
    // Plain text carries no style, so the tab stops found here were supplied when the data was
    // read in.
    const auto style = storageOf(frame)
                           ->attributesAtIndex(0, nullptr)
                           .value(ParagraphStyleAttributeName)
                           .value<ParagraphStyle>();
    ASSERT_EQ(style.tabStops.size(), 12);
    EXPECT_EQ(style.tabStops[1].location, 72);

    // A type that is not taken must be refused before the old text is removed; the line stays as
    // it was.
    EXPECT_FALSE(textHandler().setContentData(QByteArray("<p>x</p>"), QStringLiteral("public.html"),
                                              {}, content.get(), nullptr));
    EXPECT_EQ(storageOf(frame)->string(), line);
    Error error;
    // A value that is not data is refused too, even with no type named.
    EXPECT_FALSE(textHandler().setContentData(QVariant(3), QString(), {}, content.get(), &error));
    // Empty data is no failure: it succeeds and clears the text.
    EXPECT_TRUE(textHandler().setContentData({}, QString(), {}, content.get(), nullptr));
    EXPECT_EQ(storageOf(frame)->length(), 0);

    // Rich text out as RTF, and back in through our reader and unrtf.
    const auto face = [](const char *name) {
        return QVariant::fromValue(*Font::withPostScriptName(QString::fromLatin1(name), 12));
    };
    ParagraphStyle centred, right;
    centred.alignment = TextAlignment::Center;
    right.alignment = TextAlignment::Right;
    // "Bold" is at 0 to 3, "italic" at 5 to 10 and the Polish word at 12 to 15. The line break is
    // at 16, so "Right" takes 17 to 21. The ranges below follow from this.
    const QString rich = QStringLiteral("Bold italic \u0141\u00f3d\u017a\nRight");
    storageOf(frame)->replaceCharactersInRange(
        Range(0, storageOf(frame)->length()),
        AttributedString(rich, {{FontAttributeName, face("NimbusRoman-Regular")},
                                {ParagraphStyleAttributeName, QVariant::fromValue(centred)}}));
    storageOf(frame)->addAttribute(FontAttributeName, face("NimbusRoman-Bold"), Range(0, 4));
    storageOf(frame)->addAttribute(FontAttributeName, face("NimbusRoman-Italic"), Range(5, 6));
    // Alignment belongs to the paragraph, so the range is exactly the second one and leaves the
    // break to the first.
    storageOf(frame)->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(right),
                                   Range(17, 5));
    const QVariant rtf =
        textHandler().pasteboardPropertyListForType(QStringLiteral("public.rtf"), content.get());
    ASSERT_FALSE(rtf.toByteArray().isEmpty());
    // A second frame with a storage of its own, so nothing found there can be left over from the
    // source.
    const auto copy = scene.frame(0, Rect(300, 40, 240, 200), true);
    ASSERT_TRUE(textHandler().setContentData(rtf, QStringLiteral("public.rtf"), {},
                                             copy->contentRepresentation()->content().get(),
                                             nullptr));
    const auto read = storageOf(copy);
    EXPECT_EQ(read->string(), rich);
    const auto fontAt = [&](qint64 i) {
        return read->attributesAtIndex(i, nullptr)
            .value(FontAttributeName)
            .value<Font>()
            .postScriptName();
    };
    const auto alignmentAt = [&](qint64 i) {
        return read->attributesAtIndex(i, nullptr)
            .value(ParagraphStyleAttributeName)
            .value<ParagraphStyle>()
            .alignment;
    };
    // One probe inside each run: 0 in the bold word, 6 in the italic one, 13 among the Polish
    // letters and 18 in the second paragraph.
    EXPECT_EQ(fontAt(0), QStringLiteral("NimbusRoman-Bold"));
    EXPECT_EQ(fontAt(6), QStringLiteral("NimbusRoman-Italic"));
    EXPECT_EQ(fontAt(13), QStringLiteral("NimbusRoman-Regular"));
    EXPECT_EQ(alignmentAt(0), TextAlignment::Center);
    EXPECT_EQ(alignmentAt(18), TextAlignment::Right);
    // An outside program gives a second opinion on the written data. Where it is not installed,
    // this part is left out and the test still passes.
    if (testsupport::haveProgram(QStringLiteral("unrtf"))) {
        const QString path =
            testsupport::saveTemporary(rtf.toByteArray(), QStringLiteral("frame.rtf"));
        QString html;
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("unrtf"), {QStringLiteral("--html"), path},
                                          &html),
                  0);
        // Bold before "Bold", the italic word, the Polish letters, the two
        // alignments.
        for (const char *expected :
             {"<b>", "<i>italic</i>", "&#321;&oacute;d&#378;", "<center>", "<div align=\"right\">"})
            EXPECT_TRUE(html.contains(QString::fromLatin1(expected))) << expected;
        // The tag has to open before the word; finding both somewhere in the output would not show
        // that.
        EXPECT_LT(html.indexOf(QStringLiteral("<b>")), html.indexOf(QStringLiteral("Bold")));
    }
}

TEST(TextFrames, MovingAWrapFrameAwayGivesTheColumnItsWidthBack)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 240, 300), true);
    const auto picture = scene.frame(0, Rect(110, 120, 100, 80), false);
    scene.updateFlow();
    // The text is set after the flow update, with the picture already known to the column, and is
    // long enough to fill the lines beside it.
    setText(frame, chainText(200));
    const auto manager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(
        *frame->contentRepresentation()->contentPipe());
    manager->ensureLayoutForAll();
    // The widest line fragment in the picture's band.
    const auto widestInBand = [&] {
        double widest = 0;
        const Range glyphs =
            manager->glyphRangeForTextContainer(manager->textContainers()[0].get());
        for (qint64 g = glyphs.location; g < glyphs.location + glyphs.length;) {
            Range line;
            const Rect fragment = manager->lineFragmentRectForGlyphAtIndex(g, &line);
            // In the column the picture reaches from 80 to 160. The band from 90 to 150 lies
            // within it, so lines that merely brush its upper or lower edge are not measured.
            if (fragment.maxY() > 90 && fragment.minY() < 150)
                widest = std::max(widest, fragment.width());
            g = line.location + line.length;
        }
        return widest;
    };
    // Beside the picture 70 points are free on the left and 240 - 170 = 70 on the right, so no
    // fragment there can reach 100.
    EXPECT_LT(widestInBand(), 100);
    // Moved down by 400 the picture begins at 520, well below the frame, which ends at 340.
    coretests::TestDomainScope::step(scene.document, [&](Error *) {
        picture->translateRelativeBy({0, 400}, KPLTransformMode::Carry);
        return true;
    });
    // The registry must learn of the move first; the layout asked for afterwards then finds the
    // column without the picture.
    scene.updateFlow();
    EXPECT_EQ(columnsOf(frame)[0]->flowAroundShapeDescriptors().size(), 1);
    manager->ensureLayoutForAll();
    // One fragment spans the whole column again. It is the same layout manager as before, so the
    // old narrow lines were thrown away and not just avoided by a new layout.
    EXPECT_NEAR(widestInBand(), 240, 1e-6);
}

TEST(TextFrames, EachColumnOfAFrameViewHasATextContainerController)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 300, 200), true);
    textHandler().setTextColumnNumber(*frame->contentRepresentation(), 2);
    setText(frame, QStringLiteral("Columns of text"));
    // The tree is built without a document view, so the controllers exist but there is nothing on
    // screen behind them.
    const auto view = frame->createViewTreeForDocumentView(nullptr);
    ASSERT_TRUE(view);
    // Every view below the frame's, depth first.
    QList<KPLTextContainerController *> controllers;
    // Held in a std::function so that the block can call itself for the views below.
    std::function<void(const KPXAbstractViewPtr &)> walk = [&](const KPXAbstractViewPtr &v) {
        if (auto *controller = dynamic_cast<KPLTextContainerController *>(v->controller()))
            controllers << controller;
        for (const auto &sub : v->subviews())
            walk(sub);
    };
    walk(view);
    // One for each column and none for the gutter between them.
    ASSERT_EQ(controllers.size(), 2);
    for (KPLTextContainerController *controller : controllers) {
        // The whole text has 15 characters. A controller answers for the storage its column
        // belongs to, not for the part shown in that column.
        EXPECT_EQ(controller->length(), 15);
        EXPECT_EQ(controller->textStorage(), storageOf(frame));
        // Without a text container view there is no layout to tell.
        EXPECT_EQ(controller->layoutManager(), nullptr);
    }
    // The walk meets the views in the order of the columns, so the first controller found has the
    // first column.
    EXPECT_EQ(controllers[0]->textContainerRepresentation(), columnsOf(frame)[0]);
}

TEST(TextFrames, ACopiedFrameHasColumnsAndTextOfItsOwn)
{
    TextFrameScene scene;
    const auto frame = scene.frame(0, Rect(40, 40, 300, 200), true);
    textHandler().setTextColumnNumber(*frame->contentRepresentation(), 2);
    setText(frame, QStringLiteral("Copied text"));
    // The copy comes back as a general object, hence the cast, which gives null if something other
    // than a frame was made.
    const auto copy = std::dynamic_pointer_cast<KPLFrameRepresentation>(
        QORFoundation::copyWithCopySpec(frame, 3));
    ASSERT_TRUE(copy);
    // The copy belongs to no layer after copying, so it is put on the same one as the original
    // before its columns are read.
    scene.spreadOf(0)
        ->containerLayerRepresentationForLayerIndex(0)
        ->pageContainerLayer()
        ->addSubRepresentation(copy);
    const auto columns = columnsOf(copy);
    ASSERT_EQ(columns.size(), 2);
    // Other objects with equal bounds: the columns were copied and are not shared with the
    // original.
    EXPECT_NE(columns[0], columnsOf(frame)[0]);
    EXPECT_EQ(columns[0]->bounds(), columnsOf(frame)[0]->bounds());
    // The copied columns must name the copy's pipe; a link back to the original's pipe would put
    // them into the wrong text.
    EXPECT_EQ(columns[0]->associatedContentPipe(), copy->contentRepresentation()->contentPipe());
    ASSERT_TRUE(storageOf(copy));
    EXPECT_EQ(storageOf(copy)->string(), QStringLiteral("Copied text"));
    // Equal text in a different storage, so typing into one frame leaves the other alone.
    EXPECT_NE(storageOf(copy), storageOf(frame));
}
