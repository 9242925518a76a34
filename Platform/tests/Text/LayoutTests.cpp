#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Class.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "Text/FontCache.h"
#include "Text/GlyphGenerator.h"
#include "Text/GlyphRoom.h"
#include "Text/GlyphStorage.h"
#include "Text/Hyphenation.h"
#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"
#include "Text/Typesetter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <hb.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

Font font(const char *postScriptName, double size)
{
    auto found = Font::withPostScriptName(QString::fromLatin1(postScriptName), size);
    EXPECT_TRUE(found) << postScriptName;
    return found ? *found : Font();
}

struct TextSetup
{
    TextStoragePtr storage;
    LayoutManagerPtr layoutManager;
    std::vector<TextContainerPtr> containers;
};

TextSetup makeText(const QString &text, const Font &face, const ParagraphStyle &style = {},
                   std::vector<Size> sizes = {Size(1000, 1000)},
                   LayoutManagerPtr layoutManager = nullptr)
{
    TextSetup setup;
    setup.storage = create<TextStorage>(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(face)},
                                  {ParagraphStyleAttributeName, QVariant::fromValue(style)}});
    setup.layoutManager = layoutManager ? std::move(layoutManager) : create<LayoutManager>();
    setup.layoutManager->setBackgroundLayoutEnabled(false);
    setup.storage->addLayoutManager(setup.layoutManager);
    for (const Size &size : sizes) {
        auto container = create<TextContainer>(size);
        container->setLineFragmentPadding(0);
        setup.layoutManager->addTextContainer(container);
        setup.containers.push_back(container);
    }
    return setup;
}

// A separate shaping of the whole text with HarfBuzz: glyph ids and pen
// positions in points, in visual order.
struct Reference
{
    std::vector<quint32> glyphs;
    std::vector<double> x;
};

Reference shapeAlone(const QString &text, const Font &face, hb_direction_t direction)
{
    hb_blob_t *blob = hb_blob_create_from_file(QFile::encodeName(face.filePath()).constData());
    hb_face_t *hbFace = hb_face_create(blob, unsigned(face.faceIndex()));
    hb_font_t *hbFont = hb_font_create(hbFace);
    const unsigned upem = hb_face_get_upem(hbFace);
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    hb_buffer_set_direction(buffer, direction);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    Reference reference;
    double pen = 0;
    const double scale = face.pointSize() / upem;
    for (unsigned i = 0; i < count; ++i) {
        reference.glyphs.push_back(infos[i].codepoint);
        reference.x.push_back(pen + positions[i].x_offset * scale);
        pen += positions[i].x_advance * scale;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    return reference;
}

// Our glyphs of a one-line text, sorted by x: (glyph, x in the line).
std::vector<std::pair<double, quint32>> visualGlyphs(LayoutManager &lm)
{
    std::vector<std::pair<double, quint32>> glyphs;
    for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g) {
        if (lm.glyphAtIndex(g) == NullGlyph)
            continue;
        glyphs.emplace_back(lm.locationForGlyphAtIndex(g).x, lm.glyphAtIndex(g));
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first - 1e-6; });
    return glyphs;
}

} // namespace

TEST(Layout, GlyphsAndPositionsEqualAPlainHarfBuzzShaping)
{
    struct Case
    {
        const char *name;
        QString text;
        const char *font;
        hb_direction_t direction;
    };
    const Case cases[] = {
        {"kerning and ligatures", QStringLiteral("AVATAR office flow To Wa fi"),
         "NimbusRoman-Regular", HB_DIRECTION_LTR},
        {"Arabic",
         QString::fromUtf8(
             "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
         "DejaVuSans", HB_DIRECTION_RTL},
    };
    for (const Case &c : cases) {
        const Font face = font(c.font, 17);
        TextSetup setup = makeText(c.text, face);
        LayoutManager &lm = *setup.layoutManager;
        const Reference reference = shapeAlone(c.text, face, c.direction);
        const auto ours = visualGlyphs(lm);
        ASSERT_EQ(ours.size(), reference.glyphs.size()) << c.name;
        const double shift = ours.front().first - reference.x.front();
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].second, reference.glyphs[i]) << c.name << " glyph " << i;
            EXPECT_NEAR(ours[i].first - shift, reference.x[i], 0.01) << c.name << " glyph " << i;
        }
    }
    // The Latin case holds a ligature: fewer glyphs than characters.
    TextSetup latin = makeText(QStringLiteral("office"), font("NimbusRoman-Regular", 17));
    EXPECT_LT(latin.layoutManager->numberOfGlyphs(), 6);
    EXPECT_EQ(latin.layoutManager->characterRangeForGlyphRange(Range(1, 1)), Range(1, 3)); // "ffi"
}

TEST(Layout, MixedDirectionLinesPlaceEachRunAsItsOwnShaping)
{
    const Font face = font("DejaVuSans", 12);
    const QString latin = QStringLiteral("abc ");
    const QString arabic = QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627");
    const QString tail = QStringLiteral(" xyz");
    TextSetup setup = makeText(latin + arabic + tail, face);
    LayoutManager &lm = *setup.layoutManager;
    // Visual order: "abc " then the Arabic word shaped right to left, then " xyz".
    const Reference left = shapeAlone(latin, face, HB_DIRECTION_LTR);
    const Reference middle = shapeAlone(arabic, face, HB_DIRECTION_RTL);
    const Reference right = shapeAlone(tail, face, HB_DIRECTION_LTR);
    std::vector<quint32> expected;
    for (const Reference *r : {&left, &middle, &right})
        expected.insert(expected.end(), r->glyphs.begin(), r->glyphs.end());
    const auto ours = visualGlyphs(lm);
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i].second, expected[i]) << i;
    // The Arabic word starts where the Latin run's advance ends.
    const qint64 firstArabicGlyph =
        lm.glyphIndexForCharacterAtIndex(latin.size() + arabic.size() - 1);
    double latinWidth = 0;
    for (qint64 g = 0; g < latin.size(); ++g)
        latinWidth += lm.advanceForGlyphAtIndex(g);
    EXPECT_NEAR(lm.locationForGlyphAtIndex(firstArabicGlyph).x, latinWidth, 0.01);
    EXPECT_EQ(lm.bidiLevelForGlyphAtIndex(firstArabicGlyph), 1);
}

TEST(Layout, JustifiedParagraphFlowsAroundAHole)
{
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("lorem ipsum dolor sit amet ");
    text += QStringLiteral("end.");
    TextSetup setup = makeText(text, font("NimbusRoman-Regular", 12), style, {Size(300, 600)});
    const Rect hole(120, 40, 60, 80);
    setup.containers[0]->setExclusionRects({hole});
    LayoutManager &lm = *setup.layoutManager;
    lm.ensureLayoutForAll();
    ASSERT_EQ(lm.firstUnlaidCharacterIndex(), text.size());

    int besideHole = 0;
    std::vector<std::pair<Rect, Range>> fragments;
    for (qint64 g = 0; g < lm.numberOfGlyphs();) {
        Range range;
        const Rect rect = lm.lineFragmentRectForGlyphAtIndex(g, &range);
        fragments.emplace_back(rect, range);
        g = range.max();
    }
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const auto &[rect, range] = fragments[i];
        EXPECT_FALSE(rect.intersects(hole)) << rect.minX() << "," << rect.minY();
        const Rect used = lm.lineFragmentUsedRectForGlyphAtIndex(range.location);
        const bool last = i + 1 == fragments.size();
        if (rect.minY() < hole.maxY() && rect.maxY() > hole.minY() && rect.maxX() <= hole.minX()) {
            // Left of the hole: the remaining rectangle continues the line
            // on the far side, at the same height.
            ++besideHole;
            ASSERT_LT(i + 1, fragments.size());
            const Rect &next = fragments[i + 1].first;
            EXPECT_EQ(next.minY(), rect.minY());
            EXPECT_GE(next.minX(), hole.maxX());
        }
        if (!last) // justified: full to both edges of its fragment
            EXPECT_NEAR(used.maxX(), rect.maxX(), 0.01) << i;
        else
            EXPECT_LT(used.maxX(), rect.maxX() - 20);
    }
    EXPECT_GE(besideHole, 4);
}

TEST(Layout, ParagraphStyleFeatures)
{
    const Font face = font("NimbusRoman-Regular", 10);
    ParagraphStyle style;
    style.firstLineHeadIndent = 30;
    style.headIndent = 10;
    style.tailIndent = -20;
    style.lineHeightMultiple = 2;
    style.paragraphSpacing = 7;
    style.paragraphSpacingBefore = 5;
    style.tabStops = {TextTab(TextTabType::RightTab, 200), TextTab(TextTabType::CenterTab, 300),
                      TextTab(TextTabType::DecimalTab, 400)};
    QString words;
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("word ");
    const QString text = words + QStringLiteral("\nR\tright\tcentre\t12.50\nnext");
    TextSetup setup = makeText(text, face, style, {Size(500, 1000)});
    LayoutManager &lm = *setup.layoutManager;
    const double natural = face.metrics().lineHeight;

    const Rect first = lm.lineFragmentUsedRectForGlyphAtIndex(0);
    EXPECT_NEAR(first.minX(), 30, 0.01);
    EXPECT_NEAR(lm.lineFragmentRectForGlyphAtIndex(0).height(), 2 * natural, 0.01);
    const qint64 secondLine = lm.lineFragmentRectForGlyphAtIndex(0).isEmpty() ? 0 : [&] {
        Range range;
        lm.lineFragmentRectForGlyphAtIndex(0, &range);
        return range.max();
    }();
    const Rect second = lm.lineFragmentUsedRectForGlyphAtIndex(secondLine);
    EXPECT_NEAR(second.minX(), 10, 0.01);
    EXPECT_LE(second.maxX(), 480 + 0.01);

    // Tabs: "right" ends at 200, "centre" is centred on 300, the decimal point at 400.
    const qint64 r = text.indexOf(QStringLiteral("right"));
    const qint64 c = text.indexOf(QStringLiteral("centre"));
    const qint64 d = text.indexOf(QStringLiteral("12.50"));
    auto x = [&](qint64 character) {
        const qint64 glyph = lm.glyphIndexForCharacterAtIndex(character);
        return lm.lineFragmentRectForGlyphAtIndex(glyph).minX() +
               lm.locationForGlyphAtIndex(glyph).x;
    };
    auto width = [&](qint64 from, qint64 count) {
        double w = 0;
        for (qint64 i = 0; i < count; ++i)
            w += lm.advanceForGlyphAtIndex(lm.glyphIndexForCharacterAtIndex(from + i));
        return w;
    };
    EXPECT_NEAR(x(r) + width(r, 5), 200, 0.01);
    EXPECT_NEAR(x(c) + width(c, 6) / 2, 300, 0.01);
    EXPECT_NEAR(x(d + 2), 400, 0.01);

    // Spacing: after the first paragraph 7, before the second 5.
    Range lastOfFirst;
    const qint64 tabParagraphGlyph = lm.glyphIndexForCharacterAtIndex(words.size() + 1);
    const Rect tabLine = lm.lineFragmentRectForGlyphAtIndex(tabParagraphGlyph);
    const Rect before = lm.lineFragmentRectForGlyphAtIndex(tabParagraphGlyph - 1, &lastOfFirst);
    EXPECT_NEAR(tabLine.minY() - before.maxY(), 12, 0.01);
}

TEST(Layout, TextFlowsThroughLinkedContainersAndStopsWhenFull)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Lorem ipsum dolor sit amet. ");
    TextSetup setup =
        makeText(text, font("NimbusRoman-Regular", 12), {}, {Size(200, 100), Size(200, 100)});
    LayoutManager &lm = *setup.layoutManager;
    const Range first = lm.glyphRangeForTextContainer(setup.containers[0].get());
    const Range second = lm.glyphRangeForTextContainer(setup.containers[1].get());
    EXPECT_EQ(first.location, 0);
    EXPECT_EQ(second.location, first.max());
    EXPECT_GT(second.length, 0);
    lm.ensureLayoutForAll();
    EXPECT_LT(lm.firstUnlaidCharacterIndex(), text.size()); // the rest does not fit
    EXPECT_EQ(lm.textContainerForGlyphAtIndex(second.max()), nullptr);
    // A third container takes the overflow on.
    setup.layoutManager->addTextContainer(create<TextContainer>(Size(200, 100)));
    EXPECT_EQ(lm.glyphRangeForTextContainer(lm.textContainers()[2].get()).location, second.max());
}

TEST(Layout, EditsInvalidateFromTheirParagraphAndKeepEarlierLines)
{
    QString text;
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("Paragraph %1 with some words in it.\n").arg(i);
    TextSetup setup = makeText(text, font("NimbusRoman-Regular", 12), {}, {Size(150, 2000)});
    LayoutManager &lm = *setup.layoutManager;
    lm.ensureLayoutForAll();
    const qint64 fifth = text.indexOf(QStringLiteral("Paragraph 5"));
    const Rect before = lm.lineFragmentRectForGlyphAtIndex(lm.glyphIndexForCharacterAtIndex(fifth));
    setup.storage->replaceCharactersInRange(
        Range(fifth, 0), QStringLiteral("Inserted words enough to wrap again. "));
    EXPECT_LE(lm.firstUnlaidCharacterIndex(), fifth); // lazily redone
    EXPECT_GT(lm.firstUnlaidCharacterIndex(), 0);     // earlier paragraphs kept
    lm.ensureLayoutForAll();
    EXPECT_EQ(lm.lineFragmentRectForGlyphAtIndex(lm.glyphIndexForCharacterAtIndex(fifth)), before);
    const qint64 sixth = setup.storage->string().indexOf(QStringLiteral("Paragraph 6"));
    EXPECT_GT(lm.lineFragmentRectForGlyphAtIndex(lm.glyphIndexForCharacterAtIndex(sixth)).minY(),
              before.maxY() + 20);
    // Glyphs stay in step with the characters.
    for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g)
        ASSERT_LE(lm.characterIndexForGlyphAtIndex(g), lm.characterIndexForGlyphAtIndex(g + 1));
    EXPECT_EQ(lm.characterIndexForGlyphAtIndex(lm.numberOfGlyphs()), setup.storage->length());
    // The text ends with a paragraph end: an extra line fragment below the last line.
    EXPECT_FALSE(lm.extraLineFragmentRect().isEmpty());
}

