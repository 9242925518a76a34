#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNTextRulerEditor/VRNParagraphAttributes.h"
#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"
#include "Foundation/UndoManager.h"
#include "Graphics/Color.h"
#include "Interface/Menu.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

using Marker = VRNTextRulerMarker;

TEST(TextRulerMarkers, FactoriesGiveEachKindItsAnchorAndSide)
{
    struct Case
    {
        VRNTextRulerMarkerPtr marker;
        unsigned type, alignment;
        bool removable;
        double originX;
    };
    const Case cases[] = {
        {Marker::firstLineHeadIndentRulerMarker(3), Marker::FirstLineHeadIndent, Marker::Leading,
         false, 5},
        {Marker::headIndentRulerMarker(3), Marker::HeadIndent, Marker::Leading, false, 5},
        {Marker::tailIndentRulerMarker(3), Marker::TailIndent, Marker::Trailing, false, 5},
        {Marker::tabStopRulerMarker({TextTabType::LeftTab, 3}), Marker::TabStop, Marker::Leading,
         true, 0},
        {Marker::tabStopRulerMarker({TextTabType::RightTab, 3}), Marker::TabStop, Marker::Leading,
         true, 6},
        {Marker::tabStopRulerMarker({TextTabType::CenterTab, 3}), Marker::TabStop, Marker::Leading,
         true, 5},
        {Marker::tabStopRulerMarker({TextTabType::DecimalTab, 3}), Marker::TabStop, Marker::Leading,
         true, 5},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.marker);
        EXPECT_EQ(c.marker->type(), c.type);
        EXPECT_EQ(c.marker->positionAlignment(), c.alignment);
        EXPECT_EQ(c.marker->isRemovable(), c.removable);
        EXPECT_EQ(c.marker->imageOrigin().x, c.originX);
        EXPECT_EQ(c.marker->markerLocation(), 3);
        const Size size = c.marker->imageSize();
        EXPECT_GT(size.width, 0);
        EXPECT_LE(size.height, 11); // within the marker band
        if (c.type == Marker::TabStop) {
            EXPECT_EQ(c.marker->imageOrigin().y, size.height / 2);
        }
    }
    // Head and tail indents share their image.
    EXPECT_EQ(cases[1].marker->markerImage(), cases[2].marker->markerImage());

    const auto markers = Marker::rulerMarkersForTabStops({TextTab(TextTabType::RightTab, 10),
                                                          TextTab(TextTabType(7), 20),
                                                          TextTab(TextTabType::LeftTab, 30)});
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->markerLocation(), 10);
    EXPECT_EQ(markers[1]->markerLocation(), 30);
    EXPECT_FALSE(Marker::tabStopRulerMarker(TextTab(TextTabType(7), 0)));
}

TEST(TextRulerMarkers, TheValueBoxStaysInsideTheFeedbackView)
{
    auto view = create<VRNTextRulerMarkerOverlayView>(Rect(0, 0, 200, 100));
    EXPECT_EQ(view->lineXPos(), 0);
    view->setLineToolTipText(QStringLiteral("1.00 cm"));
    view->setToolTipPosition(Point(195, 50));
    EXPECT_EQ(view->markerToolTipBoxRect().maxX(), 198); // 2 inside the right edge
    view->setToolTipPosition(Point(-10, 50));
    EXPECT_EQ(view->markerToolTipBoxRect().minX(), 1); // 1 inside the left edge
    view->setToolTipPosition(Point(50, 50));
    const Rect box = view->markerToolTipBoxRect();
    EXPECT_EQ(box.minX(), 50);
    EXPECT_LT(box.maxY(), 50); // above the anchor (the view is flipped)
}

