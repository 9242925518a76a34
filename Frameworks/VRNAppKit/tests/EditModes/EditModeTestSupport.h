/*
 * Supplies scripted edit modes, a bare document view and helpers for tests that drive the shared
 * edit mode manager. A test resets the manager, links a view, pushes a recording mode, sends
 * events or stack changes, then compares what the mode stored with what it expected. Public fields
 * set a mode's answers beforehand and hold its records afterwards. The manager is shared by all
 * tests in a process, so a test that changes it should reset it to keep its state from the next
 * one.
 */
#pragma once

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Interface/Event.h"
#include "Interface/View.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <vector>

namespace editmodetest {

// A mode that records what reaches it and answers as told.
class RecordingMode : public VRNEditMode
{
    PLATFORM_OBJECT(RecordingMode, VRNEditMode)

    RecordingMode() = default;

    // Holds responder, abort and stack calls in order of arrival. Mouse, key and drag preparation
    // calls go to the separate counters and vectors, so their order relative to these entries is
    // not kept.
    QStringList log;
    bool agreesToResign = true;
    bool agreesToBecome = true;
    bool acceptsFirst = true;
    bool agreesToAbortAction = true;
    bool agreesToAbort = true;
    bool childrenMayBecome = true;
    bool childrenMayResign = true;
    bool snaps = false;
    // Called for prepareDragging; answers true when empty.
    std::function<bool(platform::Error *)> prepare;
    int prepareCalls = 0;
    std::vector<platform::Event> drags;
    std::vector<double> dragTimes;
    std::vector<platform::Event> ups;
    std::vector<VRNMouseDescriptor> mouseAtUp;
    int downs = 0;
    int flagsEvents = 0;
    int keyDowns = 0;

    bool resignFirstResponder() override
    {
        // Logged before answering, so a refused request leaves an entry too.
        log << QStringLiteral("resign");
        return agreesToResign;
    }
    bool becomeFirstResponder() override
    {
        log << QStringLiteral("become");
        return agreesToBecome;
    }
    bool acceptsFirstResponder() const override { return acceptsFirst; }
    bool abortCurrentAction() override
    {
        log << QStringLiteral("abortCurrentAction");
        return agreesToAbortAction;
    }
    bool abort() override
    {
        log << QStringLiteral("abort");
        return agreesToAbort;
    }
    // One answer serves every child: the mode passed in is ignored and nothing is logged.
    bool subEditModeBecomeFirstResponder(VRNEditMode &) override { return childrenMayBecome; }
    bool subEditModeResignsFirstResponder(VRNEditMode &) override { return childrenMayResign; }
    void hasBeenAddedToStack() override { log << QStringLiteral("added"); }
    void hasBeenRemovedFromStack() override { log << QStringLiteral("removed"); }
    bool wantsSnapping() override { return snaps; }
    // Snaps to whole tens.
    long snapPoint(platform::Point &point, platform::Rect *, platform::View *, long) override
    {
        // std::round takes halves away from zero, so (14, 15) becomes (10, 20) and -15 becomes
        // -20.
        point = platform::Point(std::round(point.x / 10) * 10, std::round(point.y / 10) * 10);
        return 1;
    }
    bool prepareDragging(const platform::Event &, platform::Error *error) override
    {
        // Counts refused preparations as well as accepted ones.
        ++prepareCalls;
        // The emptiness test matters because calling an empty std::function throws.
        return prepare ? prepare(error) : true;
    }
    void mouseDown(const platform::Event &) override { ++downs; }
    void mouseDragged(const platform::Event &event) override
    {
        drags.push_back(event);
        // Pushed together with the event, so dragTimes[i] is the manager's date when drags[i]
        // arrived.
        dragTimes.push_back(VRNEditModeManager::currentDate());
    }
    void mouseUp(const platform::Event &event) override
    {
        ups.push_back(event);
        // Copies the descriptor as it stands during this call, at the same index as the event in
        // ups. The descriptor must exist by then, since it is dereferenced unchecked.
        mouseAtUp.push_back(*mouseDescriptor());
    }
    void flagsChanged(const platform::Event &) override { ++flagsEvents; }
    void keyDown(const platform::Event &) override { ++keyDowns; }
};

inline std::shared_ptr<RecordingMode> recordingMode(const QString &identifier,
                                                    const QString &subIdentifier = {})
{
    auto mode = VRNEditMode::editMode<RecordingMode>();
    mode->setIdentifier(identifier);
    // Tests for null, not empty: the default argument leaves the sub-identifier untouched, while
    // an empty but non-null string is still set.
    if (!subIdentifier.isNull())
        mode->setSubIdentifier(subIdentifier);
    return mode;
}

// A plain document view for the manager to link behind.
class DocumentView : public platform::View, public VRNEditModeDocumentView
{
    PLATFORM_OBJECT(DocumentView, platform::View)
    DocumentView() = default;
    explicit DocumentView(const platform::Rect &frame) : View(frame) {}
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void activeEditModeHasChanged() override { ++modeChanges; }
    int modeChanges = 0;
};

// The shared manager in a known state: no document view or document, no
// registered modes, a fresh base mode alone on the stack, no override.
inline VRNEditModeManagerPtr resetSharedManager()
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->endEditModeOverride();
    manager->inspectDocumentView(nullptr);
    manager->inspectDocument(nullptr);
    manager->inspectEditorViewController(nullptr);
    for (const auto &mode : manager->editModes())
        manager->removeEditMode(mode);
    auto base = VRNEditMode::baseTool();
    base->setIdentifier(QStringLiteral("reset"));
    manager->registerDefaultTool(base);
    manager->setBaseEditMode(base);
    manager->setNextResponder(nullptr);
    VRNEditModeManager::setToolBox(nullptr);
    return manager;
}

// The responder chain from the view, as far as it goes (at most ten links).
inline std::vector<platform::Responder *> chainFrom(platform::Responder &start)
{
    std::vector<platform::Responder *> chain;
    // Owns only the link being visited. The returned raw pointers keep nothing alive, so callers
    // must hold the responders themselves.
    std::shared_ptr<platform::Responder> next =
        std::static_pointer_cast<platform::Responder>(start.self());
    // The start counts as the first of the ten. The limit also ends a looped chain: two responders
    // pointing at each other give ten alternating entries.
    for (int i = 0; next && i < 10; ++i) {
        chain.push_back(next.get());
        next = next->nextResponder();
    }
    return chain;
}

} // namespace editmodetest