namespace {

// The layout of lm against a layout of the same text made from scratch into
// containers of the same sizes and holes: glyph by glyph.
void expectLayoutAsFromScratch(LayoutManager &lm, TextStorage &storage, const char *step)
{
    TextSetup fresh;
    fresh.storage = create<TextStorage>();
    fresh.storage->setAttributedString(storage);
    fresh.layoutManager = create<LayoutManager>();
    fresh.layoutManager->setBackgroundLayoutEnabled(false);
    fresh.storage->addLayoutManager(fresh.layoutManager);
    for (const TextContainerPtr &old : lm.textContainers()) {
        auto container = create<TextContainer>(old->containerSize());
        container->setLineFragmentPadding(old->lineFragmentPadding());
        container->setExclusionRects(old->exclusionRects());
        fresh.layoutManager->addTextContainer(container);
    }
    LayoutManager &other = *fresh.layoutManager;
    lm.ensureLayoutForAll();
    other.ensureLayoutForAll();
    SCOPED_TRACE(step);
    ASSERT_EQ(lm.numberOfGlyphs(), other.numberOfGlyphs());
    ASSERT_EQ(lm.firstUnlaidCharacterIndex(), other.firstUnlaidCharacterIndex());
    auto containerIndex = [](LayoutManager &manager, TextContainer *container) {
        const auto &list = manager.textContainers();
        return std::find_if(list.begin(), list.end(),
                            [&](const TextContainerPtr &c) { return c.get() == container; }) -
               list.begin();
    };
    for (qint64 c = 0; c <= storage.length(); ++c)
        ASSERT_EQ(lm.glyphIndexForCharacterAtIndex(c), other.glyphIndexForCharacterAtIndex(c))
            << "character " << c;
    for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g) {
        ASSERT_EQ(lm.glyphAtIndex(g), other.glyphAtIndex(g)) << "glyph " << g;
        ASSERT_EQ(lm.characterIndexForGlyphAtIndex(g), other.characterIndexForGlyphAtIndex(g))
            << "glyph " << g;
        ASSERT_EQ(containerIndex(lm, lm.textContainerForGlyphAtIndex(g)),
                  containerIndex(other, other.textContainerForGlyphAtIndex(g)))
            << "glyph " << g;
        ASSERT_EQ(lm.lineFragmentRectForGlyphAtIndex(g), other.lineFragmentRectForGlyphAtIndex(g))
            << "glyph " << g;
        ASSERT_EQ(lm.locationForGlyphAtIndex(g), other.locationForGlyphAtIndex(g)) << "glyph " << g;
    }
    EXPECT_EQ(lm.extraLineFragmentRect(), other.extraLineFragmentRect());
    EXPECT_EQ(containerIndex(lm, lm.extraLineFragmentTextContainer()),
              containerIndex(other, other.extraLineFragmentTextContainer()));
}

// Notes the containers it tells of changed lines.
class TellingLayoutManager : public LayoutManager
{
public:
    std::set<qint32> told;
    void textContainersDidChangeLayout() override
    {
        told.insert(m_changedContainers.begin(), m_changedContainers.end());
        LayoutManager::textContainersDidChangeLayout();
    }
};

// What each container shows once all is laid out: its glyphs, where they
// stand, and the extra line.
std::vector<std::vector<double>> shownContainers(LayoutManager &lm)
{
    lm.ensureLayoutForAll();
    std::vector<std::vector<double>> shown;
    for (const TextContainerPtr &container : lm.textContainers()) {
        std::vector<double> &what = shown.emplace_back();
        const Range glyphs = lm.glyphRangeForTextContainer(container.get());
        for (qint64 g = glyphs.location; g < glyphs.max(); ++g) {
            const Rect line = lm.lineFragmentRectForGlyphAtIndex(g);
            const Point at = lm.locationForGlyphAtIndex(g);
            what.insert(what.end(),
                        {double(lm.glyphAtIndex(g)), line.minX(), line.minY(), at.x, at.y});
        }
        if (lm.extraLineFragmentTextContainer() == container.get()) {
            const Rect extra = lm.extraLineFragmentRect();
            what.insert(what.end(), {-1, extra.minX(), extra.minY()});
        }
    }
    return shown;
}

// Counts the paragraphs laid out.
class CountingTypesetter : public Typesetter
{
public:
    void layoutParagraphAtPoint(Point *point) override
    {
        ++paragraphs;
        Typesetter::layoutParagraphAtPoint(point);
    }
    int paragraphs = 0;
};

} // namespace

TEST(Layout, EditsGiveTheLayoutOfTheEditedTextFromScratch)
{
    // Paragraphs of many lengths through four containers that fill up, one
    // with a hole; edits of every kind at random places, each followed by a
    // question that lays out only part of the text, as a view asks.
    QString text;
    for (int i = 0; i < 60; ++i) {
        text += QStringLiteral("Paragraph %1").arg(i);
        for (int w = 0; w < (i * 7) % 23; ++w)
            text += QStringLiteral(" word%1").arg(w);
        text += QLatin1Char('\n');
    }
    // The views of the containers are told of every container whose lines
    // changed, and of no other, as far as the test can see: what a
    // container shows changes only when it was told.
    auto telling = create<TellingLayoutManager>();
    TextSetup setup =
        makeText(text, font("NimbusRoman-Regular", 12), {},
                 {Size(220, 300), Size(220, 300), Size(160, 400), Size(220, 300)}, telling);
    setup.containers[1]->setExclusionRects({Rect(80, 100, 60, 70)});
    TextStorage &storage = *setup.storage;
    LayoutManager &lm = *setup.layoutManager;
    std::vector<std::vector<double>> shown = shownContainers(lm);
    telling->textContainersDidChangeLayout();
    telling->told.clear();
    int needless = 0, compared = 0;
    std::mt19937 random(7);
    auto below = [&](qint64 n) { return n > 0 ? qint64(random() % quint64(n)) : 0; };
    const Font bigger = font("NimbusRoman-Regular", 15);
    for (int step = 0; step < 120; ++step) {
        const qint64 at = below(storage.length());
        switch (step % 7) {
        case 0: // typing
        case 1:
            storage.replaceCharactersInRange(Range(at, 0), QStringLiteral("x"));
            break;
        case 2: // deleting a character, maybe a paragraph end
            if (storage.length() > 0)
                storage.replaceCharactersInRange(Range(std::min(at, storage.length() - 1), 1),
                                                 QString());
            break;
        case 3: // a new paragraph
            storage.replaceCharactersInRange(Range(at, 0), QStringLiteral("\n"));
            break;
        case 4: // a longer stretch gone
            storage.replaceCharactersInRange(
                Range(at, std::min<qint64>(below(60), storage.length() - at)), QString());
            break;
        case 5: // words pasted in
            storage.replaceCharactersInRange(Range(at, 0),
                                             QStringLiteral("several pasted words here "));
            break;
        case 6: // a larger face on a few words
            storage.addAttribute(FontAttributeName, QVariant::fromValue(bigger),
                                 Range(at, std::min<qint64>(12, storage.length() - at)));
            break;
        }
        switch (step % 3) {
        case 0:
            lm.glyphRangeForTextContainer(setup.containers[below(4)].get());
            break;
        case 1:
            lm.lineFragmentRectForGlyphAtIndex(lm.glyphIndexForCharacterAtIndex(at));
            break;
        default:
            break; // the next edit comes before any layout
        }
        if (step % 4 == 3 || step > 110) {
            expectLayoutAsFromScratch(lm, storage, qPrintable(QStringLiteral("step %1").arg(step)));
            const std::vector<std::vector<double>> now = shownContainers(lm);
            telling->textContainersDidChangeLayout();
            compared += int(now.size());
            for (std::size_t i = 0; i < now.size(); ++i)
                if (now[i] != shown[i]) {
                    EXPECT_TRUE(telling->told.count(qint32(i)))
                        << "step " << step << ": container " << i << " changed untold";
                } else if (telling->told.count(qint32(i))) {
                    ++needless;
                }
            shown = now;
            telling->told.clear();
        }
        if (HasFatalFailure())
            return;
    }
    // Containers whose lines stay as they were are mostly left alone (an
    // edit tells the containers of the lines it lays out again, even when
    // they come out the same).
    EXPECT_LT(needless, compared / 3) << needless << " of " << compared;
}

TEST(Layout, TypingLaysOutOnlyUntilTheLinesLineUpAgain)
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("A paragraph of some words that take two or three lines here.\n");
    TextSetup setup = makeText(text, font("NimbusRoman-Regular", 12), {}, {Size(200, 100000)});
    LayoutManager &lm = *setup.layoutManager;
    auto counting = std::make_shared<CountingTypesetter>();
    lm.setTypesetter(counting);
    lm.ensureLayoutForAll();
    ASSERT_EQ(counting->paragraphs, 400);
    const Rect last = lm.lineFragmentRectForGlyphAtIndex(lm.numberOfGlyphs() - 1);

    // A letter typed and taken back in the second paragraph: that paragraph
    // is laid out again, and the rest is taken over.
    const qint64 at = text.indexOf(QStringLiteral("some"), text.indexOf(QLatin1Char('\n')));
    counting->paragraphs = 0;
    setup.storage->replaceCharactersInRange(Range(at, 0), QStringLiteral("x"));
    lm.ensureLayoutForAll();
    EXPECT_LE(counting->paragraphs, 2);
    setup.storage->replaceCharactersInRange(Range(at, 1), QString());
    lm.ensureLayoutForAll();
    EXPECT_LE(counting->paragraphs, 4);
    EXPECT_EQ(lm.lineFragmentRectForGlyphAtIndex(lm.numberOfGlyphs() - 1), last);

    // An empty paragraph moves everything after it down by a line.
    setup.storage->replaceCharactersInRange(Range(text.indexOf(QLatin1Char('\n')) + 1, 0),
                                            QStringLiteral("\n"));
    lm.ensureLayoutForAll();
    EXPECT_GT(lm.lineFragmentRectForGlyphAtIndex(lm.numberOfGlyphs() - 1).minY(), last.minY());
    expectLayoutAsFromScratch(lm, *setup.storage, "after a new paragraph");
}

namespace {

// Paragraphs of many lengths, one of them with a page number field
// ("????") that a view replaces after layout.
QString sharedLayoutText()
{
    QString text;
    for (int i = 0; i < 50; ++i) {
        text += QStringLiteral("Shared paragraph %1").arg(i);
        if (i == 3)
            text += QStringLiteral(" on page ????");
        for (int w = 0; w < (i * 5) % 17; ++w)
            text += QStringLiteral(" word%1").arg(w);
        text += QLatin1Char('\n');
    }
    return text;
}

// The text of a setup of three containers, one with a hole, as one view
// shows it.
TextSetup makeSharedText(const std::shared_ptr<Typesetter> &typesetter)
{
    TextSetup setup = makeText(sharedLayoutText(), font("NimbusRoman-Regular", 12), {},
                               {Size(220, 400), Size(220, 400), Size(220, 400)});
    setup.containers[1]->setExclusionRects({Rect(60, 80, 70, 90)});
    setup.layoutManager->setTypesetter(typesetter);
    return setup;
}

// Another view of the setup's text: a layout manager of its own (manager,
// or a new one) with containers like the setup's.
LayoutManagerPtr addViewOfSharedText(TextSetup &setup, std::shared_ptr<Typesetter> typesetter,
                                     LayoutManagerPtr manager = nullptr)
{
    if (!manager)
        manager = create<LayoutManager>();
    manager->setBackgroundLayoutEnabled(false);
    setup.storage->addLayoutManager(manager);
    manager->setTypesetter(std::move(typesetter));
    for (const TextContainerPtr &like : setup.containers) {
        auto container = create<TextContainer>(like->containerSize());
        container->setLineFragmentPadding(like->lineFragmentPadding());
        container->setExclusionRects(like->exclusionRects());
        manager->addTextContainer(container);
    }
    return manager;
}

// A typesetter that lays out as CountingTypesetter does but is another kind.
class OtherKindOfCountingTypesetter : public CountingTypesetter
{
};

} // namespace

TEST(Layout, ViewsOfOneTextLayItOutOnceAndFollowEditsEachByItself)
{
    auto firstCounting = std::make_shared<CountingTypesetter>();
    TextSetup setup = makeSharedText(firstCounting);
    TextStorage &storage = *setup.storage;
    LayoutManager &first = *setup.layoutManager;
    first.ensureLayoutForTextContainer(setup.containers[0].get());
    const int firstAlone = firstCounting->paragraphs;
    ASSERT_GT(firstAlone, 0);

    // A second view asks for its second container: the first view's layout
    // goes on that far, and the second takes it over without laying out.
    auto secondCounting = std::make_shared<CountingTypesetter>();
    LayoutManagerPtr second = addViewOfSharedText(setup, secondCounting);
    const Range shown = second->glyphRangeForTextContainer(second->textContainers()[1].get());
    EXPECT_GT(shown.length, 0);
    EXPECT_EQ(secondCounting->paragraphs, 0);
    EXPECT_GT(firstCounting->paragraphs, firstAlone);
    EXPECT_EQ(shown, first.glyphRangeForTextContainer(setup.containers[1].get()));
    // From there each goes on by itself, to the layout made from scratch.
    expectLayoutAsFromScratch(*second, storage, "second view");
    expectLayoutAsFromScratch(first, storage, "first view");

    // An edit: each view lays out again only the edited paragraph.
    const qint64 at = storage.string().indexOf(QStringLiteral("word2"));
    firstCounting->paragraphs = secondCounting->paragraphs = 0;
    storage.replaceCharactersInRange(Range(at, 0), QStringLiteral("typed "));
    first.ensureLayoutForAll();
    second->ensureLayoutForAll();
    EXPECT_LE(firstCounting->paragraphs, 2);
    EXPECT_LE(secondCounting->paragraphs, 2);
    expectLayoutAsFromScratch(first, storage, "first view after the edit");
    expectLayoutAsFromScratch(*second, storage, "second view after the edit");

    // A view made after the edit (an export) takes over the edited layout.
    auto thirdCounting = std::make_shared<CountingTypesetter>();
    LayoutManagerPtr third = addViewOfSharedText(setup, thirdCounting);
    third->ensureLayoutForAll();
    EXPECT_EQ(thirdCounting->paragraphs, 0);
    expectLayoutAsFromScratch(*third, storage, "view made after the edit");

    // A view whose layout lost its containers' lines (a container resized)
    // lays out again by itself.
    third->textContainers()[0]->setContainerSize(Size(200, 400));
    third->ensureLayoutForAll();
    EXPECT_GT(thirdCounting->paragraphs, 0);
    expectLayoutAsFromScratch(*third, storage, "resized view");
}

TEST(Layout, ViewsOfOneTextLayOutAloneWhereTheirLayoutsMayDiffer)
{
    struct Case
    {
        const char *name;
        // Makes the second view's layout differ from the first's.
        std::function<void(LayoutManager &first, LayoutManager &second)> differ;
        std::shared_ptr<CountingTypesetter> secondTypesetter;
    };
    const std::vector<Case> cases = {
        {"a container of another size",
         [](LayoutManager &, LayoutManager &second) {
             second.textContainers()[0]->setContainerSize(Size(300, 400));
         },
         std::make_shared<CountingTypesetter>()},
        {"a hole of its own",
         [](LayoutManager &, LayoutManager &second) {
             second.textContainers()[2]->setExclusionRects({Rect(0, 0, 100, 40)});
         },
         std::make_shared<CountingTypesetter>()},
        {"another line fragment padding",
         [](LayoutManager &, LayoutManager &second) {
             second.textContainers()[1]->setLineFragmentPadding(4);
         },
         std::make_shared<CountingTypesetter>()},
        {"another hyphenation factor",
         [](LayoutManager &, LayoutManager &second) { second.setHyphenationFactor(0.5f); },
         std::make_shared<CountingTypesetter>()},
        {"another kind of typesetter", [](LayoutManager &, LayoutManager &) {},
         std::make_shared<OtherKindOfCountingTypesetter>()},
        // The first view shows its page number in place of the field.
        {"glyphs the first view replaced after layout",
         [](LayoutManager &first, LayoutManager &) {
             const Range field = first.glyphRangeForCharacterRange(
                 Range(first.textStorage()->string().indexOf(QStringLiteral("????")), 4));
             const quint32 digit = first.glyphAtIndex(first.glyphIndexForCharacterAtIndex(
                 first.textStorage()->string().indexOf(QLatin1Char('3'))));
             first.substituteGlyphs(field, {digit, NullGlyph, NullGlyph, NullGlyph});
             first.ensureLayoutForAll();
         },
         std::make_shared<CountingTypesetter>()},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        TextSetup setup = makeSharedText(std::make_shared<CountingTypesetter>());
        setup.layoutManager->ensureLayoutForAll();
        LayoutManagerPtr second = addViewOfSharedText(setup, each.secondTypesetter);
        each.differ(*setup.layoutManager, *second);
        second->ensureLayoutForAll();
        EXPECT_GT(each.secondTypesetter->paragraphs, 0);
        expectLayoutAsFromScratch(*second, *setup.storage, each.name);
        if (HasFatalFailure())
            return;
    }
}

