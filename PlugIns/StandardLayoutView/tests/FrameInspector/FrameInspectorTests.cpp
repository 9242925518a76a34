// The frame and wrap inspectors of the layout view plug-in in a real
// inspector panel beside a document window: fill, outline, shadow and wrap
// of the selected frames are changed with the panes' controls, each change
// is one undo step for all selected frames, and the page redraws.

#include "LayoutViewWindow.h"

#include "Inspectors/DDVFrameInspectorPane/DDVFrameInspectorPane.h"
#include "Inspectors/DDVOutlineInspectorPane/DDVOutlineInspectorPane.h"
#include "Inspectors/DDVShapeInspectorPane/DDVShapeInspectorPane.h"
#include "Inspectors/DDVWrapTextInspectorPane/DDVWrapTextInspectorPane.h"

#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleInspectorViewController.h"
#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"
#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLRasterizerGroupStyle/KPLRasterizerGroupStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"
#include "KPLVectorShapeServer/KPLVectorShapeList.h"
#include "KPLVectorShapeServer/KPLVectorShapeListEntry.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"

#include "FieldTyping.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The plug-in's classes live in its module, which the test loads at run
// time: objects are told apart by their class in the runtime.
template <typename T> std::shared_ptr<T> asPlugInClass(const ObjectPtr &object, const char *name)
{
    // The lookup gives null for a null object, for a name the runtime does not know and for an
    // object of another class, so a caller has one thing to check. The static cast runs only after
    // isKindOf has agreed. The name and T are not compared with each other: T must be the named
    // class or a base of it, as when DDVShadowInspectorPane is fetched as a DDVStyleSelectorPane.
    const Class *cls = Class::named(QString::fromLatin1(name));
    return object && cls && object->isKindOf(*cls) ? std::static_pointer_cast<T>(object) : nullptr;
}

// What a test works with: the document window, its view, the panel and the inspector chosen in it.
// Members are destroyed in reverse order, so the inspector and the panel are let go before the
// view and the document window they show.
struct InspectorWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> view;
    VRNInspectorPanelControllerPtr panel;
    VRNInspectorControllerPtr inspector;

    // The body runs before the members are destroyed, so the panel's window closes while the
    // document is still there. The panel is null when openInspector gives up early and drops its
    // half-built object.
    ~InspectorWindow()
    {
        if (panel)
            panel->window()->close();
    }

    // This is the document's own undo manager, whose count may already hold steps from the setup.
    // Tests therefore read the count just before an action and compare with that, never with a
    // fixed number.
    std::shared_ptr<UndoManager> undo() const { return shown->document->undoManager(); }

    // A frame of the document's graphics frame style (fill, outline,
    // shadow) over that rectangle of the first page.
    KPLFrameRepresentationPtr addFrame(const Rect &rect) const
    {
        const auto document = shown->document;
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
        const auto layer = layout->pageContainerRepresentations()
                               .first()
                               ->pageContainer()
                               ->containerLayerRepresentationForLayerIndex(0);
        // The path is built around the origin and the prefix alone carries the position. Rect(200,
        // 200, 100, 50) gives a path from (-50, -25) to (50, 25) moved to (250, 225); Rect(-120,
        // -60, 240, 120) gives a move to (0, 0). A shape that is also centred on the origin can
        // thus replace the path without moving the frame.
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(Point(rect.midX(), rect.midY()));
        auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
                Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()))),
            prefix, document->model());
        frame->setSelectable(true);
        layer->pageContainerLayer()->addSubRepresentation(frame);
        // select() reaches a frame through its views and would quietly select nothing if there
        // were none yet, so the event loop runs before the frame is handed out.
        testsupport::spinEventLoop(20);
        return frame;
    }

    // Replaces the whole selection; frames from an earlier call do not stay in it. An empty list
    // leaves nothing selected, which is how the wrap test gets to the frame style.
    void select(const QList<KPLFrameRepresentationPtr> &frames) const
    {
        const auto root = view->documentView();
        root->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsSelection);
        if (const auto sheet = root->currentSheet())
            sheet->setSelectStateOfAllSubviews(KPLSearchFlagsSelection, false);
        // A frame may be shown by several views, and each of them is marked. The walk outwards
        // starts at the view's parent and ends at the first ancestor that is missing or not
        // selectable.
        for (const auto &frame : frames)
            for (const auto &shownView :
                 KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get())) {
                // The spread and its layer open as a click into them opens
                // them, so that the frame counts as selected.
                for (auto outer = shownView->superview(); outer && outer->isSelectable();
                     outer = outer->superview())
                    outer->setEditState(KPXEditState::Open);
                shownView->setSelected(true);
            }
        // The descriptor is brought up to date once, after all the views are marked, and only then
        // does refresh() let the panel look at the selection. The other way round the panes would
        // be updated for the old selection.
        view->selectionDescriptor()->update();
        refresh();
    }

    // Called after an action and before the checks that depend on the panes. The inspection set is
    // renewed at once instead of waiting for its own time, then the panel takes it over, and the
    // event loop runs last for what arrives late.
    void refresh() const
    {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        // Child view models arrive a run-loop turn late; the panes follow.
        testsupport::spinEventLoop(60);
    }

    // The index is the pane's place in the inspector; for the frame inspector 0 is the frame, 1
    // the shape, 2 the outline and 3 the shadow pane, the order the first test checks. An index
    // out of range yields a null controller from value(), and so a null result just as for a pane
    // of another class.
    template <typename T> std::shared_ptr<T> pane(int index, const char *name) const
    {
        return asPlugInClass<T>(inspector->paneControllers().value(index), name);
    }

    // The document window's pixels around a point of the frame's page.
    QImage documentPixels() const { return shown->window->widget()->grab().toImage(); }
};

// Builds the fixture in the order its parts depend on each other: document, unit, panel,
// inspector, windows. It returns null if any of the checked parts is missing, so each test asserts
// the result before it uses it.
std::unique_ptr<InspectorWindow> openInspector(const char *identifier)
{
    auto shown = std::make_unique<InspectorWindow>();
    shown->shown = layoutviewtests::openDocument(1);
    if (!shown->shown || !shown->shown->imposed(1))
        return nullptr;
    shown->view = shown->shown->view();
    // Set on the shared measurement centre before the panel is made, so that fields in the page
    // unit take and show points. A typed 12 can then be compared with 12 in the model without
    // converting it.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitPointType, VRNAppPageUnit);
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    shown->inspector =
        shown->panel->inspectorControllerForIdentifier(QString::fromLatin1(identifier));
    if (!shown->inspector)
        return nullptr;
    shown->panel->selectInspectorController(shown->inspector);
    const Rect frame = shown->panel->window()->frame();
    // Only the position changes; the panel keeps the width and height it came with.
    shown->panel->window()->setFrame(Rect(960, 100, frame.width(), frame.height()));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    // Showing the panel can take the focus, so the document window is made key again after it and
    // before the first refresh.
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    return shown;
}