// The value box is drawn in the view's own text attributes and fill, which a
// new view takes from its class's defaults.
TEST(TextRulerMarkers, TheValueBoxTakesItsAttributesAndFill)
{
    const auto window = shownWindow(240, 120);
    const auto view = create<VRNTextRulerMarkerOverlayView>(Rect(0, 0, 240, 120));
    window->contentView()->addSubview(view);
    // The defaults: the tool-tips font and a pale yellow.
    const RGBA pale = VRNTextRulerMarkerOverlayView::defaultMarkerToolTipBackgroundColor().toRGBA();
    EXPECT_NEAR(pale.red, 1.0, 1e-6);
    EXPECT_NEAR(pale.green, 0.96, 1e-6);
    EXPECT_NEAR(pale.blue, 0.76, 1e-6);
    EXPECT_EQ(view->markerToolTipTextAttributes(),
              VRNTextRulerMarkerOverlayView::defaultMarkerToolTipAttributes());
    view->setLineToolTipText(QStringLiteral("2.50 cm"));
    view->setToolTipPosition(Point(40, 80));
    const Rect small = view->markerToolTipBoxRect();

    // A larger font widens the box; a fill of its own fills it.
    const auto large = Font::matchingFamily(QStringLiteral("DejaVu Sans"), 20);
    ASSERT_TRUE(large);
    view->setMarkerToolTipTextAttributes({{FontAttributeName, QVariant::fromValue(*large)}});
    view->setMarkerToolTipBackgroundColor(Color::deviceRGB(0, 0.8, 0));
    const Rect box = view->markerToolTipBoxRect();
    EXPECT_GT(box.width(), small.width() * 1.5);
    EXPECT_GT(box.height(), small.height() * 1.5);
    const QImage image = grabView(*view);
    image.save(testsupport::screenshotPath(QStringLiteral("text-ruler-value-box.png")));
    const QColor fill = pixelAt(image, *view, Point(box.maxX() - 1.5, box.midY()));
    EXPECT_LT(fill.red(), 40);
    EXPECT_GT(fill.green(), 180);

    // The class's defaults, changed, go to the views made from then on.
    const QVariantMap savedAttributes =
        VRNTextRulerMarkerOverlayView::defaultMarkerToolTipAttributes();
    const Color savedFill = VRNTextRulerMarkerOverlayView::defaultMarkerToolTipBackgroundColor();
    VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipBackgroundColor(
        Color::deviceRGB(0, 0, 1));
    VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipAttributes(
        {{FontAttributeName, QVariant::fromValue(*large)}});
    const auto later = create<VRNTextRulerMarkerOverlayView>(Rect(0, 0, 240, 120));
    EXPECT_EQ(later->markerToolTipBackgroundColor().toRGBA(), (RGBA{0, 0, 1, 1}));
    later->setLineToolTipText(QStringLiteral("2.50 cm"));
    later->setToolTipPosition(Point(40, 80));
    EXPECT_EQ(later->markerToolTipBoxRect().width(), box.width());
    VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipBackgroundColor(savedFill);
    VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipAttributes(savedAttributes);
    window->close();
}

TEST(TextRulerEditor, AnchorsFollowTheScaleAndTheWritingDirection)
{
    auto ruler = create<VRNTextRulerEditor>(Rect(0, 0, 500, 42));
    const auto markers = ruler->rulerMarkers();
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0]->type(), Marker::HeadIndent);
    EXPECT_EQ(markers[1]->type(), Marker::FirstLineHeadIndent);
    EXPECT_EQ(markers[2]->type(), Marker::TailIndent);
    EXPECT_EQ(ruler->rulerUnitType(), 2u);
    EXPECT_EQ(ruler->horizontalScaleFactor(), 1);
    EXPECT_EQ(ruler->rulerWidth(), 500);

    ruler->setRulerOrigin(10);
    ruler->setRulerWidth(400);
    ruler->setHorizontalScaleFactor(2);
    ruler->setTabStops({TextTab(TextTabType::LeftTab, 28.35)});
    const auto tab = ruler->tabStopMarkers().at(0);
    EXPECT_NEAR(ruler->displayLocationOfMarker(*tab).x, 10 + 56.7, 1e-9);
    EXPECT_EQ(ruler->toolTipTextForMarker(*tab), QStringLiteral("1.00 cm"));
    EXPECT_EQ(ruler->displayLocationOfMarker(*ruler->tailIndentMarker()).x, 410);

    ruler->setBaseWritingDirection(1);
    EXPECT_EQ(ruler->displayLocationOfMarker(*ruler->tailIndentMarker()).x, 10);
    EXPECT_NEAR(ruler->displayLocationOfMarker(*tab).x, 410 - 56.7, 1e-9);

    // Locations from points, clamped to the ruler: (direction, marker, x, location).
    struct Case
    {
        long direction;
        VRNTextRulerMarkerPtr marker;
        double x, location;
    };
    const Case cases[] = {
        {0, Marker::headIndentRulerMarker(0), -50, 0},
        {0, Marker::headIndentRulerMarker(0), 900, 200},
        {0, Marker::headIndentRulerMarker(0), 110, 50},
        {0, Marker::tailIndentRulerMarker(0), -50, 200},
        {0, Marker::tailIndentRulerMarker(0), 900, 0},
        {1, Marker::headIndentRulerMarker(0), 110, 150},
        {1, Marker::tailIndentRulerMarker(0), 110, 50},
    };
    for (const auto &c : cases) {
        ruler->setBaseWritingDirection(c.direction);
        ruler->updateMarkerLocation(*c.marker, Point(c.x, 20));
        EXPECT_EQ(c.marker->markerLocation(), c.location) << c.direction << " " << c.x;
    }
}