namespace {

// Tells which of its arrays it holds in one copy with another manager of
// its kind: "glyphs", "characters" (the character to glyph map), "lines".
class ArrayProbingLayoutManager : public LayoutManager
{
public:
    std::string arraysSharedWith(const LayoutManager &other) const
    {
        const auto &probed = static_cast<const ArrayProbingLayoutManager &>(other);
        std::string shared;
        if (m_glyphs.sharesBufferWith(probed.m_glyphs))
            shared += "glyphs ";
        if (m_glyphOffsets.sharesBufferWith(probed.m_glyphOffsets))
            shared += "offsets ";
        if (m_characterToGlyph.sharesBufferWith(probed.m_characterToGlyph))
            shared += "characters ";
        if (m_lines.sharesElementsWith(probed.m_lines))
            shared += "lines";
        return shared;
    }
};

} // namespace

TEST(Layout, ViewsShareOneCopyOfTheLayoutUntilOneOfThemChangesIt)
{
    struct Case
    {
        const char *name;
        // A change that the second view makes, or the text's own.
        std::function<void(TextSetup &setup, LayoutManager &second)> change;
        // What the second view then still shares with the first, and the
        // first with the third.
        std::string secondWithFirst;
        std::string thirdWithFirst;
        // Whether the second view's layout is still that of its text.
        bool secondAsFromScratch;
    };
    const std::string all = "glyphs characters lines";
    const std::vector<Case> cases = {
        {"a container of the second view resized",
         [](TextSetup &, LayoutManager &second) {
             second.textContainers()[1]->setContainerSize(Size(200, 380));
         },
         "characters ", all, true},
        {"a page number the second view shows",
         [](TextSetup &setup, LayoutManager &second) {
             const qint64 at = setup.storage->string().indexOf(QStringLiteral("????"));
             second.substituteGlyphs(second.glyphRangeForCharacterRange(Range(at, 4)),
                                     {second.glyphAtIndex(0), NullGlyph, NullGlyph, NullGlyph});
         },
         "characters ", all, false},
        // Each view follows the edit in its own copy; the last one to let go
        // of the old copy edits that one.
        {"an edit of the text",
         [](TextSetup &setup, LayoutManager &) {
             const qint64 at = setup.storage->string().indexOf(QStringLiteral("word3"));
             setup.storage->replaceCharactersInRange(Range(at, 0), QStringLiteral("typed "));
         },
         "", "", true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        auto first = create<ArrayProbingLayoutManager>();
        TextSetup setup = makeText(sharedLayoutText(), font("NimbusRoman-Regular", 12), {},
                                   {Size(220, 400), Size(220, 400), Size(220, 400)}, first);
        setup.containers[1]->setExclusionRects({Rect(60, 80, 70, 90)});
        first->ensureLayoutForAll();
        LayoutManagerPtr second =
            addViewOfSharedText(setup, nullptr, create<ArrayProbingLayoutManager>());
        LayoutManagerPtr third =
            addViewOfSharedText(setup, nullptr, create<ArrayProbingLayoutManager>());
        second->ensureLayoutForAll();
        third->ensureLayoutForAll();
        EXPECT_EQ(first->arraysSharedWith(*second), all);
        EXPECT_EQ(first->arraysSharedWith(*third), all);

        each.change(setup, *second);
        for (LayoutManager *view :
             {static_cast<LayoutManager *>(first.get()), second.get(), third.get()})
            view->ensureLayoutForAll();
        EXPECT_EQ(first->arraysSharedWith(*second), each.secondWithFirst);
        EXPECT_EQ(first->arraysSharedWith(*third), each.thirdWithFirst);
        expectLayoutAsFromScratch(*first, *setup.storage, "first view");
        expectLayoutAsFromScratch(*third, *setup.storage, "third view");
        if (each.secondAsFromScratch)
            expectLayoutAsFromScratch(*second, *setup.storage, "second view");
        if (HasFatalFailure())
            return;
    }
}

namespace {

// A glyph the shaper placed with an offset (a mark on its letter): the
// character it shows, the glyph, and how far its drawing origin stands from
// its place in the line.
struct OffsetGlyph
{
    qint64 character;
    quint32 glyph;
    Point offset;
};

std::vector<OffsetGlyph> offsetGlyphs(LayoutManager &lm)
{
    lm.ensureLayoutForAll();
    std::vector<OffsetGlyph> glyphs;
    for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g) {
        const Rect line = lm.lineFragmentRectForGlyphAtIndex(g);
        const Point at = lm.locationForGlyphAtIndex(g);
        const Point drawn = lm.drawingOriginForGlyphAtIndex(g);
        const Point offset(drawn.x - (line.minX() + at.x), line.minY() + at.y - drawn.y);
        if (std::abs(offset.x) > 1e-6 || std::abs(offset.y) > 1e-6)
            glyphs.push_back({lm.characterIndexForGlyphAtIndex(g), lm.glyphAtIndex(g), offset});
    }
    return glyphs;
}

// The offset glyphs of lm are those of its text shaped afresh and laid out
// on lines wide enough to split no ligature; there, each combining mark
// has one.
void expectOffsetsAsShaped(LayoutManager &lm, const char *step)
{
    SCOPED_TRACE(step);
    TextStorage &storage = *lm.textStorage();
    TextSetup fresh;
    fresh.storage = create<TextStorage>();
    fresh.storage->setAttributedString(storage);
    fresh.layoutManager = create<LayoutManager>();
    fresh.layoutManager->setBackgroundLayoutEnabled(false);
    fresh.storage->addLayoutManager(fresh.layoutManager);
    fresh.layoutManager->addTextContainer(create<TextContainer>(Size(1e5, 1e7)));
    const std::vector<OffsetGlyph> expected = offsetGlyphs(*fresh.layoutManager);
    const QString string = storage.string();
    const qint64 marks = std::count_if(string.begin(), string.end(), [](QChar c) {
        return c.unicode() >= 0x0300 && c.unicode() <= 0x036F;
    });
    ASSERT_EQ(qint64(expected.size()), marks);
    const std::vector<OffsetGlyph> ours = offsetGlyphs(lm);
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(ours[i].character, expected[i].character) << i;
        ASSERT_EQ(ours[i].glyph, expected[i].glyph) << i;
        ASSERT_NEAR(ours[i].offset.x, expected[i].offset.x, 1e-4) << i;
        ASSERT_NEAR(ours[i].offset.y, expected[i].offset.y, 1e-4) << i;
    }
}

} // namespace

// Marks that the shaper placed on their letters with offsets stay on them
// whatever moves the glyphs: ligatures split at hyphenated line ends before
// them, edits (the first marks of a text coming in through one), views
// sharing one layout and each following the edits.
TEST(Layout, ShapersOffsetsStayWithTheirGlyphsThroughSplitsEditsAndSharedLayouts)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const Font face = font("DejaVuSans", 11);
    // The test hyphenator breaks "finfish" inside its first ligature.
    const QStringList plain = {QStringLiteral("finfish"), QStringLiteral("a"),
                               QStringLiteral("shoal"),   QStringLiteral("of"),
                               QStringLiteral("fine"),    QStringLiteral("swims")};
    // Letters with no precomposed form, so the marks stay marks.
    const QStringList marked = {QStringLiteral("q\u0301uill"), QStringLiteral("x\u0323y"),
                                QStringLiteral("b\u0302"), QStringLiteral("finfish")};
    std::mt19937 random(11);
    const auto paragraphs = [&](const QStringList &words, int count) {
        QString text;
        for (int paragraph = 0; paragraph < count; ++paragraph) {
            for (int n = 20 + int(random() % 60); n > 0; --n)
                text += words[int(random() % words.size())] + QLatin1Char(' ');
            text += QLatin1Char('\n');
        }
        return text;
    };
    QStringList mixed = plain;
    mixed.append(marked);
    const auto view = [&](TextStorage &storage) {
        auto lm = create<ArrayProbingLayoutManager>();
        lm->setBackgroundLayoutEnabled(false);
        lm->setHyphenationFactor(1.0);
        storage.addLayoutManager(lm);
        lm->addTextContainer(create<TextContainer>(Size(90, 1e6)));
        return lm;
    };

    // A text without marks holds no offsets; its ligatures are split at
    // line ends.
    const TextStoragePtr text = create<TextStorage>(
        paragraphs(plain, 12), AttributeDictionary{{FontAttributeName, QVariant::fromValue(face)}});
    TextStorage &storage = *text;
    const auto first = view(storage);
    const qint64 generated = first->numberOfGlyphs();
    first->ensureLayoutForAll();
    ASSERT_GT(first->numberOfGlyphs(), generated);
    const auto second = view(storage);
    second->ensureLayoutForAll();
    EXPECT_EQ(first->arraysSharedWith(*second), "glyphs characters lines");

    // The first marks come in through an edit, then more before them.
    storage.replaceCharactersInRange(Range(storage.string().indexOf(QLatin1Char('\n')) + 1, 0),
                                     paragraphs(mixed, 4));
    expectOffsetsAsShaped(*first, "marks inserted, first view");
    expectOffsetsAsShaped(*second, "marks inserted, second view");
    storage.replaceCharactersInRange(Range(0, 0), paragraphs(mixed, 2));
    expectOffsetsAsShaped(*first, "more inserted before them, first view");
    expectOffsetsAsShaped(*second, "more inserted before them, second view");

    // A view made now takes the layout over, offsets and all.
    const auto third = view(storage);
    third->ensureLayoutForAll();
    EXPECT_EQ(first->arraysSharedWith(*third), "glyphs offsets characters lines");
    expectOffsetsAsShaped(*third, "a view taking the layout over");
    // Made from scratch, the marks are there from the start.
    const TextStoragePtr copy = create<TextStorage>();
    copy->setAttributedString(storage);
    const auto alone = view(*copy);
    expectOffsetsAsShaped(*alone, "a text laid out from scratch");
}

// Containers of a laid-out chain removed or resized: layout goes back to
// the first line of the container (found by halves when the lines are in
// container order, one by one when they are not) and comes out as from
// scratch.
TEST(Layout, ContainersRemovedOrResizedLayOutAsFromScratch)
{
    struct Case
    {
        const char *name;
        std::function<void(LayoutManager &)> change;
    };
    const std::vector<Case> cases = {
        {"removed one by one from the last, as a closing view does",
         [](LayoutManager &lm) {
             while (lm.textContainers().size() > 1) {
                 lm.removeTextContainerAtIndex(qint64(lm.textContainers().size()) - 1);
                 lm.ensureLayoutForAll();
             }
         }},
        {"a middle one removed", [](LayoutManager &lm) { lm.removeTextContainerAtIndex(2); }},
        {"the first one removed", [](LayoutManager &lm) { lm.removeTextContainerAtIndex(0); }},
        {"a middle one made narrower",
         [](LayoutManager &lm) { lm.textContainers()[3]->setContainerSize(Size(150, 300)); }},
        {"the last one made taller",
         [](LayoutManager &lm) { lm.textContainers()[4]->setContainerSize(Size(220, 900)); }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        TextSetup setup = makeText(
            sharedLayoutText(), font("NimbusRoman-Regular", 12), {},
            {Size(220, 300), Size(220, 300), Size(220, 300), Size(220, 300), Size(220, 300)});
        setup.layoutManager->ensureLayoutForAll();
        ASSERT_GT(setup.layoutManager->glyphRangeForTextContainer(setup.containers[4].get()).length,
                  0)
            << "the text reaches the last container";
        each.change(*setup.layoutManager);
        expectLayoutAsFromScratch(*setup.layoutManager, *setup.storage, each.name);
        if (HasFatalFailure())
            return;
    }
}

namespace {

// Stands between the shared generator and the storage: glyphs of "a" become
// those of "b", and the storage's text is noted.
class SwappingGlyphGenerator : public GlyphGenerator, public GlyphStorage
{
public:
    void generateGlyphsForGlyphStorage(GlyphStorage &storage, qint64 desired, qint64 *glyphIndex,
                                       qint64 *characterIndex) override
    {
        target = &storage;
        ++calls;
        sharedGlyphGenerator()->generateGlyphsForGlyphStorage(*this, desired, glyphIndex,
                                                              characterIndex);
        target = nullptr;
    }
    void insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                      qint64 characterIndex, const Font &font) override
    {
        std::vector<GeneratedGlyph> swapped(glyphs, glyphs + length);
        for (GeneratedGlyph &glyph : swapped)
            if (glyph.glyph == from)
                glyph.glyph = to;
        target->insertGlyphs(swapped.data(), length, glyphIndex, characterIndex, font);
    }
    void setIntAttribute(int attribute, int value, qint64 glyphIndex) override
    {
        target->setIntAttribute(attribute, value, glyphIndex);
    }
    AttributedString *attributedString() const override { return target->attributedString(); }
    unsigned layoutOptions() const override { return target->layoutOptions(); }

    GlyphStorage *target = nullptr;
    int calls = 0;
    quint32 from = 0, to = 0;
};

} // namespace

TEST(Layout, GlyphsComeThroughTheLayoutManagersGlyphGenerator)
{
    const Font face = font("NimbusRoman-Regular", 12);
    TextSetup setup = makeText(QStringLiteral("banana\nab"), face);
    LayoutManager &lm = *setup.layoutManager;
    EXPECT_EQ(lm.glyphGenerator(), GlyphGenerator::sharedGlyphGenerator());
    const quint32 a = lm.glyphAtIndex(1), b = lm.glyphAtIndex(0);
    ASSERT_NE(a, b);

    auto swapping = std::make_shared<SwappingGlyphGenerator>();
    swapping->from = a;
    swapping->to = b;
    lm.setGlyphGenerator(swapping);
    EXPECT_EQ(lm.glyphAtIndex(1), b); // all glyphs made again through it
    EXPECT_EQ(lm.glyphAtIndex(8), b);
    EXPECT_EQ(swapping->calls, 1);
    // An edit has only its paragraph made again, through the same generator.
    setup.storage->replaceCharactersInRange(Range(7, 0), QStringLiteral("a"));
    EXPECT_EQ(swapping->calls, 2);
    EXPECT_EQ(lm.glyphAtIndex(7), b);
    EXPECT_EQ(lm.glyphAtIndex(5), b);
    EXPECT_EQ(lm.characterIndexForGlyphAtIndex(9), 9);
    // The glyph storage calls of a layout manager outside generation change nothing.
    const GeneratedGlyph stray{};
    lm.insertGlyphs(&stray, 1, 0, 0, face);
    EXPECT_EQ(lm.numberOfGlyphs(), 10);
    lm.setIntAttribute(GlyphAttributeBidiLevel, 1, 0);
    EXPECT_EQ(lm.bidiLevelForGlyphAtIndex(0), 1);
}

namespace {

// A hyphenator for the tests: breaks "hyphenation" as hy-phen-ation.
class TestHyphenator : public HyphenatorPlugInInterface
{
public:
    IndexSet hyphenate(const QString &word, const QString &locale, qint16, qint16, qint16) override
    {
        locales.append(locale);
        IndexSet set;
        if (word == QLatin1String("hyphenation")) {
            set.add(2);
            set.add(6);
        }
        // Inside its first "fi" ligature.
        if (word == QLatin1String("finfish"))
            set.add(1);
        // Hebrew letters alef to yod: after the fifth.
        if (word == QStringLiteral("\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9"))
            set.add(5);
        return set;
    }
    static inline QStringList locales;
    void setCurrentLocaleIdentifier(const QString &) override {}
};

class TestHyphenatorPlugIn : public Object
{
    PLATFORM_OBJECT(TestHyphenatorPlugIn, Object)
};

PLATFORM_DEFINE_CLASS_NAMED(TestHyphenatorPlugIn, "VRNHyphenatorPlugIn", [](Class &c) {
    c.setClassSide<HyphenatorPlugInInterface>(std::make_shared<TestHyphenator>());
})

} // namespace