// The picture is of the panel's widget alone. The fill test, which also wants the page, grabs the
// document window itself. The name is given without its extension.
void saveScreenshot(const InspectorWindow &shown, const char *name)
{
    shown.panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// Types into a field as the user does (click, select all, text, Return),
// then lets the panes follow.
void typeInto(TextField &field, const QString &text)
{
    // The dash editor test does not use this wrapper but calls the helper itself, because it has
    // to end its input with Tab.
    testsupport::typeIntoTextField(field, text, 60);
}

// Chooses an item of a pop-up with the keyboard: focus, then arrow keys.
void chooseWithKeys(PopUpButton &popup, int index)
{
    // A failed ASSERT in a helper leaves only the helper, and the calling test goes on. The macro
    // needs a function that returns void.
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Home makes the first item the starting point, so the index is simply the number of Down
    // keys. This holds only while the items on the way are enabled, since a QComboBox steps over
    // disabled ones. The list stays closed, so items passed on the way can be chosen too;
    // choosePopupItem jumps to its item directly.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(60);
}

QVariant valueOf(const KPLFrameRepresentationPtr &frame, const QString &keyPath,
                 const InspectorWindow &shown)
{
    // Child view models are made a turn after they are first asked for:
    // each level of the path takes a turn.
    const auto root0 = shown.view->documentView();
    // Asking for the path is itself what gets the next level made. At most eight rounds of 10 ms
    // are spent. Setting the counter to 8 ends the outer loop after this round; the remaining
    // views of the round are still asked and the event loop runs once more.
    for (int turn = 0; turn < 8; ++turn) {
        for (const auto &v : KPXAbstractView::viewsOfControlledRepresentation(*frame, root0.get()))
            if (v->controller()->self()->valueForKeyPath(keyPath).isValid())
                turn = 8;
        testsupport::spinEventLoop(10);
    }
    const auto root = shown.view->documentView();
    // The views are looked up again, because the event loop ran in between and the list from the
    // loop above may no longer hold.
    const auto views = KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get());
    if (views.isEmpty())
        return {};
    const ObjectPtr controller = views.first()->controller()->self();
    return controller->valueForKeyPath(keyPath);
}

// The width of the frame's stroke, read from the model.
double strokeWidth(const KPLFrameRepresentationPtr &frame)
{
    // The result is -1 if the stroke is not a rasterizer group or the group is empty, a value that
    // none of the expected widths can match. The frame itself must have a line style. Only the
    // first rasterizer is read, so strokes whose width sits in the last one need another way.
    const auto stroke =
        std::dynamic_pointer_cast<KPLRasterizerGroupStyle>(frame->lineStyle()->lineStrokeStyle());
    const auto group = stroke ? stroke->rasterizerGroup() : nullptr;
    const auto first = group ? group->firstRasterizer() : nullptr;
    return first ? first->valueForKey(QStringLiteral("lineWidth")).toDouble() : -1;
}

} // namespace

TEST(FrameInspector, HoldsItsPanesInOrderAndTheWrapInspectorItsPane)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    // The identifiers are compared as one list, so a missing, an added and a moved pane all fail
    // here. The other tests fetch panes by index and depend on this order.
    QStringList identifiers;
    for (const auto &pane : shown->inspector->paneControllers())
        identifiers << pane->paneIdentifier();
    EXPECT_EQ(identifiers, (QStringList{"DDVFrameInspectorPane", "DDVShapeInspectorPane",
                                        "DDVOutlineInspectorPane", "DDVShadowInspectorPane",
                                        "DDVFrameContentInspectorPane"}));
    // The wrap inspector is asked from the same panel without being selected: one panel holds both
    // inspectors, and its panes are there before it is shown.
    const auto wrap = shown->panel->inspectorControllerForIdentifier("WrapInspector");
    ASSERT_TRUE(wrap);
    ASSERT_EQ(wrap->paneControllers().size(), 1);
    EXPECT_EQ(wrap->paneControllers().first()->paneIdentifier(), "DDVWrapTextInspectorPane");
    EXPECT_FALSE(shown->inspector->icon().isNull());
    EXPECT_FALSE(wrap->icon().isNull());
}

TEST(FrameInspector, FillColourChosenInThePaneIsOneUndoStepForAllFramesAndRedraws)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto first = shown->addFrame(Rect(200, 200, 100, 50));
    const auto second = shown->addFrame(Rect(330, 200, 100, 50));
    shown->select({first, second});
    const auto fill = shown->pane<DDVShapeInspectorPane>(1, "DDVShapeInspectorPane");
    ASSERT_TRUE(fill);
    // With frames selected the pane must edit them and not the current frame style; otherwise the
    // changes below would leave both frames as they are.
    EXPECT_FALSE(fill->inspectsFrameStyle());
    const auto popup = fill->fillColorPopup();
    ASSERT_TRUE(popup && popup->numberOfItems() > 2);

    // Black, which shows on the white page.
    const auto oldColor = first->fillStyle()->color();
    int choice = -1;
    for (int i = 0; i < popup->numberOfItems() && choice < 0; ++i) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(popup->itemAtIndex(i)->representedObject()));
        // Items that do not stand for a colour fail the cast and are passed over. The colour must
        // differ from the present one, because choosing the same colour again would change nothing
        // and the undo count below could not grow by one.
        if (viewModel && viewModel->color() && viewModel->color() != oldColor &&
            viewModel->isStandardColor() && popup->itemAtIndex(i)->title() == "Black")
            choice = i;
    }
    ASSERT_GE(choice, 0);
    const auto chosen = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                            objectFromVariant(popup->itemAtIndex(choice)->representedObject()))
                            ->color();
    // Taken before either change. It is compared only after the fill has been switched on, since a
    // colour does not show while the fill is off.
    const QImage before = shown->documentPixels();
    int steps = shown->undo()->undoCount();
    chooseWithKeys(*popup, choice);
    shown->refresh();
    // The colour objects themselves are compared, so both frames must refer to the very colour
    // behind the menu item; a copy with equal components would fail.
    EXPECT_EQ(first->fillStyle()->color(), chosen);
    EXPECT_EQ(second->fillStyle()->color(), chosen);
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    EXPECT_EQ(popup->indexOfSelectedItem(), choice);

    // The fill switched on with its checkbox: one step, the page redraws
    // with the colour.
    steps = shown->undo()->undoCount();
    const auto visible = fill->fillVisibleButton();
    QTest::mouseClick(visible->controlWidget(), Qt::LeftButton, {},
                      visible->controlWidget()->rect().center());
    shown->refresh();
    EXPECT_TRUE(first->interiorVisiblyState());
    EXPECT_TRUE(second->interiorVisiblyState());
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("frame-inspector-fill-page.png")));
    EXPECT_NE(shown->documentPixels(), before) << "the page is redrawn";
    saveScreenshot(*shown, "frame-inspector-fill");
    // Undo runs backwards through the two steps: this one takes back the visibility of the fill,
    // the next one the colour.
    shown->undo()->undo();
    shown->refresh();

    shown->undo()->undo();
    shown->refresh();
    EXPECT_EQ(first->fillStyle()->color(), oldColor);
    EXPECT_EQ(second->fillStyle()->color(), oldColor);
}

