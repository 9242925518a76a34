/*
 * Checks how commands announce changes to an item through a document's two notification centres,
 * one heard at once and one heard when the event ends. The fixture opens a document with an item
 * of value 1 and attaches a Listener to each centre, so a test runs a command, reads the immediate
 * listener, spins the event loop and then reads the lazy one. Further tests build and copy
 * notifications directly, look up which object provides the centres, and record the key-value
 * notices of an observable object that registers an observer for its key paths in one call.
 */
#include "CommandTestDoubles.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"
#include "Commands/VRNModelChangeNotification/VRNNotification.h"
#include "Foundation/VRNObservableObject/VRNObservableObject.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// What one centre heard: for each notification, the command's state and the
// subject's value at the time.
struct Listener
{
    struct Heard
    {
        std::shared_ptr<VRNModelChangeNotification> note;
        VRNCommandState state;
        int value;
    };
    QList<Heard> heard;
    // Declared after heard, so it is destroyed first, while the list the handler appends to still
    // exists.
    platform::NotificationCenter::ObserverToken token;

    void listen(const std::shared_ptr<platform::NotificationCenter> &center)
    {
        // The handler captures this, so a Listener has to stay at its address once it listens; as
        // a fixture member or a local it does.
        token = center->addObserver(QString(), nullptr, [this](const platform::NotificationPtr &n) {
            auto note = std::dynamic_pointer_cast<VRNModelChangeNotification>(n);
            // ASSERT_TRUE returns from the handler alone: a notification of another type marks the
            // test as failed and is not added to heard.
            ASSERT_TRUE(note);
            // State and value are read now because the note only points to the command and the
            // item, which go on changing. An entry heard at value 7 still says 7 after an undo has
            // put the item back to 1.
            heard.append({note, note->modifier()->commandState(),
                          std::static_pointer_cast<TestItem>(note->subject())->value});
        });
    }
    // Widens the states to plain integers, so a whole sequence can be compared with a list of
    // numbers.
    QList<quint64> states() const
    {
        QList<quint64> result;
        for (const Heard &h : heard)
            result.append(quint64(h.state));
        return result;
    }
};

class ModelChange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = openCurrentTestDocument();
        item = makeTestItem(document, 1);
        // The listeners join after the item is made, so nothing posted while making it can enter
        // their lists.
        now.listen(document->notificationCenter());
        lazy.listen(document->lazyNotificationCenter());
    }
    void TearDown() override { closeTestDocument(document); }
    // Prepares a command without running it; the test then chooses the way in, such as
    // processCommand, a live update or a state set by hand.
    std::shared_ptr<SetValueCmd> makeSet(int value)
    {
        auto command = VRNAppKit::createCommand<SetValueCmd>();
        command->prepare(item, value);
        return command;
    }

    std::shared_ptr<TestDocument> document;
    std::shared_ptr<TestItem> item;
    Listener now;
    Listener lazy;
};

} // namespace

TEST_F(ModelChange, ADoneCommandPostsAtOnceAndOnceMoreAtTheEndOfTheEvent)
{
    platform::Error error;
    auto command = makeSet(7);
    ASSERT_TRUE(VRNAppKit::processCommand(command, &error));
    ASSERT_EQ(now.heard.size(), 1);
    const auto note = now.heard[0].note;
    EXPECT_EQ(note->name(), QStringLiteral("TestItemDidChangeNotification"));
    EXPECT_EQ(note->object(), item);
    EXPECT_EQ(note->subject(), item);
    EXPECT_EQ(note->modifier(), command);
    EXPECT_EQ(note->modifierClass(), &SetValueCmd::staticClass());
    EXPECT_EQ(note->affectedKeyPaths(), QStringList({"value"}));
    EXPECT_EQ(now.heard[0].state, VRNCommandStateDone);
    EXPECT_EQ(now.heard[0].value, 7);
    // Has to be checked before the event loop spins, since spinning delivers the lazy post.
    EXPECT_TRUE(lazy.heard.isEmpty());
    testsupport::spinEventLoop();
    EXPECT_EQ(lazy.heard.size(), 1);
}

TEST_F(ModelChange, UndoAndRedoByTheUndoManagerReachOnlyTheLazyCentre)
{
    platform::Error error;
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(7), &error));
    // Delivers the lazy post of the first run before the lists are cleared; otherwise it would
    // still be waiting and could be mistaken for the post of the undo.
    testsupport::spinEventLoop();
    now.heard.clear();
    lazy.heard.clear();

    document->undoManager()->undo();
    EXPECT_EQ(item->value, 1);
    EXPECT_TRUE(now.heard.isEmpty());
    testsupport::spinEventLoop();
    ASSERT_EQ(lazy.heard.size(), 1);
    EXPECT_EQ(lazy.heard[0].value, 1);

    document->undoManager()->redo();
    EXPECT_TRUE(now.heard.isEmpty());
    testsupport::spinEventLoop();
    // The list was not cleared after the undo, so the second entry is the one the redo added.
    EXPECT_EQ(lazy.heard.size(), 2);
}