TEST(Layout, HyphenationAsksThePlugInFoundByName)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const Font face = font("NimbusRoman-Regular", 12);
    const QString text = QStringLiteral("aaa hyphenation");
    // Room for "aaa hyphen-" but not the whole word.
    TextSetup measure = makeText(QStringLiteral("aaa hyphen-"), face);
    const double width = measure.layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width() + 1;
    TextSetup setup = makeText(text, face, {}, {Size(width, 500)});
    setup.layoutManager->setHyphenationFactor(1.0);
    Range firstLine;
    setup.layoutManager->lineFragmentRectForGlyphAtIndex(0, &firstLine);
    EXPECT_EQ(setup.layoutManager->characterRangeForGlyphRange(firstLine),
              Range(0, 10)); // "aaa hyphen"
    // Without hyphenation the word moves down whole.
    setup.layoutManager->setHyphenationFactor(0);
    setup.layoutManager->lineFragmentRectForGlyphAtIndex(0, &firstLine);
    EXPECT_EQ(setup.layoutManager->characterRangeForGlyphRange(firstLine), Range(0, 4));

    // The hyphenator hears the language of the text where it has one.
    TestHyphenator::locales.clear();
    setup.storage->addAttribute(LanguageAttributeName, QStringLiteral("de_CH"), Range(4, 11));
    setup.layoutManager->setHyphenationFactor(1.0);
    setup.layoutManager->lineFragmentRectForGlyphAtIndex(0, &firstLine);
    ASSERT_FALSE(TestHyphenator::locales.isEmpty());
    EXPECT_EQ(TestHyphenator::locales.last(), "de_CH");
}

namespace {

// A long text for shaping on several threads: paragraphs in two faces with
// runs of a third, Hebrew the first face lacks (a fallback face shows it)
// and Arabic in a few stretches only, so that some stretches need no
// fallback and others do; ligatures, hyphenated words, an attachment, and
// paragraphs ended by \n, \r\n and the paragraph separator. The glyph
// generator looks fallback faces up itself where the storage leaves the
// font attribute as it was set.
class TextStorageKeepingFonts : public TextStorage
{
public:
    void fixFontAttributeInRange(const Range &) override {}
};

TextStoragePtr makeLongMixedText(const TextAttachmentPtr &attachment, bool keepFonts)
{
    const Font roman = font("NimbusRoman-Regular", 11);
    const Font sans = font("NimbusSans-Regular", 10);
    const Font serif = font("DejaVuSerif-Bold", 9);
    const QString ends[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\u2029")};
    TextStoragePtr storage =
        keepFonts ? create<TextStorageKeepingFonts>() : create<TextStorage>(QString());
    for (int i = 0; i < 900; ++i) {
        QString text = QStringLiteral("Paragraph %1: the office staff affluently filed ").arg(i);
        for (int w = 0; w < 3 + i % 5; ++w)
            text += QStringLiteral("%1 hyphenation flourishes waffle ")
                        .arg(QString(1 + (i * 7 + w * 3) % 9, QLatin1Char('m')));
        if ((i >= 200 && i < 210) || (i >= 610 && i < 615))
            text += QStringLiteral("\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9 "
                                   "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ");
        if (i == 420)
            text += QChar(0xFFFC);
        text += QStringLiteral("end.") + ends[i % 3];
        const qint64 at = storage->length();
        storage->appendAttributedString(*create<AttributedString>(
            text,
            AttributeDictionary{{FontAttributeName, QVariant::fromValue(i % 3 ? roman : sans)}}));
        storage->addAttribute(FontAttributeName, QVariant::fromValue(serif), Range(at + 12, 10));
        if (i == 420)
            storage->addAttribute(AttachmentAttributeName, toVariant(attachment),
                                  Range(at + text.size() - 5 - ends[i % 3].size(), 1));
    }
    return storage;
}

// Every glyph of a layout: glyph, character, face, level, line and place.
struct LaidOutGlyph
{
    quint32 glyph;
    qint64 character;
    QString face;
    double size;
    int level;
    Rect line;
    Point location;
    double advance;
    bool operator==(const LaidOutGlyph &) const = default;
};

// Every glyph of the layout manager's text, laid out to its end.
std::vector<LaidOutGlyph> laidOutGlyphs(LayoutManager &lm)
{
    std::vector<LaidOutGlyph> glyphs;
    for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g) {
        const Font face = lm.fontForGlyphAtIndex(g);
        glyphs.push_back({lm.glyphAtIndex(g), lm.characterIndexForGlyphAtIndex(g),
                          face.postScriptName(), face.pointSize(), lm.bidiLevelForGlyphAtIndex(g),
                          lm.lineFragmentRectForGlyphAtIndex(g), lm.locationForGlyphAtIndex(g),
                          lm.advanceForGlyphAtIndex(g)});
    }
    return glyphs;
}

std::vector<LaidOutGlyph> layoutOfLongText(const TextStoragePtr &storage)
{
    auto lm = create<LayoutManager>();
    lm->setBackgroundLayoutEnabled(false);
    lm->setHyphenationFactor(1.0);
    storage->addLayoutManager(lm);
    auto container = create<TextContainer>(Size(160, 1e7));
    lm->addTextContainer(container);
    std::vector<LaidOutGlyph> glyphs = laidOutGlyphs(*lm);
    storage->removeLayoutManager(lm.get());
    return glyphs;
}

} // namespace

TEST(Layout, ShapingOnSeveralThreadsGivesTheLayoutOfOneThread)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const QByteArray png = testsupport::pngOfColor(30, 40, Qt::red);
    const auto attachment =
        create<TextAttachment>(FileWrapper::regularFile(png, QStringLiteral("red.png")));
    struct Case
    {
        bool keepFonts;
        int threads;
        qint64 minimum; // characters
    };
    const Case cases[] = {{true, 2, 1000}, {true, 4, 1000}, {true, 4, 1 << 30}, {false, 4, 1000}};
    for (const bool keepFonts : {true, false}) {
        const TextStoragePtr storage = makeLongMixedText(attachment, keepFonts);
        ASSERT_GT(storage->length(), 150000);
        GlyphGenerator::setShapingThreads(1);
        const std::vector<LaidOutGlyph> alone = layoutOfLongText(storage);
        for (const Case &c : cases) {
            if (c.keepFonts != keepFonts)
                continue;
            GlyphGenerator::setShapingThreads(c.threads, c.minimum);
            const std::vector<LaidOutGlyph> shared = layoutOfLongText(storage);
            ASSERT_EQ(shared.size(), alone.size()) << c.threads;
            for (std::size_t g = 0; g < alone.size(); ++g)
                ASSERT_TRUE(shared[g] == alone[g]) << c.threads << " threads, glyph " << g
                                                   << " of character " << alone[g].character;
        }
        GlyphGenerator::setShapingThreads(0);

        // What the text shows: a fallback face, ligatures and hyphens.
        QSet<QString> faces;
        qint64 ligatures = 0, brokenWords = 0;
        const QString text = storage->string();
        for (std::size_t g = 1; g < alone.size(); ++g) {
            faces.insert(alone[g].face);
            const bool sameLine = alone[g].line == alone[g - 1].line;
            ligatures += sameLine && alone[g].character > alone[g - 1].character + 1;
            brokenWords += !sameLine && text.at(alone[g].character).isLetter() &&
                           text.at(alone[g].character - 1).isLetter();
        }
        EXPECT_TRUE(faces.contains(QStringLiteral("DejaVuSans")))
            << "no fallback face among " << QStringList(faces.values()).join(u' ').toStdString();
        EXPECT_GE(faces.size(), 4);
        EXPECT_GT(ligatures, 900);
        EXPECT_GT(brokenWords, 100);
    }
}

// A text shaped ahead of its layout, while the storage is edited or not:
// the layout is that of one thread shaping the text as it is when laid out.
// The edits come while the threads shape.
TEST(Layout, TextShapedAheadGivesTheLayoutOfOneThreadOfTheTextLaidOut)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const QByteArray png = testsupport::pngOfColor(30, 40, Qt::red);
    const auto attachment =
        create<TextAttachment>(FileWrapper::regularFile(png, QStringLiteral("red.png")));
    const Font serif = font("DejaVuSerif-Bold", 9);
    struct Case
    {
        const char *name;
        std::function<void(TextStorage &)> edit;
    };
    const Case cases[] = {
        {"no edit", [](TextStorage &) {}},
        {"a face changed",
         [&serif](TextStorage &storage) {
             storage.addAttribute(FontAttributeName, QVariant::fromValue(serif),
                                  Range(storage.length() / 2, 4000));
         }},
        {"characters replaced",
         [](TextStorage &storage) {
             storage.replaceCharactersInRange(Range(100, 20), QStringLiteral("waffle office"));
         }},
        // The text keeps its length: only the edit itself tells it apart.
        {"characters replaced by as many",
         [](TextStorage &storage) {
             storage.replaceCharactersInRange(Range(100, 13), QStringLiteral("waffle office"));
         }},
    };
    // Shaped alone, or into arrays reserved ahead for the layout manager.
    for (const Case &c : cases)
        for (const bool arrays : {false, true}) {
            const TextStoragePtr storage = makeLongMixedText(attachment, true);
            GlyphGenerator::setShapingThreads(4, 1000);
            std::shared_ptr<void> shaping = arrays ? LayoutManager::makeGlyphsAhead(*storage)
                                                   : GlyphGenerator::shapeAhead(*storage);
            ASSERT_TRUE(shaping) << c.name;
            c.edit(*storage);
            const std::vector<LaidOutGlyph> ahead = layoutOfLongText(storage);
            shaping.reset();
            GlyphGenerator::setShapingThreads(1);
            const std::vector<LaidOutGlyph> alone = layoutOfLongText(storage);
            GlyphGenerator::setShapingThreads(0);
            ASSERT_EQ(ahead.size(), alone.size()) << c.name;
            for (std::size_t g = 0; g < alone.size(); ++g)
                ASSERT_TRUE(ahead[g] == alone[g]) << c.name << ", glyph " << g;
        }

    // Nothing is started for a text a layout manager holds the glyphs of.
    const TextStoragePtr storage = makeLongMixedText(attachment, true);
    GlyphGenerator::setShapingThreads(4, 1000);
    auto lm = create<LayoutManager>();
    storage->addLayoutManager(lm);
    EXPECT_TRUE(GlyphGenerator::shapeAhead(*storage));
    lm->numberOfGlyphs();
    EXPECT_FALSE(GlyphGenerator::shapeAhead(*storage));
    GlyphGenerator::setShapingThreads(0);
}

namespace {

// A fresh anonymous mapping: none of its pages is held until touched.
class FreshPages
{
public:
    explicit FreshPages(std::size_t pages)
        : m_page(std::size_t(sysconf(_SC_PAGESIZE))), m_bytes(pages * m_page),
          m_data(mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        EXPECT_NE(m_data, MAP_FAILED);
        // Small pages, whatever the system's default: a page touched is one
        // page held.
        if (m_data != MAP_FAILED)
            madvise(m_data, m_bytes, MADV_NOHUGEPAGE);
    }
    ~FreshPages()
    {
        if (m_data != MAP_FAILED)
            munmap(m_data, m_bytes);
    }
    FreshPages(const FreshPages &) = delete;
    FreshPages &operator=(const FreshPages &) = delete;

    bool valid() const { return m_data != MAP_FAILED; }
    char *at(std::size_t page) const { return static_cast<char *>(m_data) + page * m_page; }
    std::size_t pageSize() const { return m_page; }
    // The pages from first (count of them) the kernel holds.
    std::vector<std::size_t> held(std::size_t first, std::size_t count) const
    {
        std::vector<unsigned char> in(count);
        std::vector<std::size_t> pages;
        if (mincore(at(first), count * m_page, in.data()) != 0)
            return {std::size_t(-1)};
        for (std::size_t i = 0; i < count; ++i)
            if (in[i] & 1)
                pages.push_back(first + i);
        return pages;
    }

private:
    std::size_t m_page;
    std::size_t m_bytes;
    void *m_data;
};

std::vector<std::size_t> pageRange(std::size_t first, std::size_t end)
{
    std::vector<std::size_t> pages;
    for (std::size_t p = first; p < end; ++p)
        pages.push_back(p);
    return pages;
}

// Counts the glyphs it is given, which must come in text order. The first
// insertion waits until ready() holds, so that the shaping threads get
// through the text meanwhile.
class CountingGlyphStorage : public GlyphStorage
{
public:
    explicit CountingGlyphStorage(AttributedString &string) : m_string(string) {}
    void insertGlyphs(const GeneratedGlyph *, qint64 length, qint64 glyphIndex, qint64,
                      const Font &) override
    {
        EXPECT_EQ(glyphIndex, count);
        count += length;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!waited && !ready() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waited = true;
    }
    void setIntAttribute(int, int, qint64) override {}
    AttributedString *attributedString() const override { return &m_string; }
    unsigned layoutOptions() const override { return 0; }

    std::function<bool()> ready = [] { return true; };
    bool waited = false;
    qint64 count = 0;

private:
    AttributedString &m_string;
};

} // namespace

// The room a layout manager reserved for a text's glyphs and map is faulted
// in where it is asked, whole pages, within its bounds, and without a byte
// of it changed; once the glyphs let go of their room, their part is left.
TEST(Layout, GlyphRoomGetsTheRoomAskedForReadyAndWritesNothing)
{
    // Glyphs of 24 bytes over pages 0-31, map entries of 4 bytes over pages
    // 40-47, and pages 32-39 and 48-63 outside the room.
    struct Case
    {
        const char *name;
        qint64 glyph, glyphCount, character, characterCount;
        bool letGo;
        std::vector<std::size_t> held; // besides page 1, written first
    };
    FreshPages probe(1);
    const std::size_t page = probe.pageSize();
    const qint64 glyphsPerRoom = qint64(32 * page / 24);
    // The first glyph wholly on page p.
    const auto glyphOn = [page](std::size_t p) { return qint64((p * page + 23) / 24); };
    const qint64 entriesPerPage = qint64(page / 4);
    const Case cases[] = {
        {"glyphs within a page", glyphOn(3), 2, 0, 0, false, {3}},
        {"glyphs across pages", glyphOn(5), glyphOn(7) + 1 - glyphOn(5), 0, 0, false, {5, 6, 7}},
        {"glyphs past the room", glyphsPerRoom - 1, 1000, 0, 0, false, {31}},
        {"glyphs before the room", -1000, 1001, 0, 0, false, {0}},
        {"nothing", glyphOn(7), 0, 2 * entriesPerPage, 0, false, {}},
        {"map entries", 0, 0, 2 * entriesPerPage, entriesPerPage + 1, false, {42, 43}},
        {"map past the room", 0, 0, 8 * entriesPerPage - 1, 1000, false, {47}},
        {"glyphs let go of", glyphOn(9), 10, entriesPerPage, 1, true, {41}},
    };
    for (const Case &c : cases) {
        FreshPages pages(64);
        ASSERT_TRUE(pages.valid());
        pages.at(1)[5] = 'x';
        GlyphRoom room(pages.at(0), std::size_t(glyphsPerRoom), 24, pages.at(40),
                       std::size_t(8 * entriesPerPage), 4);
        if (c.letGo)
            room.letGoOfGlyphs();
        room.prepare(c.glyph, c.glyphCount, c.character, c.characterCount);
        room.prepare(c.glyph + 1, c.glyphCount, c.character, c.characterCount); // again, moved
        std::set<std::size_t> expected(c.held.begin(), c.held.end());
        expected.insert(1);
        const std::vector<std::size_t> held = pages.held(0, 64);
        EXPECT_EQ(std::set<std::size_t>(held.begin(), held.end()), expected) << c.name;
        EXPECT_EQ(pages.at(1)[5], 'x') << c.name;
        for (const std::size_t p : c.held)
            EXPECT_EQ(pages.at(p)[page / 2], 0) << c.name << " page " << p;
    }
}

