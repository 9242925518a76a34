/*
 * Tests the reordering of a style list by dragged rows, and the way a style representation follows
 * its style. A drag is played out without a window: the controller writes the rows to a named
 * pasteboard, and acceptDrop reads them back, moves the styles in the manager and registers the
 * step with the undo manager. The order is checked by joining the one-letter style names. For
 * representations, a small user object counts the change notices it gets.
 */
#include "StyleFixtures.h"

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/VRNStyleArrayController/VRNStyleArrayController.h"

#include "Interface/Pasteboard.h"

#include <gtest/gtest.h>

using namespace styletests;

namespace {

// Makes one style per letter, in order. Each gets its own v, counted from 0, because sample styles
// match by their attributes and two alike would be duplicates.
std::shared_ptr<SampleStyleManager> lettered(const QString &letters)
{
    auto manager = KPLObject::createForDocument<SampleStyleManager>(nullptr);
    int v = 0;
    for (QChar c : letters)
        manager->addStyle(sampleStyle(QString(c), {{QStringLiteral("v"), v++}}));
    return manager;
}

TEST(StyleArrayController, DraggedRowsMoveWithinTheTableAndUndoAsOneStep)
{
    struct Case
    {
        QList<qint64> rows;
        int drop;
        QString expected;
        platform::Range selection;
    };
    // A drop position counts rows as they stand before the move. A and B dropped at 4 land above
    // E; as both are taken from above that point, they end up in rows 2 and 3, hence the range {2,
    // 2} of start and length. Position 5 is the end of the list, and the negative -3 is taken as
    // the top.
    const QList<Case> cases = {
        {{0, 1}, 4, QStringLiteral("CDABE"), {2, 2}},
        {{3}, 0, QStringLiteral("DABCE"), {0, 1}},
        {{1, 3}, 5, QStringLiteral("ACEBD"), {3, 2}},
        {{4}, -3, QStringLiteral("EABCD"), {0, 1}},
    };
    for (const Case &c : cases) {
        auto manager = lettered(QStringLiteral("ABCDE"));
        // A is protected to check that a move neither leaves it behind nor lists it a second time.
        manager->styles().at(0)->setProtected(true);
        auto undo = std::make_shared<platform::UndoManager>();
        // Groups are opened and closed by hand here, so the undo manager must not open one for
        // each event.
        undo->setGroupsByEvent(false);
        VRNStyleArrayController controller(manager, undo);
        auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("styles-drag"));
        platform::IndexSet rows;
        for (qint64 r : c.rows)
            rows.add(r);
        EXPECT_TRUE(controller.writeRowsToPasteboard(rows, *pasteboard));
        EXPECT_TRUE(pasteboard->types().contains(QStringLiteral("SampleStyle_MovedRows")));
        // With false as the first argument both calls refuse, though the pasteboard holds valid
        // rows. The list must stay untouched, as the accepted drop below starts from ABCDE.
        EXPECT_FALSE(controller.validateDrop(false, c.drop));
        EXPECT_FALSE(controller.acceptDrop(false, *pasteboard, c.drop, nullptr));

        undo->beginUndoGrouping();
        platform::Range selection;
        ASSERT_TRUE(controller.acceptDrop(true, *pasteboard, c.drop, &selection));
        // Named while the group is still open, so the name belongs to this step and passes between
        // undo and redo with it.
        undo->setActionName(QStringLiteral("Move Styles"));
        undo->endUndoGrouping();
        EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), c.expected);
        EXPECT_EQ(selection, c.selection) << c.expected.toStdString();
        EXPECT_EQ(manager->countOfStyles(), 5) << "a protected style is never listed twice";

        undo->undo();
        EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), QStringLiteral("ABCDE"));
        EXPECT_EQ(undo->redoActionName(), QStringLiteral("Move Styles"));
        undo->redo();
        EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), c.expected);
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move Styles"));
    }
}

