// Text containers with flow-around, the typesetter's word test and
// hyphenation, and the layout manager, on real fonts, with the hyphenation
// plug-in loaded from the build tree and libhyphen itself as the truth.

#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNFlowAroundShapeDescriptor/VRNFlowAroundShapeDescriptor.h"
#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"
#include "TextSystem/VRNFootnoteGlyphReplacement/VRNFootnoteGlyphReplacement.h"
#include "TextSystem/VRNGlyphGenerator/VRNGlyphGenerator.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNLineFragmentInfo/VRNLineFragmentInfo.h"
#include "TextSystem/VRNSubtractRect/VRNSubtractRect.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Categories/ObjectCopying.h"

#include "Foundation/Bundle.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Error.h"
#include "Text/Hyphenation.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

#include "TestSupport.h"
#include "ThreadErrorTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <bit>
#include <random>

using namespace platform;

namespace {

// A missing font records a test failure but does not stop the test: the caller goes on with a
// default Font. That keeps the function usable inside expressions, where an ASSERT could not stand
// because it needs a function returning void.
Font layoutFont(double size)
{
    auto found = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), size);
    EXPECT_TRUE(found);
    return found ? *found : Font();
}

// The plug-in is loaded once per process, when the first test asks, and later calls return the
// remembered answer, a failure included. Loading alone does not count: the plug-in must also find
// a break in an English word, so a build without a usable en_US dictionary reports false here and
// the tests stop at their first ASSERT.
bool hyphenatorLoaded()
{
    static const bool loaded = [] {
        auto bundle = Bundle::bundleWithPath(QStringLiteral(SORVINA_TREE_DIR) +
                                             QStringLiteral("/PlugIns/VRNHyphenator.plugin"));
        Error error;
        // The order of the conditions matters: the bundle has to be loaded before
        // hyphenatorPlugIn() is asked for, and its result is tested before it is dereferenced.
        return bundle && bundle->load(&error) && hyphenatorPlugIn() &&
               !hyphenatorPlugIn()
                    ->hyphenate(QStringLiteral("hyphenation"), QStringLiteral("en_US"), 2, 2, 4)
                    .isEmpty();
    }();
    return loaded;
}

// A layout manager whose lines can be read back, hyphens included.
class InspectedLayoutManager : public VRNLayoutManager
{
public:
    // One laid-out line as plain values, copied out of the layout manager, so a result taken
    // before an edit can still be compared with the layout after it.
    struct Line
    {
        Rect rect;
        Range glyphs;
        bool hyphenated = false;
    };
    std::vector<Line> lines()
    {
        // The layout has to be finished before m_lines is read, since the managers in these tests
        // have background layout switched off and the entries would otherwise cover only what
        // earlier calls happened to lay out.
        ensureLayoutForAll();
        std::vector<Line> result;
        // A line counts as hyphenated when its entry holds a non-zero hyphen glyph. The hyphen is
        // not looked for in the text or in the line's glyph range, because it is no character of
        // the storage.
        for (const LineEntry &line : m_lines)
            result.push_back(
                {line.rect, Range(line.firstGlyph, line.glyphCount), line.hyphenGlyph != 0});
        return result;
    }
};

// Everything one layout needs, kept together for its lifetime. The storage must stay alive as long
// as the layout manager is used, so tests hold the whole setup and not just one member. The
// containers stand in the order of the sources they were made from, so containers[1] belongs to
// the second source.
struct FlowSetup
{
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<InspectedLayoutManager> layoutManager;
    std::vector<VRNTextContainerPtr> containers;
};

// Builds a storage with one font, paragraph style and language over the whole text, then a layout
// manager and a container per source. Nothing here asks for lines; they are made when the test
// first queries the manager. A hyphenationFactor of 0 is how the tests ask for lines without
// hyphenated words, which keeps purely geometric tests independent of the plug-in.
FlowSetup flowText(const QString &text, const ParagraphStyle &style,
                   const std::vector<VRNFlowAroundShapeSourcePtr> &sources, double fontSize = 12,
                   float hyphenationFactor = 0.9f)
{
    FlowSetup setup;
    setup.storage = create<TextStorage>(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(layoutFont(fontSize))},
                                  {ParagraphStyleAttributeName, QVariant::fromValue(style)},
                                  {LanguageAttributeName, QStringLiteral("en_US")}});
    setup.layoutManager = create<InspectedLayoutManager>();
    // Without background layout, the lines are made inside the calls of the test, which matters
    // where a test measures something about that call, such as the stack it runs on.
    setup.layoutManager->setBackgroundLayoutEnabled(false);
    setup.layoutManager->setHyphenationFactor(hyphenationFactor);
    setup.storage->addLayoutManager(setup.layoutManager);
    // Text fills the containers in the order they are added: what does not fit in the first goes
    // on in the next.
    for (const auto &source : sources) {
        auto container = VRNTextContainer::containerWithSource(source);
        setup.layoutManager->addTextContainer(container);
        setup.containers.push_back(container);
    }
    return setup;
}

// A container of the size whose text flows inside its own rectangle and
// around the given areas.
VRNFlowAroundShapeSourcePtr frameSource(const Size &size,
                                        QList<VRNFlowAroundShapeDescriptorPtr> around = {})
{
    // The container's coordinates start at 0,0 with y running down, so a wrap area at y 50 lies 50
    // points below the top. The same rectangle serves as the bounds of the source and as the
    // outline the text flows inside.
    const Rect bounds(0, 0, size.width, size.height);
    // The outline is put in front of the wrap areas in a list passed by value, so the caller's
    // list stays as it was. Without the outline a source is not a plain rectangular column, as the
    // test of simple containers shows for a source with no descriptors.
    around.prepend(
        VRNFlowAroundShapeDescriptor::descriptorForTextFrameOutline(BezierPath::withRect(bounds)));
    return std::make_shared<VRNFlowAroundShapeSource>(bounds, around);
}

// With inverse false the text keeps out of the rectangle; with inverse true it may stand only
// inside it.
VRNFlowAroundShapeDescriptorPtr wrapRect(const Rect &rect, bool inverse = false)
{
    return VRNFlowAroundShapeDescriptor::descriptorWithArea(BezierPath::withRect(rect), inverse);
}

// n words drawn from the vocabulary with the seed, separated by spaces.
QString wordsFrom(const QString &vocabulary, int n, unsigned seed)
{
    const QStringList words = vocabulary.split(QLatin1Char(' '));
    // The sequence of std::mt19937 is fixed by the C++ standard, while that of the standard
    // distributions is not, so taking the remainder gives the same words with every library.
    // Recorded line ends further down depend on this: another way of drawing, another seed or a
    // reordered vocabulary changes the text and with it every expected number.
    std::mt19937 random(seed);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << words[random() % words.size()];
    return out.join(QLatin1Char(' '));
}

// Common short words: every one fits beside the wrap area.
QString shortWordText(int words, unsigned seed)
{
    // The wrap test leaves pieces 50 points wide beside its area, and the words stay short so that
    // each can stand in such a piece without hyphenation.
    return wordsFrom(
        QStringLiteral("the of and to in a is that for it as was with be by on not he this are or "
                       "his from at which but have an they you were her she there would their we"),
        words, seed);
}

QString loremText(int words, unsigned seed)
{
    // Short words are mixed with long ones such as "characteristically", which a narrow column has
    // to hyphenate. The recorded layouts in NarrowColumnsEndTheirLinesWhereTheyAlwaysHave are made
    // from this list, so adding, removing or moving a word means recording them anew.
    return wordsFrom(
        QStringLiteral("the layout of justified text flows around pictures and columns while "
                       "typography keeps its composition readable through careful hyphenation "
                       "international publication magazine newspaper responsibility "
                       "characteristically environmental extraordinary understanding"),
        words, seed);
}

// Points added on every side of a container when it is drawn to a PDF page. The same value
// enlarges the page, shifts the drawing origin and is subtracted again from the boxes read back,
// so the three uses have to change together.
constexpr double PageMargin = 20;

// With y running down, yMin is the top of the word and yMax its bottom; the bottom is what groups
// words into lines.
struct WordBox
{
    double xMin, yMin, xMax, yMax;
    QString word;
};

// The word boxes pdftotext finds, in container coordinates (y down). The
// container is drawn with a margin, so no glyph touches the page's edge.
std::vector<WordBox> pdfWordBoxes(LayoutManager &lm, TextContainer *container, const Size &page)
{
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        // The context lives in a block of its own, so it is closed and destroyed before the bytes
        // it writes into data are saved to a file.
        PDFContext pdf(PDFDataConsumer::forData(&data), options);
        pdf.beginPage(Rect(0, 0, page.width + 2 * PageMargin, page.height + 2 * PageMargin));
        const Range glyphs = lm.glyphRangeForTextContainer(container);
        // PDF pages measure y from the foot, so the container's top is given as a height above it.
        // For a page of 200 points the sheet is 240 high and the origin stands at 220, which is 20
        // below the top edge. The reader measures from the top, finds 20 there, and subtracting
        // the margin gives 0.
        lm.drawGlyphsForGlyphRange(glyphs, Point(PageMargin, page.height + PageMargin), pdf);
        EXPECT_TRUE(pdf.close());
    }
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("flow.pdf"));
    testsupport::writeFile(path, data);
    QString html;
    // With -bbox pdftotext writes an HTML page holding one word element per word with its box, and
    // the final "-" sends it to standard output, from where runProgram collects it.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &html),
              0);
    std::vector<WordBox> boxes;
    // The numbers are matched as digits and dots without a sign, so a word at a negative
    // coordinate would drop out unnoticed; the page margin keeps such coordinates from arising
    // near the edge. The order of the four captures is the order of the fields of WordBox.
    static const QRegularExpression wordPattern(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = wordPattern.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        boxes.push_back({match.captured(1).toDouble() - PageMargin,
                         match.captured(2).toDouble() - PageMargin,
                         match.captured(3).toDouble() - PageMargin,
                         match.captured(4).toDouble() - PageMargin, match.captured(5)});
    }
    return boxes;
}

// The real drawing is checked here, not the layout's own account of itself: text is set around a
// square, drawn to PDF and read back by another program, and no word box may enter the square
// while the lines must still use both sides of it.
TEST(TextLayoutFlowAround, JustifiedTextDrawnToPDFKeepsOutOfTheWrapArea)
{
    ASSERT_TRUE(testsupport::haveProgram(QStringLiteral("pdftotext")));
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    // In a column 200 points wide this square leaves 50 points on its left and 50 on its right,
    // and 50 points of full-width lines above and below it.
    const Rect wrap(50, 50, 100, 100);
    FlowSetup setup =
        flowText(shortWordText(400, 7), style, {frameSource(Size(200, 200), {wrapRect(wrap)})});
    const std::vector<WordBox> boxes =
        pdfWordBoxes(*setup.layoutManager, setup.containers[0].get(), Size(200, 200));
    // Every check below runs over the boxes found, so an empty or nearly empty page would pass
    // them all without this count.
    ASSERT_GT(boxes.size(), 40u);
    const double tolerance = 0.25;
    std::map<int, std::pair<double, double>> lineExtents; // by baseline row: min x, max x
    for (const WordBox &box : boxes) {
        // Two rectangles overlap when they do so in both directions. The area is shrunk by the
        // tolerance first: a word ending at x 50.2 does not pass 50.25 and is accepted as touching
        // the edge, while one ending at 50.3 and standing at the area's height is reported.
        const bool meets = box.xMin < wrap.maxX() - tolerance &&
                           box.xMax > wrap.minX() + tolerance &&
                           box.yMin < wrap.maxY() - tolerance && box.yMax > wrap.minY() + tolerance;
        EXPECT_FALSE(meets) << box.word.toStdString() << " at " << box.xMin << "," << box.yMin
                            << " - " << box.xMax << "," << box.yMax;
        // Words are grouped by their rounded bottom, so the pieces left and right of the area fall
        // into one row. A new row starts with reversed extents, 1e9 and -1e9, so its first word
        // replaces both; try_emplace leaves an existing row untouched.
        auto &extent = lineExtents.try_emplace(int(std::lround(box.yMax)), 1e9, -1e9).first->second;
        extent.first = std::min(extent.first, box.xMin);
        extent.second = std::max(extent.second, box.xMax);
    }
    int bandLines = 0, otherLines = 0;
    for (const auto &[bottom, extent] : lineExtents) {
        // The height of a line is taken as the font size, 12. A row with its bottom at 60 starts
        // at 48 and counts as beside the area; one at 165 starts at 153, below the area's foot at
        // 150, and counts as free.
        const double lineTop = bottom - 12;
        const bool inBand = bottom > wrap.minY() && lineTop < wrap.maxY();
        if (inBand) {
            ++bandLines;
            // Text has to begin left of x 50 and end right of x 150 in the same row. A layout that
            // used just one side of the area would keep out of it as well, but fail here.
            EXPECT_LT(extent.first, wrap.minX()) << "line at " << bottom;
            EXPECT_GT(extent.second, wrap.maxX()) << "line at " << bottom;
        } else if (bottom < 195) {
            ++otherLines;
            // A free line has to run past x 150; one cut off at the area's left edge would end
            // near 50. Rows ending at 195 or lower are left out of this check.
            EXPECT_GT(extent.second, wrap.maxX()) << "line at " << bottom;
        }
    }
    // The least numbers of rows of each kind make sure both branches above were really taken.
    EXPECT_GE(bandLines, 6);
    EXPECT_GE(otherLines, 4);
}