// The threads shaping a long text get ready the room of the glyphs they
// shaped, in the reserved room of the calling thread: exactly the pages
// under the text's glyphs (fewer than its characters: ligatures) and its
// map entries, while the inserting thread waits at its first glyphs.
TEST(Layout, ShapingThreadsGetTheRoomOfTheirGlyphsReady)
{
    const Font roman = font("NimbusRoman-Regular", 11);
    QString text;
    for (int i = 0; text.size() < 600000; ++i)
        text += (i % 40 == 39) ? QStringLiteral("affix office ffi.\n")
                               : QStringLiteral("affix office ffi ");
    const auto string = create<AttributedString>(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(roman)}});
    const qint64 length = string->length();
    const std::size_t glyphPages = std::size_t(length) * 24 / FreshPages(1).pageSize() + 2;
    const std::size_t mapPages = std::size_t(length + 1) * 4 / FreshPages(1).pageSize() + 2;
    for (const int threads : {1, 4}) {
        FreshPages pages(glyphPages + mapPages);
        ASSERT_TRUE(pages.valid());
        const std::size_t page = pages.pageSize();
        GlyphRoom room(pages.at(0), glyphPages * page / 24, 24, pages.at(glyphPages),
                       std::size_t(length + 1), 4);
        const std::size_t mapEnd = glyphPages + (std::size_t(length) * 4 + page - 1) / page;
        CountingGlyphStorage storage(*string);
        if (threads > 1)
            storage.ready = [&] {
                return pages.held(glyphPages, mapEnd - glyphPages) == pageRange(glyphPages, mapEnd);
            };
        GlyphGenerator::setShapingThreads(threads, 1000);
        qint64 glyphIndex = 0, characterIndex = 0;
        {
            const GlyphRoom::Scope scope(room);
            GlyphGenerator::sharedGlyphGenerator()->generateGlyphsForGlyphStorage(
                storage, length, &glyphIndex, &characterIndex);
        }
        GlyphGenerator::setShapingThreads(0);
        ASSERT_EQ(characterIndex, length);
        ASSERT_EQ(glyphIndex, storage.count);
        ASSERT_LT(storage.count, length * 9 / 10) << "ligatures";
        const std::size_t glyphEnd = (std::size_t(storage.count) * 24 + page - 1) / page;
        const std::vector<std::size_t> held = pages.held(0, glyphPages + mapPages);
        if (threads == 1) {
            EXPECT_TRUE(held.empty()) << "one thread leaves the room to the inserting thread";
            continue;
        }
        std::vector<std::size_t> expected = pageRange(0, glyphEnd);
        const std::vector<std::size_t> map = pageRange(glyphPages, mapEnd);
        expected.insert(expected.end(), map.begin(), map.end());
        EXPECT_EQ(held, expected);
    }
}

// The room of glyphs shaped beyond a chunk whose glyphs are not known yet
// is got ready before the inserting thread gets there: here the first chunk
// needs a fallback face, so the shaping threads leave it to the inserting
// thread and the places of the glyphs after it stay unknown until it is
// inserted. While it inserts the first of them, the room that the glyphs
// of the other chunks certainly fill (from the first glyph on, since the
// first chunk's glyphs come before theirs) is held already, and no page
// past the text's glyphs is.
TEST(Layout, ShapingThreadsGetRoomReadyAheadOfAChunkNotShapedYet)
{
    const Font roman = font("NimbusRoman-Regular", 11);
    QString text = QStringLiteral("A word the face lacks: \u6F22.\n");
    for (int i = 0; text.size() < 600000; ++i)
        text += (i % 40 == 39) ? QStringLiteral("affix office ffi offer.\n")
                               : QStringLiteral("affix office ffi offer ");
    const auto string = create<AttributedString>(
        text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(roman)}});
    const qint64 length = string->length();
    // The glyphs and those of the first chunk (at most its characters and
    // a paragraph more), shaped on one thread.
    qint64 glyphCount = 0;
    {
        CountingGlyphStorage storage(*string);
        GlyphGenerator::setShapingThreads(1, 1000);
        qint64 glyphIndex = 0, characterIndex = 0;
        GlyphGenerator::sharedGlyphGenerator()->generateGlyphsForGlyphStorage(
            storage, length, &glyphIndex, &characterIndex);
        glyphCount = storage.count;
    }
    const qint64 firstChunkAtMost = 20000;
    const std::size_t page = FreshPages(1).pageSize();
    const std::size_t glyphPages = std::size_t(length) * 24 / page + 2;
    FreshPages pages(glyphPages);
    ASSERT_TRUE(pages.valid());
    GlyphRoom room(pages.at(0), glyphPages * page / 24, 24, nullptr, 0, 4);
    // Whole pages under the glyphs after the first chunk's.
    const std::size_t surelyFilled = std::size_t(glyphCount - firstChunkAtMost) * 24 / page;
    CountingGlyphStorage storage(*string);
    bool readyAtFirstGlyphs = false;
    storage.ready = [&] {
        readyAtFirstGlyphs = pages.held(0, surelyFilled) == pageRange(0, surelyFilled);
        return readyAtFirstGlyphs;
    };
    GlyphGenerator::setShapingThreads(4, 1000);
    qint64 glyphIndex = 0, characterIndex = 0;
    {
        const GlyphRoom::Scope scope(room);
        GlyphGenerator::sharedGlyphGenerator()->generateGlyphsForGlyphStorage(
            storage, length, &glyphIndex, &characterIndex);
    }
    GlyphGenerator::setShapingThreads(0);
    ASSERT_EQ(storage.count, glyphCount);
    EXPECT_TRUE(readyAtFirstGlyphs);
    const std::size_t glyphEnd = (std::size_t(glyphCount) * 24 + page - 1) / page;
    const std::vector<std::size_t> held = pages.held(glyphEnd, glyphPages - glyphEnd);
    EXPECT_TRUE(held.empty()) << "room past the glyphs: " << held.size() << " pages";
}

// The break opportunities of the paragraphs ahead, found on another thread
// while lines are broken, break the lines as those found in turn. The text
// is laid out column by column, stopping inside paragraphs, and edited on
// the way: a word typed into a paragraph that layout has not reached yet
// (whose breaks may be found already), then one into a paragraph laid out
// before, so that layout goes back there.
TEST(Layout, BreakingAheadGivesTheLinesOfBreakingInTurn)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const QByteArray png = testsupport::pngOfColor(30, 40, Qt::red);
    const auto attachment =
        create<TextAttachment>(FileWrapper::regularFile(png, QStringLiteral("red.png")));
    const auto layOut = [&](bool ahead) {
        Typesetter::setBreakingAhead(ahead, 1000);
        const TextStoragePtr storage = makeLongMixedText(attachment, false);
        auto lm = create<LayoutManager>();
        lm->setBackgroundLayoutEnabled(false);
        lm->setHyphenationFactor(1.0);
        storage->addLayoutManager(lm);
        std::vector<TextContainerPtr> columns;
        for (int i = 0; i < 300; ++i) {
            columns.push_back(create<TextContainer>(Size(160, 700)));
            lm->addTextContainer(columns.back());
        }
        const qint64 length = storage->length();
        lm->ensureLayoutForTextContainer(columns[10].get());
        EXPECT_LT(lm->firstUnlaidCharacterIndex(), length / 2);
        storage->replaceCharactersInRange(Range(length / 2, 0), QStringLiteral("typed words "));
        lm->ensureLayoutForTextContainer(columns[30].get());
        EXPECT_GT(lm->firstUnlaidCharacterIndex(), length / 50);
        storage->replaceCharactersInRange(Range(length / 50, 0), QStringLiteral("more words "));
        std::vector<LaidOutGlyph> glyphs = laidOutGlyphs(*lm);
        EXPECT_EQ(lm->firstUnlaidCharacterIndex(), storage->length()) << "the columns are full";
        storage->removeLayoutManager(lm.get());
        return glyphs;
    };
    const std::vector<LaidOutGlyph> inTurn = layOut(false);
    const std::vector<LaidOutGlyph> ahead = layOut(true);
    Typesetter::setBreakingAhead(true);
    ASSERT_EQ(ahead.size(), inTurn.size());
    for (std::size_t g = 0; g < inTurn.size(); ++g)
        ASSERT_TRUE(ahead[g] == inTurn[g])
            << "glyph " << g << " of character " << inTurn[g].character;
}

namespace {
// Records where glyph runs are drawn (context space) and what they show.
class RunRecorder : public LayoutManager
{
public:
    struct Shown
    {
        QString text;
        double x;
        double size;
    };
    std::vector<Shown> runs;
    void showGlyphRun(GraphicsContext &context, const GlyphRun &run,
                      const AttributeDictionary &attributes) override
    {
        for (qsizetype i = 0; i < run.glyphs.size(); ++i)
            runs.push_back({run.text, run.positions[i].x, run.fontSize});
        LayoutManager::showGlyphRun(context, run, attributes);
    }
};
} // namespace

// In right-to-left text the hyphen stands to the left of the broken word's
// last letter and overlaps no letter.
namespace {

// What a container shows: each glyph, its line and where it stands.
std::vector<double> shownInContainer(LayoutManager &lm, TextContainer *container)
{
    std::vector<double> what;
    const Range glyphs = lm.glyphRangeForTextContainer(container);
    for (qint64 g = glyphs.location; g < glyphs.max(); ++g) {
        const Rect line = lm.lineFragmentRectForGlyphAtIndex(g);
        const Point at = lm.locationForGlyphAtIndex(g);
        what.insert(what.end(),
                    {double(lm.glyphAtIndex(g)), double(lm.characterIndexForGlyphAtIndex(g)),
                     line.minX(), line.minY(), at.x, at.y});
    }
    return what;
}

} // namespace

// A thread reading the settled layout of a text while another lays it out
// further (ligatures split at hyphenated line ends move the glyph arrays
// meanwhile) sees each container as one thread laying out the whole text
// does; what is not settled yet it sees as not laid out, and it lays out
// nothing itself.
TEST(Layout, ReadersOfSettledLinesSeeTheLayoutOfOneThreadWhileLayoutGoesOn)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const Font face = font("NimbusRoman-Regular", 11);
    const QStringList words = {QStringLiteral("finfish"), QStringLiteral("a"),
                               QStringLiteral("shoal"),   QStringLiteral("of"),
                               QStringLiteral("fine"),    QStringLiteral("flat"),
                               QStringLiteral("swims"),   QStringLiteral("by")};
    std::mt19937 random(7);
    QString text;
    for (int paragraph = 0; paragraph < 24; ++paragraph) {
        for (int n = 20 + int(random() % 140); n > 0; --n)
            text += words[int(random() % words.size())] + QLatin1Char(' ');
        text += QLatin1Char('\n');
    }
    ParagraphStyle justified;
    justified.alignment = TextAlignment::Justified;
    const std::vector<Size> sizes(400, Size(80, 60));
    TextSetup reference = makeText(text, face, justified, sizes);
    reference.layoutManager->setHyphenationFactor(1.0);
    const qint64 generated = reference.layoutManager->numberOfGlyphs();
    std::vector<std::vector<double>> expected;
    for (const TextContainerPtr &container : reference.containers)
        expected.push_back(shownInContainer(*reference.layoutManager, container.get()));
    // Ligatures were split at line ends, and the text ends before the
    // last container.
    ASSERT_GT(reference.layoutManager->numberOfGlyphs(), generated);
    ASSERT_TRUE(expected.back().empty());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TextSetup setup = makeText(text, face, justified, sizes);
        LayoutManager &lm = *setup.layoutManager;
        lm.setHyphenationFactor(1.0);
        lm.settleLayoutForTextContainer(setup.containers[0].get());
        lm.openToSettledReaders();
        const qint64 unlaid = lm.firstUnlaidGlyphIndex();
        std::thread([&] {
            const LayoutManager::SettledReadingScope settledOnly;
            EXPECT_FALSE(shownInContainer(lm, setup.containers[0].get()).empty());
            EXPECT_TRUE(shownInContainer(lm, setup.containers[9].get()).empty());
            EXPECT_LE(lm.firstUnlaidGlyphIndex(), unlaid);
        }).join();
        EXPECT_EQ(lm.firstUnlaidGlyphIndex(), unlaid);

        std::mutex lock;
        std::condition_variable changed;
        std::size_t settled = 0;
        std::vector<std::vector<double>> shown(sizes.size());
        std::thread reader([&] {
            for (std::size_t k = 0; k < sizes.size(); ++k) {
                {
                    std::unique_lock wait(lock);
                    changed.wait(wait, [&] { return settled > k; });
                }
                const LayoutManager::SettledReadingScope settledOnly;
                shown[k] = shownInContainer(lm, setup.containers[k].get());
            }
        });
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            lm.settleLayoutForTextContainer(setup.containers[k].get());
            EXPECT_TRUE(lm.isLayoutSettledForTextContainer(setup.containers[k].get())) << k;
            {
                const std::lock_guard hold(lock);
                settled = k + 1;
            }
            changed.notify_all();
        }
        reader.join();
        lm.closeToSettledReaders();
        for (std::size_t k = 0; k < sizes.size(); ++k)
            EXPECT_EQ(shown[k], expected[k]) << "container " << k;
    }
}

