/*
 * Covers edit brackets on objects and the announcement of changes to observers. CountingFrame
 * shows when a bracket leads to processing, and ProcessingObserver records the notices around it.
 * SetAttributeCmd changes one attribute and announces it, either after the work or from within it,
 * and the tests count what arrives at the document's direct and lazy notification centres. Lazy
 * notices are delivered by the event loop, so the tests spin it before they compare those counts.
 */
#include "TestModel.h"

#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

// A frame that counts how often its edits are processed.
class CountingFrame : public TestFrame
{
    PLATFORM_OBJECT(CountingFrame, TestFrame)
    int processed = 0;
    void performLiveUpdate() override { ++processed; }
};
PLATFORM_DEFINE_CLASS(CountingFrame, [](platform::Class &) {})

class ProcessingObserver : public platform::KeyValueObserver
{
public:
    QList<bool> notices; // isPrior of each notice
    void observeValueForKeyPath(const QString &, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        // With the prior option one processing gives two notices, true before the change and false
        // after it, so the recorded list also shows their order.
        notices.append(change.isPrior);
    }
};

// Sets one attribute of its item and announces the change to it; the
// announcement can also be made from inside the work (state "doing").
class SetAttributeCmd : public VRNCommand
{
    PLATFORM_OBJECT(SetAttributeCmd, VRNCommand)

    std::shared_ptr<TestFrame> frame;
    QVariant newValue;
    QVariant oldValue;
    bool announceWhileDoing = false;

    bool doCommand(platform::Error *) override
    {
        oldValue = frame->attribute(QStringLiteral("value"));
        frame->setAttribute(QStringLiteral("value"), newValue);
        if (announceWhileDoing)
            doNotifyItemsWithAffectedKeyPaths({QStringLiteral("value")});
        return true;
    }
    bool doLiveUpdate(platform::Error *error) override { return doCommand(error); }
    bool undo(platform::Error *) override
    {
        frame->setAttribute(QStringLiteral("value"), oldValue);
        return true;
    }
    bool redo(platform::Error *) override
    {
        frame->setAttribute(QStringLiteral("value"), newValue);
        return true;
    }
    void doNotify() override
    {
        // The announcement is made by one route per command: it is skipped here when doCommand()
        // makes it, so a step is not counted twice.
        if (!announceWhileDoing)
            doNotifyItemsWithAffectedKeyPaths({QStringLiteral("value")});
    }
};
PLATFORM_DEFINE_CLASS(SetAttributeCmd, [](platform::Class &) {})

struct Heard
{
    int centre = 0;
    int lazy = 0;
    QList<quint64> states;
};

} // namespace

TEST(EditTransactions, NestedBracketsProcessOnceFramedByTheProcessingKey)
{
    auto frame = platform::create<CountingFrame>();
    ProcessingObserver observer;
    frame->addObserver(&observer, VRNProcessingObjectChangesVPKey,
                       platform::KeyValueObservingOptionPrior);
    frame->beginEditing();
    frame->beginEditing();
    // Flags are combined by OR and kept per class: 0x2 given twice stays 0x2, and the 0x4 of
    // KPLData does not mix into it.
    frame->addEditFlag(0x2, TestFrame::staticClass());
    frame->addEditFlag(0x2, TestFrame::staticClass());
    frame->addEditFlag(0x4, KPLData::staticClass());
    // This closes the inner bracket, taking the counter from 2 to 1: nothing is processed and the
    // flags stay. The second close brings it to 0, processes once and clears them.
    frame->endEditing();
    EXPECT_EQ(frame->processed, 0);
    EXPECT_EQ(frame->editFlagsForClass(TestFrame::staticClass()), 0x2u);
    EXPECT_EQ(frame->editFlagsForClass(KPLData::staticClass()), 0x4u);
    frame->endEditing();
    EXPECT_EQ(frame->processed, 1);
    EXPECT_EQ(observer.notices, (QList<bool>{true, false}));
    EXPECT_EQ(frame->editFlagsForClass(TestFrame::staticClass()), 0u);
    EXPECT_FALSE(frame->isEditing());

    // A flag recorded outside a bracket is processed by the next processing.
    frame->addEditFlag(0x8, TestFrame::staticClass());
    {
        // Opening and closing a scope is a full bracket, so its end processes the flag that was
        // recorded before it.
        KPLEditingScope scope(*frame);
    }
    EXPECT_EQ(frame->processed, 2);
    EXPECT_EQ(frame->editFlagsForClass(TestFrame::staticClass()), 0u);
    frame->removeObserver(&observer, VRNProcessingObjectChangesVPKey);
}

TEST(EditTransactions, SurplusClosesChangeNothing)
{
    auto frame = platform::create<CountingFrame>();
    testsupport::LogCapture logCapture;
    // Both calls come with the counter at 0. Together they log a single line, that of the end
    // call; neither may move the counter or process anything.
    frame->endEditing();
    frame->abortEditing();
    const QStringList logged = logCapture.lines();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("KPLObject: end editing called too many "
                                                    "times. Object:<CountingFrame")));
    EXPECT_EQ(frame->editCounter(), 0u);
    EXPECT_EQ(frame->processed, 0);

    frame->beginEditing();
    frame->abortEditing();
    // Aborting an open bracket still processes, just as ending it does.
    EXPECT_EQ(frame->processed, 1);
    EXPECT_EQ(frame->editCounter(), 0u);
}