// A colour renamed (as the colour list renames it, through its view model)
// shows its new name in the fill pop-up at once, on the button and in the
// list, and its old name again after Undo.
TEST(FrameInspector, TheFillPopUpFollowsARenamedColour)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const auto fill = shown->pane<DDVShapeInspectorPane>(1, "DDVShapeInspectorPane");
    ASSERT_TRUE(fill);
    const auto popup = fill->fillColorPopup();
    ASSERT_TRUE(popup);
    int cyan = -1;
    for (int i = 0; i < popup->numberOfItems() && cyan < 0; ++i)
        if (popup->itemAtIndex(i)->title() == "Cyan")
            cyan = i;
    ASSERT_GE(cyan, 0);
    // The colour has to be the frame's current one before it is renamed, because the button shows
    // only the chosen item's title.
    chooseWithKeys(*popup, cyan);
    shown->refresh();
    const auto color = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
        objectFromVariant(popup->itemAtIndex(cyan)->representedObject()));
    ASSERT_TRUE(color && color->color());
    ASSERT_EQ(frame->fillStyle()->color(), color->color());

    // The Qt combo box below the pop-up keeps item texts of its own. The checks therefore read
    // both the pop-up's item and the combo box, which could otherwise differ after a rename.
    auto *combo = qobject_cast<QComboBox *>(popup->controlWidget());
    ASSERT_TRUE(combo);
    VRNKPLColorViewModel::viewModelForColor(color->color())
        ->setValueForKey(QStringLiteral("Sky"), QStringLiteral("name"));
    // The event loop runs but refresh() is not called: the pop-up has to notice the new name by
    // itself, with no change of selection and no forced update of the panel.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(color->color()->name(), "Sky");
    EXPECT_EQ(popup->itemAtIndex(cyan)->title(), "Sky");
    EXPECT_EQ(combo->itemText(cyan), "Sky");
    EXPECT_EQ(combo->currentText(), "Sky");
    saveScreenshot(*shown, "frame-inspector-fill-renamed");

    // One undo is enough, so the rename is a single step, and the frame keeps the colour chosen
    // before it.
    shown->undo()->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(combo->currentText(), "Cyan");
}

TEST(FrameInspector, BlendModeChosenForTwoFramesIsOneUndoStep)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto first = shown->addFrame(Rect(200, 200, 100, 50));
    const auto second = shown->addFrame(Rect(330, 200, 100, 50));
    shown->select({first, second});
    const auto pane = shown->pane<DDVFrameInspectorPane>(0, "DDVFrameInspectorPane");
    ASSERT_TRUE(pane);
    const auto popup = pane->blendModePopup();
    // Multiply (mode 2), reached with the arrow keys.
    const int target = popup->indexOfItemWithTag(2);
    ASSERT_GE(target, 0);
    auto *combo = qobject_cast<QComboBox *>(popup->controlWidget());
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // Read after Home has been pressed, since going to the first item may itself be a choice that
    // adds a step.
    const int steps = shown->undo()->undoCount();
    // The limit of 40 keys ends the loop if the target cannot be reached; the checks of the mode
    // then fail instead of the test hanging.
    for (int i = 0; i < 40 && combo->currentIndex() != target; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    shown->refresh();
    EXPECT_EQ(first->valueForKey("blendMode").toLongLong(), 2);
    EXPECT_EQ(second->valueForKey("blendMode").toLongLong(), 2);
    // Every item passed on the way was chosen in turn; each choice is one
    // step for both frames.
    EXPECT_GT(shown->undo()->undoCount(), steps);
    // Only the last choice is undone, so the frames go back to the item passed just before the
    // target and not to where they began. That is why the checks ask for equal modes other than 2
    // and not for the first mode.
    const int afterChoice = shown->undo()->undoCount();
    shown->undo()->undo();
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), afterChoice - 1);
    EXPECT_EQ(first->valueForKey("blendMode"), second->valueForKey("blendMode"))
        << "one undo step takes both frames back together";
    EXPECT_NE(first->valueForKey("blendMode").toLongLong(), 2);
}

TEST(FrameInspector, OutlineShowsTheEditorForOneStrokeAndMultipleForDifferentOnes)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto first = shown->addFrame(Rect(200, 200, 100, 50));
    const auto second = shown->addFrame(Rect(330, 200, 100, 50));
    // Both frames share one line style.
    second->setLineStyle(first->lineStyle());
    shown->select({first, second});
    const auto outline = shown->pane<DDVOutlineInspectorPane>(2, "DDVOutlineInspectorPane");
    ASSERT_TRUE(outline);
    auto editor = std::dynamic_pointer_cast<VRNDefaultStrokeStyleInspectorViewController>(
        outline->activeStyleViewController());
    ASSERT_TRUE(editor) << "one shared line style shows its editor";
    EXPECT_EQ(outline->inspectedStyles().size(), 1);

    // The width typed into the editor: one undo step.
    int steps = shown->undo()->undoCount();
    typeInto(*editor->widthField(), "4");
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    EXPECT_NEAR(strokeWidth(first), 4, 1e-9);
    EXPECT_NEAR(strokeWidth(second), 4, 1e-9);

    // Separate line styles of different widths: both edited, "multiple" shown.
    const auto ownStyle = std::static_pointer_cast<KPLLineStyle>(
        KPLObject::arrayOfCopiedObjects({first->lineStyle()}, 3).first());
    // The copy must have a stroke of its own. If the two line styles still shared one stroke, the
    // 9 typed for the second frame would also change the first, and there would be no differing
    // widths to show.
    ASSERT_NE(ownStyle->lineStrokeStyle(), first->lineStyle()->lineStrokeStyle());
    second->setLineStyle(ownStyle);
    shown->select({second});
    // Only the second frame is selected, so the widths are now 4 and 9.
    typeInto(*editor->widthField(), "9");
    shown->select({first, second});
    // The controller is fetched again after the selection changed, as the pane may have put
    // another one in place.
    editor = std::dynamic_pointer_cast<VRNDefaultStrokeStyleInspectorViewController>(
        outline->activeStyleViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(outline->inspectedStyles().size(), 2);
    // Differing values give the field no value at all, not 4 or 9. The text is empty and the
    // placeholder stands in for it, so neither width can be mistaken for the common one.
    EXPECT_FALSE(editor->widthField()->objectValue().isValid());
    EXPECT_TRUE(qobject_cast<QLineEdit *>(editor->widthField()->controlWidget())->text().isEmpty());
    EXPECT_FALSE(editor->widthField()->placeholderString().isEmpty());
    saveScreenshot(*shown, "frame-inspector-outline-multiple-widths");
    steps = shown->undo()->undoCount();
    // A number typed over the empty field is written to both styles: 4 and 9 both become 2.
    typeInto(*editor->widthField(), "2");
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1) << "both line styles in one step";
    EXPECT_NEAR(strokeWidth(first), 2, 1e-9);
    EXPECT_NEAR(strokeWidth(second), 2, 1e-9);

    // Strokes of different kinds (another creator): the multiple placeholder.
    auto *stroke =
        dynamic_cast<KPLRasterizerGroupStyle *>(second->lineStyle()->lineStrokeStyle().get());
    ASSERT_TRUE(stroke);
    // Only the creator's name is changed, directly in the model, which is enough to make the two
    // strokes differ in kind.
    stroke->setCreatorClassName(QStringLiteral("SomeOtherStrokeProvider"));
    // The creator was changed without the pane's doing while both frames were selected. Selecting
    // one frame first makes the pair a new selection, for which the pane has to pick its
    // controller anew.
    shown->select({first});
    shown->select({first, second});
    const auto active = outline->activeStyleViewController();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->identifier(), "VRNInspectorMultiSelectionViewController");
    saveScreenshot(*shown, "frame-inspector-outline-multiple-strokes");
}