// Layout sent back to the start of a paragraph by glyphs put in its middle
// (a number in place of a field's placeholder) keeps the paragraphs before
// it when more of its glyphs are put in: a reader of the settled lines may
// be reading them. A paragraph joined to the one before it is laid out
// again from the start of the joined paragraph.
TEST(Layout, GlyphsPutInPastWhereLayoutStandsTakeBackNoLine)
{
    const QString first = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta\n");
    const QString text = first + QStringLiteral("iota ???? kappa ???? lambda mu nu xi\nomicron pi");
    const qint64 second = first.size();
    const qint64 fields[] = {text.indexOf(QStringLiteral("????")),
                             text.lastIndexOf(QStringLiteral("????"))};
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined);
        const auto setUp = [&] {
            return makeText(text, font("NimbusSans-Regular", 14), {},
                            {Size(120, 400), Size(120, 400)});
        };
        // The second field's number, or the paragraph end before the
        // second paragraph gone (the paragraph before it grew).
        const auto change = [&](TextSetup &setup) {
            LayoutManager &lm = *setup.layoutManager;
            const quint32 letter = lm.glyphAtIndex(0);
            if (joined)
                setup.storage->replaceCharactersInRange(Range(second - 1, 1), QStringLiteral(" "));
            else
                lm.substituteGlyphs(lm.glyphRangeForCharacterRange(Range(fields[1], 4)),
                                    {letter, NullGlyph, NullGlyph, NullGlyph});
        };
        TextSetup setup = setUp();
        LayoutManager &lm = *setup.layoutManager;
        lm.ensureLayoutForAll();
        const qint64 secondGlyph = lm.glyphIndexForCharacterAtIndex(second);
        // The last line of the first paragraph, one of several.
        Range lastLine;
        const Rect lastRect = lm.lineFragmentRectForGlyphAtIndex(secondGlyph - 1, &lastLine);
        ASSERT_GT(lastLine.location, 0);
        const quint32 letter = lm.glyphAtIndex(0);
        lm.substituteGlyphs(lm.glyphRangeForCharacterRange(Range(fields[0], 4)),
                            {letter, NullGlyph, NullGlyph, NullGlyph});
        EXPECT_EQ(lm.firstUnlaidGlyphIndex(), secondGlyph);
        lm.openToSettledReaders();
        Range shownLine;
        Rect shownRect;
        std::thread([&] {
            const LayoutManager::SettledReadingScope settledOnly;
            shownRect = lm.lineFragmentRectForGlyphAtIndex(secondGlyph - 1, &shownLine);
        }).join();
        EXPECT_EQ(shownLine, lastLine);
        EXPECT_EQ(shownRect, lastRect);
        lm.closeToSettledReaders();
        change(setup);
        EXPECT_EQ(lm.firstUnlaidGlyphIndex(), joined ? 0 : secondGlyph);
        lm.ensureLayoutForAll();

        // The same glyphs laid out again from the start of the text.
        TextSetup reference = setUp();
        LayoutManager &whole = *reference.layoutManager;
        whole.ensureLayoutForAll();
        whole.substituteGlyphs(whole.glyphRangeForCharacterRange(Range(fields[0], 4)),
                               {letter, NullGlyph, NullGlyph, NullGlyph});
        change(reference);
        whole.invalidateLayoutForCharacterRange(Range(0, reference.storage->length()), nullptr);
        whole.ensureLayoutForAll();
        ASSERT_EQ(lm.numberOfGlyphs(), whole.numberOfGlyphs());
        for (qint64 g = 0; g < lm.numberOfGlyphs(); ++g) {
            Range line, wholeLine;
            EXPECT_EQ(lm.lineFragmentRectForGlyphAtIndex(g, &line),
                      whole.lineFragmentRectForGlyphAtIndex(g, &wholeLine))
                << g;
            EXPECT_EQ(line, wholeLine) << g;
        }
    }
}

TEST(Layout, HyphensOfRightToLeftLinesStandLeftOfTheWord)
{
    const Font face = font("DejaVuSans", 14);
    const QString word =
        QStringLiteral("\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9");
    ParagraphStyle style;
    style.baseWritingDirection = WritingDirection::RightToLeft;
    style.alignment = TextAlignment::Right;
    TextSetup measure = makeText(QStringLiteral("\u05D0\u05D1 ") + word.left(5) + "-", face, style);
    const double width = measure.layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width() + 1;

    auto storage = create<TextStorage>(
        QStringLiteral("\u05D0\u05D1 ") + word,
        AttributeDictionary{{FontAttributeName, QVariant::fromValue(face)},
                            {ParagraphStyleAttributeName, QVariant::fromValue(style)}});
    auto lm = std::make_shared<RunRecorder>();
    lm->init();
    lm->setBackgroundLayoutEnabled(false);
    lm->setHyphenationFactor(1.0);
    storage->addLayoutManager(lm);
    auto container = create<TextContainer>(Size(width, 300));
    container->setLineFragmentPadding(0);
    lm->addTextContainer(container);
    Range firstLine;
    lm->lineFragmentRectForGlyphAtIndex(0, &firstLine);
    ASSERT_EQ(lm->characterRangeForGlyphRange(firstLine), Range(0, 8));

    auto context = CairoContext::forBitmap(int(width) + 10, 300, 1.0);
    lm->drawGlyphsForGlyphRange(firstLine, Point(0, 300), *context);
    double hyphenX = -1, leftmostLetter = 1e9;
    for (const auto &shown : lm->runs) {
        if (shown.text == "-")
            hyphenX = shown.x;
        else
            leftmostLetter = std::min(leftmostLetter, shown.x);
    }
    ASSERT_GE(hyphenX, 0) << "no hyphen drawn";
    hb_font_t *hb = FontCache::shared().hbFont(face);
    hb_codepoint_t hyphen = 0;
    if (!hb_font_get_nominal_glyph(hb, 0x2010, &hyphen))
        hb_font_get_nominal_glyph(hb, '-', &hyphen);
    const double hyphenAdvance =
        hb_font_get_glyph_h_advance(hb, hyphen) * 14.0 / FontCache::shared().unitsPerEm(face);
    EXPECT_LE(hyphenX + hyphenAdvance, leftmostLetter + 0.01);
    const Rect used = lm->lineFragmentUsedRectForGlyphAtIndex(0);
    EXPECT_NEAR(used.minX(), hyphenX, 0.01);
    EXPECT_LE(used.maxX(), width + 0.01);
}

TEST(TextStorage, EditingBracketsProcessOnceWithTheJoinedEdit)
{
    struct Recorder : TextStorageDelegate
    {
        QStringList calls;
        void textStorageWillProcessEditing(TextStorage &s) override
        {
            calls << QStringLiteral("will %1 %2 %3")
                         .arg(s.editedMask())
                         .arg(s.editedRange().toString())
                         .arg(s.changeInLength());
        }
        void textStorageDidProcessEditing(TextStorage &) override
        {
            calls << QStringLiteral("did");
        }
    } recorder;
    auto storage = create<TextStorage>(QStringLiteral("0123456789"));
    storage->setDelegate(&recorder);
    storage->replaceCharactersInRange(Range(2, 2), QStringLiteral("abc")); // processed at once
    EXPECT_EQ(recorder.calls, (QStringList{"will 2 {2, 3} 1", "did"}));
    recorder.calls.clear();
    storage->beginEditing();
    storage->replaceCharactersInRange(Range(0, 1), QString());  // 0 deleted
    storage->addAttribute(QStringLiteral("x"), 1, Range(6, 2)); // attributes
    storage->beginEditing();
    storage->replaceCharactersInRange(Range(9, 0), QStringLiteral("ZZ"));
    storage->endEditing();
    EXPECT_TRUE(recorder.calls.isEmpty());
    storage->endEditing();
    EXPECT_EQ(recorder.calls, (QStringList{"will 3 {0, 11} 1", "did"}));
    EXPECT_EQ(storage->editedMask(), 0u);
    storage->setDelegate(nullptr);
}

namespace {

QString writeTemporary(const QByteArray &data, const QString &name)
{
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

} // namespace

TEST(Layout, TextDrawnIntoPDFExtractsInReadingOrderAndMatchesTheScreen)
{
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    const QString text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.\n"
        "Second paragraph, with office ligatures and AVA kerning.");
    TextSetup setup = makeText(text, font("NimbusSans-Regular", 14), style, {Size(260, 300)});
    LayoutManager &lm = *setup.layoutManager;
    setup.storage->addAttribute(UnderlineStyleAttributeName, UnderlineStyleSingle, Range(4, 5));
    setup.storage->addAttribute(ForegroundColorAttributeName,
                                QVariant::fromValue(Color::deviceRGB(0.8, 0, 0)), Range(10, 5));
    const double pageWidth = 300, pageHeight = 340;
    auto draw = [&](GraphicsContext &context) {
        const Range glyphs(0, lm.numberOfGlyphs());
        lm.drawBackgroundForGlyphRange(glyphs, Point(20, pageHeight - 20), context);
        lm.drawGlyphsForGlyphRange(glyphs, Point(20, pageHeight - 20), context);
    };
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        PDFContext pdf(PDFDataConsumer::forData(&data), options);
        pdf.beginPage(Rect(0, 0, pageWidth, pageHeight));
        draw(pdf);
        ASSERT_TRUE(pdf.close());
    }
    const QString path = writeTemporary(data, QStringLiteral("layout-text.pdf"));
    QString extracted;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")},
                                      &extracted),
              0);
    const QString flat = extracted.simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("The quick brown fox jumps over the lazy dog.")))
        << extracted.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("office ligatures and AVA kerning.")))
        << extracted.toStdString();
    EXPECT_LT(flat.indexOf(QStringLiteral("Pack my box")),
              flat.indexOf(QStringLiteral("Second paragraph")));

    const QImage fromPDF = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(fromPDF.isNull());
    auto cairo = CairoContext::forBitmap(int(pageWidth), int(pageHeight), 1.0);
    cairo->setFillColor(Color::white());
    cairo->fillRect(Rect(0, 0, pageWidth, pageHeight));
    draw(*cairo);
    const QImage onScreen = cairo->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(fromPDF.size(), onScreen.size());
    // Glyph edges are hinted and antialiased differently: compare the ink of
    // each 10 x 10 pixel cell, allowing the renderers to differ by a pixel in
    // either direction.
    auto ink = [](const QImage &image, int cx, int cy) {
        double sum = 0;
        for (int y = cy; y < cy + 10; ++y)
            for (int x = cx; x < cx + 10; ++x)
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
                    sum += 255 - qGray(image.pixel(x, y));
        return sum / 100;
    };
    int inked = 0;
    for (int cy = 0; cy + 10 <= onScreen.height(); cy += 10)
        for (int cx = 0; cx + 10 <= onScreen.width(); cx += 10) {
            const double screen = ink(onScreen, cx, cy);
            double best = 1e9;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::min(best, std::abs(ink(fromPDF, cx + dx, cy + dy) - screen));
            if (screen > 5)
                ++inked;
            EXPECT_LE(best, 12) << "cell " << cx << "," << cy;
        }
    EXPECT_GT(inked, 20);
}

// Glyphs put in place of a placeholder after layout (a page number over
// "????") reach a PDF as the text they show, and the same digit glyphs in the
// body keep theirs.
TEST(Layout, SubstitutedGlyphsExtractAsTheTextTheyShow)
{
    const QString text = QStringLiteral("Page ???? of ????. Plain digits 3 and 10 and 13.");
    TextSetup setup = makeText(text, font("NimbusSans-Regular", 14), {}, {Size(600, 100)});
    LayoutManager &lm = *setup.layoutManager;
    lm.ensureLayoutForAll();
    const auto digitGlyphs = [&](const QString &digits) {
        auto storage = create<TextStorage>(digits, setup.storage->attributesAtIndex(0));
        auto manager = create<LayoutManager>();
        storage->addLayoutManager(manager);
        QList<quint32> glyphs;
        for (qint64 i = 0; i < manager->numberOfGlyphs(); ++i)
            glyphs << manager->glyphAtIndex(i);
        while (glyphs.size() < 4)
            glyphs << NullGlyph;
        return glyphs;
    };
    lm.substituteGlyphs(lm.glyphRangeForCharacterRange(Range(5, 4)), digitGlyphs("3"));
    lm.substituteGlyphs(lm.glyphRangeForCharacterRange(Range(13, 4)), digitGlyphs("10"));
    lm.ensureLayoutForAll();
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        PDFContext pdf(PDFDataConsumer::forData(&data), options);
        pdf.beginPage(Rect(0, 0, 640, 100));
        const Range glyphs(0, lm.numberOfGlyphs());
        lm.drawGlyphsForGlyphRange(glyphs, Point(20, 80), pdf);
        ASSERT_TRUE(pdf.close());
    }
    const QString path = writeTemporary(data, QStringLiteral("substituted.pdf"));
    QString extracted;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")},
                                      &extracted),
              0);
    EXPECT_EQ(extracted.simplified(),
              QStringLiteral("Page 3 of 10. Plain digits 3 and 10 and 13."));
}

TEST(Layout, LayoutInSlicesAndInTheBackgroundGivesTheSameLines)
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Some words that wrap over several lines of a narrow column. ");
    text += QStringLiteral("\nA second paragraph.");
    const Font face = font("NimbusRoman-Regular", 12);
    TextSetup whole = makeText(text, face, {}, {Size(180, 5000)});
    whole.layoutManager->ensureLayoutForAll();

    // Three fragments at a time, stopping inside the paragraph.
    TextSetup sliced = makeText(text, face, {}, {Size(180, 5000)});
    LayoutManager &lm = *sliced.layoutManager;
    const Range first = lm.typesetter()->layoutCharactersInRange(Range(0, text.size()), &lm, 3);
    EXPECT_EQ(first.location, 0);
    EXPECT_GT(first.length, 0);
    EXPECT_LT(first.length, 200);
    while (lm.firstUnlaidCharacterIndex() < text.size())
        lm.typesetter()->layoutCharactersInRange(Range(lm.firstUnlaidCharacterIndex(), text.size()),
                                                 &lm, 3);

    // In the background, on the event loop.
    TextSetup background = makeText(text, face, {}, {Size(180, 5000)});
    background.layoutManager->setBackgroundLayoutEnabled(true);
    background.layoutManager->invalidateLayoutForCharacterRange(Range(0, text.size()));
    for (int turn = 0;
         turn < 1000 && background.layoutManager->firstUnlaidCharacterIndex() < text.size(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(background.layoutManager->firstUnlaidCharacterIndex(), text.size());

    for (qint64 g = 0; g < whole.layoutManager->numberOfGlyphs(); g += 7) {
        const Rect expected = whole.layoutManager->lineFragmentRectForGlyphAtIndex(g);
        EXPECT_EQ(lm.lineFragmentRectForGlyphAtIndex(g), expected) << g;
        EXPECT_EQ(lm.locationForGlyphAtIndex(g).x,
                  whole.layoutManager->locationForGlyphAtIndex(g).x)
            << g;
        EXPECT_EQ(background.layoutManager->lineFragmentRectForGlyphAtIndex(g), expected) << g;
    }
}

TEST(Layout, SelectionRectsAndHitTesting)
{
    const Font face = font("NimbusRoman-Regular", 12);
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    TextSetup setup = makeText(text, face, {}, {Size(120, 500)});
    LayoutManager &lm = *setup.layoutManager;
    TextContainer *container = setup.containers[0].get();
    // A range over a line break gives one rectangle per line.
    const qint64 start = text.indexOf(QStringLiteral("gamma"));
    const QList<Rect> rects = lm.selectionRectsForCharacterRange(Range(start, 20), container);
    ASSERT_GE(rects.size(), 2);
    EXPECT_LT(rects[0].minY(), rects[1].minY());
    // Clicking in the middle of a glyph's right half inserts after it.
    const qint64 b = text.indexOf(QStringLiteral("beta"));
    const qint64 glyph = lm.glyphIndexForCharacterAtIndex(b);
    const Rect line = lm.lineFragmentRectForGlyphAtIndex(glyph);
    const Point location = lm.locationForGlyphAtIndex(glyph);
    const double advance = lm.advanceForGlyphAtIndex(glyph);
    EXPECT_EQ(lm.characterIndexForInsertionAtPoint(
                  Point(line.minX() + location.x + advance * 0.75, line.midY()), container),
              b + 1);
    EXPECT_EQ(lm.characterIndexForInsertionAtPoint(
                  Point(line.minX() + location.x + advance * 0.25, line.midY()), container),
              b);
}

namespace {

class RecordingLayoutManager : public LayoutManager
{
public:
    QList<Rect> cellFrames;
    QList<qint64> cellCharacters;
    void showAttachmentCell(GraphicsContext &context, TextAttachmentCell *cell, const Rect &frame,
                            qint64 characterIndex) override
    {
        cellFrames.append(frame);
        cellCharacters.append(characterIndex);
        LayoutManager::showAttachmentCell(context, cell, frame, characterIndex);
    }
};

} // namespace

TEST(Layout, AttachmentsTakeTheirCellsRoomAndDrawThroughTheHook)
{
    const QByteArray png = testsupport::pngOfColor(30, 40, Qt::red);
    auto attachment =
        create<TextAttachment>(FileWrapper::regularFile(png, QStringLiteral("red.png")));

    const Font face = font("NimbusRoman-Regular", 12);
    auto storage =
        create<TextStorage>(QStringLiteral("ab\xFFFC"
                                           "cd"),
                            AttributeDictionary{{FontAttributeName, QVariant::fromValue(face)}});
    storage->addAttribute(AttachmentAttributeName, toVariant(attachment), Range(2, 1));
    auto lm = std::make_shared<RecordingLayoutManager>();
    lm->init();
    lm->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(lm);
    auto container = create<TextContainer>(Size(300, 300));
    container->setLineFragmentPadding(0);
    lm->addTextContainer(container);

    const qint64 glyph = lm->glyphIndexForCharacterAtIndex(2);
    EXPECT_NEAR(lm->advanceForGlyphAtIndex(glyph), 30, 0.01);
    const Rect line = lm->lineFragmentRectForGlyphAtIndex(glyph);
    EXPECT_GE(line.height(), 40);
    EXPECT_NEAR(lm->locationForGlyphAtIndex(glyph + 1).x - lm->locationForGlyphAtIndex(glyph).x, 30,
                0.01);

    auto context = CairoContext::forBitmap(300, 300, 1.0);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, 300, 300));
    lm->drawGlyphsForGlyphRange(Range(0, lm->numberOfGlyphs()), Point(0, 300), *context);
    ASSERT_EQ(lm->cellFrames.size(), 1);
    EXPECT_EQ(lm->cellCharacters.front(), 2);
    const Rect frame = lm->cellFrames.front();
    EXPECT_NEAR(frame.width(), 30, 0.01);
    EXPECT_NEAR(frame.height(), 40, 0.01);
    // The picture stands on the baseline: its bottom edge is the baseline.
    EXPECT_NEAR(frame.minY(), 300 - (line.minY() + lm->locationForGlyphAtIndex(glyph).y), 0.01);
    const QImage drawn = context->image();
    const QRgb middle = drawn.pixel(int(frame.midX()), int(300 - frame.midY()));
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 50);
}

