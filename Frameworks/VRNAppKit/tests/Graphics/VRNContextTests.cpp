/*
 * Checks the current drawing context and its state levels, which live in two lists in the thread
 * dictionary. Setting a context current adds a state level, saveContextState() adds another that
 * starts with the values below it, and the restore calls take levels away again. The instance
 * methods change levels only, whereas the class methods also stack and drop contexts. Since the
 * lists outlive a test, each test here holds a CleanThread.
 */
#include "AppKit/VRNContext/VRNContext.h"

#include "Foundation/ThreadDictionary.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {

bool threadHoldsKey(const QString &key)
{
    // A missing key gives an invalid value, while an empty list would still be valid, so this
    // tells a removed key from an emptied one.
    return platform::threadDictionaryValue(key).isValid();
}

// The context is not made current by this; until setCurrentContext() runs there is no state level
// for it.
std::shared_ptr<VRNContext> makeContext()
{
    return VRNContext::contextWithAttributes(std::make_shared<QVariantMap>());
}

// Leaves the calling thread without contexts and states, whatever a failed
// test left behind.
struct CleanThread
{
    ~CleanThread()
    {
        // Both lists go together: a leftover context without levels would make the next class
        // restore throw.
        platform::removeThreadDictionaryValue("VRNContextStack");
        platform::removeThreadDictionaryValue("VRNContextStateStack");
    }
};

} // namespace

TEST(VRNContext, DrawingPassLeavesTheThreadAsItWas)
{
    CleanThread clean;
    EXPECT_EQ(VRNContext::currentContext(), nullptr);
    // No level yet means an invalid state. Once a context is current the state is valid but empty,
    // as checked below.
    EXPECT_FALSE(makeContext()->contextState().isValid());

    auto context = makeContext();
    VRNContext::setCurrentContext(context);
    EXPECT_EQ(VRNContext::currentContext(), context);
    EXPECT_EQ(context->contextState().toMap(), QVariantMap());

    VRNContext::restoreContextStateOfCurrent();
    EXPECT_EQ(VRNContext::currentContext(), nullptr);
    // The last restore removes the keys themselves and leaves no empty lists behind.
    EXPECT_FALSE(threadHoldsKey("VRNContextStack"));
    EXPECT_FALSE(threadHoldsKey("VRNContextStateStack"));
}

TEST(VRNContext, StateLevelsInheritAndForget)
{
    CleanThread clean;
    auto context = makeContext();
    VRNContext::setCurrentContext(context);
    context->setObjectToStateForKey(0.5, "alpha");
    context->saveContextState();
    EXPECT_EQ(context->stateForKey("alpha").toDouble(), 0.5);
    context->setObjectToStateForKey("sheet", "SheetView");
    context->setObjectToStateForKey(0.25, "alpha");
    // Another context object on the same thread sees the same level.
    EXPECT_EQ(makeContext()->stateForKey("SheetView").toString(), "sheet");
    context->restoreContextState();
    // Dropping the level loses what was set on it: SheetView is gone and alpha returns from 0.25
    // to 0.5.
    EXPECT_FALSE(context->stateForKey("SheetView").isValid());
    EXPECT_EQ(context->stateForKey("alpha").toDouble(), 0.5);
    VRNContext::restoreContextStateOfCurrent();
}

TEST(VRNContext, AKeySetAgainOnALevelReplacesItsValueThere)
{
    CleanThread clean;
    auto context = makeContext();
    VRNContext::setCurrentContext(context);
    context->setObjectToStateForKey(1, "a");
    context->setObjectToStateForKey(2, "b");
    context->saveContextState();
    context->setObjectToStateForKey(3, "b");
    context->setObjectToStateForKey(4, "c");
    context->setObjectToStateForKey(5, "b");
    context->setObjectToStateForKey(6, "a");
    // The upper level holds b = 3, then c = 4, b = 5 and a = 6. The merged state shows the latest
    // value of each key, with the lower a = 1 and b = 2 hidden but not overwritten.
    EXPECT_EQ(context->contextState().toMap(), (QVariantMap{{"a", 6}, {"b", 5}, {"c", 4}}));
    context->restoreContextState();
    EXPECT_EQ(context->contextState().toMap(), (QVariantMap{{"a", 1}, {"b", 2}}));
    context->setObjectToStateForKey(7, "a");
    EXPECT_EQ(context->stateForKey("a").toInt(), 7);
    EXPECT_EQ(context->stateForKey("b").toInt(), 2);
    VRNContext::restoreContextStateOfCurrent();
}