TEST(TextLayoutFlowAround, WordTooWideBesideAHoleContinuesBehindIt)
{
    // The piece left of the hole is 30 points: too narrow for the first word,
    // which goes right of the hole on the same line.
    FlowSetup setup =
        flowText(QStringLiteral("Zyxwvutsrqponm fits here"), ParagraphStyle(),
                 {frameSource(Size(300, 100), {wrapRect(Rect(30, 0, 70, 100))})}, 12, 0);
    LayoutManager &lm = *setup.layoutManager;
    const Rect fragment = lm.lineFragmentRectForGlyphAtIndex(0);
    // The line stays at the top: the word moved sideways past the hole, which ends at x 100, and
    // not down to a free band. Hyphenation is off, so no part of the word could have filled the 30
    // points on the left.
    EXPECT_EQ(fragment.minY(), 0);
    EXPECT_GE(fragment.minX(), 100);
    // A short first word takes the piece left of the hole.
    FlowSetup shortWord =
        flowText(QStringLiteral("Ab cd efghijklmnopq"), ParagraphStyle(),
                 {frameSource(Size(300, 100), {wrapRect(Rect(30, 0, 70, 100))})}, 12, 0);
    // The height depends on the font and is therefore taken from the answer itself; what is tested
    // is the place 0,0 and the width 30, the whole piece up to the hole.
    EXPECT_EQ(shortWord.layoutManager->lineFragmentRectForGlyphAtIndex(0),
              Rect(0, 0, 30, shortWord.layoutManager->lineFragmentRectForGlyphAtIndex(0).height()));
}

TEST(TextLayoutFlowAround, LinesMoveDownPastBandsClosedByAreas)
{
    // Each case names areas that close the top of a 200 by 200 column and the height above which
    // no line may start.
    struct Case
    {
        const char *name;
        QList<VRNFlowAroundShapeDescriptorPtr> areas;
        double firstLineTop; // at least
    };
    const std::vector<Case> cases = {
        // Text flows inside an area that misses the top of the container: the
        // lines above it move down to it.
        {"inverted area below the band", {wrapRect(Rect(0, 100, 200, 100), true)}, 100},
        // A full-width band wrapped with mode 3 halfway down.
        {"band of a wrapped frame",
         {VRNFlowAroundShapeDescriptor::descriptorForFrame(
             nullptr, BezierPath::withRect(Rect(60, 0, 20, 80)), 3, false, Rect(0, 0, 200, 200))},
         80},
    };
    for (const Case &c : cases) {
        FlowSetup setup = flowText(loremText(30, 3), ParagraphStyle(),
                                   {frameSource(Size(200, 200), c.areas)}, 12, 0);
        const Rect first = setup.layoutManager->lineFragmentRectForGlyphAtIndex(0);
        // The small allowance covers floating-point error in the position, not a line standing
        // visibly too high.
        EXPECT_GE(first.minY(), c.firstLineTop - 1e-9) << c.name;
        // In the second case the frame itself is just 20 points wide. A full width of 200 shows
        // that its whole band from 0 to 80 was closed and the line moved below it, instead of
        // being cut beside it.
        EXPECT_EQ(first.width(), 200) << c.name;
    }
}

TEST(TextLayoutFlowAround, ThousandsOfWrapAreasDoNotExhaustTheStack)
{
    // 3,000 full-width strips a point high with gaps too small for a line:
    // every request moves past one strip; a search that recursed once per
    // strip would overflow this thread's small stack.
    QList<VRNFlowAroundShapeDescriptorPtr> strips;
    // Strip i covers 1.2 × i to 1.2 × i + 1.0, leaving 0.2 points before the next. The last one,
    // number 2999, starts at 3598.8 and ends at 3599.8, so the column of 4000 points still has
    // room for a line beneath it.
    for (int i = 0; i < 3000; ++i)
        strips << wrapRect(Rect(0, i * 1.2, 200, 1.0));
    auto source = frameSource(Size(200, 4000), strips);
    Rect first;
    // The font library reads its configuration once, on first use, deeper
    // than the small stack allows; that is not what is measured here.
    layoutFont(12);
    // The whole setup is made, laid out and destroyed on the small stack of 256 KB; just the
    // rectangle is carried out, so the checks run with the normal one.
    testsupport::runWithStack(256 * 1024, [&] {
        FlowSetup setup =
            flowText(QStringLiteral("After the strips."), ParagraphStyle(), {source}, 12, 0);
        first = setup.layoutManager->lineFragmentRectForGlyphAtIndex(0);
    });
    // The first line has to start at 3599.8 or lower, which proves that the search passed every
    // strip and did not give up early.
    EXPECT_GE(first.minY(), 2999 * 1.2 + 1.0 - 1e-6);
    EXPECT_EQ(first.width(), 200);
}

// The container is asked directly for a fragment of a proposed line from y 10 to 22, with the hole
// passed in. The answer is the first free piece in the sweep to the right, and what is left of the
// line behind the hole comes back in the remaining rectangle.
TEST(TextLayoutFlowAround, HolesCutFragmentsAlongTheSweep)
{
    auto container = create<VRNTextContainer>(Size(200, 100));
    const auto right = LineSweepDirection::Right;
    const auto down = LineMovementDirection::MovesDown;
    struct Case
    {
        const char *name;
        // For the first case, a hole from x 50 to 70 gives the answer 0 to 50 and the rest 70 to
        // 200, which is 130 wide. In the fourth the hole covers the full width from y 5 to 25, so
        // the same line is proposed again at 25.
        Rect hole;
        Rect answer;
        Rect remaining;
    };
    const std::vector<Case> cases = {
        {"hole inside", Rect(50, 0, 20, 100), Rect(0, 10, 50, 12), Rect(70, 10, 130, 12)},
        // 0.3 from the edge counts as the edge: no sliver is left of it.
        {"hole near the left edge", Rect(0.3, 0, 20, 100), Rect(20.3, 10, 179.7, 12), Rect()},
        {"hole at the end", Rect(150, 0, 60, 100), Rect(0, 10, 150, 12), Rect()},
        {"hole across the line moves it down", Rect(0, 5, 200, 20), Rect(0, 25, 200, 12), Rect()},
        {"hole missing the line", Rect(0, 40, 200, 20), Rect(0, 10, 200, 12), Rect()},
    };
    for (const Case &c : cases) {
        // The rectangle starts with a value that no case expects, so the cases with nothing
        // remaining also prove that the method resets it.
        Rect remaining(1, 1, 1, 1);
        const Rect answer = container->lineFragmentRectForProposedRect(
            Rect(0, 10, 200, 12), {c.hole}, right, down, &remaining);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(remaining, c.remaining) << c.name;
    }
}

// The holes of a band found from the areas' rectangles alone are those the
// blocks of a line fragment info give, whenever every area reaching the band
// is a rectangle; an area of another shape reaching it leaves the answer to
// the info, one that misses the band does not.
TEST(TextLayoutFlowAround, RectangularHolesAreThoseOfTheLineFragmentInfo)
{
    const Rect bounds(0, 0, 200, 100);
    // Called without an argument it gives the outline of the whole column; with one, a narrower or
    // shorter outline that leaves parts of the bounds closed to text.
    const auto frame = [&](const Rect &outline = Rect(0, 0, 200, 100)) {
        return VRNFlowAroundShapeDescriptor::descriptorForTextFrameOutline(
            BezierPath::withRect(outline));
    };
    const auto oval = [](const Rect &rect, bool inverse = false) {
        return VRNFlowAroundShapeDescriptor::descriptorWithArea(BezierPath::withOvalInRect(rect),
                                                                inverse);
    };
    // Both ways of finding the holes are run on each case. The flag rectangular says whether the
    // short way may answer at all, and holes gives the number it should find; -1 stands where
    // there is no answer to count.
    struct Case
    {
        const char *name;
        QList<VRNFlowAroundShapeDescriptorPtr> descriptors;
        Rect band;
        bool rectangular;
        int holes;
    };
    // An outline from x 30 to 150 closes the band on both sides, hence two holes. If it also ends
    // at y 90 while the band runs from 85 to 97, the space under its foot is closed too, which
    // makes three. A wrap just 0.05 points wide is dropped and counts as none.
    const std::vector<Case> cases = {
        {"column alone", {frame()}, Rect(0, 10, 200, 12), true, 0},
        {"band cut by the column's foot", {frame()}, Rect(0, 95, 200, 12), true, 1},
        {"narrower outline", {frame(Rect(30, 0, 120, 100))}, Rect(0, 10, 200, 12), true, 2},
        {"outline ending inside the band",
         {frame(Rect(30, 0, 120, 90))},
         Rect(0, 85, 200, 12),
         true,
         3},
        {"band below the bounds", {frame()}, Rect(0, 120, 200, 12), true, 0},
        {"wrap beside part of the band's height",
         {frame(), wrapRect(Rect(60, 16, 40, 30))},
         Rect(0, 10, 200, 12),
         true,
         1},
        {"wrap missing the band",
         {frame(), wrapRect(Rect(60, 50, 40, 30))},
         Rect(0, 10, 200, 12),
         true,
         0},
        {"wraps at one x, the later one first in the list",
         {frame(), wrapRect(Rect(150, 0, 30, 50)), wrapRect(Rect(20, 0, 60, 50)),
          wrapRect(Rect(20, 5, 10, 10))},
         Rect(0, 10, 200, 12),
         true,
         3},
        {"sliver of a wrap",
         {frame(), wrapRect(Rect(60, 0, 0.05, 50))},
         Rect(0, 10, 200, 12),
         true,
         0},
        {"oval missing the band",
         {frame(), oval(Rect(60, 50, 40, 30))},
         Rect(0, 10, 200, 12),
         true,
         0},
        {"oval reaching part of the band",
         {frame(), oval(Rect(60, 16, 40, 30))},
         Rect(0, 10, 200, 12),
         false,
         -1},
        {"oval outline", {oval(Rect(0, 0, 200, 100), true)}, Rect(0, 10, 200, 12), false, -1},
        {"no areas", {}, Rect(0, 10, 200, 12), true, 0},
    };
    for (const Case &c : cases) {
        const VRNFlowAroundShapeSource source(bounds, c.descriptors);
        // The line fragment info works from the shapes themselves and serves as the reference, so
        // an answer is compared with it hole by hole, in order, and not merely by number.
        const QList<Rect> expected = VRNLineFragmentInfo(source, c.band).nonFormattingRects();
        // The list starts with a stray rectangle. An answer that appended to it would differ from
        // the reference, and a refusal that left it alone would fail the check for an empty list.
        QList<Rect> rects{Rect(1, 1, 1, 1)};
        const bool rectangular =
            VRNLineFragmentInfo::rectangularNonFormattingRects(source, c.band, &rects);
        EXPECT_EQ(rectangular, c.rectangular) << c.name;
        if (rectangular) {
            EXPECT_EQ(rects, expected) << c.name;
            EXPECT_EQ(rects.size(), c.holes) << c.name;
        } else {
            EXPECT_TRUE(rects.isEmpty()) << c.name;
        }
    }

    // The container's fragments beside an oval that reaches part of the
    // line's band go around the oval's path, not its bounds.
    auto container =
        VRNTextContainer::containerWithSource(std::make_shared<VRNFlowAroundShapeSource>(
            bounds, QList<VRNFlowAroundShapeDescriptorPtr>{frame(), oval(Rect(60, 0, 80, 80))}));
    Rect remaining;
    const Rect top =
        container->lineFragmentRectForProposedRect(Rect(0, 0, 200, 4), LineSweepDirection::Right,
                                                   LineMovementDirection::MovesDown, &remaining);
    // The oval is a circle of radius 40 around 100,40. At y 4, the foot of this band, its half
    // width is the root of 1600 - 1296, about 17.4, so the left piece runs to about 82.6, well
    // beyond the 60 its bounds would allow.
    EXPECT_GT(top.width(), 60.5); // the oval's top is narrower than its bounds
    EXPECT_LT(top.width(), 100);
    const Rect middle =
        container->lineFragmentRectForProposedRect(Rect(0, 38, 200, 4), LineSweepDirection::Right,
                                                   LineMovementDirection::MovesDown, &remaining);
    // The band from 38 to 42 holds the circle's widest place at y 40, where its left edge reaches
    // x 60; here path and bounds give the same piece.
    EXPECT_NEAR(middle.width(), 60, 0.5);
}

