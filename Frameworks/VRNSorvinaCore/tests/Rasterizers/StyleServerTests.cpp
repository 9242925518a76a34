/*
 * Lists of style entries are registered with the shared stroke and shadow servers, which take over
 * their entries and post a notification, and an entry later makes its style through a creator
 * looked up by name. The servers, the creator registry and the notification centre are shared by
 * the whole process, so each test takes out again whatever it put in, and entry counts are
 * compared with the count found at the start.
 */
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

TEST(StyleServers, RegisteringListsAppendsEntriesAndPostsOnce)
{
    auto server = KPLStrokeStyleServer::sharedStrokeStyleServer();
    EXPECT_EQ(server, KPLStrokeStyleServer::sharedStrokeStyleServer());
    int posted = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        KPLStrokeStyleServerListDidChangeNotification, server,
        [&](const platform::NotificationPtr &) { ++posted; }, nullptr);
    // Other lists may already be registered, so later counts are relative to this one.
    const qint64 before = server->entries().size();
    auto list = KPLStrokeStyleList::createWithName(QStringLiteral("Stock"), QStringLiteral("Test"));
    list->addEntry(KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestCreator"), 0));
    list->addEntry(KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestCreator"), 1));
    server->registerList(list);
    // Registering posts once for the whole list, not once for each of its two entries.
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(server->entries().size(), before + 2);
    // New entries go to the end in the order of their list, so the last one is the entry with
    // identifier 1.
    EXPECT_EQ(server->entries().last()->styleIdentifier(), 1u);
    auto second =
        KPLStrokeStyleList::createWithName(QStringLiteral("More"), QStringLiteral("Test"));
    // A list without entries still counts as a change and posts.
    server->registerList(second);
    EXPECT_EQ(posted, 2);
    // Unregistering posts once for each list as well, which brings the total from 2 to 4 and the
    // entries back to where they began.
    server->unregisterList(second.get());
    server->unregisterList(list.get());
    EXPECT_EQ(posted, 4);
    EXPECT_EQ(server->entries().size(), before);
    // The observer writes to a counter on this function's stack, so it must be gone before the
    // test returns.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);

    EXPECT_EQ(platform::create<KPLShadowStyleList>()->listName(), QStringLiteral("unnamed List"));
    // An entry without a creator name could never make a style, so it is refused when it is
    // created.
    EXPECT_THROW(KPLShadowStyleListEntry::createWithCreator(QString(), 0),
                 platform::AssertionFailure);
    const QVariantMap dictionary =
        KPLShadowStyleListEntry::createWithCreator(QStringLiteral("X"), 3)
            ->dictionaryRepresentation();
    EXPECT_EQ(dictionary.value(QStringLiteral("creatorClassName")).toString(), QStringLiteral("X"));
    EXPECT_EQ(dictionary.value(QStringLiteral("styleIdentifier")).toULongLong(), 3u);
}

TEST(StyleServers, StylesAreCreatedOnlyThroughRegisteredCreators)
{
    // A class that exists but is no creator: an entry (or a document) naming
    // it creates nothing.
    auto entry =
        KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("KPLRasterizerGroup"), 0);
    EXPECT_EQ(entry->createStyleForDocument(nullptr), nullptr);

    QList<quint64> asked;
    // The creator notes each identifier it is asked for, by reference to a local list. That is one
    // more reason to unregister it before the test ends.
    KPLStyleCreatorRegistry::registerCreator(
        QStringLiteral("TestStrokeStyles"), [&](quint64 identifier, const KPLObjectPtr &document) {
            asked << identifier;
            return KPLRasterizerGroup::defaultStrokeGroupForDocument(document);
        });
    auto offered =
        KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestStrokeStyles"), 7);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<KPLRasterizerGroup>(offered->createStyleForDocument(nullptr)));
    // The entry hands its own identifier to the creator unchanged, and calls it just once.
    EXPECT_EQ(asked, QList<quint64>{7});
    KPLStyleCreatorRegistry::unregisterCreator(QStringLiteral("TestStrokeStyles"));
    // The entry keeps only the creator's name and looks it up at each call. Once the creator is
    // unregistered, the same entry that worked before gives null.
    EXPECT_EQ(offered->createStyleForDocument(nullptr), nullptr);
}

// The shared code of the servers and of the rasterizer-group styles adds no
// class of its own: archives keep naming the same classes, superclasses and
// versions.
TEST(StyleServers, SharedCodeKeepsRegisteredClassesAndNotifications)
{
    struct Row
    {
        const char *name;
        const char *superclass;
    };
    for (const Row &row :
         {Row{"KPLStrokeStyleListEntry", "KPLSimpleRepresentation"},
          Row{"KPLStrokeStyleList", "KPLList"}, Row{"KPLStrokeStyleServer", "KPLList"},
          Row{"KPLShadowStyleListEntry", "KPLSimpleRepresentation"},
          Row{"KPLShadowStyleList", "KPLList"}, Row{"KPLShadowStyleServer", "KPLList"},
          Row{"KPLLineStrokeStyle", "KPLGenericStyle"},
          Row{"KPLShadowFillStyle", "KPLGenericStyle"}}) {
        // The class is looked up by name at run time, as decoding an archive would do. The two
        // assertions stop the test before a missing class or superclass is dereferenced.
        const platform::Class *cls = platform::Class::named(QString::fromLatin1(row.name));
        ASSERT_NE(cls, nullptr) << row.name;
        ASSERT_NE(cls->superclass(), nullptr) << row.name;
        EXPECT_EQ(cls->superclass()->name(), QString::fromLatin1(row.superclass)) << row.name;
        EXPECT_EQ(cls->version(), 1) << row.name;
    }

    // Each server posts its own notification, never the other's.
    auto shadows = KPLShadowStyleServer::sharedShadowStyleServer();
    int shadowPosts = 0;
    int strokePosts = 0;
    const auto center = platform::NotificationCenter::defaultCenter();
    // With null as the sender these observers hear the notification from any object, so a post by
    // the wrong server would be counted too.
    auto shadowToken = center->addObserver(
        KPLShadowStyleServerListDidChangeNotification, nullptr,
        [&](const platform::NotificationPtr &) { ++shadowPosts; }, nullptr);
    auto strokeToken = center->addObserver(
        KPLStrokeStyleServerListDidChangeNotification, nullptr,
        [&](const platform::NotificationPtr &) { ++strokePosts; }, nullptr);
    auto list = KPLShadowStyleList::createWithName(QStringLiteral("Drop"), QStringLiteral("Test"));
    list->addEntry(KPLShadowStyleListEntry::createWithCreator(QStringLiteral("TestCreator"), 2));
    shadows->registerList(list);
    EXPECT_EQ(shadows->entries().last()->styleIdentifier(), 2u);
    shadows->unregisterList(list.get());
    // One post for registering and one for unregistering, while the stroke counter stays at 0.
    EXPECT_EQ(shadowPosts, 2);
    EXPECT_EQ(strokePosts, 0);
    center->removeObserver(shadowToken);
    center->removeObserver(strokeToken);
}
