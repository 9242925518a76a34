#pragma once

#include "CommandTestDocument.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommand/VRNCommand.h"
#include "Commands/VRNCommand/VRNCommandManagerOwner.h"
#include "Commands/VRNCommand/VRNCommandSubject.h"
#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace commandtests {

using TestDocument = testsupport::CommandTestDocument;

// A model object with one integer property; its document is its command
// manager and notification provider.
class TestItem : public platform::Object, public VRNCommandSubject, public VRNCommandManagerOwner
{
    PLATFORM_OBJECT(TestItem, platform::Object)

    int value = 0;
    std::weak_ptr<TestDocument> document;
    // Each change told to the item: the command's state at that moment.
    QList<quint64> changeStates;
    QStringList changedKeyPaths;

    void change(const std::shared_ptr<VRNCommand> &command, const QStringList &keyPaths) override;
    QString defaultModelChangeNotificationName() const override
    {
        return QStringLiteral("TestItemDidChangeNotification");
    }
    platform::ObjectPtr commandManager() const override { return document.lock(); }
};

// Sets an item's value; follows drags by live update. Records the order in
// which commands of a test were done and undone in a shared log.
class SetValueCmd : public VRNCommand
{
    PLATFORM_OBJECT(SetValueCmd, VRNCommand)

    static QString defaultName() { return QStringLiteral("Set Value"); }
    QString classDefaultName() const override { return defaultName(); }

    void prepare(const std::shared_ptr<TestItem> &item, int newValue);

    bool doCommand(platform::Error *error) override;
    bool doLiveUpdate(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;
    void willDoCommand(VRNCommandState state) override
    {
        hookLog.append(QStringLiteral("will%1").arg(quint64(state)));
    }
    void didDoCommand(VRNCommandState state) override
    {
        hookLog.append(QStringLiteral("did%1").arg(quint64(state)));
    }

    std::shared_ptr<TestItem> item() const;

    int newValue = 0;
    int oldValue = 0;
    bool failDo = false;
    bool failUndo = false;
    bool failRedo = false;
    // Failing steps return false without filling the error.
    bool failSilently = false;
    // Commands processed from inside do (follow-ups), and whether the direct
    // change is marked finished before them.
    QList<VRNCommandPtr> followUps;
    bool finishBeforeFollowUps = false;
    int notifyCount = 0;
    QStringList hookLog;
    QStringList *stepLog = nullptr;
};

// A command that leaves do to the base class.
class BareCmd : public VRNCommand
{
    PLATFORM_OBJECT(BareCmd, VRNCommand)
};

platform::Error testError(const QString &what);

// A new test document, made the command entry's current document (reached
// weakly, so the entry keeps it no longer than the test does).
std::shared_ptr<TestDocument> openCurrentTestDocument();
// A new item of the document with the value.
std::shared_ptr<TestItem> makeTestItem(const std::shared_ptr<TestDocument> &document, int value);
// Removes the entry's hooks and drops the test's reference to the document,
// which must then be freed, whatever its undo stack holds.
void closeTestDocument(std::shared_ptr<TestDocument> &document);

} // namespace commandtests