// A rectangle is taken away when what remains is again one rectangle, as with a full-width strip
// at the top or foot. An empty strip, a column through the middle or a hole inside would leave
// nothing changed or more than one piece, and the first rectangle comes back whole.
TEST(TextLayoutFlowAround, SubtractRect)
{
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(0, 0, 0, 5)), Rect(0, 0, 10, 10));
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)), Rect(0, 0, 0, 0));
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 4)), Rect(0, 4, 10, 6));
    // The second rectangle sticks out on the left, right and below; only its overlap counts, so 0
    // to 6 stays of a height of 10.
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(-1, 6, 12, 10)), Rect(0, 0, 10, 6));
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(3, -1, 4, 12)), Rect(0, 0, 10, 10));
    EXPECT_EQ(VRNSubtractRect(Rect(0, 0, 10, 10), Rect(4, 4, 2, 2)), Rect(0, 0, 10, 10));
}

TEST(TextLayoutFlowAround, SimpleRectangularContainersAndDescriptorArchives)
{
    // Simple means that lines need no flow-around: a container made from a size alone, or a source
    // whose one descriptor is the outline of its own bounds. A wrap area ends that, and so does a
    // source without any descriptor.
    auto plain = create<VRNTextContainer>(Size(100, 100));
    EXPECT_TRUE(plain->isSimpleRectangularTextContainer());
    auto own = VRNTextContainer::containerWithSource(frameSource(Size(100, 100)));
    EXPECT_TRUE(own->isSimpleRectangularTextContainer());
    auto wrapped = VRNTextContainer::containerWithSource(
        frameSource(Size(100, 100), {wrapRect(Rect(10, 10, 20, 20))}));
    EXPECT_FALSE(wrapped->isSimpleRectangularTextContainer());
    auto bare = VRNTextContainer::containerWithSource(
        std::make_shared<VRNFlowAroundShapeSource>(Rect(0, 0, 100, 100)));
    EXPECT_FALSE(bare->isSimpleRectangularTextContainer());

    // Round trip, and an empty area that reads back as none.
    for (const BezierPath &path : {BezierPath::withOvalInRect(Rect(5, 5, 40, 30)), BezierPath()}) {
        auto descriptor = VRNFlowAroundShapeDescriptor::descriptorWithArea(path, true);
        const QByteArray data = KeyedArchiver::archivedData(descriptor);
        Error error;
        // The decoder accepts only the classes it is given. The cast then turns a wrong type into
        // null, which the next ASSERT reports together with the decoder's error.
        auto decoded = std::dynamic_pointer_cast<VRNFlowAroundShapeDescriptor>(
            KeyedUnarchiver::unarchivedObject(data, {&VRNFlowAroundShapeDescriptor::staticClass()},
                                              &error));
        ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
        EXPECT_TRUE(decoded->inverseFlow());
        // The empty path must come back as no area, not as an area with nothing in it, while the
        // inverse flag survives in both cases.
        EXPECT_EQ(decoded->hasArea(), !path.isEmpty());
        if (!path.isEmpty()) {
            EXPECT_EQ(decoded->bezierArea().bounds(), path.bounds());
        }
        EXPECT_FALSE(decoded->frameRepresentation());
    }
    // Text flowing inside no area is set nowhere in that container.
    auto noArea = std::make_shared<VRNFlowAroundShapeSource>(
        Rect(0, 0, 100, 100),
        QList<VRNFlowAroundShapeDescriptorPtr>{
            VRNFlowAroundShapeDescriptor::descriptorWithArea(BezierPath(), true)});
    FlowSetup setup = flowText(QStringLiteral("Nowhere to go."), ParagraphStyle(), {noArea}, 12, 0);
    // An inverted area without a path leaves no place where text may stand, so the container gets
    // no glyphs. The layout has to end with that answer and not go on looking for a free band.
    EXPECT_EQ(setup.layoutManager->glyphRangeForTextContainer(setup.containers[0].get()).length, 0);
}

TEST(TextLayoutFlowAround, ViewsOfOneFrameShareLayoutAndFramesWrappedElsewhereDoNot)
{
    // One text in a frame whose wrap area cuts its lines; a second view of
    // the same frame, and a view of a frame of the same size that nothing
    // wraps.
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Words that flow around the wrapped area of the frame. ");
    // The area covers the left 120 points from y 40 to 140, leaving pieces 80 points wide beside
    // it, so the lines of a wrapped view differ clearly from those of an unwrapped one.
    const VRNFlowAroundShapeSourcePtr wrapped =
        frameSource(Size(200, 600), {wrapRect(Rect(0, 40, 120, 100))});
    FlowSetup setup = flowText(text, ParagraphStyle(), {wrapped}, 12, 0);
    // The first view is laid out completely before another one joins the storage, so the second
    // meets a finished layout of the same text.
    const std::vector<InspectedLayoutManager::Line> shown = setup.layoutManager->lines();
    ASSERT_GT(shown.size(), 10u);

    struct Case
    {
        const char *name;
        VRNFlowAroundShapeSourcePtr source;
        bool sameLines;
    };
    // The first case passes the very same source object as the shown view; the second has an equal
    // size but no wrap, so size alone must not be taken as a sign that the lines agree.
    for (const Case &each :
         {Case{"the same frame", wrapped, true},
          Case{"an unwrapped frame of the same size", frameSource(Size(200, 600)), false}}) {
        SCOPED_TRACE(each.name);
        auto other = create<InspectedLayoutManager>();
        other->setBackgroundLayoutEnabled(false);
        other->setHyphenationFactor(0);
        setup.storage->addLayoutManager(other);
        other->addTextContainer(VRNTextContainer::containerWithSource(each.source));
        const std::vector<InspectedLayoutManager::Line> lines = other->lines();
        bool same = lines.size() == shown.size();
        // The loop condition includes the result so far, so comparing stops at the first line that
        // differs, and is skipped altogether when the numbers of lines do.
        for (std::size_t i = 0; same && i < lines.size(); ++i)
            same = lines[i].rect == shown[i].rect && lines[i].glyphs == shown[i].glyphs;
        EXPECT_EQ(same, each.sameLines);
        if (!each.sameLines) {
            // Nothing cuts the lines of the unwrapped frame.
            for (const auto &line : lines)
                EXPECT_EQ(line.rect.width(), 200);
        }
        // The view is taken off again at the end of each turn, so the next case compares one new
        // view with the shown one and not with a leftover of the case before.
        setup.storage->removeLayoutManager(other.get());
    }
}

// ---- hyphenation

// Break positions libhyphen gives each word on the dictionary, through a small
// C program built here: one line per word, the positions after which it may
// be broken.
std::map<QString, std::set<int>> libhyphenBreaks(const QString &dictionary,
                                                 const QStringList &words)
{
    const QString folder = testsupport::temporaryFolder();
    const QString source = QDir(folder).filePath(QStringLiteral("breaks.c"));
    const QString program = QDir(folder).filePath(QStringLiteral("breaks"));
    testsupport::writeFile(source, R"(#include <hyphen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(int argc, char **argv) {
    HyphenDict *dict = hnj_hyphen_load(argv[1]);
    if (!dict) return 1;
    char word[512];
    while (fgets(word, sizeof word, stdin)) {
        int n = (int)strcspn(word, "\n");
        word[n] = 0;
        char hyphens[520];
        char **rep = NULL; int *pos = NULL, *cut = NULL;
        hnj_hyphen_hyphenate2(dict, word, n, hyphens, NULL, &rep, &pos, &cut);
        for (int i = 0; i < n - 1; i++) if (hyphens[i] & 1) printf("%d ", i + 1);
        printf("\n");
        free(rep); free(pos); free(cut);
    }
    hnj_hyphen_free(dict);
    return 0;
})");
    // The library is named after the source file because linkers resolve libraries in order and
    // may drop one that nothing before it has asked for.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("cc"), {source, QStringLiteral("-o"), program,
                                                             QStringLiteral("-lhyphen")}),
              0);
    const QString input = QDir(folder).filePath(QStringLiteral("words.txt"));
    // One word stands on each line, with a newline after the last as well, so that the program
    // answers with exactly one line per word.
    testsupport::writeFile(input, (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    QString out;
    // A shell is used for the sake of the input redirection. The paths are put between single
    // quotes, so blanks in them do no harm, but a path must not contain a single quote itself.
    EXPECT_EQ(testsupport::runProgram(
                  QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("'%1' '%2' < '%3'").arg(program, dictionary, input)},
                  &out),
              0);
    std::map<QString, std::set<int>> result;
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Line i of the output belongs to word i. A word without breaks yields an empty line, which
    // has to stay in the list or every later word would get its neighbour's positions. Such a word
    // gets no entry in the map, so callers look it up with find. The positions count from the
    // start of the word; the words used here are plain ASCII, where bytes and characters agree.
    for (int i = 0; i < words.size() && i < lines.size(); ++i)
        for (const QString &position : lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            result[words[i]].insert(position.toInt());
    return result;
}

// The lines are taken from the layout, each hyphenated one is traced back to the word it breaks,
// and libhyphen, run separately on the same dictionary, has to allow that place.
TEST(TextLayoutHyphenation, NarrowJustifiedColumnBreaksOnlyWhereLibhyphenDoes)
{
    ASSERT_TRUE(hyphenatorLoaded());
    const QString dictionary = QStringLiteral("/usr/share/hyphen/hyph_en_US.dic");
    ASSERT_TRUE(QFile::exists(dictionary));
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    const QString text = loremText(600, 11) + QStringLiteral(" with many tiny bits");
    // The column is narrow enough to force many hyphens and 5000 points high, so that the text
    // does not run out of room.
    FlowSetup setup = flowText(text, style, {frameSource(Size(90, 5000))}, 11);
    InspectedLayoutManager &lm = *setup.layoutManager;
    const auto lines = lm.lines();
    struct Break
    {
        QString word;
        int position;
    };
    std::vector<Break> breaks;
    // The loop leaves out the last line, because a break is located through the first glyph of the
    // line after it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].hyphenated)
            continue;
        const qint64 at = lm.characterIndexForGlyphAtIndex(lines[i + 1].glyphs.location);
        // The word is found by walking from the break to both sides as long as there are letters.
        // If one line ends in "re-" and the next begins with "sponsibility", the break is at the
        // "s", the start lies two characters before it and the position is 2.
        qint64 start = at, end = at;
        while (start > 0 && text.at(start - 1).isLetter())
            --start;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        breaks.push_back({text.mid(start, end - start).toLower(), int(at - start)});
    }
    // With few or no hyphenated lines the loop below would prove little, so at least ten are
    // demanded first.
    ASSERT_GE(breaks.size(), 10u);
    QStringList words;
    for (const Break &b : breaks)
        words << b.word;
    const auto truth = libhyphenBreaks(dictionary, words);
    for (const Break &b : breaks) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(b.word).arg(b.position).toStdString());
        EXPECT_GT(b.word.size(), 4);
        EXPECT_GE(b.position, 2);
        EXPECT_GE(b.word.size() - b.position, 2);
        const auto found = truth.find(b.word);
        // A word in which libhyphen finds no break at all is missing from the map, and a hyphen in
        // it fails here.
        ASSERT_NE(found, truth.end());
        EXPECT_TRUE(found->second.count(b.position));
    }
}