TEST(FrameInspector, ShadowBlurTypedInThePaneIsOneUndoStep)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    // The frame gets a shadow style before it is selected, so that the pane has something to show
    // an editor for. The test of the switched-on shadow covers the case without one.
    frame->setShadowStyle(KPLObject::createForDocument<KPLShadow>(shown->shown->document->model()));
    shown->select({frame});
    const auto shadow = shown->pane<DDVStyleSelectorPane>(3, "DDVShadowInspectorPane");
    ASSERT_TRUE(shadow);
    // If another controller is active, the failure message names it by its identifier, or says
    // "none" if there is no controller.
    const auto editor = std::dynamic_pointer_cast<VRNDefaultShadowStyleInspectorViewController>(
        shadow->activeStyleViewController());
    ASSERT_TRUE(editor) << (shadow->activeStyleViewController()
                                ? shadow->activeStyleViewController()->identifier().toStdString()
                                : std::string("none"));
    const int steps = shown->undo()->undoCount();
    typeInto(*editor->field(0), "7");
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    // The path leads from the frame's shadow style to its fill, on to the rasterizer group and its
    // selected rasterizer. Each level is made on demand, which is why the value is read with
    // valueOf and not in one call.
    const QString blur =
        QStringLiteral("shadowStyleViewModel.shadowFillStyleViewModel.rasterizerGroupViewModel."
                       "selectedRasterizerViewModel.blurRadius");
    EXPECT_NEAR(valueOf(frame, blur, *shown).toDouble(), 7, 1e-9);
    saveScreenshot(*shown, "frame-inspector-shadow");
    shown->undo()->undo();
    shown->refresh();
    EXPECT_NE(valueOf(frame, blur, *shown).toDouble(), 7);
}

TEST(WrapInspector, ModeAndDistancesAreOneUndoStepAndNoSelectionEditsTheFrameStyle)
{
    const auto shown = openInspector("WrapInspector");
    ASSERT_TRUE(shown);
    const auto first = shown->addFrame(Rect(200, 200, 100, 50));
    const auto second = shown->addFrame(Rect(330, 200, 100, 50));
    shown->select({first, second});
    const auto wrap = shown->pane<DDVWrapTextInspectorPane>(0, "DDVWrapTextInspectorPane");
    ASSERT_TRUE(wrap);
    EXPECT_FALSE(wrap->inspectsFrameStyle());

    // The contour segment, clicked.
    auto *row = wrap->wrapModeControl()->controlWidget();
    // The segments are the buttons of a QButtonGroup in the order of the modes: button 2 sets
    // contentFlowMode 2, and button 1, used further down, sets mode 1.
    const auto buttons = row->findChild<QButtonGroup *>()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    int steps = shown->undo()->undoCount();
    QTest::mouseClick(buttons[2], Qt::LeftButton, {}, buttons[2]->rect().center());
    shown->refresh();
    EXPECT_EQ(first->valueForKey("contentFlowMode").toLongLong(), 2);
    EXPECT_EQ(second->valueForKey("contentFlowMode").toLongLong(), 2);
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);

    steps = shown->undo()->undoCount();
    // Field 2 is the left distance and field 3 the right one, as the keys read afterwards show.
    typeInto(*wrap->distanceField(2), "12");
    EXPECT_NEAR(first->valueForKey("leftContentFlowDistance").toDouble(), 12, 1e-9);
    EXPECT_NEAR(second->valueForKey("leftContentFlowDistance").toDouble(), 12, 1e-9);
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    saveScreenshot(*shown, "wrap-inspector-frames");

    // Different distances read as multiple.
    shown->undo()->undo();
    shown->select({first});
    typeInto(*wrap->distanceField(2), "5");
    shown->select({first, second});
    EXPECT_FALSE(wrap->distanceField(2)->objectValue().isValid());
    EXPECT_FALSE(wrap->distanceField(2)->placeholderString().isEmpty());

    // Nothing selected: the current frame style, unchanged by the switch.
    shown->select({});
    EXPECT_TRUE(wrap->inspectsFrameStyle());
    ASSERT_EQ(wrap->inspectedObjects().size(), 1);
    // The one inspected object is held as a plain object and read by key, so the test needs to
    // know nothing of its class.
    const ObjectPtr style = wrap->inspectedObjects().first();
    const QVariant styleLeft = style->valueForKey("leftContentFlowDistance");
    // The field must show the style's own distance and keep neither the 5 nor the empty state from
    // the frames selected before.
    EXPECT_NEAR(wrap->distanceField(2)->doubleValue(), styleLeft.toDouble(), 1e-9);
    const auto styleButtons = row->findChild<QButtonGroup *>()->buttons();
    QTest::mouseClick(styleButtons[1], Qt::LeftButton, {}, styleButtons[1]->rect().center());
    shown->refresh();
    EXPECT_EQ(style->valueForKey("contentFlowMode").toLongLong(), 1);
    typeInto(*wrap->distanceField(3), "21");
    EXPECT_NEAR(style->valueForKey("rightContentFlowDistance").toDouble(), 21, 1e-9);
    // The edit went to the style alone: the first frame, no longer selected, has not taken over
    // the 21.
    EXPECT_NE(first->valueForKey("rightContentFlowDistance").toDouble(), 21);
    saveScreenshot(*shown, "wrap-inspector-frame-style");
}