TEST(EditTransactions, ObservablesRegisterOnlyWithAnObserver)
{
    auto frame = platform::create<TestFrame>();
    ProcessingObserver observer;
    EXPECT_FALSE(frame->setUpKVOForObserver(nullptr));
    // The observer is accepted, yet nothing gets registered on this frame; taking it down again
    // still reports success.
    EXPECT_TRUE(frame->setUpKVOForObserver(&observer));
    EXPECT_FALSE(frame->hasObservers());
    EXPECT_TRUE(frame->tearDownKVOForObserver(&observer));
}

TEST(ChangeAnnouncement, EachCommandStepReachesTheCentresItShould)
{
    const Model model = makeModel();
    auto frame = platform::create<TestFrame>();
    // The frame must be in the model: it finds the document's centres through it, and outside a
    // model the change would just be logged.
    model.root->addObject(frame);
    Heard heard;
    auto centreToken = model.document->notificationCenter()->addObserver(
        QStringLiteral("VRNModelDidChangeNotification"), frame,
        [&](const platform::NotificationPtr &) { ++heard.centre; });
    auto lazyToken = model.document->lazyNotificationCenter()->addObserver(
        QStringLiteral("VRNModelDidChangeNotification"), frame,
        [&](const platform::NotificationPtr &note) {
            ++heard.lazy;
            auto change = std::dynamic_pointer_cast<VRNModelChangeNotification>(note);
            ASSERT_TRUE(change);
            heard.states.append(quint64(change->modifier()->commandState()));
            EXPECT_EQ(change->affectedKeyPaths(), QStringList{QStringLiteral("value")});
        });

    struct Step
    {
        const char *what;
        std::function<void()> run;
        int centre;
        int lazy;
    };
    auto command = platform::create<SetAttributeCmd>();
    command->frame = frame;
    command->newValue = 7;
    command->setItems({frame});
    auto doing = platform::create<SetAttributeCmd>();
    doing->frame = frame;
    doing->newValue = 8;
    doing->announceWhileDoing = true;
    doing->setItems({frame});
    // The two numbers are the expected counts at the direct and at the lazy centre. Live update
    // and doing reach both, undo and redo reach the lazy one alone, and an announcement from
    // inside the work reaches the direct one alone.
    const std::vector<Step> steps = {
        {"live update",
         [&] { ASSERT_TRUE(model.document->executeWithLiveUpdate(command, nullptr)); }, 1, 1},
        {"done", [&] { ASSERT_TRUE(model.document->doCommand(command, nullptr)); }, 1, 1},
        {"undone", [&] { model.document->undoManager()->undo(); }, 0, 1},
        {"redone", [&] { model.document->undoManager()->redo(); }, 0, 1},
        {"while doing", [&] { ASSERT_TRUE(model.document->doCommand(doing, nullptr)); }, 1, 0},
    };
    for (const Step &step : steps) {
        // Counts start afresh for each step, and the loop is spun so that the lazy notices of this
        // step arrive before the next one begins.
        heard = {};
        step.run();
        testsupport::spinEventLoop();
        EXPECT_EQ(heard.centre, step.centre) << step.what;
        EXPECT_EQ(heard.lazy, step.lazy) << step.what;
    }
    EXPECT_EQ(frame->attribute(QStringLiteral("value")).toInt(), 8);
    // The blocks refer to local variables of this test, so both are removed before those go away.
    model.document->notificationCenter()->removeObserver(centreToken);
    model.document->lazyNotificationCenter()->removeObserver(lazyToken);
}

TEST(ChangeAnnouncement, TheLazyQueueCoalescesNameAndSubjectWithinOneTurn)
{
    const Model model = makeModel();
    auto a = platform::create<TestFrame>();
    auto b = platform::create<TestFrame>();
    model.root->addObject(a);
    model.root->addObject(b);
    QList<platform::Object *> heard;
    auto token = model.document->lazyNotificationCenter()->addObserver(
        QString(), nullptr,
        [&](const platform::NotificationPtr &note) { heard.append(note->object().get()); });
    auto command = platform::create<SetAttributeCmd>();
    command->setCommandState(VRNCommandStateDone);
    // Six changes go in, three for each frame, and two notices come out, in the order in which the
    // frames first changed.
    for (int i = 0; i < 3; ++i) {
        a->change(command, {QStringLiteral("value")});
        b->change(command, {QStringLiteral("value")});
    }
    EXPECT_TRUE(heard.isEmpty()); // nothing before the end of the turn
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, (QList<platform::Object *>{a.get(), b.get()}));
    // A notice already delivered does not absorb a later change: the next turn adds a third entry.
    a->change(command, {QStringLiteral("value")});
    testsupport::spinEventLoop();
    EXPECT_EQ(heard.size(), 3);
    model.document->lazyNotificationCenter()->removeObserver(token);
}

TEST(ChangeAnnouncement, WithoutProviderTheChangeIsOnlyLogged)
{
    auto frame = platform::create<TestFrame>();
    auto command = platform::create<SetAttributeCmd>();
    testsupport::LogCapture logCapture;
    // The frame is in no model, so there is no document to provide a centre; the call must return
    // normally and leave exactly this one line.
    frame->change(command, {QStringLiteral("value")});
    const QStringList logged = logCapture.lines();
    EXPECT_EQ(logged, QStringList{QStringLiteral("Warning: KPLObject Cannot send model change "
                                                 "note. No notification center provider found.")});
}