// A word replaced by another of its length in place (hyphenated at other
// places) breaks where a fresh layout of the edited text breaks it, though
// the word's breaks are kept while its paragraph is laid out.
TEST(TextLayoutHyphenation, WordEditedInPlaceBreaksAsInAFreshLayout)
{
    ASSERT_TRUE(hyphenatorLoaded());
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    // One word alone: the breaks kept when its layout ends are its own.
    const QString before = QStringLiteral("international");
    const QString after = QStringLiteral("understanding");
    // Gives the glyph range of the first line and whether it ends in a hyphen, which together say
    // where the first word was broken.
    const auto firstLine = [](FlowSetup &setup) {
        const auto lines = setup.layoutManager->lines();
        return std::make_pair(lines.at(0).glyphs, lines.at(0).hyphenated);
    };
    // A column whose first line ends with a hyphen inside the first word at
    // another place in each of the two words.
    double width = 0;
    // Which width separates the two words depends on the font's measures, so it is searched for in
    // steps of a point. The condition on width ends the search at the first hit, and 0 afterwards
    // means that none was found.
    for (double w = 30; w <= 80 && width == 0; w += 1) {
        FlowSetup one = flowText(before, style, {frameSource(Size(w, 500))}, 11);
        FlowSetup other = flowText(after, style, {frameSource(Size(w, 500))}, 11);
        const auto a = firstLine(one), b = firstLine(other);
        if (a.second && b.second && a.first != b.first)
            width = w;
    }
    ASSERT_GT(width, 0);
    FlowSetup edited = flowText(before, style, {frameSource(Size(width, 500))}, 11);
    // This layout must run before the edit: it is what makes the typesetter look up the breaks of
    // the old word. Without it the edited storage would be laid out for the first time and the
    // test would show nothing.
    const auto original = edited.layoutManager->lines();
    // Both words have 13 letters, so the edit changes neither the length of the text nor any range
    // in it, and only the characters themselves tell that kept breaks no longer hold.
    edited.storage->replaceCharactersInRange(Range(0, 13), QStringLiteral("understanding"));
    FlowSetup fresh = flowText(after, style, {frameSource(Size(width, 500))}, 11);
    const auto expected = fresh.layoutManager->lines();
    const auto lines = edited.layoutManager->lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].glyphs, expected[i].glyphs) << i;
        EXPECT_EQ(lines[i].hyphenated, expected[i].hyphenated) << i;
        EXPECT_EQ(lines[i].rect, expected[i].rect) << i;
    }
    // The first line must really have changed. Otherwise a layout that ignored the edit could
    // match the fresh one by chance of the chosen words.
    EXPECT_NE(original.at(0).glyphs, lines.at(0).glyphs);
}

// The question the typesetter asks before it puts a word into a narrow piece is put to it
// directly, with rectangles whose widths come from measured parts of the word.
TEST(TextLayoutHyphenation, WordTestMeasuresWholeWordsAndHyphenatedParts)
{
    ASSERT_TRUE(hyphenatorLoaded());
    FlowSetup setup = flowText(QStringLiteral("responsibility is  ours"), ParagraphStyle(),
                               {frameSource(Size(500, 100))}, 12);
    setup.layoutManager->ensureLayoutForAll();
    auto *typesetter = dynamic_cast<VRNATSTypesetter *>(setup.layoutManager->typesetter().get());
    ASSERT_TRUE(typesetter);
    // The language is set by hand because the typesetter's methods are called here after the
    // layout has ended, not from within it.
    hyphenatorPlugIn()->setCurrentLocaleIdentifier(QStringLiteral("en_US"));
    // The ranges cover "responsibility", 14 characters, and "respon", its first 6. Half a point is
    // added to the measured widths below so that rounding does not decide the answer.
    const double whole = typesetter->measuredWidthOfCandidate(Range(0, 14), 0);
    const double firstTwoSyllables = typesetter->measuredWidthOfCandidate(Range(0, 6), 0);
    ASSERT_GT(whole, firstTwoSyllables);
    struct Case
    {
        qint64 index;
        Rect fragment;
        bool fits;
    };
    const std::vector<Case> cases = {
        {0, Rect(0, 0, 1.5, 20), false},                    // too narrow for anything
        {0, Rect(0, 0, whole + 0.5, 20), true},             // the whole word
        {0, Rect(0, 0, firstTwoSyllables + 0.5, 20), true}, // "respon-"
        {0, Rect(0, 0, 12, 20), false},                     // not even "re-"... a break needs 2+2
        {23, Rect(0, 0, 5, 20), true},                      // the end: no word there
    };
    for (const Case &c : cases)
        EXPECT_EQ(typesetter->doesWordAtCharacterIndexFitIntoLineFragmentRect(c.index, c.fragment),
                  c.fits)
            << c.index << " in " << c.fragment.width();
    // Once the layout is done there is no current word, and the answer is false even for a
    // rectangle 500 points wide.
    EXPECT_FALSE(typesetter->doesCurrentWordFitIntoLineFragmentRect(Rect(0, 0, 500, 20)));
}

// Both attachments are the same character U+FFFC; what tells them apart is the class of the object
// in the attribute. In the text, index 1 is the field, 2 the "b" after it, 4 the ordinary
// attachment and 5 the "c" after that.
TEST(TextLayoutHyphenation, NoLineBreakRightAfterATextFieldsAttachment)
{
    // "a", a field's attachment character, "b", another attachment, "c".
    const QString text = QStringLiteral("a\uFFFCb \uFFFCc");
    FlowSetup setup = flowText(text, ParagraphStyle(), {frameSource(Size(300, 100))}, 12, 0);
    setup.storage->addAttribute(AttachmentAttributeName,
                                toVariant(create<VRNTextFieldAttachment>()), Range(1, 1));
    setup.storage->addAttribute(AttachmentAttributeName, toVariant(create<TextAttachment>()),
                                Range(4, 1));
    setup.layoutManager->ensureLayoutForAll();
    auto *typesetter = dynamic_cast<VRNATSTypesetter *>(setup.layoutManager->typesetter().get());
    ASSERT_TRUE(typesetter);
    // Just the place right behind the field refuses a break. The one before the field, at 1, stays
    // open, as does the one behind the ordinary attachment, at 5.
    EXPECT_FALSE(typesetter->shouldBreakLineByWordBeforeCharacterAtIndex(2));
    EXPECT_TRUE(typesetter->shouldBreakLineByWordBeforeCharacterAtIndex(5));
    EXPECT_TRUE(typesetter->shouldBreakLineByWordBeforeCharacterAtIndex(1));
    EXPECT_TRUE(typesetter->shouldBreakLineByWordBeforeCharacterAtIndex(0));
}

// ---- hyphenation in the text's language, ligatures, pieces beside holes

// A break the lines make: the line ending in a hyphen, the word broken and
// the number of its characters before the break.
struct HyphenBreak
{
    qint64 at; // the first character of the next line
    QString word;
    int position;
};

// Works like the search in the first hyphenation test, but counts digits as part of a word too and
// also keeps the place of the break in the text, by which callers sort breaks into paragraphs. The
// text passed in has to be the one the manager lays out, since the indices are used on it
// directly.
std::vector<HyphenBreak> hyphenBreaks(InspectedLayoutManager &lm, const QString &text)
{
    const auto lines = lm.lines();
    std::vector<HyphenBreak> breaks;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].hyphenated)
            continue;
        const qint64 at = lm.characterIndexForGlyphAtIndex(lines[i + 1].glyphs.location);
        qint64 start = at, end = at;
        while (start > 0 && text.at(start - 1).isLetterOrNumber())
            --start;
        while (end < text.size() && text.at(end).isLetterOrNumber())
            ++end;
        breaks.push_back({at, text.mid(start, end - start).toLower(), int(at - start)});
    }
    return breaks;
}

// Every break is one libhyphen allows on the dictionary, with two
// characters at least on each side.
void expectBreaksAllowedBy(const QString &dictionary, const std::vector<HyphenBreak> &breaks)
{
    QStringList words;
    for (const HyphenBreak &b : breaks)
        words << b.word;
    // All words go to libhyphen in one run, because each call compiles and starts the small
    // program again.
    const auto truth = libhyphenBreaks(dictionary, words);
    for (const HyphenBreak &b : breaks) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 (%3)")
                         .arg(b.word)
                         .arg(b.position)
                         .arg(dictionary)
                         .toStdString());
        EXPECT_GE(b.position, 2);
        EXPECT_GE(b.word.size() - b.position, 2);
        const auto found = truth.find(b.word);
        // An ASSERT leaves this function, not the test that called it, so the caller goes on with
        // its remaining checks and the failure is still counted.
        ASSERT_NE(found, truth.end());
        EXPECT_TRUE(found->second.count(b.position));
    }
}

// The dictionaries installed on the system are the common reference; tests that need them first
// check that the files exist, so that a missing package is reported as such and not as a wrong
// break.
const QString EnglishDictionary = QStringLiteral("/usr/share/hyphen/hyph_en_US.dic");
const QString GermanDictionary = QStringLiteral("/usr/share/hyphen/hyph_de_DE.dic");

QString germanText(int words, unsigned seed)
{
    // The words hold no umlauts, so positions counted in bytes by the C program equal positions in
    // characters.
    return wordsFrom(QStringLiteral("Entwicklung Bundesregierung Verantwortung Wissenschaft "
                                    "Zusammenarbeit Gesellschaft Untersuchung Landwirtschaft "
                                    "Wirtschaftspolitik Forschungsergebnisse Entscheidung "
                                    "Verkehrsministerium Arbeitsplatz und der die"),
                     words, seed);
}

// A text laid out in one column of the width (the storage owns the layout
// manager, so it must outlive it).
std::shared_ptr<InspectedLayoutManager> layOutInColumn(const std::shared_ptr<TextStorage> &storage,
                                                       double width, float hyphenationFactor = 0.9f)
{
    auto lm = create<InspectedLayoutManager>();
    lm->setBackgroundLayoutEnabled(false);
    lm->setHyphenationFactor(hyphenationFactor);
    storage->addLayoutManager(lm);
    // The height of 20000 points keeps the whole text in this one container, so that every break
    // is made by the column's width.
    lm->addTextContainer(VRNTextContainer::containerWithSource(frameSource(Size(width, 20000))));
    return lm;
}

std::shared_ptr<VRNTextStorage> documentText(const QString &text, const QString &locale,
                                             const Font &font)
{
    // Only the font is set as an attribute. The language is left to the storage's locale, and an
    // empty locale gives a text for which neither says anything.
    auto storage = VRNTextStorage::textStorageWithAttributedString(AttributedString(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(font)}}));
    storage->setLocaleIdentifier(locale);
    return storage;
}

TEST(TextLayoutHyphenation, EachParagraphIsHyphenatedInTheLanguageOfItsText)
{
    ASSERT_TRUE(hyphenatorLoaded());
    ASSERT_TRUE(QFile::exists(EnglishDictionary) && QFile::exists(GermanDictionary));
    // An English document (the tests run in the C locale) with a paragraph
    // whose style is German and one whose run is German.
    const QString english = loremText(120, 3);
    const QString german = germanText(120, 5);
    const QString germanRun = germanText(120, 9);
    const QString text = english + QLatin1Char('\n') + german + QLatin1Char('\n') + germanRun;
    // The range takes in the newline at the end of the German paragraph, so the style covers the
    // paragraph as a whole, and the range of the third paragraph can begin right at its end.
    const Range germanRange(english.size() + 1, german.size() + 1);
    const Range runRange(germanRange.max(), germanRun.size());
    auto storage = documentText(text, QStringLiteral("en_US"), layoutFont(11));
    auto style = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    style->setTextLocaleString(QStringLiteral("de-DE"));
    storage->setParagraphStyle(style, germanRange);
    // The language reaches the text by three ways and in three spellings: "en_US" from the
    // document, "de-DE" from the paragraph style and plain "de" from an attribute on the run. All
    // of them have to lead to a dictionary.
    storage->addAttribute(LanguageAttributeName, QStringLiteral("de"), runRange);
    ASSERT_EQ(storage->string(), text);
    auto lm = layOutInColumn(storage, 90);

    std::vector<HyphenBreak> inEnglish, inGerman;
    // Breaks before the German paragraph belong to the English one; those of the second and third
    // paragraph are both judged by the German dictionary.
    for (const HyphenBreak &b : hyphenBreaks(*lm, text))
        (b.at < germanRange.location ? inEnglish : inGerman).push_back(b);
    EXPECT_GE(inEnglish.size(), 5u);
    EXPECT_GE(inGerman.size(), 10u);
    expectBreaksAllowedBy(EnglishDictionary, inEnglish);
    expectBreaksAllowedBy(GermanDictionary, inGerman);

    // "Ent-wick-lung", not "En-twicklung": every break the hook gives.
    auto *typesetter = dynamic_cast<VRNATSTypesetter *>(lm->typesetter().get());
    ASSERT_TRUE(typesetter);
    for (qint64 paragraph : {germanRange.location, runRange.location}) {
        // The search starts at the paragraph's own beginning, so each of the two German paragraphs
        // is tested on its own occurrence of the word.
        const qint64 start = text.indexOf(QStringLiteral("Entwicklung"), paragraph);
        ASSERT_GE(start, 0);
        const Range word(start, 11);
        std::set<qint64> found;
        // The word is walked from its end towards its start: each answer becomes the limit for the
        // next question. For the 11 letters of "Entwicklung" this should give 7, then 3, then
        // NotFound. The loop ends because every answer lies before the index it was asked with.
        for (qint64 at = typesetter->lineBreakByHyphenatingBeforeIndex(word.max(), word);
             at != Range::NotFound; at = typesetter->lineBreakByHyphenatingBeforeIndex(at, word))
            found.insert(at - start);
        EXPECT_EQ(found, (std::set<qint64>{3, 7})) << "in the paragraph at " << paragraph;
    }
}