TEST(Layout, GlyphsSubstitutedAfterLayoutAreLaidOutAgain)
{
    const Font face = font("NimbusRoman-Regular", 12);
    TextSetup setup = makeText(QStringLiteral("page ????."), face);
    LayoutManager &lm = *setup.layoutManager;
    const qint64 first = lm.glyphIndexForCharacterAtIndex(5);
    const double periodBefore = lm.locationForGlyphAtIndex(first + 4).x;
    // "????" becomes "7" and three null glyphs, which take no room.
    const quint32 seven =
        lm.glyphAtIndex(lm.glyphIndexForCharacterAtIndex(0)); // any real glyph: "p"
    lm.substituteGlyphs(Range(first, 4), {seven, NullGlyph, NullGlyph, NullGlyph});
    EXPECT_EQ(lm.glyphAtIndex(first), seven);
    EXPECT_EQ(lm.glyphAtIndex(first + 1), NullGlyph);
    const double periodAfter = lm.locationForGlyphAtIndex(first + 4).x;
    EXPECT_NEAR(periodAfter, lm.locationForGlyphAtIndex(first).x + lm.advanceForGlyphAtIndex(first),
                0.01);
    EXPECT_LT(periodAfter, periodBefore);
}

TEST(Layout, InvisibleCharactersAreMarkedOnlyWhenAsked)
{
    TextSetup setup = makeText(QStringLiteral("a b\tc\nd"), font("NimbusRoman-Regular", 24), {},
                               {Size(300, 200)});
    LayoutManager &lm = *setup.layoutManager;
    auto bluePixels = [&](bool show) {
        lm.setShowsInvisibleCharacters(show);
        auto context = CairoContext::forBitmap(300, 200, 1.0);
        context->setFillColor(Color::white());
        context->fillRect(Rect(0, 0, 300, 200));
        lm.drawGlyphsForGlyphRange(Range(0, lm.numberOfGlyphs()), Point(0, 200), *context);
        const QImage image = context->image();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100;
            }
        return count;
    };
    EXPECT_EQ(bluePixels(false), 0);
    EXPECT_GT(bluePixels(true), 10); // the space's dot, the tab's guillemet, the pilcrow

    // The end of the text has a mark of its own: after the last letter, or
    // on the line after a final paragraph end.
    for (const QString &text : {QStringLiteral("ab"), QStringLiteral("ab\n")}) {
        TextSetup end = makeText(text, font("NimbusRoman-Regular", 24), {}, {Size(300, 200)});
        end.layoutManager->setShowsInvisibleCharacters(true);
        auto context = CairoContext::forBitmap(300, 200, 1.0);
        context->setFillColor(Color::white());
        context->fillRect(Rect(0, 0, 300, 200));
        end.layoutManager->drawGlyphsForGlyphRange(Range(0, end.layoutManager->numberOfGlyphs()),
                                                   Point(0, 200), *context);
        const QImage image = context->image();
        const double lineBottom = end.layoutManager->lineFragmentRectForGlyphAtIndex(0).maxY();
        int onFirstLine = 0, below = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100)
                    (y < lineBottom ? onFirstLine : below) += 1;
            }
        EXPECT_GT(onFirstLine, 10) << text.size(); // "#", or the pilcrow
        if (text.endsWith('\n')) {
            EXPECT_GT(below, 10); // "#" on the extra line
        }
    }
}

// The stroke width attribute: positive outlines the glyphs, negative fills
// and outlines them in the stroke colour.
TEST(Layout, StrokedTextIsOutlinedOrFilledAndOutlined)
{
    const Font face = font("NimbusSans-Bold", 72);
    auto pixels = [&](const QVariant &strokeWidth) {
        TextSetup setup = makeText(QStringLiteral("O"), face, {}, {Size(200, 200)});
        if (strokeWidth.isValid()) {
            setup.storage->addAttribute(StrokeWidthAttributeName, strokeWidth, Range(0, 1));
            setup.storage->addAttribute(StrokeColorAttributeName,
                                        QVariant::fromValue(Color::deviceRGB(1, 0, 0)),
                                        Range(0, 1));
        }
        auto context = CairoContext::forBitmap(200, 200, 1.0);
        context->setFillColor(Color::white());
        context->fillRect(Rect(0, 0, 200, 200));
        setup.layoutManager->drawGlyphsForGlyphRange(Range(0, 1), Point(0, 200), *context);
        const QImage image = context->image();
        std::pair<int, int> darkAndRed{0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                darkAndRed.first += qRed(p) < 80 && qGreen(p) < 80;
                darkAndRed.second += qRed(p) > 180 && qGreen(p) < 80;
            }
        return darkAndRed;
    };
    const auto filled = pixels({});
    const auto outlined = pixels(4.0);
    const auto both = pixels(-4.0);
    EXPECT_GT(filled.first, 500);
    EXPECT_EQ(filled.second, 0);
    EXPECT_EQ(outlined.first, 0);                // no fill
    EXPECT_GT(outlined.second, 100);             // a red outline
    EXPECT_LT(outlined.second, filled.first);    // thinner than the filled letter
    EXPECT_GT(both.first, filled.first / 2);     // filled inside
    EXPECT_GT(both.second, outlined.second / 2); // and outlined
}

TEST(TextStorage, LayoutManagersAreToldInOrderAndCanLeave)
{
    struct Recording : LayoutManager
    {
        QStringList *log = nullptr;
        QString name;
        void textStorageEdited(TextStorage &storage, unsigned mask, const Range &range,
                               qint64 delta) override
        {
            *log << QStringLiteral("%1 %2 %3 %4")
                        .arg(name)
                        .arg(mask)
                        .arg(range.toString())
                        .arg(delta);
            LayoutManager::textStorageEdited(storage, mask, range, delta);
        }
    };
    QStringList log;
    auto storage = create<TextStorage>(QStringLiteral("hello"));
    std::shared_ptr<Recording> managers[2];
    for (int i = 0; i < 2; ++i) {
        managers[i] = std::make_shared<Recording>();
        managers[i]->init();
        managers[i]->log = &log;
        managers[i]->name = QString::number(i);
        managers[i]->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(managers[i]);
        managers[i]->addTextContainer(create<TextContainer>(Size(100, 100)));
    }
    storage->replaceCharactersInRange(Range(5, 0), QStringLiteral(" world"));
    EXPECT_EQ(log, (QStringList{"0 2 {5, 6} 6", "1 2 {5, 6} 6"}));
    EXPECT_EQ(managers[1]->characterIndexForGlyphAtIndex(managers[1]->numberOfGlyphs()), 11);
    storage->removeLayoutManager(managers[0].get());
    EXPECT_EQ(managers[0]->textStorage(), nullptr);
    log.clear();
    storage->addAttribute(QStringLiteral("x"), 1, Range(0, 2));
    EXPECT_EQ(log, (QStringList{"1 1 {0, 2} 0"}));
}

TEST(TextContainer, ProposalsAreClippedAndCutAtHoles)
{
    auto container = create<TextContainer>(Size(200, 100));
    container->setExclusionRects({Rect(80, 0, 40, 50), Rect(0, 60, 30, 10)});
    struct Case
    {
        const char *name;
        Rect proposal;
        LineSweepDirection sweep;
        Rect answer;
        Rect remaining;
    };
    const Case cases[] = {
        {"hole inside, sweeping right", Rect(0, 10, 500, 12), LineSweepDirection::Right,
         Rect(0, 10, 80, 12), Rect(120, 10, 80, 12)},
        {"hole inside, sweeping left", Rect(0, 10, 200, 12), LineSweepDirection::Left,
         Rect(120, 10, 80, 12), Rect(0, 10, 80, 12)},
        {"hole at the start", Rect(0, 60, 200, 5), LineSweepDirection::Right, Rect(30, 60, 170, 5),
         Rect()},
        {"below the holes", Rect(-10, 75, 300, 12), LineSweepDirection::Right, Rect(0, 75, 200, 12),
         Rect()},
        {"sticks out below", Rect(0, 95, 200, 12), LineSweepDirection::Right, Rect(), Rect()},
        {"remaining part", Rect(120, 10, 80, 12), LineSweepDirection::Right, Rect(120, 10, 80, 12),
         Rect()},
    };
    for (const Case &c : cases) {
        Rect remaining(1, 1, 1, 1);
        EXPECT_EQ(container->lineFragmentRectForProposedRect(
                      c.proposal, c.sweep, LineMovementDirection::MovesDown, &remaining),
                  c.answer)
            << c.name;
        EXPECT_EQ(remaining, c.remaining) << c.name;
    }
    EXPECT_FALSE(container->isSimpleRectangularTextContainer());
    container->setExclusionRects({});
    EXPECT_TRUE(container->isSimpleRectangularTextContainer());
}

namespace {

// Every glyph drawn, with its place: the text's glyphs and the marks for
// invisible characters alike.
class GlyphPlaceRecorder : public LayoutManager
{
public:
    std::vector<std::tuple<quint32, double, double>> shown;
    void showGlyphRun(GraphicsContext &context, const GlyphRun &run,
                      const AttributeDictionary &attributes) override
    {
        for (qsizetype i = 0; i < run.glyphs.size(); ++i)
            shown.emplace_back(run.glyphs[i], run.positions[i].x, run.positions[i].y);
        LayoutManager::showGlyphRun(context, run, attributes);
    }
};

struct Fragment
{
    Range glyphs;
    Rect rect;
    Rect used;
};

std::string describe(const Rect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.minX(), 0, 'g', 17)
        .arg(r.minY(), 0, 'g', 17)
        .arg(r.width(), 0, 'g', 17)
        .arg(r.height(), 0, 'g', 17)
        .toStdString();
}

std::vector<Fragment> lineFragments(LayoutManager &lm)
{
    std::vector<Fragment> fragments;
    for (qint64 g = 0; g < lm.numberOfGlyphs();) {
        Fragment fragment;
        fragment.rect = lm.lineFragmentRectForGlyphAtIndex(g, &fragment.glyphs);
        fragment.used = lm.lineFragmentUsedRectForGlyphAtIndex(g);
        fragments.push_back(fragment);
        g = std::max(fragment.glyphs.max(), g + 1);
    }
    return fragments;
}

} // namespace

// Text from other systems ends its paragraphs with CR LF: the pair lays out
// as one paragraph end, exactly as a lone LF does, while lone CRs and an LF
// followed by a CR stay two paragraph ends each.
TEST(Layout, CarriageReturnLineFeedLaysOutAsOneParagraphEnd)
{
    const Font face = font("NimbusRoman-Regular", 12);
    ParagraphStyle style;
    style.paragraphSpacing = 7;
    style.paragraphSpacingBefore = 5;
    const struct
    {
        const char *text;
        const char *sameAs;
    } cases[] = {
        {"one\r\ntwo", "one\ntwo"},
        {"one\r\ntwo", "one\u2029two"},
        {"one\r\n", "one\n"},
        {"one \r\ntwo three\r\n", "one \ntwo three\n"},
        {"one\r\n\r\ntwo", "one\n\ntwo"},
        {"\r\none", "\none"},
        {"one\r\rtwo", "one\n\ntwo"},
        {"one\n\rtwo", "one\n\ntwo"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString reference = QString::fromUtf8(c.sameAs);
        SCOPED_TRACE(QString(text).replace('\r', "\\r").replace('\n', "\\n").toStdString());
        auto recorder = create<GlyphPlaceRecorder>();
        auto referenceRecorder = create<GlyphPlaceRecorder>();
        TextSetup setup = makeText(text, face, style, {Size(300, 300)}, recorder);
        TextSetup same = makeText(reference, face, style, {Size(300, 300)}, referenceRecorder);
        LayoutManager &lm = *setup.layoutManager;
        LayoutManager &ref = *same.layoutManager;
        TextContainer *container = setup.containers[0].get();

        const std::vector<Fragment> lines = lineFragments(lm);
        const std::vector<Fragment> referenceLines = lineFragments(ref);
        ASSERT_EQ(lines.size(), referenceLines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(describe(lines[i].rect), describe(referenceLines[i].rect)) << i;
            EXPECT_EQ(describe(lines[i].used), describe(referenceLines[i].used)) << i;
        }
        EXPECT_EQ(describe(lm.usedRectForTextContainer(container)),
                  describe(ref.usedRectForTextContainer(same.containers[0].get())));
        EXPECT_EQ(describe(lm.extraLineFragmentRect()), describe(ref.extraLineFragmentRect()));
        EXPECT_EQ(describe(lm.extraLineFragmentUsedRect()),
                  describe(ref.extraLineFragmentUsedRect()));

        // Both characters of each pair have a glyph of their own on the same
        // line, and neither shows anything.
        for (qint64 i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) != '\r' || text.at(i + 1) != '\n')
                continue;
            const qint64 cr = lm.glyphIndexForCharacterAtIndex(i);
            const qint64 lf = lm.glyphIndexForCharacterAtIndex(i + 1);
            EXPECT_EQ(lf, cr + 1);
            EXPECT_EQ(lm.characterIndexForGlyphAtIndex(lf), i + 1);
            Range crLine, lfLine;
            lm.lineFragmentRectForGlyphAtIndex(cr, &crLine);
            lm.lineFragmentRectForGlyphAtIndex(lf, &lfLine);
            EXPECT_EQ(crLine.location, lfLine.location);
            EXPECT_EQ(lm.glyphAtIndex(cr), NullGlyph);
            EXPECT_EQ(lm.glyphAtIndex(lf), NullGlyph);
        }

        // The caret: at the end of each line it stands before the paragraph
        // end, at the start of the next line after it.
        std::vector<qint64> carets, referenceCarets;
        for (const auto &[layout, fragments, box, into] :
             {std::tuple(&lm, &lines, container, &carets),
              std::tuple(&ref, &referenceLines, same.containers[0].get(), &referenceCarets)}) {
            for (const Fragment &line : *fragments) {
                into->push_back(
                    layout->characterIndexForInsertionAtPoint(Point(0, line.rect.midY()), box));
                into->push_back(layout->characterIndexForInsertionAtPoint(
                    Point(line.rect.maxX(), line.rect.midY()), box));
            }
            const Rect extra = layout->extraLineFragmentRect();
            if (!extra.isEmpty())
                into->push_back(
                    layout->characterIndexForInsertionAtPoint(Point(0, extra.midY()), box));
        }
        // The reference's indexes in the text: each CR LF stands for one
        // character of the reference.
        for (qint64 &index : referenceCarets) {
            qint64 i = 0;
            for (qint64 r = 0; r < index; ++r)
                i += text.mid(i, 2) == QLatin1String("\r\n") ? 2 : 1;
            index = i;
        }
        EXPECT_EQ(carets, referenceCarets);

        // The same glyphs are drawn in the same places, invisible characters'
        // marks included.
        for (auto *layout : {&lm, &ref})
            layout->setShowsInvisibleCharacters(true);
        auto context = CairoContext::forBitmap(300, 300, 1.0);
        lm.drawGlyphsForGlyphRange(Range(0, lm.numberOfGlyphs()), Point(0, 300), *context);
        ref.drawGlyphsForGlyphRange(Range(0, ref.numberOfGlyphs()), Point(0, 300), *context);
        EXPECT_EQ(recorder->shown, referenceRecorder->shown);
    }
}