// A drag keeps the current style current, and its undo still works once
// the list that made it is gone.
TEST(StyleArrayController, MovesKeepTheCurrentStyleAndUndoWithoutTheList)
{
    auto manager = lettered(QStringLiteral("ABCDE"));
    manager->setIndexOfCurrentStyle(2);
    const auto current = manager->currentStyle();
    ASSERT_EQ(current->name(), QStringLiteral("C"));
    auto undo = std::make_shared<platform::UndoManager>();
    undo->setGroupsByEvent(false);
    auto controller = std::make_unique<VRNStyleArrayController>(manager, undo);
    auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("styles-current"));
    // Rows 0 and 3 are A and D. The current style C is not dragged, yet it moves from index 2 to
    // 1, so a kept index alone would point at E afterwards.
    platform::IndexSet rows(0);
    rows.add(3);
    ASSERT_TRUE(controller->writeRowsToPasteboard(rows, *pasteboard));
    undo->beginUndoGrouping();
    ASSERT_TRUE(controller->acceptDrop(true, *pasteboard, 5, nullptr));
    undo->endUndoGrouping();
    EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), QStringLiteral("BCEAD"));
    EXPECT_EQ(manager->currentStyle(), current);

    // Were the undo step to rely on the controller, the undo below would reach an object that no
    // longer exists.
    controller.reset();
    undo->undo();
    EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), QStringLiteral("ABCDE"));
    EXPECT_EQ(manager->currentStyle(), current);
    undo->redo();
    EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), QStringLiteral("BCEAD"));
    EXPECT_EQ(manager->currentStyle(), current);
}

class RecordingUser : public KPLStyleRepresentationUser
{
public:
    int changes = 0;
    void styleRepresentationChanged(KPLGenericStyleRepresentation *) override { ++changes; }
};

TEST(StyleRepresentation, RecordsUseAndHintsAndForwardsChanges)
{
    auto style = sampleStyle(QStringLiteral("s"));
    // Declared before the representations, which get its plain address, so it is destroyed after
    // them.
    RecordingUser user;
    auto a = KPLGenericStyleRepresentation::representationWithStyle(style, &user);
    auto b = KPLGenericStyleRepresentation::representationWithStyle(style, &user);
    EXPECT_TRUE(a->isEqual(*b));
    a->addOverrideHint(QStringLiteral("font"));
    // Adding a hint a second time must not list it twice.
    a->addOverrideHint(QStringLiteral("font"));
    EXPECT_EQ(a->overrideHints(), QStringList{QStringLiteral("font")});
    // Hints take part in equality: the two show the same style, but b has no hint.
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_TRUE(a->shouldOverrideForHint(QStringLiteral("font")));
    a->setOverrideHints({});
    EXPECT_FALSE(a->hasOverrideHints());

    ASSERT_EQ(style->styleRepresentations().size(), 2);
    // Counted as a difference, since the steps above may already have sent notices.
    const int before = user.changes;
    style->setStyleAttribute(QStringLiteral("v"), 3);
    EXPECT_EQ(user.changes, before + 2) << "each representation tells its user";

    auto derived = KPLObject::createForDocument<DerivedSampleStyle>(nullptr);
    // A replacement of a derived class is turned down, while another style of the same class is
    // accepted.
    EXPECT_FALSE(a->shouldReplaceStyle(style.get(), derived.get()));
    auto sibling = sampleStyle(QStringLiteral("t"));
    EXPECT_TRUE(a->shouldReplaceStyle(style.get(), sibling.get()));
    EXPECT_FALSE(a->allowSilentReplacementOfStyle(style.get()));
    a->beginEditing();
    a->replaceStyle(style.get(), sibling);
    // During the edit the old style is still the first one; once the edit ends, it follows to the
    // sibling.
    EXPECT_EQ(a->oldStyle(), style);
    a->endEditing();
    EXPECT_EQ(a->style(), sibling);
    EXPECT_EQ(a->oldStyle(), sibling);

    auto copy = std::static_pointer_cast<KPLGenericStyleRepresentation>(a->copy());
    // The copy does not take over the user, so it reports to no one until it is given its own.
    EXPECT_EQ(copy->user(), nullptr);
}

} // namespace
