// The colour inspector of the layout view plug-in in a real inspector panel
// beside a document window: its list follows the destination and hint
// chosen in its segmented controls, a click on a colour applies it to the
// selected frames (or the default frame style) as one undo step, and rows
// dragged in a filtered list move the colours the user dragged.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TableView.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ColorInspectorWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    VRNInspectorPanelControllerPtr panel;
    VRNInspectorPaneControllerPtr pane;

    ~ColorInspectorWindow()
    {
        if (panel)
            panel->window()->close();
    }

    std::shared_ptr<UndoManager> undo() const { return shown->document->undoManager(); }
    std::shared_ptr<KPLColorManager> colors() const
    {
        return shown->document->model()->colorManager();
    }
    std::shared_ptr<TableView> table() const
    {
        return std::dynamic_pointer_cast<TableView>(
            pane->inspectorControls().value(QStringLiteral("colorTable")));
    }
    QAbstractItemView *tableWidget() const
    {
        return qobject_cast<QAbstractItemView *>(table()->controlWidget());
    }

    void refresh() const
    {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(40);
    }

    // Clicks a segment of the destination or hint control.
    void clickSegment(const char *control, int segment) const
    {
        const auto segmented = std::dynamic_pointer_cast<SegmentedControl>(
            pane->inspectorControls().value(QString::fromLatin1(control)));
        ASSERT_TRUE(segmented);
        const auto buttons = segmented->controlWidget()->findChildren<QAbstractButton *>();
        ASSERT_GT(buttons.size(), segment);
        QTest::mouseClick(buttons.at(segment), Qt::LeftButton);
        testsupport::spinEventLoop(40);
    }

    QRect rowRect(int row) const
    {
        QAbstractItemView *view = tableWidget();
        return view->visualRect(view->model()->index(row, 0));
    }

    void clickRow(int row) const
    {
        QAbstractItemView *view = tableWidget();
        view->scrollTo(view->model()->index(row, 0));
        testsupport::spinEventLoop(20);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(row).center());
        testsupport::spinEventLoop(60);
    }

    // The listed colours, in their rows.
    QList<KPLColorPtr> listed() const
    {
        QList<KPLColorPtr> found;
        QAbstractItemView *view = tableWidget();
        const auto manager = colors();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QString name = view->model()->index(row, 0).data().toString();
            for (const auto &style : manager->styles())
                if (style->name() == name)
                    found.append(std::dynamic_pointer_cast<KPLColor>(style));
        }
        return found;
    }

    KPLFrameRepresentationPtr addFrame(const Rect &rect) const
    {
        const auto document = shown->document;
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
        const auto layer = layout->pageContainerRepresentations()
                               .first()
                               ->pageContainer()
                               ->containerLayerRepresentationForLayerIndex(0);
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(Point(rect.midX(), rect.midY()));
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
                Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()))),
            prefix, document->model());
        frame->setSelectable(true);
        layer->pageContainerLayer()->addSubRepresentation(frame);
        testsupport::spinEventLoop(20);
        return frame;
    }

    void select(const KPLFrameRepresentationPtr &frame) const
    {
        const auto view = shown->view();
        for (const auto &shownView :
             KPXAbstractView::viewsOfControlledRepresentation(*frame, view->documentView().get()))
            shownView->setSelected(true);
        view->selectionDescriptor()->update();
        refresh();
    }

    void screenshot(const QString &name) const
    {
        testsupport::spinEventLoop(100);
        const QString path = testsupport::screenshotPath(name);
        panel->window()->widget()->grab().save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }
};

std::unique_ptr<ColorInspectorWindow> openColorInspector()
{
    // Frames, fill: the choice a new user starts with.
    UserDefaults::standardUserDefaults()->setInteger(0, QStringLiteral("DDVColorDestination"));
    UserDefaults::standardUserDefaults()->setInteger(0, QStringLiteral("DDVColorDestinationHint"));
    auto shown = std::make_unique<ColorInspectorWindow>();
    shown->shown = layoutviewtests::openDocument(1);
    if (!shown->shown || !shown->shown->imposed(1))
        return nullptr;
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    const auto inspector = shown->panel->inspectorControllerForIdentifier("ColorInspector");
    if (!inspector)
        return nullptr;
    shown->panel->selectInspectorController(inspector);
    const Rect frame = shown->panel->window()->frame();
    shown->panel->window()->setFrame(Rect(960, 40, frame.width(), frame.height()));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    if (inspector->paneControllers().size() != 1)
        return nullptr;
    shown->pane = inspector->paneControllers().first();
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    return shown->table() ? std::move(shown) : nullptr;
}

bool isPlain(const KPLColorPtr &color)
{
    return color && VRNKPLColorViewModel::viewModelForColor(color)->isStandardColor();
}

bool isGradation(const KPLColorPtr &color)
{
    return color && VRNKPLColorViewModel::viewModelForColor(color)->isGradationColor();
}

} // namespace

// Shadows list plain colours only, text no gradations, fills everything.
TEST(ColorInspector, TheListFollowsTheDestinationAndHint)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const qsizetype all = shown->colors()->countOfStyles();
    ASSERT_GT(all, 2);
    EXPECT_EQ(shown->listed().size(), all) << "frames, fill: every colour";

    struct Case
    {
        int destination, hint;
        bool plainOnly, noGradations;
    };
    const Case cases[] = {{0, 2, true, true}, {1, 0, false, true}, {1, 1, false, true},
                          {1, 2, true, true}, {0, 1, false, false}};
    for (const Case &c : cases) {
        shown->clickSegment("destination", c.destination);
        shown->clickSegment("hint", c.hint);
        const QList<KPLColorPtr> listed = shown->listed();
        EXPECT_FALSE(listed.isEmpty());
        for (const KPLColorPtr &color : listed) {
            if (c.plainOnly)
                EXPECT_TRUE(isPlain(color)) << color->name().toStdString();
            if (c.noGradations)
                EXPECT_FALSE(isGradation(color)) << color->name().toStdString();
        }
        if (!c.plainOnly && !c.noGradations)
            EXPECT_EQ(listed.size(), all);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(
                      QStringLiteral("DDVColorDestinationHint")),
                  c.hint);
    }
    shown->clickSegment("hint", 2);
    shown->screenshot(QStringLiteral("color-inspector-shadow-list.png"));
}
