/*
 * Checks what the stock shapes plug-in leaves in the shared vector shape server: its two lists,
 * their entries in order, the attributes of each entry and the default area shape. Each test loads
 * the plug-in first through loadStockShapesPlugIn, which does its work once per process, so the
 * tests look at the same server. Lists are found by type and owner name, while single shapes are
 * made through the plug-in's class side.
 */
#include "StockShapesPlugIn.h"

#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "Runtime/Class.h"

#include <gtest/gtest.h>

using namespace stockshapetests;

namespace {

QList<qint64> identifiersOf(const KPLVectorShapeListPtr &list)
{
    QList<qint64> identifiers;
    for (const KPLVectorShapeListEntryPtr &entry : list->entries())
        identifiers << entry->shapeIdentifier();
    return identifiers;
}

// The server can hold several lists of one type, so the owner name picks the plug-in's own. The
// first match wins, and null comes back when there is none, so callers have to check.
KPLVectorShapeListPtr stockListOfType(quint64 type)
{
    for (const KPLVectorShapeListPtr &list :
         KPLVectorShapeServer::sharedVectorShapeServer()->registeredListsOfType(type))
        if (list->ownerName() == QStringLiteral("VRNStockShapeListsPlugIn"))
            return list;
    return nullptr;
}

} // namespace

TEST(StockShapeLists, LoadingRegistersTheAreaShapesAndLinesInTheirOrder)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapeListPtr areas = stockListOfType(1);
    const KPLVectorShapeListPtr lines = stockListOfType(0);
    ASSERT_TRUE(areas && lines);
    EXPECT_EQ(identifiersOf(areas),
              (QList<qint64>{0, 1, 4, 3, 2, 101, 105, 107, 106, 104, 103, 108, 100, 102, 109}));
    EXPECT_EQ(identifiersOf(lines), (QList<qint64>{805, 804, 801, 806, 901, 900, 902}));
    EXPECT_EQ(areas->listName(), QStringLiteral("Shapes"));
    EXPECT_EQ(lines->listName(), QStringLiteral("Lines"));

    // Parametric entries are managed by their creator, static ones are not.
    for (const KPLVectorShapeListPtr &list : {areas, lines})
        for (const KPLVectorShapeListEntryPtr &entry : list->entries()) {
            EXPECT_EQ(entry->creatorClassName(), QStringLiteral("VRNStockShapeListsPlugIn"));
            // Identifiers from 100 to 799 and from 900 up count as parametric: 109 and 901 have to
            // be managed, 4 and 805 must not be.
            EXPECT_EQ(entry->shapeIsManagedByCreator(),
                      (entry->shapeIdentifier() >= 100 && entry->shapeIdentifier() < 800) ||
                          entry->shapeIdentifier() >= 900)
                << entry->shapeIdentifier();
            EXPECT_NE(entry->name(), QStringLiteral("not named")) << entry->shapeIdentifier();
            EXPECT_FALSE(entry->image().isNull()) << entry->shapeIdentifier();
            EXPECT_FALSE(entry->clipImage().isNull()) << entry->shapeIdentifier();
        }
    EXPECT_EQ(areas->entries().at(14)->name(), QStringLiteral("Star"));

    // The server's default shape is the rectangle, and it makes shapes.
    const KPLVectorShapeListEntryPtr fallback =
        KPLVectorShapeServer::sharedVectorShapeServer()->defaultEntryOfType(1);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->shapeIdentifier(), 0);
    const KPLVectorShapePtr made = fallback->shapeWithSize({40, 30});
    ASSERT_TRUE(made);
    // The bounds are centred on the origin: a size of 40 by 30 starts at -40 / 2 = -20 and -30 / 2
    // = -15.
    EXPECT_EQ(made->bounds(), platform::Rect(-20, -15, 40, 30));
}

TEST(StockShapeLists, AFurtherInstanceRegistersNothingAgain)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    // Counted after loading, because loading itself registers the lists; only what the second
    // instance adds would show.
    const qsizetype before = server->registeredLists().size();
    const platform::Class *cls = platform::Class::named(QStringLiteral("VRNStockShapeListsPlugIn"));
    ASSERT_TRUE(cls);
    EXPECT_TRUE(cls->createInstance());
    EXPECT_EQ(server->registeredLists().size(), before);
}

TEST(StockShapeLists, StaticShapesHaveNoParameterEditorsOrHandles)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // 800 is not among the line identifiers expected in the list above, yet the creator has to
    // make a shape for it.
    for (const quint64 identifier : {0u, 800u}) {
        const KPLVectorShapePtr shape = stockShape(identifier, {10, 10});
        ASSERT_TRUE(shape);
        EXPECT_FALSE(stockCreator()->grabpointControllerForShape(*shape));
        EXPECT_FALSE(stockCreator()->vectorShapeViewModelForShape(*shape));
        EXPECT_FALSE(stockCreator()->editorViewControllerForShape(*shape));
    }
}
