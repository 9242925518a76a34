/*
 * Gives the command tests a model item, a command whose steps can be made to fail, and helpers
 * that open and close the document they work on. The command's do, undo and redo move the item's
 * value between oldValue and newValue and add a line to the step log if there is one; doNotify
 * counts its calls and reports "value" as changed. openCurrentTestDocument has to run before
 * commands are created for the document, and closeTestDocument comes last.
 */
#include "CommandTestDoubles.h"

#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"

namespace commandtests {

PLATFORM_DEFINE_CLASS(TestItem, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(SetValueCmd, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(BareCmd, [](platform::Class &) {})

void TestItem::change(const std::shared_ptr<VRNCommand> &command, const QStringList &keyPaths)
{
    changeStates.append(quint64(command->commandState()));
    changedKeyPaths = keyPaths;
    VRNModelChangeNotification::announceChange(self(), document.lock(), command, keyPaths);
}

platform::Error testError(const QString &what)
{
    return platform::Error::withDescription(QStringLiteral("CommandTests"), 1, what);
}

std::shared_ptr<TestDocument> openCurrentTestDocument()
{
    auto document = platform::create<TestDocument>();
    VRNAppKit::CommandEntryHooks hooks;
    hooks.currentDocument = [weak = std::weak_ptr<TestDocument>(document)] {
        return platform::ObjectPtr(weak.lock());
    };
    VRNAppKit::setCommandEntryHooks(hooks);
    return document;
}

std::shared_ptr<TestItem> makeTestItem(const std::shared_ptr<TestDocument> &document, int value)
{
    auto item = platform::create<TestItem>();
    item->document = document;
    item->value = value;
    return item;
}

void closeTestDocument(std::shared_ptr<TestDocument> &document)
{
    VRNAppKit::setCommandEntryHooks({});
    // Taken before the reset, because afterwards only a weak pointer can tell whether the document
    // was freed.
    const std::weak_ptr<TestDocument> closed = document;
    document.reset();
    EXPECT_TRUE(closed.expired()) << "the document outlived its last owner";
}

void SetValueCmd::prepare(const std::shared_ptr<TestItem> &item, int value)
{
    setItems({item});
    newValue = value;
}

std::shared_ptr<TestItem> SetValueCmd::item() const
{
    const auto list = items();
    return list.isEmpty() ? nullptr : std::static_pointer_cast<TestItem>(list.first());
}

bool SetValueCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    if (failDo) {
        platform::setError(error, testError(QStringLiteral("do failed")));
        return false;
    }
    // The old value is read before the write, and only once the arguments and failDo have been
    // checked, so a do refused there leaves both the item and oldValue alone. With a value of 10
    // and a newValue of 5, oldValue becomes 10 and undo writes 10 back.
    oldValue = item()->value;
    item()->value = newValue;
    if (stepLog)
        stepLog->append(QStringLiteral("do %1").arg(newValue));
    // Marking the change here gets this command recorded ahead of its follow-ups. Without the mark
    // it is recorded after them, since they are processed before this do returns.
    if (finishBeforeFollowUps)
        finishedDirectChanges();
    for (const VRNCommandPtr &followUp : followUps) {
        if (!VRNAppKit::processCommand(followUp, error))
            return false;
    }
    return true;
}

bool SetValueCmd::doLiveUpdate(platform::Error *)
{
    // Live updates are taken back before the next one, so the value before
    // the first one is the one to keep.
    oldValue = item()->value;
    item()->value = newValue;
    return true;
}

bool SetValueCmd::undo(platform::Error *error)
{
    if (failUndo) {
        if (!failSilently)
            platform::setError(error, testError(QStringLiteral("undo failed")));
        return false;
    }
    item()->value = oldValue;
    if (stepLog)
        stepLog->append(QStringLiteral("undo %1").arg(newValue));
    return true;
}

bool SetValueCmd::redo(platform::Error *error)
{
    if (failRedo) {
        if (!failSilently)
            platform::setError(error, testError(QStringLiteral("redo failed")));
        return false;
    }
    item()->value = newValue;
    if (stepLog)
        stepLog->append(QStringLiteral("redo %1").arg(newValue));
    return true;
}

void SetValueCmd::doNotify()
{
    ++notifyCount;
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("value")});
    VRNCommand::doNotify();
}

} // namespace commandtests