// These tests run in the C locale, which names no language: the text of a
// new text frame takes English (United States), so a long word of a narrow
// justified column is broken with a hyphen where the dictionary allows.
TEST(TextLayoutHyphenation, NewTextUnderALocaleWithoutLanguageIsEnglish)
{
    ASSERT_TRUE(hyphenatorLoaded());
    // This is a condition of the test, not its subject: run under a locale that names a language,
    // the text frame would have no reason to fall back to English.
    ASSERT_EQ(QLocale().language(), QLocale::C);
    const auto content = KPLContent::contentWithBounds(Rect(0, 0, 60, 400));
    KPLTextFrameTypeHandler::sharedHandler()->initContent(content.get());
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->localeIdentifier(), QStringLiteral("en_US"));
    const QString text = QStringLiteral("The internationalization of typesetting is "
                                        "internationalization at work.");
    // The inserted text brings a font but no language, so hyphenation depends on the locale the
    // handler gave the storage.
    storage->replaceCharactersInRange(
        Range(0, 0),
        AttributedString(
            text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(layoutFont(11))}}));
    auto lm = layOutInColumn(storage, 60);
    const auto breaks = hyphenBreaks(*lm, text);
    ASSERT_FALSE(breaks.empty()) << "a long word in a narrow column is hyphenated";
    expectBreaksAllowedBy(EnglishDictionary, breaks);
}

// What scenario test `scenario` of this program writes into file `out` when
// it runs in a process of its own under `locale` (its switch naming the file).
QString scenarioResultUnderLocale(const char *scenarioSwitch, const QString &scenario,
                                  const QString &locale, const QString &out)
{
    QProcess process;
    // The child gets the whole environment of this process, so that programs and libraries are
    // still found, and then the locale is replaced. LC_ALL outranks the other locale variables,
    // and LANGUAGE is removed because its list of languages could take precedence.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(scenarioSwitch), out);
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(env);
    // The program starts itself again with a filter for a single test. A locale is read when a
    // process starts, so changing it within this one would not test the same thing.
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TextLayoutLocaleScenario.") + scenario});
    EXPECT_TRUE(process.waitForFinished(120000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: it is also returned when the filter matches no test or the
    // test is skipped. Both would report 0 passed tests, so the line naming one is looked for.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << out.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The breaks of an English document, written to the file the parent test
// names, laid out in a process whose locale the parent chose.
const char *localeScenarioSwitch = "SORVINA_HYPHENATION_LOCALE_SCENARIO";

// In an ordinary run the switch is not set and the test skips itself. When the parent starts it,
// the switch names the file to fill, and the breaks are checked against libhyphen here before they
// are written for comparison.
TEST(TextLayoutLocaleScenario, EnglishDocument)
{
    const QString out = qEnvironmentVariable(localeScenarioSwitch);
    if (out.isEmpty())
        GTEST_SKIP() << "runs in its own process, started by the hyphenation tests";
    ASSERT_TRUE(hyphenatorLoaded());
    // No language left over from loading.
    hyphenatorPlugIn()->setCurrentLocaleIdentifier(QStringLiteral("ja"));
    const QString text = loremText(300, 21);
    auto storage = documentText(text, QStringLiteral("en_US"), layoutFont(11));
    auto lm = layOutInColumn(storage, 90);
    const auto breaks = hyphenBreaks(*lm, text);
    EXPECT_GE(breaks.size(), 10u);
    expectBreaksAllowedBy(EnglishDictionary, breaks);
    QStringList lines;
    for (const HyphenBreak &b : breaks)
        lines << QStringLiteral("%1 %2").arg(b.at).arg(b.word);
    // Each line holds the place of a break and its word, so the parent can compare whole files as
    // strings.
    testsupport::writeFile(out, lines.join(QLatin1Char('\n')).toUtf8());
}

TEST(TextLayoutHyphenation, DocumentBreaksAlikeWhateverTheUserLocale)
{
    ASSERT_TRUE(QFile::exists(EnglishDictionary) && QFile::exists(GermanDictionary));
    const QString folder = testsupport::temporaryFolder();
    QStringList results;
    for (const QString &locale : {QStringLiteral("C.UTF-8"), QStringLiteral("de_DE.UTF-8"),
                                  QStringLiteral("en_US.UTF-8")}) {
        SCOPED_TRACE(locale.toStdString());
        const QString out = QDir(folder).filePath(locale);
        results << scenarioResultUnderLocale(localeScenarioSwitch,
                                             QStringLiteral("EnglishDocument"), locale, out);
    }
    ASSERT_EQ(results.size(), 3);
    // Three empty results would be equal as well, so the first is required to hold something
    // before the others are compared with it.
    EXPECT_FALSE(results[0].isEmpty());
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
}

// A paragraph whose style and storage name no language is hyphenated in the
// language its words are written in, found from the text alone: the same
// breaks under any locale of the user.
std::vector<HyphenBreak> breaksOfTextWithoutLanguage(const QString &english, const QString &german)
{
    const QString text = english + QLatin1Char('\n') + german;
    // An empty locale and no language attribute or style leave the words themselves as the only
    // sign of the language.
    auto storage = documentText(text, QString(), layoutFont(11));
    auto lm = layOutInColumn(storage, 90);
    return hyphenBreaks(*lm, text);
}

TEST(TextLayoutHyphenation, AParagraphWithoutLanguageIsHyphenatedInTheLanguageOfItsWords)
{
    ASSERT_TRUE(hyphenatorLoaded());
    ASSERT_TRUE(QFile::exists(EnglishDictionary) && QFile::exists(GermanDictionary));
    const QString english = loremText(120, 3);
    const QString german = germanText(120, 5);
    const QString text = english + QLatin1Char('\n') + german;
    auto storage = documentText(text, QString(), layoutFont(11));
    // The storage must not have filled in a locale of its own, or the test would show the
    // document's language at work and not the one found from the words.
    ASSERT_TRUE(storage->localeIdentifier().isEmpty());
    auto lm = layOutInColumn(storage, 90);
    std::vector<HyphenBreak> inEnglish, inGerman;
    for (const HyphenBreak &b : hyphenBreaks(*lm, text))
        (b.at <= english.size() ? inEnglish : inGerman).push_back(b);
    EXPECT_GE(inEnglish.size(), 5u);
    EXPECT_GE(inGerman.size(), 10u);
    expectBreaksAllowedBy(EnglishDictionary, inEnglish);
    expectBreaksAllowedBy(GermanDictionary, inGerman);

    // "Ent-wick-lung" in the German paragraph, whatever the user's locale.
    auto *typesetter = dynamic_cast<VRNATSTypesetter *>(lm->typesetter().get());
    ASSERT_TRUE(typesetter);
    const qint64 start = text.indexOf(QStringLiteral("Entwicklung"), english.size());
    ASSERT_GE(start, 0);
    const Range word(start, 11);
    std::set<qint64> found;
    // The same walk from the end of the word towards its start as in the test of languages by
    // paragraph, here for a paragraph that names none.
    for (qint64 at = typesetter->lineBreakByHyphenatingBeforeIndex(word.max(), word);
         at != Range::NotFound; at = typesetter->lineBreakByHyphenatingBeforeIndex(at, word))
        found.insert(at - start);
    EXPECT_EQ(found, (std::set<qint64>{3, 7}));
}

// The name of the environment variable that carries the output file. Each scenario has its own, so
// setting one does not start the other in the same run.
const char *detectionScenarioSwitch = "SORVINA_LANGUAGE_DETECTION_SCENARIO";

TEST(TextLayoutLocaleScenario, DocumentWithoutLanguage)
{
    const QString out = qEnvironmentVariable(detectionScenarioSwitch);
    if (out.isEmpty())
        GTEST_SKIP() << "runs in its own process, started by the hyphenation tests";
    ASSERT_TRUE(hyphenatorLoaded());
    QStringList lines;
    // The position within the word is written too, since the parent looks for " entwicklung 3",
    // the break after "Ent".
    for (const HyphenBreak &b : breaksOfTextWithoutLanguage(loremText(150, 7), germanText(150, 11)))
        lines << QStringLiteral("%1 %2 %3").arg(b.at).arg(b.word).arg(b.position);
    testsupport::writeFile(out, lines.join(QLatin1Char('\n')).toUtf8());
}

TEST(TextLayoutHyphenation, ParagraphLanguageFoundAlikeWhateverTheUserLocale)
{
    const QString folder = testsupport::temporaryFolder();
    QStringList results;
    for (const QString &locale : {QStringLiteral("C"), QStringLiteral("de_DE.UTF-8"),
                                  QStringLiteral("en_US.UTF-8"), QStringLiteral("fr_FR.UTF-8")}) {
        SCOPED_TRACE(locale.toStdString());
        // The files have a prefix and the locale in their names, so each child writes its own and
        // no result is read twice.
        const QString out = QDir(folder).filePath(QStringLiteral("detected-") + locale);
        results << scenarioResultUnderLocale(
            detectionScenarioSwitch, QStringLiteral("DocumentWithoutLanguage"), locale, out);
    }
    ASSERT_EQ(results.size(), 4);
    // Both paragraphs are hyphenated (a German word broken after "Ent").
    EXPECT_TRUE(results[0].contains(QStringLiteral(" entwicklung 3"))) << results[0].toStdString();
    // Each locale is compared with the first, the C locale, whose content was checked above.
    for (int i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]);
}

// The text of a container as pdftotext reads it from a PDF of it, a line
// of text for each line.
QString pdfText(LayoutManager &lm, TextContainer *container, const Size &page)
{
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        // Set up like the page in pdfWordBoxes, with the container's top one margin below the edge
        // of the sheet.
        PDFContext pdf(PDFDataConsumer::forData(&data), options);
        pdf.beginPage(Rect(0, 0, page.width + 2 * PageMargin, page.height + 2 * PageMargin));
        lm.drawGlyphsForGlyphRange(lm.glyphRangeForTextContainer(container),
                                   Point(PageMargin, page.height + PageMargin), pdf);
        EXPECT_TRUE(pdf.close());
    }
    const QString path = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("text.pdf"));
    testsupport::writeFile(path, data);
    QString text;
    // Line by line as laid out: without -layout the reader joins hyphenated
    // words.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), path, QStringLiteral("-")},
                                      &text),
              0);
    return text;
}