TEST(TextRulerEditor, MarkerListEditsKeepPlacesAndTabStopsKeepTheirTabs)
{
    auto ruler = create<VRNTextRulerEditor>(Rect(0, 0, 500, 42));
    ruler->setTabStops({TextTab(TextTabType::LeftTab, 20), TextTab(TextTabType::RightTab, 60),
                        TextTab(TextTabType::CenterTab, 40)});
    ASSERT_EQ(ruler->rulerMarkers().size(), 6u);
    // Each kind's places in the list: the three indents first.
    EXPECT_EQ(ruler->indexesOfRulerMarkersOfType(Marker::TabStop), IndexSet(Range(3, 3)));
    EXPECT_EQ(ruler->indexesOfRulerMarkersOfType(Marker::TailIndent), IndexSet(Range(2, 1)));
    EXPECT_EQ(ruler->indexesOfRulerMarkersOfType(Marker::None).count(), 0);
    auto second = ruler->tabStopMarkers()[1];
    second->setMarkerLocation(70);
    EXPECT_EQ(ruler->tabStops(),
              (QList<TextTab>{TextTab(TextTabType::LeftTab, 20), TextTab(TextTabType::RightTab, 70),
                              TextTab(TextTabType::CenterTab, 40)})); // list order, unsorted

    ruler->changeTabOfRulerMarker(second, TextTabType::DecimalTab);
    EXPECT_EQ(ruler->tabStops()[1], TextTab(TextTabType::DecimalTab, 70));
    EXPECT_EQ(ruler->rulerMarkers()[4]->type(), Marker::TabStop); // same place in the list
    EXPECT_THROW(ruler->replaceRulerMarker(nullptr, second), AssertionFailure);

    // Head and first-line indents at one place: the head indent comes first.
    ruler->setHeadIndent(30);
    ruler->setFirstLineHeadIndent(30);
    const Point anchor = ruler->displayLocationOfMarker(*ruler->headIndentMarker());
    EXPECT_EQ(ruler->markerAtPoint(anchor + Point(0, 2)), ruler->headIndentMarker());
    // Above the head indent's small image only the first-line marker lies.
    EXPECT_EQ(ruler->markerAtPoint(anchor + Point(0, 9)), ruler->firstLineHeadIndentMarker());
    EXPECT_FALSE(ruler->markerAtPoint(anchor + Point(0, -3))); // below the band
}

