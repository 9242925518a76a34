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
    const qint64 before = server->entries().size();
    auto list = KPLStrokeStyleList::createWithName(QStringLiteral("Stock"), QStringLiteral("Test"));
    list->addEntry(KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestCreator"), 0));
    list->addEntry(KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestCreator"), 1));
    server->registerList(list);
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(server->entries().size(), before + 2);
    EXPECT_EQ(server->entries().last()->styleIdentifier(), 1u);
    auto second =
        KPLStrokeStyleList::createWithName(QStringLiteral("More"), QStringLiteral("Test"));
    server->registerList(second);
    EXPECT_EQ(posted, 2);
    server->unregisterList(second.get());
    server->unregisterList(list.get());
    EXPECT_EQ(posted, 4);
    EXPECT_EQ(server->entries().size(), before);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);

    EXPECT_EQ(platform::create<KPLShadowStyleList>()->listName(), QStringLiteral("unnamed List"));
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
    KPLStyleCreatorRegistry::registerCreator(
        QStringLiteral("TestStrokeStyles"), [&](quint64 identifier, const KPLObjectPtr &document) {
            asked << identifier;
            return KPLRasterizerGroup::defaultStrokeGroupForDocument(document);
        });
    auto offered =
        KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("TestStrokeStyles"), 7);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<KPLRasterizerGroup>(offered->createStyleForDocument(nullptr)));
    EXPECT_EQ(asked, QList<quint64>{7});
    KPLStyleCreatorRegistry::unregisterCreator(QStringLiteral("TestStrokeStyles"));
    EXPECT_EQ(offered->createStyleForDocument(nullptr), nullptr);
}