TEST_F(ModelChange, LiveUpdatesAndTheirUndoPostAtOnceAndCoalesceLazily)
{
    platform::Error error;
    auto command = makeSet(0);
    for (int step = 1; step <= 3; ++step) {
        // The first step has nothing to undo. The calls therefore run as execute, undo, execute,
        // undo, execute, which gives the five states checked below.
        if (step > 1) {
            ASSERT_TRUE(VRNAppKit::undoCommandWithLiveUpdate(command, &error));
        }
        // Changed only while the command is not in effect: before the first execution or after an
        // undo. The values executed are 2, 3 and 4.
        command->newValue = 1 + step;
        ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(command, &error));
    }
    // Live update, undo, live update, undo, live update: all at once.
    EXPECT_EQ(now.states(), QList<quint64>({1, 4, 1, 4, 1}));
    EXPECT_TRUE(lazy.heard.isEmpty());
    testsupport::spinEventLoop();
    // Equal name and subject during one event: delivered once.
    EXPECT_EQ(lazy.heard.size(), 1);
}

TEST_F(ModelChange, ANotificationDuringDoingReachesOnlyTheImmediateCentre)
{
    // The command is never run and its state is set by hand, so the choice of centre here depends
    // on the state and not on a changed value.
    auto command = makeSet(5);
    command->setCommandState(VRNCommandStateDoing);
    command->doNotifyItemsWithAffectedKeyPaths({QStringLiteral("value")});
    EXPECT_EQ(now.heard.size(), 1);
    testsupport::spinEventLoop();
    EXPECT_TRUE(lazy.heard.isEmpty());
}

TEST_F(ModelChange, WithoutAProviderNothingIsPosted)
{
    // Cuts the item's link to its document. The fixture keeps its own pointer, which TearDown
    // still needs to close the document.
    item->document.reset();
    EXPECT_FALSE(VRNModelChangeNotification::announceChange(item, nullptr, makeSet(1),
                                                            {QStringLiteral("value")}));
    // The application provides when the document does not.
    auto app = platform::create<TestDocument>();
    Listener appListener;
    appListener.listen(app->notificationCenter());
    VRNAppKit::CommandEntryHooks hooks;
    hooks.application = [&] { return platform::ObjectPtr(app); };
    VRNAppKit::setCommandEntryHooks(hooks);
    // An empty list of key paths is announced all the same; what decided the refusal above was the
    // lack of a provider.
    EXPECT_TRUE(VRNModelChangeNotification::announceChange(item, nullptr, makeSet(1), {}));
    EXPECT_EQ(appListener.heard.size(), 1);
}

TEST_F(ModelChange, BuildingCopyingAndRefusedFactories)
{
    auto command = makeSet(1);
    const QStringList none;
    // The key paths are passed by pointer: an empty list is accepted and reads back empty, while a
    // null pointer throws, as checked further down.
    auto note = VRNModelChangeNotification::notificationWithName(
        QStringLiteral("N"), &SetValueCmd::staticClass(), item, &none, command);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->affectedKeyPaths().isEmpty());
    auto copied = note->copy();
    EXPECT_NE(copied, note);
    EXPECT_EQ(copied->name(), note->name());
    EXPECT_EQ(copied->object(), note->object());
    EXPECT_EQ(copied->userInfo(), note->userInfo());

    // The user information holds the four details, also in a copy, and the
    // details read back alike from either.
    const QStringList paths{QStringLiteral("value"), QStringLiteral("a.b")};
    auto detailed = VRNModelChangeNotification::notificationWithName(
        QStringLiteral("N"), &SetValueCmd::staticClass(), item, &paths, command);
    const QVariantMap info = detailed->userInfo();
    // QVariantMap keeps its keys sorted, so the expected names stand in alphabetical order.
    EXPECT_EQ(info.keys(),
              QStringList({"affectedKeyPaths", "modifier", "modifierClass", "subject"}));
    EXPECT_EQ(info.value("affectedKeyPaths").toStringList(), paths);
    // Compares pointers: the user information leads to the same item and command, not to equal
    // copies.
    EXPECT_EQ(platform::objectFromVariant(info.value("subject")), item);
    EXPECT_EQ(platform::objectFromVariant(info.value("modifier")), command);
    EXPECT_EQ(info.value("modifierClass").value<const platform::Class *>(),
              &SetValueCmd::staticClass());
    for (const auto &n : {detailed, detailed->copy()}) {
        EXPECT_EQ(n->userInfo(), info);
        EXPECT_EQ(n->subject(), item);
        EXPECT_EQ(n->modifier(), command);
        EXPECT_EQ(n->modifierClass(), &SetValueCmd::staticClass());
        EXPECT_EQ(n->affectedKeyPaths(), paths);
    }

    EXPECT_THROW(VRNModelChangeNotification::notificationWithName(
                     QStringLiteral("N"), &SetValueCmd::staticClass(), item, nullptr, command),
                 platform::AssertionFailure);
    EXPECT_THROW(VRNModelChangeNotification::notificationWithName(QStringLiteral("N"), nullptr,
                                                                  item, &none, command),
                 platform::AssertionFailure);

    testsupport::LogCapture logCapture;
    // The short form, without class, key paths and command, returns null and logs one line instead
    // of throwing. The capture starts just before it, so the line counted below belongs to this
    // call.
    EXPECT_EQ(VRNModelChangeNotification::notificationWithName(QStringLiteral("N"), item), nullptr);
    const QStringList lines = logCapture.lines();
    EXPECT_EQ(lines.size(), 1);

    auto plain = VRNNotification::notificationWithName(QStringLiteral("P"), item,
                                                       {{QStringLiteral("k"), 1}});
    EXPECT_EQ(plain->className(), QStringLiteral("VRNNotification"));
    EXPECT_EQ(plain->object(), item);
}