// Words full of ff, ffi and ffl are set in a font that draws them as single glyphs. A break
// between two such letters forces the glyph apart, which is checked in the layout, in the drawn
// PDF and once more after the column is widened.
TEST(TextLayoutHyphenation, BreaksInsideLigaturesSplitThemIntoTheirLetters)
{
    ASSERT_TRUE(hyphenatorLoaded());
    ASSERT_TRUE(testsupport::haveProgram(QStringLiteral("pdftotext")));
    auto font = Font::withPostScriptName(QStringLiteral("DejaVuSans"), 11);
    ASSERT_TRUE(font);
    const QString vocabulary =
        QStringLiteral("effective different sufficient affluent office waffle coffee officer "
                       "difficult suffix efficient offering baffled scaffolding traffic "
                       "effortless sufficiently affirmation");
    const QString text = wordsFrom(vocabulary, 300, 13);
    auto storage = create<TextStorage>(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(*font)},
                                  {LanguageAttributeName, QStringLiteral("en_US")}});
    auto lm = layOutInColumn(storage, 75);
    // The face makes ff, ffi and ffl one glyph each.
    const qint64 firstLayoutGlyphs = [&] {
        // A second manager without any container generates glyphs but has no lines to break, so it
        // counts them with every ligature whole. It is removed at once, so as not to take part in
        // later layouts of the storage.
        auto fresh = create<InspectedLayoutManager>();
        storage->addLayoutManager(fresh);
        const qint64 count = fresh->numberOfGlyphs();
        storage->removeLayoutManager(fresh.get());
        return count;
    }();
    // Each ligature saves one or two glyphs. A difference of more than 200 proves that the font
    // really forms them; without that the test would have nothing to split.
    ASSERT_LT(firstLayoutGlyphs, text.size() - 200);

    const auto breaks = hyphenBreaks(*lm, text);
    int insideLigatures = 0;
    // A break lies inside a ligature when the characters on both sides of it are an "f", as in
    // "ef-fective". Looking at the character before the break is possible because at least one
    // line precedes it.
    for (const HyphenBreak &b : breaks)
        if (text.at(b.at - 1) == u'f' && text.at(b.at) == u'f')
            ++insideLigatures;
    EXPECT_GE(insideLigatures, 10);
    expectBreaksAllowedBy(EnglishDictionary, breaks);

    // Read back from the PDF: each hyphenated line end and the next line
    // make one word of the text, broken after its first two letters or more.
    const QStringList vocabularyWords = vocabulary.split(u' ');
    // The page is as long as the column, so the whole text comes out in one piece and its lines
    // follow one another as they were laid out.
    const QStringList lines =
        pdfText(*lm, lm->textContainers().front().get(), Size(75, 20000)).split(u'\n');
    int joined = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        // Depending on the font, the hyphen may be drawn as "-" or as U+2010, and either can come
        // back from the PDF.
        if (!line.endsWith(u'-') && !line.endsWith(QChar(0x2010)))
            continue;
        // The last word of the line without its hyphen and the first word of the next are put
        // together: "ef" and "fective" must give a word of the vocabulary. A letter lost or
        // doubled in splitting the glyph would make a word that is not in the list.
        const QString head = line.section(u' ', -1).chopped(1);
        const QString tail = lines[i + 1].trimmed().section(u' ', 0, 0);
        SCOPED_TRACE((head + u'|' + tail).toStdString());
        EXPECT_GE(head.size(), 2);
        EXPECT_TRUE(vocabularyWords.contains(head + tail));
        ++joined;
    }
    // Every hyphenated line of the layout must be found in the PDF and none besides, which also
    // shows that the loop above did not run over an empty text.
    EXPECT_EQ(joined, int(breaks.size()));

    // In a column wide enough for every word, the ligatures are whole again.
    auto *column = dynamic_cast<VRNTextContainer *>(lm->textContainers().front().get());
    ASSERT_TRUE(column);
    column->setContainerSize(Size(2000, 20000));
    // The flow-around source has its own bounds and outline, so enlarging the container alone
    // would leave the text in the old narrow shape.
    column->setFlowAroundShapeSource(frameSource(Size(2000, 20000)));
    lm->ensureLayoutForAll();
    // The glyph count has to return to that of the untouched text, which means that every ligature
    // split at a line end was joined again.
    EXPECT_EQ(lm->numberOfGlyphs(), firstLayoutGlyphs);
}

// Where the lines of a text set in a narrow column end (the character of
// each line's last glyph, "-" after a hyphenated one) and a digest of where
// every line and glyph stands: the glyphs, their locations, the line and
// used rectangles.
QString lineEndsAndPlacement(InspectedLayoutManager &lm)
{
    // The result has two parts for two purposes: the readable list shows which line went wrong,
    // and the digest catches shifts that leave the line ends where they are. Since glyph numbers
    // and positions go into it, the digest depends on the installed fonts.
    const auto lines = lm.lines();
    QStringList ends;
    quint64 digest = 14695981039346656037ull;
    // Each value goes in as eight bytes, the lowest first, independent of the machine's byte
    // order. The bytes are mixed one after another, so the order of the values counts as well as
    // the values themselves.
    const auto add = [&digest](quint64 value) {
        for (int i = 0; i < 8; ++i) {
            digest ^= (value >> (8 * i)) & 0xFF;
            digest *= 1099511628211ull;
        }
    };
    // Rounding to float before taking the bits drops differences in the last places of a double,
    // which may arise from a harmless reordering of sums.
    const auto addFloat = [&add](double value) { add(std::bit_cast<quint32>(float(value))); };
    for (const auto &line : lines) {
        const qint64 last = line.glyphs.max() - 1;
        // The entry "36-" means that the line's last glyph belongs to character 36 and a hyphen
        // follows it; "19" ends a line without one.
        ends << QString::number(lm.characterIndexForGlyphAtIndex(last)) +
                    (line.hyphenated ? QStringLiteral("-") : QString());
        const Rect used = lm.lineFragmentUsedRectForGlyphAtIndex(line.glyphs.location);
        for (double value : {line.rect.minX(), line.rect.minY(), line.rect.width(),
                             line.rect.height(), used.minX(), used.width()})
            addFloat(value);
        for (qint64 g = line.glyphs.location; g < line.glyphs.max(); ++g) {
            add(lm.glyphAtIndex(g));
            const Point location = lm.locationForGlyphAtIndex(g);
            addFloat(location.x);
            addFloat(location.y);
        }
    }
    return ends.join(u' ') + QStringLiteral(" #") + QString::number(digest, 16);
}

// The word hyphenation breaks, read from the text where it is plain letters,
// is at every index the one ICU's word iterator finds in a window of the
// text around that index: across apostrophes, full stops, quotes, hyphens,
// slashes, digits, CJK, Thai, right-to-left scripts, attachments, soft
// hyphens, marks, flags and paragraph ends, for words beside the window's
// edges and at the text's end, and after an edit of the same length.
TEST(TextLayoutHyphenation, WordToHyphenateIsTheOneAWindowAroundTheIndexFinds)
{
    // Longer than the stretch of text examined around an index, as the last two checks of this
    // test show, so the word's ends cannot both be seen from near one of them.
    const QString longWord = QString(300, QLatin1Char('x'));
    QString longText;
    for (int i = 0; longText.size() < 20000; ++i)
        longText += QStringLiteral("word%1 co-op isn't 3.5 ").arg(i % 7);
    QString punctuated;
    // The run of "w" grows from 1 to 13 letters and then starts again, so the same punctuation
    // falls at ever different distances from the index in question.
    for (int i = 0; punctuated.size() < 1500; ++i)
        punctuated += QStringLiteral("Plain (words) \"quoted\" e.g. a.b dogs' tails, semi; done! "
                                     "why? path/to/it well-known caf\u00E9 42nd x_y %1 line.\n"
                                     "Next it's 'quoted' and... (x)y \"a\"b ")
                          .arg(QString(i % 13 + 1, QLatin1Char('w')));
    // Later checks pick texts by their number, 2, 3 and 11, so new ones belong at the end of the
    // list.
    const QStringList texts = {
        punctuated,
        punctuated.left(punctuated.lastIndexOf(QLatin1Char(' '))),
        QStringLiteral("Don't stop: well-known co-operation isn't rock'n'roll. Dogs' tails."),
        QStringLiteral("Numbers 3.14159 and 1,000,000 or 42nd street, A4-paper 2026-12-16, x_y."),
        QString::fromUtf8("Mixed 日本語のテキストです and 中文文本 text カタカナ."),
        QString::fromUtf8("ภาษาไทยง่ายนิดเดียว then Latin words"),
        QString::fromUtf8("Hebrew עברית ומילים and Arabic العربية الكلمات here"),
        QString::fromUtf8("Attachment \uFFFC inside wo\uFFFCrd and after\uFFFC."),
        QString::fromUtf8(
            "Soft hy\u00ADphen, com\u0301bining marks, flags 🇩🇪🇫🇷🇮 and 👍🏽 "
            "here"),
        QString::fromUtf8("Quotes “curly” ‘single’ — dash – don’t… end"),
        QStringLiteral("Para\nends\r\nhere\u2029and\u2028lines\tand tabs"),
        QStringLiteral("Before ") + longWord + QStringLiteral(" after ") + longWord.left(250) +
            QStringLiteral(" end"),
        longText,
    };
    const auto compareAll = [](const QString &text, const char *what) {
        // The indices run from one before the text to one past its end, so places outside the text
        // are compared as well as the first and last characters. The extra argument asks for the
        // answer found through the window; the call without it may take the quicker way, and the
        // two must agree everywhere.
        for (qint64 at = -1; at <= text.size() + 1; ++at) {
            const Range found = VRNATSTypesetter::hyphenationWordAroundIndex(text, at);
            const Range window = VRNATSTypesetter::hyphenationWordAroundIndex(text, at, true);
            ASSERT_TRUE(found.location == window.location && found.length == window.length)
                << what << " at " << at << " of \"" << qPrintable(text.left(40))
                << "\": " << found.location << "+" << found.length << " against " << window.location
                << "+" << window.length;
        }
    };
    for (const QString &text : texts)
        compareAll(text, "in turn");
    // Short texts mixing letters with every character that may part or join
    // words, drawn from a fixed sequence.
    const QString alphabet = QString::fromUtf8("aaaaeeeZ\u00E9\u00FF \n\r\t-/()\",;!?.':_0"
                                               "9\u00AD\u0301\u00A0\u2019\u00D7\u65E5");
    quint32 seed = 12345;
    for (int n = 0; n < 400; ++n) {
        QString text;
        for (int i = 0; i < 24; ++i) {
            // The multiplication wraps around in 32 unsigned bits, which C++ defines, so the texts
            // are the same on every machine. The upper bits are used because the lowest ones of
            // such a sequence repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            text += alphabet.at(int((seed >> 16) % quint32(alphabet.size())));
        }
        compareAll(text, "mixed");
    }
    // An edit that keeps the length.
    QString edited = texts[2];
    compareAll(edited, "before the edit");
    // The first change joins what the colon separated and the second takes "rock'n'roll" apart,
    // both without moving any other character. An answer remembered for the old text of the same
    // length would be found out here.
    edited.replace(edited.indexOf(QLatin1Char(':')), 1, QLatin1Char('x'));
    edited.replace(edited.indexOf(QStringLiteral("'n'")), 3, QStringLiteral(" n "));
    compareAll(edited, "after the edit");

    // The answers as they have always been.
    const QString &first = texts[2];
    // Gives the word itself instead of its range, and an empty string where no word is found.
    const auto wordAt = [](const QString &text, qint64 at) {
        const Range word = VRNATSTypesetter::hyphenationWordAroundIndex(text, at);
        return word.location == Range::NotFound ? QString() : text.mid(word.location, word.length);
    };
    EXPECT_EQ(wordAt(first, 3), QStringLiteral("Don't"));
    // The examples fix what counts as one word: an apostrophe inside it joins, as in "Don't", a
    // full stop between digits does so too, but the hyphen of "well-known" separates.
    EXPECT_EQ(wordAt(first, first.indexOf(QStringLiteral("known")) + 2), QStringLiteral("known"));
    EXPECT_EQ(wordAt(first, first.indexOf(QStringLiteral("rock")) + 2),
              QStringLiteral("rock'n'roll"));
    EXPECT_EQ(wordAt(texts[3], texts[3].indexOf(QStringLiteral("14159"))),
              QStringLiteral("3.14159"));
    // A word that reaches beyond the window is not hyphenated; the same word
    // is, asked about from its middle.
    EXPECT_EQ(wordAt(texts[11], 7 + 5), QString());
    // The word begins at 7. From index 12 its end is 295 characters away and it is not found; from
    // 157 both ends are 150 away and it is. The window's reach therefore lies between those
    // distances.
    EXPECT_EQ(wordAt(texts[11], 7 + 150), longWord);
}