TEST(TextRulerEditor, TheContextMenuChangesAndDeletesTabStops)
{
    auto ruler = create<VRNTextRulerEditor>(Rect(0, 0, 500, 42));
    auto model = create<VRNParagraphAttributes>();
    auto text = create<MutableAttributedString>(QStringLiteral("One\tTwo\n"));
    ParagraphStyle style;
    style.tabStops = {TextTab(TextTabType::LeftTab, 72)};
    text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style), Range{0, 8});
    model->setText(text);
    ruler->bind(QStringLiteral("tabStops"), model, QStringLiteral("tabStops"));
    auto tab = ruler->tabStopMarkers().at(0);

    auto menu = ruler->contextMenuForTextRulerMarker(tab);
    ASSERT_EQ(menu->numberOfItems(), 6);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), QStringLiteral("Delete"));
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    const long tags[] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menu->itemAtIndex(2 + i)->tag(), tags[i]);
        EXPECT_EQ(menu->itemAtIndex(2 + i)->action(), QStringLiteral("changeTabMarkerType:"));
    }
    EXPECT_EQ(menu->itemAtIndex(3)->title(), QStringLiteral("Center Tab Stop"));

    // Centre: the kind changes in the text, the place stays.
    auto centre = menu->itemAtIndex(3);
    ruler->performAction(centre->action(), centre.get());
    EXPECT_EQ(model->paragraphStyle().tabStops,
              QList<TextTab>{TextTab(TextTabType::CenterTab, 72)});
    // Delete: the text has no tab stop left.
    menu = ruler->contextMenuForTextRulerMarker(ruler->tabStopMarkers().at(0));
    ruler->performAction(menu->itemAtIndex(0)->action(), menu->itemAtIndex(0).get());
    EXPECT_TRUE(model->paragraphStyle().tabStops.isEmpty());
    EXPECT_TRUE(ruler->tabStopMarkers().empty());

    // Without a marker the menu adds a tab stop at the last click.
    menu = ruler->contextMenuForTextRulerMarker(nullptr);
    ASSERT_EQ(menu->numberOfItems(), 4);
    ruler->performAction(menu->itemAtIndex(2)->action(), menu->itemAtIndex(2).get());
    EXPECT_EQ(model->paragraphStyle().tabStops, QList<TextTab>{TextTab(TextTabType::RightTab, 0)});
}

class Reports : public VRNTextRulerEditorDelegate
{
public:
    std::vector<std::pair<char, unsigned>> seen; // ('a'dd / 'r'emove / 'm'ove, marker type)
    void textRulerEditorDidAddMarker(VRNTextRulerEditor &, VRNTextRulerMarker &m) override
    {
        seen.emplace_back('a', m.type());
    }
    void textRulerEditorDidRemoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &m) override
    {
        seen.emplace_back('r', m.type());
    }
    void textRulerEditorDidMoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &m) override
    {
        seen.emplace_back('m', m.type());
    }
};

// A ruler in a window, bound to the paragraph attributes of a two-paragraph
// text with tab stops at 72 and 144 points.
struct RulerWindow
{
    std::shared_ptr<Window> window = shownWindow(500, 160);
    std::shared_ptr<VRNTextRulerEditor> ruler = create<VRNTextRulerEditor>(Rect(0, 110, 500, 42));
    std::shared_ptr<MutableAttributedString> text =
        create<MutableAttributedString>(QStringLiteral("Name\tPrice\nTea\t3.20\n"));
    std::shared_ptr<VRNParagraphAttributes> model = create<VRNParagraphAttributes>();
    Reports reports;

    RulerWindow()
    {
        ParagraphStyle style;
        style.tabStops = {TextTab(TextTabType::LeftTab, 72), TextTab(TextTabType::RightTab, 144)};
        text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                           Range{0, text->length()});
        model->setText(text);
        model->setSelectedRange(Range{0, text->length()});
        window->contentView()->addSubview(ruler);
        ruler->setRulerOrigin(10);
        ruler->setRulerWidth(400);
        ruler->setDelegate(&reports);
        for (const char *key : {"baseWritingDirection", "firstLineHeadIndent", "headIndent",
                                "tailIndent", "tabStops"})
            ruler->bind(QString::fromLatin1(key), model, QString::fromLatin1(key));
        QCoreApplication::processEvents();
    }
    ~RulerWindow() { window->close(); }

    // The styles of both paragraphs.
    std::vector<ParagraphStyle> styles() const
    {
        return {text->attribute(ParagraphStyleAttributeName, 0).value<ParagraphStyle>(),
                text->attribute(ParagraphStyleAttributeName, 12).value<ParagraphStyle>()};
    }
    Point anchorOf(const VRNTextRulerMarkerPtr &m) const
    {
        return ruler->displayLocationOfMarker(*m);
    }
};