// Edits that part a CR from its LF, or join them, lay the text out as a
// fresh layout of the edited text does.
TEST(Layout, EditsAtACarriageReturnLineFeedLayOutAsFromScratch)
{
    const Font face = font("NimbusRoman-Regular", 12);
    ParagraphStyle style;
    style.paragraphSpacing = 3;
    const QString text = QStringLiteral("one\r\ntwo\r\nthree\n\rfour");
    const struct
    {
        Range range;
        const char *replacement;
    } edits[] = {
        {Range(4, 0), "x"},  // between CR and LF
        {Range(4, 1), ""},   // the LF
        {Range(3, 1), ""},   // the CR
        {Range(9, 0), "\r"}, // a CR before the LF of a CR LF
        {Range(15, 1), ""},  // the LF of an LF CR: a CR LF is left
        {Range(3, 2), "\n"}, // the pair for one LF
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.range.location);
        TextSetup setup = makeText(text, face, style, {Size(300, 300)});
        LayoutManager &lm = *setup.layoutManager;
        lm.ensureLayoutForAll();
        setup.storage->replaceCharactersInRange(edit.range, QString::fromUtf8(edit.replacement));
        TextSetup fresh = makeText(setup.storage->string(), face, style, {Size(300, 300)});
        const std::vector<Fragment> lines = lineFragments(lm);
        const std::vector<Fragment> expected = lineFragments(*fresh.layoutManager);
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].glyphs.location, expected[i].glyphs.location) << i;
            EXPECT_EQ(lines[i].glyphs.length, expected[i].glyphs.length) << i;
            EXPECT_EQ(describe(lines[i].rect), describe(expected[i].rect)) << i;
        }
        EXPECT_EQ(describe(lm.extraLineFragmentRect()),
                  describe(fresh.layoutManager->extraLineFragmentRect()));
    }
}

// A line is as tall as the tallest face and attachment on it, wherever on
// the line they stand (the first glyph, the middle, the paragraph end that
// ends it), and no taller for a face on the next line; a line of one face
// is as tall as that face asks.
TEST(Layout, ALineIsAsTallAsEveryFaceAndAttachmentOnIt)
{
    const Font small = font("NimbusRoman-Regular", 12);
    const Font large = font("NimbusRoman-Regular", 30);
    const QString text = QStringLiteral("word word word word word word word word word word\nnext");
    // The height of a line of each face alone.
    const auto heightOfOneFace = [&](const Font &face) {
        TextSetup alone = makeText(QStringLiteral("word"), face);
        return alone.layoutManager->lineFragmentRectForGlyphAtIndex(0).height();
    };
    const double smallHeight = heightOfOneFace(small);
    const double largeHeight = heightOfOneFace(large);
    ASSERT_GT(largeHeight, smallHeight + 10);
    const QByteArray png = testsupport::pngOfColor(8, 60, Qt::red);
    struct Case
    {
        const char *name;
        Range large;       // characters in the large face
        qint64 attachment; // the character an attachment replaces, or -1
        qint64 tallAt;     // a character on the line that must be tall, or -1
    };
    const Case cases[] = {
        {"one face", Range(0, 0), -1, -1},
        {"the large face on the first glyph", Range(0, 1), -1, 0},
        {"the large face inside the line", Range(12, 1), -1, 12},
        {"an attachment inside the line", Range(0, 0), 12, 12},
        {"the large face on the paragraph end", Range(49, 1), -1, 49},
        {"the large face on the next paragraph", Range(50, 4), -1, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextSetup setup = makeText(text, small, {}, {Size(260, 1000)});
        if (c.large.length > 0)
            setup.storage->addAttribute(FontAttributeName, QVariant::fromValue(large), c.large);
        if (c.attachment >= 0) {
            setup.storage->replaceCharactersInRange(Range(c.attachment, 1),
                                                    QString(QChar(AttachmentCharacter)));
            setup.storage->addAttribute(AttachmentAttributeName,
                                        toVariant(create<TextAttachment>(FileWrapper::regularFile(
                                            png, QStringLiteral("tall.png")))),
                                        Range(c.attachment, 1));
        }
        LayoutManager &lm = *setup.layoutManager;
        lm.ensureLayoutForAll();
        qint64 tallLineStart = -1;
        if (c.tallAt >= 0) {
            Range line;
            const Rect rect = lm.lineFragmentRectForGlyphAtIndex(
                lm.glyphIndexForCharacterAtIndex(c.tallAt), &line);
            tallLineStart = line.location;
            if (c.tallAt != 0 && c.tallAt != 50) {
                ASSERT_LT(line.location, lm.glyphIndexForCharacterAtIndex(c.tallAt))
                    << "the character stands inside its line";
            }
            if (c.attachment >= 0) {
                EXPECT_GE(rect.height(), 60);
            } else {
                EXPECT_NEAR(rect.height(), largeHeight, 0.01);
            }
        }
        // Every other line is as tall as the small face asks.
        for (qint64 glyph = 0; glyph < lm.numberOfGlyphs();) {
            Range line;
            const Rect rect = lm.lineFragmentRectForGlyphAtIndex(glyph, &line);
            ASSERT_GT(line.length, 0);
            if (line.location != tallLineStart) {
                EXPECT_NEAR(rect.height(), smallHeight, 0.01) << "the line from glyph " << glyph;
            }
            glyph = line.max();
        }
    }
}

// A line's width, its used rect and whether it holds right-to-left runs come
// from the glyphs fitted on it. Whatever the line holds (several faces, tabs,
// attachments, a ligature split at its end, right-to-left and mixed runs),
// a justified line is stretched to both edges, its used rect spans its
// glyphs as placed, and right-to-left runs stand reversed; so again after
// edits that change the glyphs a line holds.
TEST(Layout, JustifiedLinesSpanTheirGlyphsWhateverTheLineHolds)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const Font face = font("DejaVuSans", 11);
    const Font large = font("NimbusRoman-Regular", 16);
    const QString hebrew =
        QStringLiteral("\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9");
    const QByteArray png = testsupport::pngOfColor(9, 14, Qt::red);
    struct Case
    {
        const char *name;
        QStringList words;
        WritingDirection direction;
        bool largeWords; // every third word in another face
        bool splits;     // ligatures are split at line ends
    };
    const QString plain = QStringLiteral("a shoal of fine fish swims by the quay");
    const Case cases[] = {
        {"one face", plain.split(' '), WritingDirection::Natural, false, false},
        {"several faces", plain.split(' '), WritingDirection::Natural, true, false},
        {"tabs",
         {"a\tshoal", "of", "fine", "fish\tswims", "by"},
         WritingDirection::Natural,
         false,
         false},
        {"attachments",
         {QStringLiteral("a\uFFFCb"), "shoal", "of", QStringLiteral("\uFFFC"), "fish"},
         WritingDirection::Natural,
         false,
         false},
        {"ligatures split at line ends",
         {"finfish", "a", "shoal", "of", "fine"},
         WritingDirection::Natural,
         false,
         true},
        {"hyphenated words",
         {"hyphenation", "of", "a", "shoal"},
         WritingDirection::Natural,
         true,
         false},
        {"mixed runs",
         {"a", "shoal", hebrew, "of", hebrew.left(4)},
         WritingDirection::Natural,
         false,
         false},
        {"right to left",
         {hebrew, hebrew.left(3), "fish", hebrew.mid(2)},
         WritingDirection::RightToLeft,
         false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(5);
        const auto paragraphs = [&](int count) {
            QString text;
            for (int paragraph = 0; paragraph < count; ++paragraph) {
                for (int n = 30 + int(random() % 30); n > 0; --n)
                    text += c.words[int(random() % c.words.size())] + QLatin1Char(' ');
                text += QLatin1Char('\n');
            }
            return text;
        };
        ParagraphStyle style;
        style.alignment = TextAlignment::Justified;
        style.baseWritingDirection = c.direction;
        TextSetup setup = makeText(paragraphs(3), face, style, {Size(120, 1e6)});
        TextStorage &storage = *setup.storage;
        LayoutManager &lm = *setup.layoutManager;
        lm.setHyphenationFactor(1.0);
        // Faces and attachments follow the words they belong to, also once
        // text is put in.
        const auto dress = [&] {
            const QString text = storage.string();
            int word = 0;
            for (qint64 i = 0; i < text.size();) {
                qint64 end = i;
                while (end < text.size() && !text.at(end).isSpace())
                    ++end;
                if (c.largeWords && end > i && ++word % 3 == 0)
                    storage.addAttribute(FontAttributeName, QVariant::fromValue(large),
                                         Range(i, end - i));
                for (qint64 k = i; k < end; ++k)
                    if (text.at(k) == QChar(AttachmentCharacter))
                        storage.addAttribute(
                            AttachmentAttributeName,
                            toVariant(create<TextAttachment>(
                                FileWrapper::regularFile(png, QStringLiteral("cell.png")))),
                            Range(k, 1));
                i = end + 1;
            }
        };
        dress();
        const auto expectLinesSpanTheirGlyphs = [&](const char *step) {
            SCOPED_TRACE(step);
            const qint64 generated = lm.numberOfGlyphs();
            lm.ensureLayoutForAll();
            if (c.splits) {
                EXPECT_GT(lm.numberOfGlyphs(), generated) << "no ligature was split";
            }
            const QString text = storage.string();
            int stretched = 0;
            for (qint64 g = 0; g < lm.numberOfGlyphs();) {
                Range line;
                const Rect rect = lm.lineFragmentRectForGlyphAtIndex(g, &line);
                const Rect used = lm.lineFragmentUsedRectForGlyphAtIndex(g);
                ASSERT_GT(line.length, 0);
                g = line.max();
                // The glyphs before the spaces and paragraph end that hang.
                qint64 end = line.max();
                const auto characterOf = [&](qint64 glyph) {
                    return lm.characterIndexForGlyphAtIndex(glyph);
                };
                while (end > line.location && (text.at(characterOf(end - 1)) == QLatin1Char(' ') ||
                                               text.at(characterOf(end - 1)) == QLatin1Char('\n')))
                    --end;
                ASSERT_GT(end, line.location);
                double left = 1e300, right = -1e300;
                bool spaces = false, tabs = false;
                for (qint64 k = line.location; k < end; ++k) {
                    const double x = rect.minX() + lm.locationForGlyphAtIndex(k).x;
                    left = std::min(left, x);
                    right = std::max(right, x + lm.advanceForGlyphAtIndex(k));
                    spaces = spaces || text.at(characterOf(k)) == QLatin1Char(' ');
                    tabs = tabs || text.at(characterOf(k)) == QLatin1Char('\t');
                    if (k + 1 < end &&
                        lm.bidiLevelForGlyphAtIndex(k) == lm.bidiLevelForGlyphAtIndex(k + 1) &&
                        lm.advanceForGlyphAtIndex(k) > 0) {
                        const double next = rect.minX() + lm.locationForGlyphAtIndex(k + 1).x;
                        if (lm.bidiLevelForGlyphAtIndex(k) & 1) {
                            EXPECT_LT(next, x) << "glyph " << k << " of a right-to-left run";
                        } else {
                            EXPECT_GT(next, x) << "glyph " << k << " of a left-to-right run";
                        }
                    }
                }
                // A word broken at the line's end has a hyphen beside it.
                const qint64 lastCharacter = characterOf(end - 1);
                const bool hyphenated = line.max() < lm.numberOfGlyphs() && end == line.max() &&
                                        text.at(lastCharacter).isLetter() &&
                                        text.at(characterOf(line.max())).isLetter();
                if (hyphenated) {
                    EXPECT_LE(used.minX(), left + 1e-3) << "the line from glyph " << line.location;
                    EXPECT_GE(used.maxX(), right - 1e-3) << "the line from glyph " << line.location;
                } else {
                    EXPECT_NEAR(used.minX(), left, 1e-3) << "the line from glyph " << line.location;
                    EXPECT_NEAR(used.maxX(), right, 1e-3)
                        << "the line from glyph " << line.location;
                }
                const bool lastOfParagraph = text.at(characterOf(line.max() - 1)) == '\n';
                if (spaces && !tabs && !lastOfParagraph) {
                    // Stretched to the line's width (the hanging whitespace
                    // of a right-to-left line stands at its left; a tab may
                    // reach beyond the line's end).
                    ++stretched;
                    EXPECT_NEAR(used.width(), rect.width(), 1e-3)
                        << "the line from glyph " << line.location;
                }
            }
            EXPECT_GT(stretched, 3);
        };
        expectLinesSpanTheirGlyphs("laid out");
        // Words put in and taken out change what the lines after them hold.
        storage.replaceCharactersInRange(Range(storage.string().indexOf(' ') + 1, 0),
                                         c.words.join(' ') + QLatin1Char(' '));
        storage.replaceCharactersInRange(Range(storage.string().indexOf('\n') - 20, 12), QString());
        dress();
        expectLinesSpanTheirGlyphs("edited");
    }
}

// A word of which the part before a hyphenation break just fits beside the
// hyphen is broken there, and the next break point is not taken.
TEST(Layout, AHyphenatedPartThatJustFitsEndsTheLine)
{
    ASSERT_TRUE(hyphenatorPlugIn());
    const Font face = font("DejaVuSans", 11);
    TextSetup measure = makeText(QStringLiteral("of hyphen\u2010"), face);
    const double fits = measure.layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width();
    for (const double width : {fits + 0.01, fits - 0.01}) {
        SCOPED_TRACE(width);
        TextSetup setup = makeText(QStringLiteral("of hyphenation of hyphenation"), face, {},
                                   {Size(width, 1000)});
        LayoutManager &lm = *setup.layoutManager;
        lm.setHyphenationFactor(1.0);
        lm.ensureLayoutForAll();
        Range first;
        lm.lineFragmentRectForGlyphAtIndex(0, &first);
        // "of hy-" when "of hyphen-" does not fit.
        EXPECT_EQ(lm.characterRangeForGlyphRange(first), Range(0, width > fits ? 9 : 5));
    }
}