// Complete layouts are held against recorded ones. The texts come from fixed seeds, so a
// difference means that fonts, dictionaries, word lists or the layout itself have changed; the
// list of line ends helps to tell which.
TEST(TextLayoutHyphenation, NarrowColumnsEndTheirLinesWhereTheyAlwaysHave)
{
    ASSERT_TRUE(hyphenatorLoaded());
    ASSERT_TRUE(QFile::exists(EnglishDictionary) && QFile::exists(GermanDictionary));
    const auto roman = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 11);
    const auto sans = Font::withPostScriptName(QStringLiteral("DejaVuSans"), 11);
    ASSERT_TRUE(roman && sans);
    ParagraphStyle justified;
    justified.alignment = TextAlignment::Justified;
    ParagraphStyle rightWithTabs;
    rightWithTabs.alignment = TextAlignment::Right;
    // The tab stops of three kinds are combined with right alignment, and the stop at 100 still
    // lies inside the column of 130 points.
    rightWithTabs.tabStops = {TextTab(TextTabType::LeftTab, 20), TextTab(TextTabType::RightTab, 70),
                              TextTab(TextTabType::CenterTab, 100)};
    const QString ligatureWords =
        QStringLiteral("effective different sufficient affluent office waffle coffee officer "
                       "difficult suffix efficient offering baffled scaffolding traffic");
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "
                                          "\u05D4\u05E4\u05E8\u05D5\u05D9\u05E7\u05D8 ");
    struct Case
    {
        const char *name;
        QString text;
        QString language;
        Font font;
        ParagraphStyle style;
        double width;
        // Written as lineEndsAndPlacement returns it: the line ends, each with "-" if hyphenated,
        // and the digest after "#".
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"English, justified", loremText(160, 21), QStringLiteral("en_US"), *roman, justified, 90,
         "19 36- 56- 76 94- 111- 127- 148 167- 186- 203 220- 236 254- 275- 295- 312 327- 345- 363 "
         "381 399 417 439 457- 474 492 511 528- 545- 564 581- 600- 622 638 653 670 686 705 722 "
         "737- 755- 773 792 809- 828- 846- 866 885 902- 920 939 956 976 995 1013 1033 1051 1071 "
         "1090- 1109- 1126- 1144 1162 1181 1200 1218 1236- 1254 1276 1292 1311- 1316 "
         "#1cd073f6cf08c910"},
        {"German, justified", germanText(120, 23), QStringLiteral("de_DE"), *roman, justified, 110,
         "19- 44 65 82- 105 126- 146- 169- 190- 213 233 253- 275- 297- 319- 340- 364 379- 401 421- "
         "442- 463- 485- 507 525- 546- 564- 586- 606 627- 650- 673 694 716- 738 758- 782 804- 825 "
         "849 869- 890- 914 938 958- 979- 999- 1021- 1042- 1059- 1079- 1100- 1120- 1140 1158- 1181 "
         "1200- 1222- 1242- 1263- 1287 1307- 1329 1347- 1367- 1383- 1403- 1424- 1445- 1467 1490- "
         "1512- 1533- 1555 1576- 1595 #b7ad4d28d7abed26"},
        {"ligatures split at line ends", wordsFrom(ligatureWords, 160, 25), QStringLiteral("en_US"),
         *sans, justified, 75,
         "12- 24- 35 46 58 69 81 94- 110 123- 135 149 162- 174 185- 201 215- 228 240- 255 264- "
         "274- 290 303- 314- 330 344 355- 370 383- 394 405- 415- 427- 442 455- 469 482- 496- 510 "
         "525 536- 551 564- 575- 587 599- 615 629- 642- 655 667 681 694- 705 718- 734 749 762- 773 "
         "786- 797 810- 825 835 847 861- 872 885- 899 912- 926- 940 952- 966 978- 989- 1003- 1015 "
         "1025- 1041 1054- 1066- 1077- 1092 1103- 1116- 1128 1141- 1153- 1167 1177- 1194 1208 1223 "
         "1236- 1250 1263- 1277 1287- 1302- 1314 1326- 1338 1350 1361 1373 1385- 1398- 1411- 1422 "
         "1435 #46a427ade1cdf885"},
        {"right to left and left to right", hebrew + loremText(30, 27) + u' ' + hebrew + hebrew,
         QStringLiteral("en_US"), *sans, ParagraphStyle(), 95,
         "9 24- 41- 56- 73- 87 101- 117- 127 141- 157 173 187 199 214 227- 243- 260- 272- 288- 305 "
         "318 331 341 349 #c3996b840f7ac735"},
        {"tabs, right aligned",
         loremText(20, 29) + QStringLiteral("\tone\t12.5\tcentre\n") + loremText(20, 31) +
             QStringLiteral("\tend"),
         QStringLiteral("en_US"), *roman, rightWithTabs, 130,
         "27- 54 82- 108 135- 164- 184 211 240 268 294- 322 342 #931d3c94060f5ee0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = create<TextStorage>(
            c.text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(c.font)},
                                        {ParagraphStyleAttributeName, QVariant::fromValue(c.style)},
                                        {LanguageAttributeName, c.language}});
        // The storage is declared in the same turn of the loop and outlives the use of the manager
        // it owns.
        auto lm = layOutInColumn(storage, c.width);
        EXPECT_EQ(lineEndsAndPlacement(*lm).toStdString(), c.expected);
    }
}

TEST(TextLayoutFlowAround, EveryPieceOfALineMovesOrHyphenatesAWordItCannotHold)
{
    ASSERT_TRUE(hyphenatorLoaded());
    // Long words and 13-digit numbers among short words, beside a hole that
    // leaves narrow pieces on both sides of it.
    const QString text =
        wordsFrom(QStringLiteral("a of to in is it be by on or we the and for was his "
                                 "international responsibility characteristically 9945408452754 "
                                 "extraordinary 9781402894626 understanding"),
                  400, 17);
    struct Case
    {
        // In a column of 300 points, a hole from x 45 to 215 leaves 45 on the left and 85 on the
        // right; one from 90 to 260 leaves 90 and 40. Both run from y 30 to 330, so full-width
        // lines stand above them.
        Rect hole;
        float hyphenationFactor;
    };
    const std::vector<Case> cases = {
        {Rect(45, 30, 170, 300), 0.9f}, // pieces of 45 and 85 points
        {Rect(45, 30, 170, 300), 0.0f}, // the same without hyphenation
        {Rect(90, 30, 170, 300), 0.9f}, // 90 and 40
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("hole at %1, factor %2")
                         .arg(c.hole.minX())
                         .arg(c.hyphenationFactor)
                         .toStdString());
        FlowSetup setup =
            flowText(text, ParagraphStyle(), {frameSource(Size(300, 3000), {wrapRect(c.hole)})}, 12,
                     c.hyphenationFactor);
        InspectedLayoutManager &lm = *setup.layoutManager;
        const auto lines = lm.lines();
        int piecesBesideTheHole = 0;
        std::vector<HyphenBreak> breaks;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            // Counts the fragments that share some height with the hole and start at or behind its
            // right edge; they show that text really was set on the far side.
            if (lines[i].rect.minY() < c.hole.maxY() && lines[i].rect.maxY() > c.hole.minY() &&
                lines[i].rect.minX() >= c.hole.maxX())
                ++piecesBesideTheHole;
            const qint64 at = lm.characterIndexForGlyphAtIndex(lines[i + 1].glyphs.location);
            // Digits count as part of a word here, so a 13-digit number cut in two is treated like
            // a broken word and does not pass as a break between words.
            if (!text.at(at - 1).isLetterOrNumber() || !text.at(at).isLetterOrNumber())
                continue; // a break between words
            // Inside a word: only at a legal hyphenation point, with a hyphen.
            EXPECT_TRUE(lines[i].hyphenated)
                << "cut without a hyphen at " << at << ": " << text.mid(at - 12, 24).toStdString();
            // With a factor of 0 no break inside a word is acceptable, hyphen or not: a word too
            // long for its piece has to move on whole.
            EXPECT_GT(c.hyphenationFactor, 0) << text.mid(at - 12, 24).toStdString();
            qint64 start = at, end = at;
            while (start > 0 && text.at(start - 1).isLetterOrNumber())
                --start;
            while (end < text.size() && text.at(end).isLetterOrNumber())
                ++end;
            breaks.push_back({at, text.mid(start, end - start).toLower(), int(at - start)});
        }
        EXPECT_GE(piecesBesideTheHole, 5);
        expectBreaksAllowedBy(EnglishDictionary, breaks);
    }
}

// ---- the layout manager

TEST(TextLayoutManager, HoldsOnlyItsOwnContainers)
{
    // Errors raised while the test runs are collected here, so the refusal of a foreign container
    // can be checked by its report as well as by its effect.
    coretests::ThreadErrorTracker tracker;
    auto lm = create<VRNLayoutManager>();
    EXPECT_FLOAT_EQ(lm->hyphenationFactor(), 0.9f);
    EXPECT_TRUE(dynamic_cast<VRNATSTypesetter *>(lm->typesetter().get()));
    lm->setShowsInvisibleCharacters(true);
    // Showing invisible characters must not turn on the two lowest layout options: the marks are
    // added when drawing and do not alter the glyphs that are laid out.
    EXPECT_EQ(lm->layoutOptions() & 3u, 0u);
    // A container of the base class is refused and reported once, and the list stays empty; only a
    // VRNTextContainer is taken in.
    lm->addTextContainer(create<TextContainer>(Size(100, 100)));
    EXPECT_TRUE(lm->textContainers().empty());
    ASSERT_EQ(tracker->errors().size(), 1);
    auto own = create<VRNTextContainer>(Size(100, 100));
    lm->addTextContainer(own);
    ASSERT_EQ(lm->textContainers().size(), 1u);
    EXPECT_EQ(own->lineFragmentPadding(), 0);
    lm->removeTextContainerAtIndex(0);
    EXPECT_TRUE(lm->textContainers().empty());
    // The count is still one, so neither adding the proper container nor removing it raised a
    // further error.
    EXPECT_EQ(tracker->errors().size(), 1);
}

namespace {

// A glyph storage that notes what it is given, and what the generator in
// the middle answers while it works.
class NotingGlyphStorage : public GlyphStorage
{
public:
    // Checks that the glyphs arrive in sequence, each batch starting where the last one ended, and
    // that the index passed along agrees with the first glyph's own character. Both text and
    // generator must be set before it is called, since it uses them without a test.
    void insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                      qint64 characterIndex, const Font &) override
    {
        EXPECT_EQ(glyphIndex, qint64(glyphs_.size()));
        EXPECT_EQ(characterIndex, qint64(glyphs[0].character));
        for (qint64 i = 0; i < length; ++i)
            glyphs_.push_back(glyphs[i].glyph);
        // The generator is questioned in the middle of its own work and has to answer with this
        // storage's values. The option value 2 differs from the 0 it gives without a storage, so
        // the two states cannot be confused. The flag is set anew by each call, and the last one
        // counts.
        seenByTheGenerator = generator->glyphStorage() == this &&
                             generator->attributedString() == text.get() &&
                             generator->layoutOptions() == 2u;
    }
    void setIntAttribute(int attribute, int value, qint64) override
    {
        attributes.emplace_back(attribute, value);
    }
    AttributedString *attributedString() const override { return text.get(); }
    unsigned layoutOptions() const override { return 2u; }

    std::shared_ptr<TextStorage> text;
    VRNGlyphGenerator *generator = nullptr;
    std::vector<quint32> glyphs_;
    std::vector<std::pair<int, int>> attributes;
    bool seenByTheGenerator = false;
};

} // namespace