TEST(TextRulerEditor, DraggingMarkersEditsTheParagraphs)
{
    RulerWindow w;
    ASSERT_EQ(w.ruler->tabStopMarkers().size(), 2u);
    const auto first = w.ruler->tabStopMarkers()[0];
    const Point grab = w.anchorOf(first) + Point(2, 4);

    // Pulled down off the ruler and released there: removed from both
    // paragraphs and reported as removed.
    drag(*w.ruler, {grab, grab + Point(0, -4), grab + Point(0, -30)});
    for (const auto &style : w.styles())
        EXPECT_EQ(style.tabStops, QList<TextTab>{TextTab(TextTabType::RightTab, 144)});
    EXPECT_EQ(w.reports.seen, (std::vector<std::pair<char, unsigned>>{{'r', Marker::TabStop}}));
    EXPECT_FALSE(w.ruler->markerOverlayView()); // the feedback is gone

    // Off and back on within one drag: moved, not removed.
    w.reports.seen.clear();
    const auto right = w.ruler->tabStopMarkers().at(0);
    const Point rightGrab = w.anchorOf(right) + Point(-2, 4);
    drag(*w.ruler, {rightGrab, rightGrab + Point(0, -30), Point(210, 20)});
    EXPECT_EQ(w.reports.seen, (std::vector<std::pair<char, unsigned>>{{'m', Marker::TabStop}}));
    EXPECT_EQ(w.styles()[1].tabStops.size(), 1);

    // The head indent follows the pointer along the ruler, and never leaves
    // it, however far the pointer goes below.
    w.reports.seen.clear();
    const Point head = w.anchorOf(w.ruler->headIndentMarker()) + Point(0, 2);
    drag(*w.ruler, {head, Point(60, 20), Point(110, -40)});
    EXPECT_EQ(w.styles()[0].headIndent, 100);
    EXPECT_EQ(w.styles()[1].headIndent, 100);
    EXPECT_EQ(w.styles()[0].firstLineHeadIndent, 0);
    EXPECT_EQ(w.ruler->headIndent(), 100);
    EXPECT_EQ(w.reports.seen, (std::vector<std::pair<char, unsigned>>{{'m', Marker::HeadIndent}}));

    // A click on the tail indent without motion writes it back and reports.
    w.reports.seen.clear();
    drag(*w.ruler, {w.anchorOf(w.ruler->tailIndentMarker()) + Point(0, 2)});
    EXPECT_EQ(w.reports.seen, (std::vector<std::pair<char, unsigned>>{{'m', Marker::TailIndent}}));
    EXPECT_EQ(w.styles()[0].tailIndent, 0);
}

TEST(TextRulerEditor, ANewTabStopComesOutOfTheSelector)
{
    RulerWindow w;
    grabView(*w.ruler); // the selector answers only once it has been drawn
    const auto segments = w.ruler->tabStopSelectorCell()->segmentRects();
    ASSERT_EQ(segments.size(), 4u);
    // Segment 2 makes a right tab (type 1), dropped at x = 250 on the ruler.
    const Point press(segments[2].midX(), segments[2].midY());
    drag(*w.ruler, {press, Point(200, 60), Point(245, 20), Point(250, 20)});
    EXPECT_EQ(w.reports.seen, (std::vector<std::pair<char, unsigned>>{{'a', Marker::TabStop}}));
    EXPECT_EQ(w.styles()[0].tabStops, (QList<TextTab>{TextTab(TextTabType::LeftTab, 72),
                                                      TextTab(TextTabType::RightTab, 144),
                                                      TextTab(TextTabType::RightTab, 240)}));
    EXPECT_EQ(w.ruler->tabStopSelectorCell()->selectedSegment(), -1);

    // Released away from the ruler, a new tab stop is dropped unreported.
    w.reports.seen.clear();
    const Point centre(segments[1].midX(), segments[1].midY());
    drag(*w.ruler, {centre, Point(200, 80), Point(300, 90)});
    EXPECT_TRUE(w.reports.seen.empty());
    EXPECT_EQ(w.styles()[0].tabStops.size(), 3);
}