TEST(VRNContext, SettingAgainReplacesButStillAddsAStateLevel)
{
    CleanThread clean;
    auto a = makeContext();
    auto b = makeContext();
    VRNContext::setCurrentContext(a);
    VRNContext::setCurrentContext(b);
    EXPECT_EQ(VRNContext::currentContext(), b);
    EXPECT_EQ(platform::threadDictionaryValue("VRNContextStack").toList().size(), 1);
    // The contexts are replaced but the levels pile up: one context, two levels. Nothing is
    // restored here, so CleanThread does the clearing.
    EXPECT_EQ(platform::threadDictionaryValue("VRNContextStateStack").toList().size(), 2);
}

// The class save does not copy the subclass. The inner context is a plain one with the same
// attributes object, so its transformColor() hands 7 back where the view's would return 42.
TEST(VRNContext, ClassSaveStacksAPlainContextSharingTheAttributes)
{
    CleanThread clean;
    class ViewContext : public VRNContext
    {
    public:
        using VRNContext::VRNContext;
        QVariant transformColor(const QVariant &) const override { return QVariant(42); }
    };
    auto attributes = std::make_shared<QVariantMap>();
    auto view = VRNContext::contextWithAttributes<ViewContext>(attributes);
    VRNContext::setCurrentContext(view);
    VRNContext::saveContextStateOfCurrent();
    auto inner = VRNContext::currentContext();
    ASSERT_NE(inner, view);
    EXPECT_EQ(inner->attributes(), attributes);
    EXPECT_EQ(inner->transformColor(QVariant(7)).toInt(), 7);
    VRNContext::restoreContextStateOfCurrent();
    EXPECT_EQ(VRNContext::currentContext(), view);
    VRNContext::restoreContextStateOfCurrent();
    EXPECT_EQ(VRNContext::currentContext(), nullptr);
}

TEST(VRNContext, FailuresAreReported)
{
    CleanThread clean;
    EXPECT_THROW(VRNContext::setCurrentContext(nullptr), platform::AssertionFailure);
    try {
        makeContext()->restoreContextState();
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), "VRNContextException");
        EXPECT_EQ(e.reason(),
                  "Cannot restore context state. No context state stack found for thread.");
    }
    // Without a current context the class methods do nothing.
    VRNContext::restoreContextStateOfCurrent();
    VRNContext::saveContextStateOfCurrent();
    // A current context whose levels are used up raises.
    auto context = makeContext();
    VRNContext::setCurrentContext(context);
    // Takes the only level away but leaves the context current, which is the mismatch the class
    // restore then reports.
    context->restoreContextState();
    EXPECT_THROW(VRNContext::restoreContextStateOfCurrent(), platform::Exception);
}

TEST(VRNContext, ThreadsKeepTheirOwnContextAndState)
{
    CleanThread clean;
    auto mine = makeContext();
    VRNContext::setCurrentContext(mine);
    mine->setObjectToStateForKey("main", "who");
    std::shared_ptr<VRNContext> seen;
    QVariant seenState;
    QVariant otherState;
    QThread *thread = QThread::create([&] {
        seen = VRNContext::currentContext();
        // The context object comes from the main thread, but state is looked up by the calling
        // thread, which has no levels yet.
        seenState = mine->stateForKey("who");
        auto theirs = makeContext();
        VRNContext::setCurrentContext(theirs);
        theirs->setObjectToStateForKey("worker", "who");
        otherState = VRNContext::currentContext()->stateForKey("who");
        VRNContext::restoreContextStateOfCurrent();
    });
    thread->start();
    // The lambda writes to locals of this test by reference, so the thread must have ended before
    // they are read or go out of scope.
    thread->wait();
    delete thread;
    EXPECT_EQ(seen, nullptr);
    EXPECT_FALSE(seenState.isValid());
    EXPECT_EQ(otherState.toString(), "worker");
    EXPECT_EQ(VRNContext::currentContext(), mine);
    EXPECT_EQ(mine->stateForKey("who").toString(), "main");
    VRNContext::restoreContextStateOfCurrent();
}