namespace {

// One name for two uses: the creator class name stored in the strokes and the name under which the
// provider is looked up.
const QString StockStrokes = QStringLiteral("StockStrokeStylesPlugIn");

// Chooses the item at the index as a click in the open list does.
void choosePopupItem(PopUpButton &popup, int index)
{
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_NE(combo, nullptr);
    // setCurrentIndex does not emit activated, which Qt keeps for choices of the user, so the
    // signal is sent by hand. It is sent even if the item was already current, as with a real
    // click. The jump passes no other items, so a choice can be checked as exactly one undo step.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    testsupport::spinEventLoop(60);
}

// Null if the line style holds a stroke of another kind; the frame must have a line style.
KPLLineStrokeStylePtr strokeStyleOf(const KPLFrameRepresentationPtr &frame)
{
    return std::dynamic_pointer_cast<KPLLineStrokeStyle>(frame->lineStyle()->lineStrokeStyle());
}

// Null if the pane shows something other than a stroke editor, such as the placeholder for several
// kinds of stroke.
std::shared_ptr<VRNDefaultStrokeStyleInspectorViewController>
strokeEditorOf(const DDVOutlineInspectorPane &outline)
{
    return std::dynamic_pointer_cast<VRNDefaultStrokeStyleInspectorViewController>(
        outline.activeStyleViewController());
}

// The frame's page written to a PDF and read back by poppler.
QImage exportedPage(const InspectorWindow &shown, const QString &name)
{
    const auto views = VRNViewExporter::viewsToExport(*shown.view->documentView(), 0, 0, 0);
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name + ".pdf");
    VRNViewExporter exporter(shown.view->documentViewModel());
    Error error;
    // A failed export is recorded with ADD_FAILURE, because ASSERT cannot be used in a function
    // that returns a value. The caller gets a null image and has to check it before measuring.
    if (views.isEmpty() ||
        !exporter.writePDF(views, 0, path, create<QORProgress>(qint64(views.size())), &error)) {
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return {};
    }
    EXPECT_TRUE(testsupport::qpdfCheck(path));
    const QImage page = testsupport::renderPDFWithPoppler(path);
    page.save(testsupport::screenshotPath(name + QStringLiteral(".png")));
    return page;
}

// The rectangle around the pixels darker than the paper.
QRect inkBounds(const QImage &page)
{
    // The rectangle starts out null, and uniting a null QRect with a pixel gives just that pixel.
    // Dark pixels at columns 10 and 12 of one row give a width of 3. A page without ink leaves the
    // rectangle null, with width and height 0.
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Pixels darker than the paper inside the rectangle of the page.
int inkIn(const QImage &page, const QRect &rect)
{
    int ink = 0;
    // right() and bottom() of a QRect are the last pixels inside it, hence the <=: a left edge of
    // 5 and a width of 16 cover columns 5 to 20. The rectangle is clipped to the page, so one that
    // lies outside it counts 0.
    for (int y = std::max(0, rect.top()); y <= std::min(page.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(page.width() - 1, rect.right()); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return ink;
}

} // namespace

// Each of the five stock strokes is chosen from the outline pane's menu as
// one undo step, gets the editor of its kind, and is edited there as one
// undo step; the page exported to a PDF shows each stroke.
TEST(FrameInspector, StockStrokesAreChosenAndEditedInTheOutlinePane)
{
    // The plug-in is loaded before the panel is made, so that its strokes are known when the
    // outline pane builds its menu.
    ASSERT_TRUE(layoutviewtests::loadStockStrokeStylesPlugIn());
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    // In the middle of the page.
    const auto frame = shown->addFrame(Rect(-120, -60, 240, 120));
    // The outline must be visible for the exported page to show the stroke.
    frame->setOutlineVisiblyState(true);
    shown->select({frame});
    const auto outline = shown->pane<DDVOutlineInspectorPane>(2, "DDVOutlineInspectorPane");
    ASSERT_TRUE(outline);
    // For each stroke the editor that must appear and the key its first number field edits. The
    // first and the fourth share the default editor; the fifth has a scale in place of a width.
    const struct
    {
        quint64 identifier;
        const char *editor;
        const char *editedKey;
    } strokes[] = {
        {1, "VRNDefaultStrokeStyleInspectorViewController", "lineWidth"},
        {2, "DSSPRoughStrokeStyleEditorViewController", "lineWidth"},
        {3, "DSSPZigZagStrokeStyleEditorViewController", "lineWidth"},
        {4, "VRNDefaultStrokeStyleInspectorViewController", "lineWidth"},
        {5, "DSSPathDecoratorStyleEditorViewController", "scale"},
    };
    for (const auto &stroke : strokes) {
        SCOPED_TRACE(stroke.identifier);
        // The item is found by creator and identifier, not by its title, so the test does not
        // depend on how the strokes are named in the menu.
        const int index = outline->styleSelector()->indexOfItemWithRepresentedObject(
            KPLStrokeStyleListEntry::dictionaryRepresentationWithCreatorClassName(
                StockStrokes, stroke.identifier));
        ASSERT_GE(index, 0) << "the stock strokes are in the menu";
        int steps = shown->undo()->undoCount();
        choosePopupItem(*outline->styleSelector(), index);
        shown->refresh();
        EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
        const auto style = strokeStyleOf(frame);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->creatorClassName(), StockStrokes);
        EXPECT_EQ(style->styleIdentifier(), stroke.identifier);
        const auto editor = strokeEditorOf(*outline);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->identifier(), stroke.editor);
        EXPECT_EQ(editor->inspectedObjects().size(), 1);

        // The first number field of the editor: the width, or the
        // decoration's scale.
        std::shared_ptr<VRNNumberField> field = editor->widthField();
        // The assignment in the condition leaves the field null for each subview of another class.
        // If no number field turns up it is still null after the loop, and the check below reports
        // it. Only the direct subviews are searched, and the first hit counts.
        if (!field)
            for (const ViewPtr &subview : editor->view()->subviews())
                if ((field = std::dynamic_pointer_cast<VRNNumberField>(subview)))
                    break;
        ASSERT_TRUE(field);
        steps = shown->undo()->undoCount();
        typeInto(*field, "3");
        shown->refresh();
        EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
        // The group is read from the frame again after the edit, so the check sees the stroke the
        // frame has now.
        const auto group = strokeStyleOf(frame)->rasterizerGroup();
        // The path text's width is its plain stroke's, the group's first.
        const auto edited =
            stroke.identifier == 4 ? group->firstRasterizer() : group->lastRasterizer();
        EXPECT_NEAR(edited->valueForKey(QString::fromLatin1(stroke.editedKey)).toDouble(), 3, 1e-9);
        // The whole outline pane, which the panel shows scrolled.
        outline->view()->widget()->grab().save(testsupport::screenshotPath(
            QStringLiteral("outline-stock-stroke-%1.png").arg(stroke.identifier)));
        if (stroke.identifier == 5)
            continue; // a decoration without a decoration object draws nothing
        const QImage page =
            exportedPage(*shown, QStringLiteral("stock-stroke-%1").arg(stroke.identifier));
        ASSERT_FALSE(page.isNull());
        // The outline around the 240 x 120 frame, and nothing inside it.
        const QRect ink = inkBounds(page);
        // These numbers count on a picture with one pixel for each point. A stroke 3 wide, centred
        // on the path, covers about 243 x 123; the tolerance of 24 leaves room for strokes that
        // leave the path, as the rough and the zig-zag ones do.
        EXPECT_NEAR(ink.width(), 240, 24);
        EXPECT_NEAR(ink.height(), 120, 24);
        // The bounds alone could come from the other three sides, so a strip 16 pixels wide at the
        // left is counted as well.
        EXPECT_GT(inkIn(page, QRect(ink.left(), ink.top(), 16, ink.height())), 20)
            << "the left edge is drawn";
        // Of about 240 x 120 pixels this leaves the middle 160 x 60, far enough from the outline
        // that an uneven stroke does not reach it. Ink here would mean that the path was filled.
        EXPECT_EQ(inkIn(page, ink.adjusted(40, 30, -40, -30)), 0) << "the inside stays empty";
    }
}

