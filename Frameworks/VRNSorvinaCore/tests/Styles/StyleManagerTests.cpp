/*
 * Checks the rules of a style list and of the registry that finds its manager. Most tests build a
 * short list with managerWith, change it, and read back names, indexes and style types. Styles are
 * compared by content and not by name, type 1 marks a style in a list and type 0 a free one, and
 * KPLStyleNotFound stands for no current entry. The last two tests form a pair: the first starts
 * the second in another process and reads its output.
 */
#include "StyleFixtures.h"

#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include "Runtime/Exception.h"
#include "Runtime/KeptUntilExit.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using namespace styletests;

namespace {

// Gives each style its position as the value v, so A has 0, B has 1 and C has 2. The values have
// to differ, since addStyle drops a style whose content is already listed, whatever its name.
std::shared_ptr<SampleStyleManager> managerWith(const QStringList &names)
{
    auto manager = KPLObject::createForDocument<SampleStyleManager>(nullptr);
    int value = 0;
    for (const QString &name : names)
        manager->addStyle(sampleStyle(name, {{QStringLiteral("v"), value++}}));
    return manager;
}

TEST(StyleManager, DoublettesAreDroppedAndStylesBecomeManaged)
{
    auto manager = managerWith({QStringLiteral("A"), QStringLiteral("B")});
    auto same = sampleStyle(QStringLiteral("Other name"), {{QStringLiteral("v"), 0}});
    manager->addStyle(same);
    EXPECT_EQ(manager->arrayOfStyleNames(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(same->styleType(), 0u);
    EXPECT_EQ(manager->styles().at(0)->styleType(), 1u);
    EXPECT_EQ(manager->findStyleMatchingObject(same.get()), manager->styles().at(0));
    EXPECT_EQ(manager->styles().at(0)->styleManager(), manager);
    EXPECT_THROW(manager->insertObjectInStylesAtIndex(platform::create<KPLData>(), 0),
                 platform::Exception);

    // Holding the pointer here keeps the style alive after it leaves the list, for the checks and
    // the second removal below.
    auto removed = manager->styles().at(1);
    manager->removeStyleIdenticalTo(removed.get());
    EXPECT_EQ(removed->styleType(), 0u);
    EXPECT_EQ(removed->styleManager(), nullptr);
    EXPECT_THROW(manager->removeStyleIdenticalTo(removed.get()), platform::Exception);
}

TEST(StyleManager, RemovalKeepsTheCurrentIndexValidAndProtectedStylesStay)
{
    struct Case
    {
        qint64 current;
        qint64 removed;
        qint64 expectedCurrent; // KPLStyleNotFound: none
        QString expectedName;
    };
    // Each row starts from A, B, C. In the third, taking out A at 0 leaves B, C, so the current
    // index drops from 2 to 1 and still means C. In the second, index 1 stays and now means C,
    // since B is gone.
    const QList<Case> cases = {
        {2, 2, KPLStyleNotFound, {}},   // the last style, current: none
        {1, 1, 1, QStringLiteral("C")}, // the follower becomes current
        {2, 0, 1, QStringLiteral("C")}, // a style before the current one
    };
    for (const Case &c : cases) {
        auto manager = managerWith({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        manager->setIndexOfCurrentStyle(c.current);
        manager->removeObjectFromStylesAtIndex(c.removed);
        EXPECT_EQ(manager->indexOfCurrentStyle(), c.expectedCurrent) << c.current << c.removed;
        if (!c.expectedName.isNull()) {
            EXPECT_EQ(manager->currentStyle()->name(), c.expectedName);
        }
    }
    auto manager = managerWith({QStringLiteral("A")});
    // A protected style is kept without an error: the call returns and the count is still 1.
    manager->styles().at(0)->setProtected(true);
    manager->removeObjectFromStylesAtIndex(0);
    EXPECT_EQ(manager->countOfStyles(), 1);
}

TEST(StyleManager, CurrentIndexIsClampedAndFreeStylesServeWithoutList)
{
    auto manager = managerWith({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // With three styles the highest index is 2, so 10 becomes 2. An empty list has no valid index,
    // and even 0 turns into KPLStyleNotFound.
    manager->setIndexOfCurrentStyle(10);
    EXPECT_EQ(manager->indexOfCurrentStyle(), 2);
    auto empty = managerWith({});
    empty->setIndexOfCurrentStyle(0);
    EXPECT_EQ(empty->indexOfCurrentStyle(), KPLStyleNotFound);
    // Without list and free style, every call makes a new style.
    auto first = empty->currentStyle();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, empty->currentStyle());

    auto free = sampleStyle(QStringLiteral("free"));
    empty->setCurrentStyle(free);
    EXPECT_EQ(empty->currentStyle(), free);
    auto linked = empty->currentStyleForLinkOperation();
    EXPECT_NE(linked, free);
    EXPECT_TRUE(linked->matchesObject(free.get()));

    // A listed style is turned into its index. One outside the list clears the index and is kept
    // beside the list as the current style.
    manager->setCurrentStyle(manager->styles().at(0));
    EXPECT_EQ(manager->indexOfCurrentStyle(), 0);
    manager->setCurrentStyle(free);
    EXPECT_EQ(manager->indexOfCurrentStyle(), KPLStyleNotFound);
    EXPECT_EQ(manager->currentStyle(), free);
}

TEST(StyleManager, SortingExchangesNeighboursAndReportsChange)
{
    auto sorted = managerWith({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_FALSE(sorted->sortStylesUsingComparator(KPLGenericStyleManager::styleNameComparator()));

    auto manager = managerWith({QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")});
    struct Exchanges : platform::KeyValueObserver
    {
        int count = 0;
        void observeValueForKeyPath(const QString &, platform::Object *,
                                    const platform::KeyValueChange &change, void *) override
        {
            if (change.kind == platform::KeyValueChangeKind::Replacement)
                ++count;
        }
    } exchanges;
    manager->addObserver(&exchanges, QStringLiteral("styles"));
    EXPECT_TRUE(manager->sortStylesUsingComparator(KPLGenericStyleManager::styleNameComparator()));
    // The observer is a local object registered by its address, so it is taken off as soon as the
    // sort is done and before the scope ends.
    manager->removeObserver(&exchanges, QStringLiteral("styles"));
    EXPECT_EQ(manager->arrayOfStyleNames(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Three pairs stand in the wrong order in C, B, A (C-B, C-A, B-A). An exchange of neighbours
    // puts right just one pair, so three are needed, and each is reported as one replacement.
    EXPECT_EQ(exchanges.count, 3);
}

TEST(StyleManager, MovesLowerDestinationsPastTheTakenStyles)
{
    struct Case
    {
        QList<qint64> from, to;
        QString expected;
    };
    // Destinations count positions in the list before the move. For {0} to {3}, taking out A
    // leaves B, C, D and lowers 3 to 2, which gives B, C, A, D. For {0, 1} to {2, 3}, two styles
    // are taken from below, the destinations become 0 and 1, and nothing changes. With {3} to {0}
    // nothing is taken from below, so 0 stays.
    const QList<Case> cases = {
        {{0}, {3}, QStringLiteral("BCAD")},
        {{0, 1}, {2, 3}, QStringLiteral("ABCD")},
        {{3}, {0}, QStringLiteral("DABC")},
        {{1, 3}, {0, 1}, QStringLiteral("BDAC")},
    };
    for (const Case &c : cases) {
        auto manager = managerWith(
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        platform::IndexSet from, to;
        for (qint64 i : c.from)
            from.add(i);
        for (qint64 i : c.to)
            to.add(i);
        manager->moveStylesFromIndexes(from, to);
        EXPECT_EQ(manager->arrayOfStyleNames().join(QString()), c.expected);
    }
    auto manager = managerWith({QStringLiteral("A"), QStringLiteral("B")});
    platform::IndexSet two(0);
    two.add(1);
    EXPECT_THROW(manager->moveStylesFromIndexes(two, platform::IndexSet(0)),
                 platform::AssertionFailure);
}

TEST(StyleManager, ReplacementAsksAndReachesEveryUser)
{
    auto manager = managerWith({QStringLiteral("A"), QStringLiteral("B")});
    auto old = manager->styles().at(0);
    auto replacement = manager->styles().at(1);
    auto first = KPLObject::createForDocument<SampleUser>(nullptr);
    auto second = KPLObject::createForDocument<SampleUser>(nullptr);
    first->setStyle(old);
    second->setStyle(old);

    // One user that refuses is enough to stop the whole replacement. The user that would agree
    // keeps its style too, so no partly replaced state is left.
    second->accept = false;
    // Filled beforehand so that the check for an empty list shows that a refused call clears it.
    KPLObjectList affected{first};
    EXPECT_FALSE(manager->replaceStyle(old, replacement, {}, &affected));
    EXPECT_TRUE(affected.isEmpty());
    EXPECT_EQ(first->style(), old);

    second->accept = true;
    EXPECT_TRUE(manager->replaceStyle(old, replacement, {}, &affected));
    EXPECT_EQ(affected.size(), 2);
    EXPECT_EQ(first->style(), replacement);
    EXPECT_EQ(second->style(), replacement);
    EXPECT_EQ(first->replacements, 1);

    // Both users now hold this style and are set to accept, so the refusal comes from the
    // protection.
    replacement->setProtected(true);
    EXPECT_FALSE(manager->canReplaceStyle(replacement, old, {}));
    // Styles outside a document need no replacement.
    EXPECT_FALSE(manager->shouldReplaceBeforeRemoveStyle(replacement.get()));
}

TEST(StyleManager, MovedRowsTypeNamesTheManagedClass)
{
    EXPECT_EQ(managerWith({})->movedRowsPboardType(), QStringLiteral("SampleStyle_MovedRows"));
    auto broken = KPLObject::createForDocument<BrokenStyleManager>(nullptr);
    try {
        broken->movedRowsPboardType();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("invalid class"));
        EXPECT_EQ(e.reason(), QStringLiteral("No or wrong managed style class."));
    }
    EXPECT_THROW(platform::create<SampleStyleManager>(), platform::AssertionFailure);
}

TEST(StyleManager, RegistryMapsClassNamesToManagers)
{
    auto registry = platform::create<KPLStyleManagerRegistry>();
    auto manager = managerWith({});
    registry->registerStyleManager(manager, QStringLiteral("SampleStyle"));
    registry->registerStyleManager(manager, QStringLiteral("DerivedSampleStyle"));
    EXPECT_EQ(registry->styleManagerForUsedClass(QStringLiteral("SampleStyle")), manager);
    // The count is of class names: one manager under two names makes two.
    EXPECT_EQ(registry->registeredStyleManagers().size(), 2);
    EXPECT_THROW(registry->registerStyleManager(managerWith({}), QStringLiteral("SampleStyle")),
                 platform::Exception);
    EXPECT_THROW(registry->registerStyleManager(nullptr, QStringLiteral("X")), platform::Exception);
    registry->unregisterStyleManagerForUsedClass(QStringLiteral("SampleStyle"));
    EXPECT_FALSE(registry->isStyleManagerRegisteredForClass(QStringLiteral("SampleStyle")));

    // Defaults: one per manager class, registered in the default registry.
    auto defaultManager = KPLDefaultStyleManager<SampleStyleManager>();
    EXPECT_EQ(defaultManager, KPLDefaultStyleManager<SampleStyleManager>());
    EXPECT_EQ(KPLStyleManagerRegistry::defaultStyleManagerRegistry()->styleManagerForUsedClass(
                  QStringLiteral("SampleStyle")),
              defaultManager);
    auto replacement = managerWith({QStringLiteral("X")});
    // Setting a default also changes the default registry, so both ways of asking give the new
    // manager. Both are shared by the whole process.
    KPLGenericStyleManager::setDefaultStyleManagerOfClass(SampleStyleManager::staticClass(),
                                                          replacement);
    EXPECT_EQ(KPLDefaultStyleManager<SampleStyleManager>(), replacement);
    EXPECT_EQ(KPLStyleManagerRegistry::defaultStyleManagerRegistry()->styleManagerForUsedClass(
                  QStringLiteral("SampleStyle")),
              replacement);
    EXPECT_THROW(KPLGenericStyleManager::setDefaultStyleManagerOfClass(
                     SampleStyleManager::staticClass(),
                     KPLObject::createForDocument<BrokenStyleManager>(nullptr)),
                 platform::AssertionFailure);
}

// A manager that says when it is freed; written straight to the output,
// since it may go while the process ends.
class ExitReportingStyleManager : public SampleStyleManager
{
    PLATFORM_OBJECT(ExitReportingStyleManager, SampleStyleManager)
    ~ExitReportingStyleManager() override
    {
        static const char line[] = "manager freed\n";
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
    }
};
PLATFORM_DEFINE_CLASS(ExitReportingStyleManager, [](platform::Class &) {})

// The application-wide registry and its managers are left to the exit:
// the ending process does not take them apart (builds that check for leaks
// do, and skip this).
TEST(StyleManager, TheDefaultRegistryIsLeftToTheExit)
{
    if (platform::freesEverythingAtExit)
        GTEST_SKIP() << "this build frees everything at exit";
    QString out, err;
    // What happens at exit can be seen only from outside, so the child test runs in its own
    // process and its output is read after that has ended. The named environment variable is what
    // lets the child run.
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_STYLE_REGISTRY_EXIT_CHILD",
        QStringLiteral("StyleManagerChild.RegistersAManagerInTheDefaultRegistry"), &out, &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    // This proves that the child did its work. A skipped child also ends with status 0 and prints
    // no freed line, and the next check alone would accept it.
    EXPECT_EQ(out.count(QStringLiteral("manager registered")), 1) << qPrintable(out);
    EXPECT_EQ(out.count(QStringLiteral("manager freed")), 0) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(StyleManagerChild, RegistersAManagerInTheDefaultRegistry)
{
    if (!qEnvironmentVariableIsSet("SORVINA_STYLE_REGISTRY_EXIT_CHILD"))
        GTEST_SKIP() << "runs as the second process of TheDefaultRegistryIsLeftToTheExit";
    KPLStyleManagerRegistry::defaultStyleManagerRegistry()->registerStyleManager(
        KPLObject::createForDocument<ExitReportingStyleManager>(nullptr),
        QStringLiteral("ExitReportingSample"));
    std::fputs("manager registered\n", stdout);
    // Sends the line out before the exit begins, since stdout to a pipe is buffered while the
    // destructor writes past that buffer.
    std::fflush(stdout);
}

} // namespace
