/*
 * Exercises a rasterizer group as a container: when it draws at all, how it combines its members'
 * bounds, how its list is edited and searched, and how it is archived, copied and observed. Most
 * tests fill a group with strokes from one helper and read the result back as labels or as lists
 * of the same pointers. Groups can hold other groups, and several tests nest one to see which
 * operations descend into it. The last test follows a change from a stroke through two groups to
 * an observer.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"

#include <gtest/gtest.h>

using namespace rastertests;

namespace {

// The name is set when one is given. The default is a null string, which leaves the stroke unnamed
// so that its label falls back to the class name.
std::shared_ptr<KPLStrokeRasterizer> stroke(double width, const QString &name = {})
{
    auto s = KPLStrokeRasterizer::strokeWithLineWidth(width, nullptr);
    s->setColorStyle(RasterTestColor::with(platform::Color::black()));
    if (!name.isNull())
        s->setName(name);
    return s;
}

QStringList rasterizerNames(const KPLRasterizerGroup &group)
{
    // Labels make the order of the members easy to compare and to read in a failure message.
    QStringList result;
    for (const KPLRasterizerPtr &r : group.rasterizerList())
        result << r->label();
    return result;
}

} // namespace

TEST(RasterizerGroup, EmptyOrDisabledGroupsDrawNothingAndReachNoFurther)
{
    const Frame frame = frameWithRect({20, 20, 60, 60});
    const platform::Rect proposal(20, 20, 60, 60);

    auto empty = platform::create<KPLRasterizerGroup>();
    // A group is valid when it is enabled and has an enabled member. An invalid one returns the
    // proposed bounds unchanged.
    EXPECT_FALSE(empty->isValid());
    EXPECT_EQ(empty->boundsOversize(frame.shape.get(), proposal, false), proposal);

    auto oneDisabled = platform::create<KPLRasterizerGroup>();
    // At 10 pt wide this stroke would clearly reach beyond the frame and leave ink, so any effect
    // of the disabled member would be seen.
    auto s = stroke(10);
    s->setEnabled(false);
    oneDisabled->addRasterizer(s);
    EXPECT_FALSE(oneDisabled->isValid());
    EXPECT_EQ(oneDisabled->boundsOversize(frame.shape.get(), proposal, false), proposal);

    const QImage image = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        empty->renderPath(frame.shape->path, context);
        oneDisabled->renderPath(frame.shape->path, context);
    });
    // Every third pixel each way is enough, since a 10 pt stroke cannot slip between the samples.
    // ASSERT stops at the first inked pixel instead of reporting hundreds.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));

    oneDisabled->setEnabled(true);
    // Enabling the member is enough to make the group valid; the group does not have to be told.
    s->setEnabled(true);
    EXPECT_TRUE(oneDisabled->isValid());
    // Now the group itself is off while its member is on, and the bounds must again be the
    // proposal.
    oneDisabled->setEnabled(false);
    EXPECT_EQ(oneDisabled->boundsOversize(frame.shape.get(), proposal, false), proposal);
}

TEST(RasterizerGroup, OversizeUnitesMembersEachComputedFromTheProposal)
{
    const Frame frame = frameWithRect({0, 0, 100, 100});
    const platform::Rect proposal(0, 0, 100, 100);
    // The two strokes reach out by different amounts: the zigzag at least 1 + 5 = 6 pt, the plain
    // one about 1 pt.
    auto zigzag = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    zigzag->setLineWidth(2);
    zigzag->setAmplitude(5);
    auto plain = stroke(2);
    // Line ends could enlarge the bounds, so they are cleared and half the line width alone
    // counts.
    plain->setLineStartStyle(nullptr);
    plain->setLineEndStyle(nullptr);
    auto group = platform::create<KPLRasterizerGroup>();
    group->addRasterizer(zigzag);
    group->addRasterizer(plain);

    const platform::Rect z = zigzag->boundsOversize(frame.shape.get(), proposal, false);
    const platform::Rect p = plain->boundsOversize(frame.shape.get(), proposal, false);
    // Half the 2 pt line (mitred corners reach a little further) plus the amplitude.
    EXPECT_LE(z.minX(), -6);
    EXPECT_NEAR(p.minX(), -1, 0.5);
    // Each member starts from the same proposal. If one member's result were passed on to the
    // next, the outsets would add up and the group's bounds would be larger than this union.
    EXPECT_EQ(group->boundsOversize(frame.shape.get(), proposal, false), z.united(p));
}

TEST(RasterizerGroup, ListOperations)
{
    auto group = platform::create<KPLRasterizerGroup>();
    auto a = stroke(1, QStringLiteral("a"));
    auto b = stroke(1, QStringLiteral("b"));
    auto c = stroke(1, QStringLiteral("c"));
    group->addRasterizer(a);
    group->addRasterizer(b);
    group->addRasterizer(c);
    group->addRasterizer(a); // already a member
    EXPECT_EQ(rasterizerNames(*group), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(group->rasterizerWithName(QStringLiteral("b")), b);
    // A failed search gives null for a name and -1 for an index, not an exception.
    EXPECT_EQ(group->rasterizerWithName(QStringLiteral("x")), nullptr);
    EXPECT_EQ(group->indexOfRasterizer(stroke(1).get()), -1);

    struct Move
    {
        qint64 from, to;
        QStringList expected;
    };
    // The moves run one after another on the same group, so each starts from the order the
    // previous one left. In the first, taking a out of a, b, c leaves b, c; the target 2 becomes 1
    // and a lands between them.
    const Move moves[] = {
        {0, 2, {"b", "a", "c"}}, // the target shrinks by one after the removal
        {2, 0, {"c", "b", "a"}},
        {7, 0, {"a", "c", "b"}}, // a source beyond the end is the last member
        {1, 1, {"a", "c", "b"}},
    };
    for (const Move &m : moves) {
        group->moveRasterizerAtIndex(m.from, m.to);
        EXPECT_EQ(rasterizerNames(*group), m.expected) << m.from << " -> " << m.to;
    }
    // After the last move the order is a, c, b, so the ends are a and b.
    EXPECT_EQ(group->firstRasterizer(), a);
    EXPECT_EQ(group->lastRasterizer(), b);
    // The style script is wrapped in braces, and with these three plain strokes it holds one
    // opening parenthesis for each member.
    EXPECT_EQ(group->styleScript().count(QLatin1Char('(')), 3);
    EXPECT_TRUE(group->styleScript().startsWith(QLatin1Char('{')));
}

TEST(RasterizerGroup, RemovalByKindKeepsSubgroupsAndMatchesExactClasses)
{
    auto group = platform::create<KPLRasterizerGroup>();
    auto sub = platform::create<KPLRasterizerGroup>();
    auto plain = stroke(1);
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    auto dimension = KPLObject::createForDocument<KPLDimensionStrokeRasterizer>(nullptr);
    // This stroke sits inside the sub-group, which shows whether searches and removals go down a
    // level.
    auto inner = stroke(1);
    sub->addRasterizer(inner);
    group->addRasterizer(plain);
    group->addRasterizer(sub);
    group->addRasterizer(rough);
    group->addRasterizer(dimension);

    // Searching matches subclasses too: an abstract class can be asked for, and below the
    // dimension stroke is found as a KPLStrokeRasterizer.
    EXPECT_TRUE(group->containsRasterizerOfClass(KPLAbstractStrokeRasterizer::staticClass()));
    // The sub-group's matches follow at its own place.
    EXPECT_EQ(group->rasterizersOfClass(KPLStrokeRasterizer::staticClass()),
              (QList<KPLRasterizerPtr>{plain, inner, dimension}));

    // Removal compares the exact class, so the dimension stroke stays although the search above
    // found it. With true it also goes into the sub-group, which loses its stroke and stays in the
    // list, empty.
    group->removeRasterizersOfClass(KPLStrokeRasterizer::staticClass(), true);
    EXPECT_EQ(group->rasterizerList(), (QList<KPLRasterizerPtr>{sub, rough, dimension}));
    EXPECT_EQ(sub->countOfRasterizerList(), 0);

    // Even removing everything spares the sub-groups; code that needs a truly empty list cannot
    // rely on this call.
    group->removeAllRasterizers();
    EXPECT_EQ(group->rasterizerList(), (QList<KPLRasterizerPtr>{sub}));
}

TEST(RasterizerGroup, LabelsAndDefaults)
{
    auto unnamed = stroke(1);
    EXPECT_EQ(unnamed->label(), QStringLiteral("KPLStrokeRasterizer"));
    EXPECT_EQ(unnamed->type(), 1u);
    EXPECT_EQ(platform::create<KPLRasterizerGroup>()->type(), 255u);
    // Property names come from the tables of the class and its superclasses.
    EXPECT_EQ(unnamed->presentablePropertyNameForKey(QStringLiteral("lineStartStyle")),
              QStringLiteral("Line Start"));
    EXPECT_EQ(unnamed->presentablePropertyNameForKey(QStringLiteral("lineWidth")),
              QStringLiteral("Line Width"));
    EXPECT_EQ(unnamed->presentablePropertyNameForKey(QStringLiteral("enabled")),
              QStringLiteral("Enabled"));
    EXPECT_EQ(unnamed->presentablePropertyNameForKey(QStringLiteral("noSuchKey")), QString(""));
    // The default group holds a single stroke, 2 pt wide. The count is asserted first because the
    // next line uses the first member.
    auto group = KPLRasterizerGroup::defaultStrokeGroupForDocument(nullptr);
    ASSERT_EQ(group->countOfRasterizerList(), 1);
    auto s = std::dynamic_pointer_cast<KPLStrokeRasterizer>(group->firstRasterizer());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->lineWidth(), 2);
}

TEST(RasterizerGroup, ArchiveAndCopyKeepMembersAndSettings)
{
    auto group = platform::create<KPLRasterizerGroup>();
    // The values set here are read back below from both the decoded and the copied group, so a
    // setting missed by either way shows up.
    auto s = stroke(3.5, QStringLiteral("outline"));
    s->setClipping(2);
    s->setTrimLength(4);
    s->setDash(VRNStrokeDash::dashWithPattern({6, 2}));
    auto z = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    z->setEnabled(false);
    z->setWavelength(7);
    group->addRasterizer(s);
    group->addRasterizer(z);

    platform::Error error;
    // Decoding accepts objects of the listed classes. KPLObject covers the group and its members,
    // while the dash is not one of those and needs an entry of its own. A failure gives null and
    // fills in the error printed below.
    const auto decoded =
        std::dynamic_pointer_cast<KPLRasterizerGroup>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(group),
            {&KPLObject::staticClass(), &VRNStrokeDash::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    const auto copied = std::dynamic_pointer_cast<KPLRasterizerGroup>(group->copy());
    // Archiving and copying must give equal results, so both go through the same checks.
    for (const auto &g : {decoded, copied}) {
        ASSERT_EQ(g->countOfRasterizerList(), 2);
        auto s2 = std::dynamic_pointer_cast<KPLStrokeRasterizer>(g->rasterizerAtIndex(0));
        auto z2 = std::dynamic_pointer_cast<KPLZigZagStrokeRasterizer>(g->rasterizerAtIndex(1));
        // This also checks that each member came back as its own class and in its old place, and
        // it guards the pointers used below.
        ASSERT_TRUE(s2 && z2);
        EXPECT_EQ(s2->name(), QStringLiteral("outline"));
        EXPECT_EQ(s2->lineWidth(), 3.5);
        EXPECT_EQ(s2->clipping(), 2);
        EXPECT_EQ(s2->trimLength(), 4);
        ASSERT_TRUE(s2->dash());
        EXPECT_EQ(s2->dash()->dashPattern(), (std::vector<double>{6, 2}));
        // The dash has equal values but is another object, so the new group does not share it with
        // the original.
        EXPECT_NE(s2->dash(), s->dash());
        EXPECT_TRUE(s2->enabled());
        EXPECT_FALSE(z2->enabled());
        EXPECT_EQ(z2->wavelength(), 7);
        EXPECT_EQ(z2->label(), QStringLiteral("KPLZigZagStrokeRasterizer")); // still unnamed
    }
}

namespace {

// Counts the change notices it receives.
class NoticeCounter : public platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &, void *) override
    {
        // The key path is all that is kept; the sender and the change itself do not matter to the
        // test.
        keys << keyPath;
    }
    QStringList keys;
};

} // namespace

TEST(RasterizerGroup, MemberChangesReachTheGroupAsNeedsDisplay)
{
    auto outer = platform::create<KPLRasterizerGroup>();
    auto inner = platform::create<KPLRasterizerGroup>();
    auto s = stroke(1);
    // The stroke joins the inner group before that joins the outer one, so the outer group has to
    // receive changes from members it got indirectly.
    inner->addRasterizer(s);
    outer->addRasterizer(inner);
    NoticeCounter counter;
    outer->addObserver(&counter, QStringLiteral("needsDisplay"));
    s->setLineWidth(4); // two levels down
    // One change gives exactly one notice. The group reports needsDisplay and not the lineWidth
    // key that changed.
    EXPECT_EQ(counter.keys, QStringList{QStringLiteral("needsDisplay")});
    counter.keys.clear();
    // A removed member no longer reaches the group.
    inner->removeRasterizer(s.get());
    // Removing a member may itself send a notice. Clearing the list again leaves just what the
    // next line causes.
    counter.keys.clear();
    s->setLineWidth(5);
    EXPECT_TRUE(counter.keys.isEmpty());
    // The counter is registered by address and, being declared after the group, is destroyed
    // before it, so it has to be taken off first.
    outer->removeObserver(&counter, QStringLiteral("needsDisplay"));
}