// The dash editor edits the selected strokes live; Cancel puts back the
// dash they had and leaves no undo step, OK is one undo step. The model
// always holds dashes of its own, never the one the editor goes on
// changing: for the plain, the rough and the zig-zag stroke alike.
TEST(FrameInspector, DashEditorCancelRestoresTheDashAndOKIsOneStep)
{
    ASSERT_TRUE(layoutviewtests::loadStockStrokeStylesPlugIn());
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    VRNStrokeStyleProvider *stock = VRNStrokeStyleProvider::providerNamed(StockStrokes);
    ASSERT_NE(stock, nullptr);
    const auto outline = shown->pane<DDVOutlineInspectorPane>(2, "DDVOutlineInspectorPane");
    ASSERT_TRUE(outline);
    double x = 100;
    // 0 is no stock stroke here: it leaves the frame the stroke it was made with. For the others
    // the stroke is replaced before the frame is selected, so the pane opens with the right
    // editor.
    for (const quint64 identifier : {quint64(0), quint64(2), quint64(3)}) {
        SCOPED_TRACE(identifier);
        const auto frame = shown->addFrame(Rect(x, 200, 100, 50));
        x += 130;
        if (identifier != 0)
            frame->lineStyle()->setLineStrokeStyle(
                stock->createStyleWithIdentifier(identifier, shown->shown->document->model()));
        shown->select({frame});
        const auto editor = strokeEditorOf(*outline);
        ASSERT_TRUE(editor);
        // The rasterizer is looked up on each call, so the lambda follows the frame even if an
        // edit were to replace the stroke.
        const auto dashOf = [&] {
            const auto stroke = strokeStyleOf(frame)->rasterizerGroup()->lastRasterizer();
            return objectFromVariant<VRNStrokeDash>(stroke->valueForKey(QStringLiteral("dash")));
        };
        // The dash object itself is kept. Cancel and Undo must bring back this very object, not
        // merely an equal one; if there was no dash, they must leave none.
        const VRNStrokeDashPtr before = dashOf();
        const auto dashes = editor->dashesPopUp();
        const int custom =
            dashes->indexOfItemWithTag(VRNDefaultStrokeStyleInspectorViewController::CustomDashTag);
        ASSERT_GE(custom, 0);

        // Read once for both rounds: code 0 cancels, code 1 accepts. The one step counted after
        // the loop thus covers both, and a step left by Cancel would show up there.
        const int steps = shown->undo()->undoCount();
        for (const long code : {0L, 1L}) {
            SCOPED_TRACE(code);
            // The same item is chosen in both rounds, and the sheet has to open each time, also
            // after it was cancelled.
            choosePopupItem(*dashes, custom);
            const auto sheet = editor->dashEditor()->window();
            ASSERT_TRUE(sheet->isVisible()) << "the sheet is open";
            EXPECT_EQ(sheet->sheetParent(), shown->panel->window());
            editor->dashEditor()->setDashCount(2);
            // Tab takes the length for the preview; Return would also press
            // the editor's OK.
            testsupport::typeIntoTextField(*editor->dashEditor()->lengthField(0), "9", 60,
                                           Qt::Key_Tab);
            const VRNStrokeDashPtr live = dashOf();
            ASSERT_TRUE(live) << "the edit shows at once";
            // If the model held the editor's own dash, later changes in the sheet would alter the
            // stroke behind the undo manager's back.
            EXPECT_NE(live, editor->dashEditor()->dash()) << "the model holds a copy";
            EXPECT_EQ(shown->undo()->undoCount(), steps) << "live edits are no steps";
            if (identifier == 0)
                shown->panel->window()->widget()->grab().save(testsupport::screenshotPath(
                    QStringLiteral("outline-dash-editor-%1.png").arg(code)));
            if (code == 0)
                editor->dashEditor()->cancel(nullptr);
            else
                editor->dashEditor()->ok(nullptr);
            testsupport::spinEventLoop(60);
            shown->refresh();
            if (code == 0) {
                EXPECT_EQ(dashOf(), before) << "Cancel restores the dash";
            }
        }
        // Cancel left nothing; OK made one step that takes the dash back.
        EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
        ASSERT_TRUE(dashOf());
        // The accepted dash has to be a new object, different from the old one and from the one in
        // the editor, so that Undo has the old one to go back to.
        EXPECT_NE(dashOf(), before);
        EXPECT_NE(dashOf(), editor->dashEditor()->dash());
        EXPECT_EQ(dashes->selectedItem()->tag(),
                  VRNDefaultStrokeStyleInspectorViewController::CustomDashTag);
        shown->undo()->undo();
        shown->refresh();
        EXPECT_EQ(dashOf(), before);
    }
}

