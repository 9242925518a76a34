/*
 * Runs the style commands on a document's fill styles and the colour stop commands on a gradation,
 * and checks the result, the undo and, in several tests, the refusal of bad arguments. The style
 * tests start from a manager refilled with known names, change it through fixture.process, and
 * compare names where order matters or the style objects themselves where identity does. A refused
 * command answers false and names the offending argument in the error's user info.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/GradationColors/VRNAddColorStopCmd.h"
#include "DocumentModelCommands/GradationColors/VRNRemoveColorStopCmd.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNDuplicateStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNMoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRemoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRenameStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNSortStylesCmd.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"

#include "Foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// The document's fill styles, emptied and refilled with styles of the
// given names.
KPLGenericStyleManagerPtr styleManagerWith(const CommandFixture &fixture, const QStringList &names)
{
    // Works on the manager directly, without a command. The current index is cleared first so that
    // it does not point at a style being removed.
    const KPLGenericStyleManagerPtr manager = fixture.document->model()->fillStyleManager();
    manager->setIndexOfCurrentStyle(KPLStyleNotFound);
    // The pair is a start and a length, so this covers every style present. The insertion below
    // uses the same form: five names fill indexes 0 to 4 of the emptied manager.
    manager->removeStylesAtIndexes(platform::IndexSet({0, manager->countOfStyles()}));
    QList<KPLGenericStylePtr> styles;
    for (const QString &name : names) {
        // The manager names the class, so the new styles are of the kind it holds.
        styles.append(KPLGenericStyle::createStyleOfClassNamed(manager->managedStyleClassName(),
                                                               fixture.document->model()));
        styles.last()->setName(name);
    }
    manager->insertStyles(styles, platform::IndexSet({0, styles.size()}));
    return manager;
}

QStringList namesOf(const KPLGenericStyleManager &manager)
{
    QStringList names;
    for (const KPLGenericStylePtr &style : manager.styles())
        names << style->name();
    return names;
}

// Each name equals its starting index, so a list of names reads directly as the permutation a
// command made.
const QStringList fiveNames{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("4")};

} // namespace

TEST(StyleCommands, MovingOneAndThreeToTheFrontAndBack)
{
    CommandFixture fixture;
    const auto manager = styleManagerWith(fixture, fiveNames);
    ASSERT_TRUE(fixture.process<VRNMoveStyleCmd>([&](VRNMoveStyleCmd &c, platform::Error *e) {
        // Styles 1 and 3 are not adjacent, which shows that the moved ones end up side by side in
        // their old order, with 0, 2 and 4 closing up behind them.
        platform::IndexSet indexes(1);
        indexes.add(3);
        return c.prepareWithStyleManager(manager, indexes, 0, e);
    }));
    EXPECT_EQ(namesOf(*manager), (QStringList{"1", "3", "0", "2", "4"}));
    EXPECT_TRUE(fixture.undoManager()->undoActionName().startsWith(QStringLiteral("Move")));
    fixture.undo();
    EXPECT_EQ(namesOf(*manager), fiveNames);

    // Style 0 to destination 5 becomes the last.
    ASSERT_TRUE(fixture.process<VRNMoveStyleCmd>([&](VRNMoveStyleCmd &c, platform::Error *e) {
        // The destination counts positions in the list before the move. Position 5 is the gap
        // behind the last of five styles; once style 0 is taken out, it lands at index 4.
        return c.prepareWithStyleManager(manager, platform::IndexSet(0), 5, e);
    }));
    EXPECT_EQ(namesOf(*manager), (QStringList{"1", "2", "3", "4", "0"}));

    // Five styles end at index 4, so index 5 is the first one out of range.
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNMoveStyleCmd>(
        [&](VRNMoveStyleCmd &c, platform::Error *e) {
            return c.prepareWithStyleManager(manager, platform::IndexSet(5), 0, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("styleIndexes"));
}

TEST(StyleCommands, SortingUndoesToTheExactOrderTiesIncluded)
{
    CommandFixture fixture;
    const auto manager = styleManagerWith(fixture, {QStringLiteral("b"), QStringLiteral("a"),
                                                    QStringLiteral("b"), QStringLiteral("a")});
    // Keeps the style objects, because names cannot tell the two "a" styles or the two "b" styles
    // apart. An undo that swapped equal names would pass a comparison of names but fail this one.
    const QList<KPLGenericStylePtr> before = manager->styles();
    ASSERT_TRUE(fixture.process<VRNSortStylesCmd>([&](VRNSortStylesCmd &c, platform::Error *e) {
        return c.prepareWithStyleManager(manager, KPLGenericStyleManager::styleNameComparator(), e);
    }));
    EXPECT_EQ(namesOf(*manager), (QStringList{"a", "a", "b", "b"}));
    fixture.undo();
    EXPECT_EQ(manager->styles(), before);
}

TEST(StyleCommands, RemovingClampsTheCurrentIndexAndUndoRestoresIt)
{
    CommandFixture fixture;
    const auto manager = styleManagerWith(fixture, fiveNames);
    // The last style is made current so that removing 3 and 4 leaves the index beyond the
    // remaining styles 0 to 2.
    manager->setIndexOfCurrentStyle(4);
    const QList<KPLGenericStylePtr> before = manager->styles();
    ASSERT_TRUE(fixture.process<VRNRemoveStyleCmd>([&](VRNRemoveStyleCmd &c, platform::Error *e) {
        platform::IndexSet indexes(3);
        indexes.add(4);
        return c.prepareWithStyleManager(manager, indexes, e);
    }));
    EXPECT_EQ(manager->countOfStyles(), 3);
    // Asks only for an index below the new count, not for a particular style.
    EXPECT_LT(manager->indexOfCurrentStyle(), 3);
    fixture.undo();
    EXPECT_EQ(manager->styles(), before);
    EXPECT_EQ(manager->indexOfCurrentStyle(), 4);
    // Redo has to adjust the index again, as the undo has just set it back to 4.
    fixture.redo();
    EXPECT_LT(manager->indexOfCurrentStyle(), 3);
}

TEST(StyleCommands, AddDuplicateAndRenameAreUndoneExactly)
{
    CommandFixture fixture;
    const auto manager = styleManagerWith(fixture, fiveNames);
    // Taken after the refill and before the first command, so it is the state the undo loop must
    // reach byte for byte.
    const QByteArray before = platform::KeyedArchiver::archivedData(manager);
    // The copy is not in the manager yet. It stays in hand to check that this very object is
    // inserted, and later serves as an unlisted style.
    const auto twin = std::static_pointer_cast<KPLGenericStyle>(manager->styles().at(1)->copy());
    ASSERT_TRUE(fixture.process<VRNAddStyleCmd>([&](VRNAddStyleCmd &c, platform::Error *e) {
        return c.prepareWithStyleManager(manager, twin, 2, e);
    }));
    EXPECT_EQ(manager->styles().at(2), twin);
    EXPECT_TRUE(fixture.undoManager()->undoActionName().startsWith(QStringLiteral("Insert")));
    ASSERT_TRUE(
        fixture.process<VRNDuplicateStyleCmd>([&](VRNDuplicateStyleCmd &c, platform::Error *e) {
            // The twin at index 2 has pushed the later styles on by one, so index 4 holds the
            // style named "3". Its duplicate is expected at index 5 under another name, and five
            // styles plus the twin plus the duplicate make seven.
            return c.prepareWithStyleManager(manager, manager->styles().at(4), e);
        }));
    EXPECT_EQ(manager->countOfStyles(), 7);
    EXPECT_NE(manager->styles().at(5)->name(), manager->styles().at(4)->name());
    ASSERT_TRUE(fixture.process<VRNRenameStyleCmd>([&](VRNRenameStyleCmd &c, platform::Error *e) {
        return c.prepareWithStyle(manager->styles().at(0), QStringLiteral("Renamed"), e);
    }));
    EXPECT_EQ(manager->styles().at(0)->name(), QStringLiteral("Renamed"));
    // Undoes until nothing is left. This works only if the refill itself left no undo step, since
    // otherwise the loop would go back past the archived state.
    while (fixture.undo()) {
    }
    EXPECT_EQ(platform::KeyedArchiver::archivedData(manager), before);

    // A style the manager does not list cannot be duplicated.
    platform::Error error;
    // The undo loop has taken the twin out of the manager again, and the local pointer keeps it
    // alive.
    EXPECT_FALSE(fixture.process<VRNDuplicateStyleCmd>(
        [&](VRNDuplicateStyleCmd &c, platform::Error *e) {
            return c.prepareWithStyleManager(manager, twin, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("style"));
}

TEST(StyleCommands, AColourStopAtAnEqualPositionGoesInFront)
{
    CommandFixture fixture;
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(fixture.document->model());
    // An assertion that ends the test, because the next line reads index 1.
    ASSERT_EQ(gradation->countOfColorRepresentations(), 2);
    const KPLColorRepresentationPtr last = gradation->colorRepresentations().at(1);
    // Borrows the first stop's colour, so the new stops differ only in their position.
    const auto stopAt = [&](double position) {
        return KPLColorRepresentation::colorRepresentationWithColor(
            gradation->colorRepresentations().at(0)->color(), position);
    };
    const auto middle = stopAt(0.5);
    ASSERT_TRUE(fixture.process<VRNAddColorStopCmd>([&](VRNAddColorStopCmd &c, platform::Error *e) {
        return c.prepareWithDestination(gradation, middle, e);
    }));
    EXPECT_EQ(gradation->colorRepresentations().at(1), middle);
    // The stops are now first, middle, last. A stop at 1.0, where the last one is taken to be,
    // must go to index 2 and push the last to index 3.
    const auto equal = stopAt(1.0);
    ASSERT_TRUE(fixture.process<VRNAddColorStopCmd>([&](VRNAddColorStopCmd &c, platform::Error *e) {
        return c.prepareWithDestination(gradation, equal, e);
    }));
    EXPECT_EQ(gradation->colorRepresentations().at(2), equal);
    EXPECT_EQ(gradation->colorRepresentations().at(3), last);

    ASSERT_TRUE(
        fixture.process<VRNRemoveColorStopCmd>([&](VRNRemoveColorStopCmd &c, platform::Error *e) {
            return c.prepareWithDestination(gradation, 1, true, e);
        }));
    // The removed stop must come back as the same object in its old place, not as an equal copy.
    fixture.undo();
    EXPECT_EQ(gradation->colorRepresentations().at(1), middle);
    platform::Error error;
    // After the undo there are four stops, 0 to 3, so index 4 is just past the end.
    EXPECT_FALSE(fixture.process<VRNRemoveColorStopCmd>(
        [&](VRNRemoveColorStopCmd &c, platform::Error *e) {
            return c.prepareWithDestination(gradation, 4, false, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("representationIndex"));
}