TEST(TextRulerEditor, ASelectorNotYetDrawnStartsNothing)
{
    auto ruler = create<VRNTextRulerEditor>(Rect(0, 0, 500, 42));
    const Rect r = ruler->tabStopSelectorCellRect();
    EXPECT_EQ(ruler->tabStopSelectorCell()->segmentForPoint(Point(r.midX(), r.midY())), -1);
    EXPECT_EQ(r, Rect(500 - 66 - 8, (42 - 26) / 2.0 + 26 - 6.5, 66, 13));
}

// The scale: major ticks every 2 cm labelled 0, 2, 4 at scale 1; the marker
// images stand on the ruler line.
TEST(TextRulerEditor, TheScaleIsDrawnInTheRulersUnit)
{
    RulerWindow w;
    w.ruler->setTabStops({});
    QImage image = grabView(*w.ruler);
    image.save(testsupport::screenshotPath(QStringLiteral("text-ruler-cm.png")));
    const auto dark = [&](const Point &p) {
        return qGray(pixelAt(image, *w.ruler, p).rgb()) < 150;
    };
    const double major = 56.6929; // 2 cm
    for (int k = 1; k <= 6; ++k) {
        const double x = 10 + k * major;
        EXPECT_TRUE(dark(Point(x, 8))) << "major tick " << k;
        EXPECT_FALSE(dark(Point(x - major / 20, 8))) << "no tick beside " << k;
        EXPECT_TRUE(dark(Point(x + major / 10, 13))) << "minor tick after " << k;
    }
    // A label ("2", "4" ...) stands right of each major tick near the bottom;
    // two-digit labels ("10", "12") are wider than one-digit ones.
    const auto inkWidth = [&](double from) {
        int count = 0;
        for (double x = from + 2; x < from + 20; x += 0.5)
            for (double y = 1.5; y < 6; y += 0.5)
                if (dark(Point(x, y))) {
                    ++count;
                    break;
                }
        return count;
    };
    EXPECT_GT(inkWidth(10), 0);
    EXPECT_GT(inkWidth(10 + 5 * major), inkWidth(10 + major) * 3 / 2);

    // Points at scale 2: a major tick every 100 view points.
    w.ruler->setRulerUnitType(0);
    w.ruler->setHorizontalScaleFactor(2);
    image = grabView(*w.ruler);
    const auto tickAt = [&](double x) {
        return dark(Point(x - 0.4, 8)) || dark(Point(x + 0.4, 8));
    };
    EXPECT_TRUE(tickAt(110));
    EXPECT_TRUE(tickAt(210));
    EXPECT_FALSE(tickAt(160));
}