namespace {

// The first segmented control in the view or below it.
std::shared_ptr<SegmentedControl> firstSegmentedControlIn(const ViewPtr &view)
{
    // Depth first: the view itself is tried, then each subview with everything below it before the
    // next one. The view must not be null; the result is null if no segmented control is found.
    if (auto control = std::dynamic_pointer_cast<SegmentedControl>(view))
        return control;
    for (const ViewPtr &subview : view->subviews())
        if (auto control = firstSegmentedControlIn(subview))
            return control;
    return nullptr;
}

} // namespace

// The winding control of the rough and zig-zag editors puts the strokes on
// one side of the path: a centred stroke moves by half its width, a click on
// the other segment flips the side and keeps the distance; each click is one
// undo step, and undo puts the stroke back and the control with it.
TEST(FrameInspector, WindingControlPutsTheStrokeOnOneSideInOneStep)
{
    ASSERT_TRUE(layoutviewtests::loadStockStrokeStylesPlugIn());
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    VRNStrokeStyleProvider *stock = VRNStrokeStyleProvider::providerNamed(StockStrokes);
    ASSERT_NE(stock, nullptr);
    const auto outline = shown->pane<DDVOutlineInspectorPane>(2, "DDVOutlineInspectorPane");
    ASSERT_TRUE(outline);
    double x = 100;
    for (const quint64 identifier : {quint64(2), quint64(3)}) {
        SCOPED_TRACE(identifier);
        const auto frame = shown->addFrame(Rect(x, 200, 100, 50));
        x += 130;
        frame->lineStyle()->setLineStrokeStyle(
            stock->createStyleWithIdentifier(identifier, shown->shown->document->model()));
        // This object is held through all the clicks and the undo, so the checks of the offset
        // also require that the control changes the rasterizer in place.
        const auto stroke = strokeStyleOf(frame)->rasterizerGroup()->lastRasterizer();
        // A known width gives known offsets: half of 4 is 2. It is set in the model before the
        // frame is selected, so it counts neither as a click nor towards the steps read later.
        stroke->setValueForKey(4.0, QStringLiteral("lineWidth"));
        shown->select({frame});
        const auto editor = strokeEditorOf(*outline);
        ASSERT_TRUE(editor);
        const auto winding = firstSegmentedControlIn(editor->view());
        ASSERT_TRUE(winding);
        ASSERT_EQ(winding->segmentCount(), 2);
        EXPECT_EQ(winding->selectedSegment(), -1) << "a centred stroke selects no side";
        const auto buttons = winding->controlWidget()->findChildren<QAbstractButton *>();
        ASSERT_EQ(buttons.size(), 2);
        const auto offset = [&] {
            return stroke->valueForKey(QStringLiteral("lateralOffset")).toDouble();
        };

        const int steps = shown->undo()->undoCount();
        // From the centre the first click gives the offset 2, and the second one turns it into -2.
        // It does not subtract another half width, which would give 0.
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        testsupport::spinEventLoop(40);
        shown->refresh();
        EXPECT_NEAR(offset(), 2, 1e-9) << "half the width to the left";
        EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
        EXPECT_EQ(winding->selectedSegment(), 0);

        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        testsupport::spinEventLoop(40);
        shown->refresh();
        EXPECT_NEAR(offset(), -2, 1e-9) << "the other side, the same distance";
        EXPECT_EQ(shown->undo()->undoCount(), steps + 2);
        EXPECT_EQ(winding->selectedSegment(), 1);
        if (identifier == 2)
            outline->view()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("outline-rough-winding.png")));

        // Takes back the second click only: the offset goes from -2 to 2, not to the centre, and
        // segment 0 is selected again.
        shown->undo()->undo();
        testsupport::spinEventLoop(40);
        shown->refresh();
        EXPECT_NEAR(offset(), 2, 1e-9) << "undo puts the stroke back";
        EXPECT_EQ(winding->selectedSegment(), 0) << "and the control follows";
    }
}

// A shadow switched on in the shadow pane gets the plain shadow and its
// editor.
TEST(FrameInspector, ShadowSwitchedOnGetsThePlainShadowAndItsEditor)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    // Both the visibility and the style are cleared, so the one click has to provide both. Cleared
    // before the selection, they are also what the pane first sees.
    frame->setShadowVisiblyState(false);
    frame->setShadowStyle(nullptr);
    shown->select({frame});
    const auto shadow = shown->pane<DDVStyleSelectorPane>(3, "DDVShadowInspectorPane");
    ASSERT_TRUE(shadow);
    ASSERT_TRUE(shadow->visibleButton()->isEnabled());
    auto *box = qobject_cast<QAbstractButton *>(shadow->visibleButton()->controlWidget());
    ASSERT_NE(box, nullptr);
    // The click goes 8 pixels in from the left edge at half height, not to the centre: a Qt check
    // box takes clicks only on its indicator and label, which need not reach the middle of a wide
    // widget.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    testsupport::spinEventLoop(60);
    shown->refresh();
    EXPECT_TRUE(frame->shadowVisiblyState());
    const auto style = std::dynamic_pointer_cast<KPLShadow>(frame->shadowStyle());
    ASSERT_TRUE(style) << "the switched-on shadow has a style";
    const auto editor = std::dynamic_pointer_cast<VRNDefaultShadowStyleInspectorViewController>(
        shadow->activeStyleViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->shearTextField()->objectValues().size(), 11);
    saveScreenshot(*shown, "frame-inspector-shadow-switched-on");

    // A shear picked from the list: one undo step.
    const int steps = shown->undo()->undoCount();
    // Of the 11 entries, index 8 is the one that stands for the shear of 30 expected below.
    editor->shearTextField()->selectItemAtIndex(8);
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    // The style was fetched before the shear was chosen, so the new angle must have been written
    // into the same shadow, in the last rasterizer of its fill.
    const auto fill = std::dynamic_pointer_cast<KPLRasterizerGroupStyle>(style->shadowFillStyle());
    ASSERT_TRUE(fill);
    EXPECT_DOUBLE_EQ(fill->rasterizerGroup()
                         ->lastRasterizer()
                         ->valueForKey(QStringLiteral("shearAngle"))
                         .toDouble(),
                     30);
}