// The same text is laid out by this manager and by the base class, each with its own storage, and
// every glyph is compared. The text includes Hebrew, a ligature, a tab and paragraph ends, where
// glyphs and characters do not simply run side by side.
TEST(TextLayoutManager, GlyphsPassThroughItsGlyphGeneratorUnchanged)
{
    const QString text = QStringLiteral("Glyphs \u05E9\u05DC\u05D5\u05DD office\tend.\nNext");
    const AttributeDictionary attributes{{FontAttributeName, QVariant::fromValue(layoutFont(12))}};
    auto storage = create<TextStorage>(text, attributes);
    auto lm = create<VRNLayoutManager>();
    auto *generator = dynamic_cast<VRNGlyphGenerator *>(lm->glyphGenerator().get());
    ASSERT_TRUE(generator);
    storage->addLayoutManager(lm);
    auto plain = create<LayoutManager>();
    auto same = create<TextStorage>(text, attributes);
    same->addLayoutManager(plain);
    auto expectSameGlyphs = [&] {
        ASSERT_EQ(lm->numberOfGlyphs(), plain->numberOfGlyphs());
        for (qint64 g = 0; g < lm->numberOfGlyphs(); ++g) {
            EXPECT_EQ(lm->glyphAtIndex(g), plain->glyphAtIndex(g)) << g;
            EXPECT_EQ(lm->characterIndexForGlyphAtIndex(g),
                      plain->characterIndexForGlyphAtIndex(g));
            EXPECT_EQ(lm->bidiLevelForGlyphAtIndex(g), plain->bidiLevelForGlyphAtIndex(g));
            EXPECT_EQ(lm->advanceForGlyphAtIndex(g), plain->advanceForGlyphAtIndex(g));
        }
    };
    expectSameGlyphs();
    // The same edit is made in both storages, turning "Glyphs" into "Glyfis". It introduces a pair
    // of letters that may form a ligature, so glyphs have to be made again and not just replaced
    // one for one.
    storage->replaceCharactersInRange(Range(3, 2), QStringLiteral("fi"));
    same->replaceCharactersInRange(Range(3, 2), QStringLiteral("fi"));
    expectSameGlyphs();
    EXPECT_EQ(generator->glyphStorage(), nullptr); // kept only during a call

    // Called directly: the storage is the generator's for the call only.
    NotingGlyphStorage noting;
    noting.text = create<TextStorage>(QStringLiteral("ab\ncd"), attributes);
    noting.generator = generator;
    qint64 glyphIndex = 0, characterIndex = 0;
    // One character is asked for, but generation goes on to the paragraph's end, "ab" and its
    // newline, so the index comes back as 3.
    generator->generateGlyphsForGlyphStorage(noting, 1, &glyphIndex, &characterIndex);
    EXPECT_TRUE(noting.seenByTheGenerator);
    EXPECT_EQ(characterIndex, 3); // whole paragraphs
    EXPECT_EQ(glyphIndex, qint64(noting.glyphs_.size()));
    EXPECT_EQ(generator->glyphStorage(), nullptr);
    // After the call the generator has no storage to forward to, and the request must be dropped
    // quietly without reaching the one it had before.
    generator->setIntAttribute(GlyphAttributeBidiLevel, 1, 0); // no storage: nothing
    EXPECT_TRUE(noting.attributes.empty());
    EXPECT_EQ(generator->attributedString(), nullptr);
    EXPECT_EQ(generator->layoutOptions(), 0u);
}

TEST(TextLayoutManager, ContainerOfAPositionFollowsTheAffinity)
{
    // The first container is just 60 points high, so the text of 60 words goes on into the second.
    FlowSetup setup = flowText(loremText(60, 5), ParagraphStyle(),
                               {frameSource(Size(150, 60)), frameSource(Size(150, 600))}, 12, 0);
    VRNLayoutManager &lm = *setup.layoutManager;
    TextContainer *first = setup.containers[0].get();
    TextContainer *second = setup.containers[1].get();
    const Range inFirst = lm.glyphRangeForTextContainer(first);
    ASSERT_GT(inFirst.length, 0);
    // The first character of the second container is a position that belongs to both: it is the
    // end of one and the start of the other. The second argument decides, true giving the
    // container of the text before and false that of the text after.
    const qint64 start = lm.characterIndexForGlyphAtIndex(inFirst.max());
    EXPECT_EQ(lm.textContainerAtCharacterIndex(start, true, false), first);
    EXPECT_EQ(lm.textContainerAtCharacterIndex(start, false, false), second);
    EXPECT_EQ(lm.textContainerAtCharacterIndex(0, true, false), first);
    EXPECT_EQ(lm.textContainerAtCharacterIndex(setup.storage->length(), false, false), second);
}

TEST(TextLayoutManager, DeepCopiesFollowTheCopySpecification)
{
    auto storage = create<TextStorage>(QStringLiteral("Copied text"));
    auto lm = create<VRNLayoutManager>();
    lm->setHyphenationFactor(0.4f);
    storage->addLayoutManager(lm);
    // With this specification a copy is the same object, not a new one with equal content.
    EXPECT_EQ(QORFoundation::copyWithZone(lm, nullptr, 1), lm);
    // The storage owns its layout managers: its copy lives in the table (and
    // in whatever else the copy is made for).
    QORReferenceTable table;
    // Copying the manager copies its storage as well and enters it in the table under the
    // original, so that other objects copied with the same table would meet the same new storage.
    auto copy = std::dynamic_pointer_cast<VRNLayoutManager>(lm->copyWithZone(nullptr, table, 0, 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(table.count(storage), 1u);
    EXPECT_NE(copy, lm);
    EXPECT_FLOAT_EQ(copy->hyphenationFactor(), 0.4f);
    ASSERT_TRUE(copy->textStorage());
    EXPECT_NE(copy->textStorage(), storage.get());
    EXPECT_EQ(copy->textStorage()->string(), QStringLiteral("Copied text"));
    // With the storage left to itself, the copy lays out the same storage.
    QORReferenceTable sharingTable;
    // A table of its own is used, because the first one already holds a copy of the storage and
    // would lead the new manager to that.
    auto shared =
        std::dynamic_pointer_cast<VRNLayoutManager>(lm->copyWithZone(nullptr, sharingTable, 0, 1));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->textStorage(), storage.get());
}

TEST(TextLayoutManager, MarksOfInvisibleCharacters)
{
    const QString text = QStringLiteral("a b\u00A0c \uFEFFd\ne");
    struct Case
    {
        qint64 index;
        QList<int> marks;
        bool centred;
    };
    // The indices count U+FEFF as a character: the space is at 5, U+FEFF at 6, the newline at 8,
    // the last letter at 9, and 10 is the end of the text. The same kind of space gives another
    // mark at 5 than at 1 because of what follows it.
    const std::vector<Case> cases = {
        {1, {0}, true},    // space: middle dot
        {3, {0, 1}, true}, // no-break space: dot and circumflex
        {5, {13}, true},   // space before U+FEFF: two asterisks
        {8, {10}, false},  // paragraph end: pilcrow at the origin
        {10, {12}, false}, // end of the text: number sign
        {0, {}, true},     // a letter
    };
    for (const Case &c : cases) {
        // The flag starts with the opposite of the expected value, so a method that did not set it
        // would fail. Where there are no marks it has no meaning and is not compared.
        bool centred = !c.centred;
        EXPECT_EQ(VRNLayoutManager::marksForCharacter(text, c.index, text.size(), &centred),
                  c.marks)
            << c.index;
        if (!c.marks.isEmpty()) {
            EXPECT_EQ(centred, c.centred) << c.index;
        }
    }
    bool centred = false;
    // A thin space gets no mark; not every kind of white space is shown.
    EXPECT_EQ(VRNLayoutManager::marksForCharacter(QStringLiteral("\u2009"), 0, 1, &centred),
              QList<int>());
    EXPECT_EQ(VRNLayoutManager::replacementCharacterForRepIndex(10), u'\u00B6');
    EXPECT_NE(VRNLayoutManager::replacementGlyphForRepIndex(0), 0u);
}

// Blue pixels in the image: the marks are the only blue there.
int bluePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // QRect counts its right and bottom edges as part of the rectangle, hence the comparisons with
    // <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() > 0 && c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    return count;
}

TEST(TextLayoutManager, InvisibleMarksOnlyOnScreenWhileEditing)
{
    FlowSetup setup =
        flowText(QStringLiteral("a b"), ParagraphStyle(), {frameSource(Size(200, 60))}, 30, 0);
    VRNLayoutManager &lm = *setup.layoutManager;
    lm.setShowsInvisibleCharacters(true);
    // Draws the text into a new image under the two conditions that decide about the marks. The
    // image has 400 by 120 pixels at a scale of 2, which is 200 by 60 points, the size of the
    // container; the origin at 60 puts the container's top at the upper edge.
    auto draw = [&](bool editing, bool screen) {
        lm.setTextBeingEdited(editing);
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        CairoContext context(image, 2.0, false, screen);
        lm.drawGlyphsForGlyphRange(Range(0, lm.numberOfGlyphs()), Point(0, 60), context);
        return image;
    };
    const QImage editing = draw(true, true);
    editing.save(testsupport::screenshotPath(QStringLiteral("textlayout-invisible-marks.png")));
    // The dot sits between the letters' boxes, centred on the space.
    const double spaceStart = lm.locationForGlyphAtIndex(1).x;
    const double spaceEnd = lm.locationForGlyphAtIndex(2).x;
    // Locations are in points and pixels are twice as many, so both ends of the space are doubled.
    // The area takes the full height, because the test is about where the dot stands along the
    // line.
    const QRect spaceArea(int(spaceStart * 2), 0, int((spaceEnd - spaceStart) * 2), 120);
    EXPECT_GT(bluePixels(editing, spaceArea), 4);
    // The end-of-text mark stands after the last letter.
    EXPECT_GT(bluePixels(editing, QRect(int(spaceEnd * 2) + 20, 0, 380 - int(spaceEnd * 2), 120)),
              4);
    // Over the whole image no mark may appear when either condition is missing: on screen without
    // editing, or editing but not on screen.
    EXPECT_EQ(bluePixels(draw(false, true), editing.rect()), 0);
    EXPECT_EQ(bluePixels(draw(true, false), editing.rect()), 0);
}

TEST(TextLayoutManager, FootnoteReplacementsArchiveAndCopy)
{
    auto footnote = VRNFootnoteGlyphReplacement::footnoteGlyphReplacement();
    EXPECT_EQ(footnote->footnoteNumber(), 1u);
    EXPECT_EQ(footnote->textStorage()->length(), 0);
    footnote->textStorage()->replaceCharactersInRange(Range(0, 0), QStringLiteral("See page 4."));
    footnote->setFootnoteNumber(7);
    auto container = create<VRNTextContainer>(Size(100, 100));
    // The replacement is given a plain pointer, so the container is held in a local variable that
    // lives to the end of the test.
    footnote->setTextContainer(container.get());

    auto copy = std::dynamic_pointer_cast<VRNFootnoteGlyphReplacement>(footnote->copy());
    ASSERT_TRUE(copy);
    // The copy has a storage of its own with the same text, so editing one footnote leaves the
    // other alone, while the container is the same object for both.
    EXPECT_NE(copy->textStorage(), footnote->textStorage());
    EXPECT_EQ(copy->textStorage()->string(), QStringLiteral("See page 4."));
    EXPECT_EQ(copy->textContainer(), container.get());
    EXPECT_EQ(copy->footnoteNumber(), 7u);

    const QByteArray data = KeyedArchiver::archivedData(footnote);
    Error error;
    auto decoded =
        std::dynamic_pointer_cast<VRNFootnoteGlyphReplacement>(KeyedUnarchiver::unarchivedObject(
            data, {&VRNFootnoteGlyphReplacement::staticClass(), &TextStorage::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->textStorage()->string(), QStringLiteral("See page 4."));
    EXPECT_EQ(decoded->footnoteNumber(), 7u);
    // The container is not part of the archive: the text and the number come back, and the place
    // where the footnote was laid out does not.
    EXPECT_EQ(decoded->textContainer(), nullptr);
}

TEST(TextLayoutBadInput, ParagraphOfFiftyMegabytesWithoutASpace)
{
    ASSERT_TRUE(hyphenatorLoaded());
    // 25 million UTF-16 units: 50 MB of text in one word, justified and
    // hyphenated, through three containers, one of them with a hole.
    QString text(25 * 1000 * 1000, Qt::Uninitialized);
    std::mt19937 random(5);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(u'a' + char16_t(random() % 26));
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    // Three small columns hold only a tiny part of the text, so the cost of the layout should
    // follow the space to be filled and not the length of the paragraph. The middle column leaves
    // 20 points left of its hole and 80 to the right.
    FlowSetup setup = flowText(text, style,
                               {frameSource(Size(200, 200)),
                                frameSource(Size(200, 200), {wrapRect(Rect(20, 20, 100, 100))}),
                                frameSource(Size(200, 200))},
                               12);
    const auto lines = setup.layoutManager->lines();
    ASSERT_GT(lines.size(), 30u);
    // A line without glyphs would mean that the layout placed a fragment but made no progress.
    // With a single word and no space to break at, each fragment still has to take something.
    for (const auto &line : lines)
        EXPECT_GT(line.glyphs.length, 0);
    // The layout stops where the last container is full: beyond the first thousand characters, but
    // before the end of the text.
    EXPECT_GT(setup.layoutManager->firstUnlaidCharacterIndex(), 1000);
    EXPECT_LT(setup.layoutManager->firstUnlaidCharacterIndex(), text.size());
}

} // namespace