TEST_F(ModelChange, EachDocumentProvidesItsOwnCentres)
{
    // Documents asked in turn, and one made after another is gone (perhaps
    // at its address), each answer for themselves.
    auto other = platform::create<TestDocument>();
    // The expected answer is a cast to the provider interface, whose address may differ from that
    // of the document object itself.
    auto *mine = dynamic_cast<VRNModelChangeNotificationCenterProvider *>(document.get());
    // The second round asks for the first document again after the other one, so an answer
    // remembered from the previous question would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(VRNModelChangeNotification::providerFor(document), mine);
        EXPECT_EQ(VRNModelChangeNotification::providerFor(other),
                  dynamic_cast<VRNModelChangeNotificationCenterProvider *>(other.get()));
    }
    for (int i = 0; i < 8; ++i) {
        // Released before the next one is made; assigning alone would create the new document
        // while the old one still lived, and the two could not share an address.
        other.reset();
        other = platform::create<TestDocument>();
        EXPECT_EQ(VRNModelChangeNotification::providerFor(other),
                  dynamic_cast<VRNModelChangeNotificationCenterProvider *>(other.get()));
    }
    // An object that provides nothing falls back to the application.
    const auto plain = platform::create<platform::Object>();
    // Compares with the answer for null instead of a fixed value, so the check holds whatever the
    // application provides at this point.
    EXPECT_EQ(VRNModelChangeNotification::providerFor(plain),
              VRNModelChangeNotification::providerFor(nullptr));
}

namespace {

class Observed : public VRNObservableObject
{
    PLATFORM_OBJECT(Observed, VRNObservableObject)
public:
    int width = 0;
    int height = 0;
    QSet<QString> keys;
    QSet<QString> observableKeyPaths() const override { return keys; }
    // The address of tag serves as a mark that belongs to this class, and the recorder checks that
    // it arrives with each notice. The const_cast is there because the interface hands out a plain
    // void pointer; nothing writes through it here.
    void *observationContext() const override { return const_cast<int *>(&tag); }
    int widthValue() const { return width; }
    void setWidth(int w) { setValueNotifying(width, w, QStringLiteral("width")); }
    int heightValue() const { return height; }
    void setHeight(int h) { setValueNotifying(height, h, QStringLiteral("height")); }
    static const int tag;
};
// Needs this definition outside the class because its address is taken; the value plays no part.
const int Observed::tag = 0;

PLATFORM_DEFINE_CLASS(Observed, [](platform::Class &c) {
    c.addProperty(QStringLiteral("width"), &Observed::widthValue, &Observed::setWidth);
    c.addProperty(QStringLiteral("height"), &Observed::heightValue, &Observed::setHeight);
})

struct KeyValueRecorder : platform::KeyValueObserver
{
    QStringList notices;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *context) override
    {
        EXPECT_EQ(context, &Observed::tag);
        // A prior notice is written without values, so setting the width from 0 to 3 gives "width
        // prior" and then "width 0->3".
        notices.append(change.isPrior ? keyPath + QStringLiteral(" prior")
                                      : QStringLiteral("%1 %2->%3")
                                            .arg(keyPath, change.oldValue.toString(),
                                                 change.newValue.toString()));
    }
};

} // namespace

TEST(ObservableObject, OneRegistrationForAllObservableKeyPaths)
{
    auto object = platform::create<Observed>();
    KeyValueRecorder recorder;
    // A null observer is refused with false, whereas null key paths throw, as the last check
    // shows.
    EXPECT_FALSE(object->setUpKVOForObserver(nullptr));
    // Nothing to observe: still a success.
    EXPECT_TRUE(object->setUpKVOForObserver(&recorder));
    EXPECT_FALSE(object->hasObservers());

    // The earlier call found no key paths and registered nothing, so the observer has to be set up
    // again once there are some.
    object->keys = {QStringLiteral("width"), QStringLiteral("height")};
    ASSERT_TRUE(object->setUpKVOForObserver(&recorder));
    object->setWidth(3);
    object->setHeight(4);
    EXPECT_EQ(recorder.notices,
              QStringList({"width prior", "width 0->3", "height prior", "height 0->4"}));
    ASSERT_TRUE(object->tearDownKVOForObserver(&recorder));
    EXPECT_FALSE(object->hasObservers());
    object->setWidth(5);
    // Still the four notices from before: the change to 5 comes after the observer was removed.
    EXPECT_EQ(recorder.notices.size(), 4);
    EXPECT_THROW(object->setUpObservables(nullptr, &recorder), platform::AssertionFailure);
}