// A list registered while the panel is open joins the outline pane's menu,
// and leaves it when it is unregistered.
TEST(FrameInspector, OutlineMenuFollowsTheStrokeStyleServer)
{
    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto outline = shown->pane<DDVOutlineInspectorPane>(2, "DDVOutlineInspectorPane");
    ASSERT_TRUE(outline);
    const auto server = KPLStrokeStyleServer::sharedStrokeStyleServer();
    auto list = KPLStrokeStyleList::createWithName(QStringLiteral("Late"), QStringLiteral("Late"));
    // The entry only has to be listed. It is never chosen, so no stroke with this identifier is
    // asked for.
    auto entry =
        KPLStrokeStyleListEntry::createWithCreator(QStringLiteral("VRNStockStrokeStyles"), 9);
    entry->setLocalizedName(QStringLiteral("Late Stroke"));
    list->addEntry(entry);
    // The pane and its menu exist already and refresh() is not called, so the menu has to follow
    // the server by itself.
    server->registerList(list);
    EXPECT_GE(outline->styleSelector()->indexOfItemWithTitle(QStringLiteral("Late Stroke")), 0);
    // This also puts the shared server back as it was, so the list does not turn up in the menus
    // of later tests.
    server->unregisterList(list.get());
    EXPECT_EQ(outline->styleSelector()->indexOfItemWithTitle(QStringLiteral("Late Stroke")), -1);
}

namespace {

// Diamonds centred on the origin, touching the edges of the size asked for.
class InspectorDiamondsSide : public KPLVectorShapeCreatorProtocol
{
public:
    // Only identifier 1 is known; for others the result is null. The creator's name and the
    // identifier are stored in the shape, and the test later reads that name to tell a diamond
    // from the frame's former shape.
    KPLVectorShapePtr shape(quint64 identifier, const Size &size) override
    {
        if (identifier != 1)
            return nullptr;
        auto made = KPLVectorShape::shape();
        made->setCreatorClassName(QStringLiteral("FrameInspectorTestDiamonds"));
        made->setShapeIdentifier(1);
        build(*made, size);
        return made;
    }
    void setSizeOfShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    void updateShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    // Without a size given, the shape is rebuilt at the size it has. As the diamond touches the
    // edges of its bounds, repeating this does not make it shrink or grow.
    void updateShape(KPLVectorShape &shape) override { build(shape, shape.bounds().size); }
    // A diamond has no settings beyond its size, so there is nothing to restore after decoding and
    // neither a view model nor an editor to offer.
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override {}
    ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }

private:
    // For a size of 160 x 40 the corners are (0, -20), (80, 0), (0, 20) and (-80, 0), so the
    // bounds are again 160 x 40. The new path replaces the old one whole, which is why making and
    // resizing can share this.
    static void build(KPLVectorShape &shape, const Size &size)
    {
        BezierPath path;
        path.moveTo(Point(0, -size.height / 2));
        path.lineTo(Point(size.width / 2, 0));
        path.lineTo(Point(0, size.height / 2));
        path.lineTo(Point(-size.width / 2, 0));
        path.closePath();
        shape.setBezierPath(path);
    }
};

// Carries no state: it exists so that the runtime knows a class by this name, to which the creator
// can be attached.
class FrameInspectorTestDiamonds : public Object
{
    PLATFORM_OBJECT(FrameInspectorTestDiamonds, Object)
};

} // namespace

// Attaches the creator to the class and not to its instances. The class name must match the string
// given to the list entry and the one stored in each shape.
PLATFORM_DEFINE_CLASS(FrameInspectorTestDiamonds, [](Class &c) {
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<InspectorDiamondsSide>());
})

// A shape chosen for frames of different sizes gives each frame the shape
// at its own size, in one undo step.
TEST(FrameInspector, ShapeChosenForFramesOfDifferentSizesFitsEachFrame)
{
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    const auto list = KPLVectorShapeList::createWithName(QStringLiteral("Inspector shapes"), 1,
                                                         QStringLiteral("FrameInspectorTests"));
    auto diamond =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("FrameInspectorTestDiamonds"), 1);
    diamond->setName(QStringLiteral("Diamond"));
    list->addEntry(diamond);
    server->registerList(list);
    // A failed ASSERT returns from the test early, and the guard still takes the list off the
    // shared server. It is declared before the window, so the panel is destroyed first and the
    // list goes afterwards.
    const auto unregister = qScopeGuard([&] { server->unregisterList(list.get()); });

    const auto shown = openInspector("FrameInspector");
    ASSERT_TRUE(shown);
    const auto wide = shown->addFrame(Rect(200, 200, 160, 40));
    const auto tall = shown->addFrame(Rect(420, 150, 50, 120));
    shown->select({wide, tall});
    const auto pane = shown->pane<DDVFrameInspectorPane>(0, "DDVFrameInspectorPane");
    ASSERT_TRUE(pane);
    const auto selector = pane->shapeSelector();
    const int index = selector->indexOfItemWithTitle(QStringLiteral("Diamond"));
    // Index 0 is the selector's title and no shape, so a real entry has to come after it.
    ASSERT_GT(index, 0);
    const int steps = shown->undo()->undoCount();
    // The selector goes back to its title after each choice: its list is
    // opened and walked with the keys, and Return chooses.
    auto *combo = qobject_cast<QComboBox *>(selector->controlWidget());
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // F4 opens the list of a QComboBox. In the open list the arrow keys only move the highlight
    // and Return makes the choice, so the shapes passed on the way leave no undo steps.
    QTest::keyClick(combo, Qt::Key_F4);
    testsupport::spinUntil([&] { return combo->view()->isVisible(); }, 2000);
    ASSERT_TRUE(combo->view()->isVisible());
    // The limit of 60 keys keeps the loop from running on if the row cannot be reached; the check
    // after it then stops the test before anything is chosen.
    for (int i = 0; i < 60 && combo->view()->currentIndex().row() != index; ++i)
        QTest::keyClick(combo->view(), Qt::Key_Down);
    ASSERT_EQ(combo->view()->currentIndex().row(), index);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    shown->refresh();
    EXPECT_EQ(shown->undo()->undoCount(), steps + 1);
    // The bounds are those of the path itself, without the frame's transformation. One size used
    // for both frames would fail for at least one of them, as 160 x 40 and 50 x 120 differ in both
    // directions.
    const Rect wideBounds = wide->shape()->bezierPath().bounds();
    const Rect tallBounds = tall->shape()->bezierPath().bounds();
    EXPECT_NEAR(wideBounds.width(), 160, 1e-6);
    EXPECT_NEAR(wideBounds.height(), 40, 1e-6);
    EXPECT_NEAR(tallBounds.width(), 50, 1e-6);
    EXPECT_NEAR(tallBounds.height(), 120, 1e-6);
    EXPECT_EQ(tall->shape()->creatorClassName(), "FrameInspectorTestDiamonds");
    saveScreenshot(*shown, "frame-inspector-shape-for-two-sizes");

    shown->undo()->undo();
    shown->refresh();
    // The former rectangle was 120 high as well, so the height only shows that the size survived;
    // the creator's name shows that the diamond is gone.
    EXPECT_NEAR(tall->shape()->bezierPath().bounds().height(), 120, 1e-6);
    EXPECT_NE(tall->shape()->creatorClassName(), "FrameInspectorTestDiamonds");
}