// The scale labels are drawn in the editor's numbering attributes, which a
// new editor takes from its class's default.
TEST(TextRulerEditor, TheScaleLabelsTakeTheNumberingAttributes)
{
    const QVariantMap saved = VRNTextRulerEditor::defaultNumberingTextAttributes();
    ASSERT_TRUE(saved.value(FontAttributeName).canConvert<Font>());
    EXPECT_EQ(saved.value(FontAttributeName).value<Font>().pointSize(), 9);
    const auto face = Font::matchingFamily(QStringLiteral("DejaVu Sans"), 9);
    ASSERT_TRUE(face);
    VRNTextRulerEditor::setDefaultNumberingTextAttributes(
        {{FontAttributeName, QVariant::fromValue(*face)},
         {ForegroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(0.9, 0, 0))}});
    RulerWindow w;
    VRNTextRulerEditor::setDefaultNumberingTextAttributes(saved);
    EXPECT_EQ(w.ruler->numberingTextAttributes()
                  .value(ForegroundColorAttributeName)
                  .value<Color>()
                  .toRGBA(),
              (RGBA{0.9, 0, 0, 1}));
    EXPECT_EQ(create<VRNTextRulerEditor>(Rect(0, 0, 100, 42))->numberingTextAttributes(), saved);
    w.ruler->setTabStops({});
    const auto redInk = [&](const QImage &image) {
        int red = 0;
        for (double x = 12; x < 200; x += 0.5)
            for (double y = 1; y < 8; y += 0.5) {
                const QColor c = pixelAt(image, *w.ruler, Point(x, y));
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    const QImage red = grabView(*w.ruler);
    red.save(testsupport::screenshotPath(QStringLiteral("text-ruler-red-labels.png")));
    EXPECT_GT(redInk(red), 10);
    // Back to the default: grey labels.
    w.ruler->setNumberingTextAttributes(saved);
    EXPECT_EQ(redInk(grabView(*w.ruler)), 0);
}

// No unit, a scale of 0 or a negative width: the ruler line alone, and
// drawing ends; so does it for a scale whose origin lies far away.
TEST(TextRulerEditor, AScaleWithoutAPositiveIntervalDrawsNoTicks)
{
    RulerWindow w;
    const auto ticksShown = [&] {
        const QImage image = grabView(*w.ruler);
        int dark = 0;
        for (double x = 12; x < 400; x += 1)
            if (qGray(pixelAt(image, *w.ruler, Point(x, 8)).rgb()) < 150)
                ++dark;
        return dark;
    };
    EXPECT_GT(ticksShown(), 3);
    const std::function<void()> settings[] = {
        [&] { w.ruler->setRulerUnitType(99); },
        [&] { w.ruler->setHorizontalScaleFactor(0); },
        [&] { w.ruler->setHorizontalScaleFactor(-1); },
        [&] { w.ruler->setHorizontalScaleFactor(1e-300); },
        // So far out that adding one interval to it changes nothing, while
        // adding the width still does.
        [&] { w.ruler->setRulerOrigin(1.2e18); },
    };
    for (const auto &set : settings) {
        w.ruler->setRulerUnitType(2);
        w.ruler->setHorizontalScaleFactor(1);
        w.ruler->setRulerOrigin(10);
        set();
        EXPECT_EQ(ticksShown(), 0);
    }
}

} // namespace

namespace {

// The ruler over a real text view: a drag changes the paragraphs the
// selection touches as one undo step, and the ruler follows the selection.
TEST(TextRulerEditor, EditsTheParagraphsOfATextView)
{
    auto window = shownWindow(500, 260);
    auto text = create<TextView>(Rect(0, 0, 500, 200));
    text->setRichText(true);
    window->contentView()->addSubview(text);
    text->setString(QStringLiteral("Name\tPrice\nTea\t3.20\nCake\t4.10\n"));
    auto ruler = create<VRNTextRulerEditor>(Rect(0, 210, 500, 42));
    window->contentView()->addSubview(ruler);
    ruler->setRulerOrigin(10);
    ruler->setRulerWidth(400);
    auto attributes = create<VRNParagraphAttributes>();
    attributes->setTextView(text);
    for (const char *key : {"firstLineHeadIndent", "headIndent", "tailIndent", "tabStops"})
        ruler->bind(QString::fromLatin1(key), attributes, QString::fromLatin1(key));
    text->setSelectedRange(Range{0, 15}); // the first two paragraphs
    QCoreApplication::processEvents();

    const Point head = ruler->displayLocationOfMarker(*ruler->headIndentMarker()) + Point(0, 2);
    drag(*ruler, {head, Point(60, 20), Point(50, 20)});
    const auto headIndentAt = [&](qint64 index) {
        return text->textStorage()
            ->attribute(ParagraphStyleAttributeName, index)
            .value<ParagraphStyle>()
            .headIndent;
    };
    EXPECT_EQ(headIndentAt(0), 40);
    EXPECT_EQ(headIndentAt(12), 40);
    EXPECT_EQ(headIndentAt(22), 0); // the third paragraph was not selected

    // The ruler shows the paragraph of the selection.
    text->setSelectedRange(Range{22, 0});
    EXPECT_EQ(ruler->headIndent(), 0);
    text->setSelectedRange(Range{2, 0});
    EXPECT_EQ(ruler->headIndent(), 40);

    // One undo step takes the change back.
    ASSERT_TRUE(text->undoManager());
    text->undoManager()->undo();
    EXPECT_EQ(headIndentAt(0), 0);
    window->close();
}

} // namespace
