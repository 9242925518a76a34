// The stock shapes as the layout view's tools offer them: both plug-ins
// loaded as the program loads them, the shape and line tools list every
// entry of the stock lists in its order, with its picture and a separator
// where static shapes give way to parametric ones, and the tool box shows
// them in the menu of the shape tool's button.

#include "StockShapesPlugIn.h"

#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionView.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace stockshapetests;

namespace {

// The layout view's plug-in, loaded from the runnable tree after the stock
// shapes, as the program's plug-in list does.
bool loadLayoutViewTools()
{
    static const bool loaded = [] {
        const auto bundle = platform::Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StandardLayoutView.plugin"));
        platform::Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        const platform::Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle))
            return false;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn)
            return false;
        plugIn->applicationDidFinishLoadingPlugIns();
        return true;
    }();
    return loaded;
}

// The tool's sub-tools after its own fixed ones stand for the entries.
void expectSubToolsOfEntries(const VRNEditModePtr &tool, qsizetype fixedSubTools,
                             const QList<KPLVectorShapeListEntryPtr> &entries, qsizetype lastStatic)
{
    const QList<VRNEditModePtr> children = tool->childrenArray();
    ASSERT_EQ(children.size(), fixedSubTools + entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const VRNEditModePtr &child = children.at(fixedSubTools + i);
        EXPECT_EQ(child->title(), entries.at(i)->name());
        EXPECT_FALSE(child->toolImage().isNull()) << qPrintable(child->title());
        EXPECT_EQ(child->letSeparatorItemFollow(), i == lastStatic) << qPrintable(child->title());
    }
}

} // namespace

TEST(StockShapeToolBox, TheShapeAndLineToolsOfferEveryStockShape)
{
    platform::Application::sharedApplication();
    // The program sets the tool box up before it loads the plug-ins.
    if (!VRNEditModeManager::toolBox())
        VRNAppKit::registerStandardGUIEntryTypes();
    ASSERT_TRUE(loadStockShapesPlugIn());
    ASSERT_TRUE(loadLayoutViewTools());
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    const QList<KPLVectorShapeListEntryPtr> areas = server->entriesOfType(1);
    const QList<KPLVectorShapeListEntryPtr> lines = server->entriesOfType(0);
    ASSERT_EQ(areas.size(), 15);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(server->defaultEntryOfType(1)->shapeIdentifier(), 0);

    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto shapeTool =
        manager->editModeWithIdentifier(QStringLiteral("DDVVectorCreationToolIdentifier"));
    const auto lineTool =
        manager->editModeWithIdentifier(QStringLiteral("DDVLineCreationToolGroupIdentifier"));
    ASSERT_TRUE(shapeTool && lineTool);
    // The five static area shapes come before the ten parametric ones; the
    // line tool's own three tools before the four static and three
    // parametric lines.
    expectSubToolsOfEntries(shapeTool, 0, areas, 4);
    expectSubToolsOfEntries(lineTool, 3, lines, 3);
    EXPECT_EQ(shapeTool->childrenArray().first()->title(), QStringLiteral("Rectangle"));
    EXPECT_EQ(shapeTool->childrenArray().last()->title(), QStringLiteral("Star"));

    // In the tool box, the shape tool's button holds a menu of the fifteen
    // shapes and one separator (a held press opens it).
    const auto panel = platform::create<VRNToolBoxPanel>();
    panel->showWindow(nullptr);
    const auto panelWindow = panel->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panelWindow->widget()));
    testsupport::spinEventLoop(50);
    const auto controller = panel->collectionViewController();
    const auto button = controller->collectionView()->buttonForItemAtIndexPath(
        controller->indexPathForTool(shapeTool));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->numberOfItems(), 16);
    QStringList listed;
    for (const platform::MenuItemPtr &item : button->menu()->itemArray())
        if (!item->isSeparatorItem())
            listed.append(item->title());
    ASSERT_EQ(listed.size(), 15);
    for (qsizetype i = 0; i < areas.size(); ++i)
        EXPECT_EQ(listed.at(i), areas.at(i)->name());
    const QString shot = testsupport::screenshotPath(QStringLiteral("stock-shapes-toolbox.png"));
    panelWindow->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));
    panelWindow->close();
}
