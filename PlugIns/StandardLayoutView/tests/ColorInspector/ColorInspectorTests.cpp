// The colour inspector of the layout view plug-in in a real inspector panel
// beside a document window: its list follows the destination and hint
// chosen in its segmented controls, a click on a colour applies it to the
// selected frames (or the default frame style) as one undo step, and rows
// dragged in a filtered list move the colours the user dragged.

#include "LayoutViewWindow.h"

#include "Inspectors/DDVColorInspector/DDVColorStyleInspectorPane.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColor/KPLColorImages.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLGradationColor/KPLColorRepresentation.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "Styles/VRNGradationColorView/VRNGradationColorView.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"
#include "Documents/WindowController.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ColorPanel.h"
#include "Interface/ColorWell.h"
#include "Interface/Hosts.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TableView.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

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
        // With the document window gone the registry inspects nothing, so
        // no frame outlives the test in its inspection set.
        shown.reset();
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        testsupport::spinEventLoop(50);
    }

    std::shared_ptr<UndoManager> undo() const { return shown->document->undoManager(); }
    std::shared_ptr<KPLColorManager> colors() const
    {
        return shown->document->model()->colorManager();
    }
    KPLColorPtr colorNamed(const QString &name) const
    {
        for (const auto &style : colors()->styles())
            if (style->name() == name)
                return std::dynamic_pointer_cast<KPLColor>(style);
        return nullptr;
    }
    // Whether the colour holds the value of the document colour of that name.
    bool sameColor(const KPLColorPtr &color, const char *name) const
    {
        const auto named = colorNamed(QString::fromLatin1(name));
        return color && named && color->valueCompareWith(named.get()) == 0;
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

    int rowNamed(const QString &name) const
    {
        QAbstractItemView *view = tableWidget();
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->index(row, 0).data().toString() == name)
                return row;
        return -1;
    }

    void clickColor(const char *name) const
    {
        const int row = rowNamed(QString::fromLatin1(name));
        ASSERT_GE(row, 0) << name;
        clickRow(row);
    }

    // Drags the row by the mouse onto the upper part of another row.
    void dragRow(int from, int to) const
    {
        QAbstractItemView *view = tableWidget();
        QWidget *port = view->viewport();
        const QPoint start = rowRect(from).center();
        const QPoint end(rowRect(to).center().x(), rowRect(to).top() + 3);
        QTest::mousePress(port, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(port, start + (end - start) * step / 8);
            testsupport::spinEventLoop(15);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, end);
        testsupport::spinEventLoop(60);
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

// Commands aimed at no document go to the application, which manages them
// as the program's application object does.
class ColorInspectorApplicationCommands : public Object, public VRNStandardCommandManager
{
    PLATFORM_OBJECT(ColorInspectorApplicationCommands, Object)

    ColorInspectorApplicationCommands() : VRNStandardCommandManager(create<UndoManager>()) {}
};

PLATFORM_DEFINE_CLASS(ColorInspectorApplicationCommands, [](Class &) {})

bool isPlain(const KPLColorPtr &color)
{
    return color && VRNKPLColorViewModel::viewModelForColor(color)->isStandardColor();
}

bool isGradation(const KPLColorPtr &color)
{
    return color && VRNKPLColorViewModel::viewModelForColor(color)->isGradationColor();
}

} // namespace

// With no document open the list shows the application's colours, and a
// click with nothing selected gives the application's default frame style
// its fill. (First in the file: it needs a program with no document open.)
TEST(ColorInspector, WithoutADocumentTheListShowsTheApplicationsColours)
{
    ASSERT_TRUE(layoutviewtests::loadLayoutViewPlugIn());
    UserDefaults::standardUserDefaults()->setInteger(0, QStringLiteral("DDVColorDestination"));
    UserDefaults::standardUserDefaults()->setInteger(0, QStringLiteral("DDVColorDestinationHint"));
    const auto applicationCommands = create<ColorInspectorApplicationCommands>();
    VRNAppKit::CommandEntryHooks hooks;
    hooks.application = [applicationCommands] { return ObjectPtr(applicationCommands); };
    VRNAppKit::setCommandEntryHooks(hooks);
    struct HooksReset
    {
        ~HooksReset() { VRNAppKit::setCommandEntryHooks({}); }
    } hooksReset;
    ColorInspectorWindow shown;
    Error error;
    shown.panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    ASSERT_TRUE(shown.panel) << error.localizedDescription().toStdString();
    const auto inspector = shown.panel->inspectorControllerForIdentifier("ColorInspector");
    ASSERT_TRUE(inspector);
    shown.panel->selectInspectorController(inspector);
    shown.panel->showWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.panel->window()->widget()));
    ASSERT_EQ(inspector->paneControllers().size(), 1);
    shown.pane = inspector->paneControllers().first();
    shown.refresh();
    ASSERT_FALSE(shown.pane->inspectedDocument());
    ASSERT_TRUE(shown.table());

    const auto colors = KPLDefaultStyleManager<KPLColorManager>();
    ASSERT_TRUE(colors);
    QStringList expected;
    for (const auto &style : colors->styles())
        expected.append(style->name());
    ASSERT_FALSE(expected.isEmpty()) << "the application has colours of its own";
    QStringList rows;
    QAbstractItemView *view = shown.tableWidget();
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows.append(view->model()->index(row, 0).data().toString());
    EXPECT_EQ(rows, expected);
    shown.screenshot(QStringLiteral("color-inspector-no-document.png"));

    // A plain colour other than the default style's fill.
    const auto frameStyle =
        KPLDefaultStyleManager<KPLFrameStyleManager>()->defaultGraphicsFrameStyle();
    ASSERT_TRUE(frameStyle && frameStyle->fillStyle());
    const KPLColorPtr before = frameStyle->fillStyle()->color();
    KPLColorPtr clicked;
    for (const auto &style : colors->styles()) {
        const auto color = std::dynamic_pointer_cast<KPLColor>(style);
        if (isPlain(color) && color->opacity() > 0 &&
            (!before || color->valueCompareWith(before.get()) != 0)) {
            clicked = color;
            break;
        }
    }
    ASSERT_TRUE(clicked);
    shown.clickRow(shown.rowNamed(clicked->name()));
    const KPLColorPtr after = frameStyle->fillStyle()->color();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->valueCompareWith(clicked.get()), 0) << clicked->name().toStdString();
    EXPECT_TRUE(applicationCommands->undoManager()->canUndo()) << "an undoable step";
    // The application's defaults are left as they were.
    frameStyle->fillStyle()->setColor(before);
}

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
    const Case cases[] = {{0, 2, true, true},
                          {1, 0, false, true},
                          {1, 1, false, true},
                          {1, 2, true, true},
                          {0, 1, false, false}};
    for (const Case &c : cases) {
        shown->clickSegment("destination", c.destination);
        shown->clickSegment("hint", c.hint);
        const QList<KPLColorPtr> listed = shown->listed();
        EXPECT_FALSE(listed.isEmpty());
        for (const KPLColorPtr &color : listed) {
            if (c.plainOnly) {
                EXPECT_TRUE(isPlain(color)) << color->name().toStdString();
            }
            if (c.noGradations) {
                EXPECT_FALSE(isGradation(color)) << color->name().toStdString();
            }
        }
        if (!c.plainOnly && !c.noGradations) {
            EXPECT_EQ(listed.size(), all);
        }
        EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(
                      QStringLiteral("DDVColorDestinationHint")),
                  c.hint);
    }
    shown->clickSegment("hint", 2);
    shown->screenshot(QStringLiteral("color-inspector-shadow-list.png"));
}

// A click applies the colour to the selected frame's fill, outline or
// shadow: the switch and the colour as one undo step, the shadow's as much
// as the fill's. A transparent fill switches the fill off. Without a
// selection the colour goes to the default frame style.
TEST(ColorInspector, AClickAppliesTheColourToTheSelectedFramesAsOneUndoStep)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->shown->document->model();
    const auto defaultStyle = model->frameStyleManager()->defaultGraphicsFrameStyle();
    ASSERT_TRUE(defaultStyle && defaultStyle->fillStyle());

    // Nothing selected: the default frame style takes the fill.
    shown->clickColor("Yellow");
    EXPECT_TRUE(shown->sameColor(defaultStyle->fillStyle()->color(), "Yellow"));

    const auto frame = shown->addFrame(Rect(150, 150, 200, 120));
    shown->select(frame);
    shown->undo()->removeAllActions();
    shown->clickColor("Cyan");
    ASSERT_TRUE(frame->fillStyle());
    EXPECT_TRUE(shown->sameColor(frame->fillStyle()->color(), "Cyan"));
    EXPECT_TRUE(frame->interiorVisiblyState());

    shown->clickColor("Transparent");
    EXPECT_FALSE(frame->interiorVisiblyState()) << "a transparent fill is no fill";
    EXPECT_TRUE(shown->sameColor(frame->fillStyle()->color(), "Transparent"));
    shown->undo()->undo();
    EXPECT_TRUE(frame->interiorVisiblyState());
    EXPECT_TRUE(shown->sameColor(frame->fillStyle()->color(), "Cyan")) << "one step";

    // A frame with a shadow style of its own, switched off.
    frame->setShadowStyle(KPLObject::createForDocument<KPLShadow>(model));
    frame->setShadowVisiblyState(false);
    shown->undo()->removeAllActions();
    shown->clickSegment("hint", 2);
    const bool shadowBefore = frame->shadowVisiblyState();
    // The colour of the frame's shadow: that of its shadow fill's rasterizer.
    const auto shadowColor = [&] {
        return objectFromVariant<KPLColor>(frame->valueForKeyPath(QStringLiteral(
            "shadowStyle.shadowFillStyle.rasterizerGroup.firstRasterizer.colorStyle")));
    };
    const bool shadowWasMagenta = shown->sameColor(shadowColor(), "Magenta");
    ASSERT_FALSE(shadowWasMagenta && shadowBefore);
    shown->clickColor("Magenta");
    EXPECT_TRUE(frame->shadowVisiblyState());
    EXPECT_TRUE(shown->sameColor(shadowColor(), "Magenta"));
    shown->screenshot(QStringLiteral("color-inspector-shadow-applied.png"));
    // The shadow's switch and colour are undone with one step.
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(frame->shadowVisiblyState(), shadowBefore);
    EXPECT_EQ(shown->sameColor(shadowColor(), "Magenta"), shadowWasMagenta);
}

// Each row shows the colour's label tag and swatch beside its name, a lock
// when it is protected, and the image of its kind or colour space; a new
// label, protection or look redraws the row, which the pane observes while
// it is listed.
TEST(ColorInspector, RowsShowTagLockAndColourSpaceAndFollowTheirColours)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto pane = std::static_pointer_cast<DDVColorStyleInspectorPane>(shown->pane);
    ASSERT_TRUE(pane);
    const auto manager = shown->colors();
    const auto model = shown->shown->document->model();
    // One colour of each kind besides the document's plain ones.
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    manager->addStyle(KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr));
    const auto registration = KPLRegistrationColor::registrationColorForColorManager(manager.get());
    ASSERT_TRUE(registration);
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(model);
    gradation->setName(QStringLiteral("Dusk"));
    manager->addStyle(gradation);
    const auto grey = KPLColor::createColorWithNSColor(Color::deviceGray(0.4), model);
    grey->setColorNameDefinedByColor(false);
    grey->setName(QStringLiteral("Stone"));
    manager->addStyle(grey);
    shown->refresh();

    QAbstractItemView *view = shown->tableWidget();
    ASSERT_EQ(view->model()->columnCount(), 3);
    const auto image = [view](int row, int column) {
        return view->model()->index(row, column).data(Qt::DecorationRole).value<QImage>();
    };
    const QList<std::shared_ptr<VRNKPLColorViewModel>> rows = pane->listedColors();
    ASSERT_EQ(rows.size(), view->model()->rowCount());
    QSet<QString> kinds;
    for (int row = 0; row < rows.size(); ++row) {
        const auto &color = rows.at(row);
        const QImage expected = color->colorSpaceModelImage();
        EXPECT_FALSE(expected.isNull()) << color->name().toStdString();
        EXPECT_EQ(image(row, 2), expected) << color->name().toStdString();
        EXPECT_TRUE(view->model()->index(row, 2).data().toString().isEmpty());
        if (color->isTransparent())
            kinds.insert("transparent");
        else if (color->isSpotColor())
            kinds.insert("spot");
        else if (color->isRegistrationColor())
            kinds.insert("registration");
        else if (color->isGradationColor())
            kinds.insert("gradation");
        else
            kinds.insert(QString::number(color->color()->colorSpaceModel()));
    }
    EXPECT_TRUE(kinds.contains("spot"));
    EXPECT_TRUE(kinds.contains("registration"));
    EXPECT_TRUE(kinds.contains("gradation"));
    EXPECT_TRUE(kinds.contains(QString::number(KPLColorSpaceModelGray)));
    EXPECT_EQ(image(shown->rowNamed("Stone"), 2),
              KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelGray));
    EXPECT_EQ(image(shown->rowNamed(registration->name()), 2),
              KPLColorImages::registrationColorImage());
    // Every row on screen is observed.
    const int stone = shown->rowNamed("Stone");
    view->scrollTo(view->model()->index(stone, 0));
    testsupport::spinEventLoop(40);
    const auto stoneModel = rows.at(stone);
    EXPECT_TRUE(pane->observedVisibleItems().contains(stoneModel));

    // Protected: the lock shows; the label: a tag in its colour left of the
    // swatch; the look: the swatch and the space image follow.
    EXPECT_TRUE(image(stone, 1).isNull());
    const QImage untagged = image(stone, 0);
    EXPECT_EQ(qAlpha(untagged.pixel(6, 6)), 0) << "no tag without a label";
    ASSERT_TRUE(shown->shown->document->undoManager());
    stoneModel->setValueForKey(true, QStringLiteral("protected"));
    testsupport::spinEventLoop(40);
    EXPECT_FALSE(image(stone, 1).isNull()) << "the lock shows";
    stoneModel->setValueForKey(qulonglong(2), QStringLiteral("colorLabelType"));
    testsupport::spinEventLoop(40);
    const QImage tagged = image(stone, 0);
    const Color label = VRNColorLabelColors::getLabelColorForLabelType(2);
    EXPECT_EQ(qAlpha(tagged.pixel(6, 6)), 255);
    EXPECT_NEAR(qRed(tagged.pixel(6, 6)), toQColor(label).red(), 3);
    EXPECT_NEAR(qBlue(tagged.pixel(6, 6)), toQColor(label).blue(), 3);
    EXPECT_EQ(tagged.pixel(20, 6), untagged.pixel(20, 6)) << "the swatch beside it";
    stoneModel->setValueForKey(QVariant::fromValue(Color::deviceRGB(0.9, 0.1, 0.1)),
                               QStringLiteral("NSColorObject"));
    testsupport::spinEventLoop(40);
    EXPECT_EQ(image(stone, 2), KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelRGB));
    EXPECT_GT(qRed(image(stone, 0).pixel(20, 6)), 200);
    shown->screenshot(QStringLiteral("color-inspector-columns.png"));

    // A removed colour's row is observed no more (a protected colour stays
    // in its manager, so the protection goes first).
    stoneModel->setValueForKey(false, QStringLiteral("protected"));
    manager->removeStyleIdenticalTo(grey.get());
    shown->refresh();
    ASSERT_EQ(shown->rowNamed("Stone"), -1);
    EXPECT_FALSE(pane->observedVisibleItems().contains(stoneModel));
}

namespace {

// A domain that allows its users plain colours, gradations and spot colours
// only, as the photo book does.
class NoRegistrationDomain : public VRNDefaultDocumentDomain
{
public:
    static QString testIdentifier() { return QStringLiteral("org.sorvina.tests.NoRegistration"); }
    QString docDomainIdentifier() const override { return testIdentifier(); }
    quint64 allowedUserColorTypesForDocument(VRNDocument &) override { return 22; }
};

} // namespace

// The list chooses the colours the selected frames use for the hint, the
// default frame style's without a selection; it follows undo, and for a
// fill the colour panel shows the colour without a new undo step. A domain
// that allows no registration colour gets none listed.
TEST(ColorInspector, TheListChoosesTheColoursOfTheSelection)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto pane = std::static_pointer_cast<DDVColorStyleInspectorPane>(shown->pane);
    ASSERT_TRUE(pane);
    const auto panel = ColorPanel::sharedColorPanel();
    // Three colours of the document's own.
    const auto model = shown->shown->document->model();
    const auto manager = shown->colors();
    for (const auto &[name, rgba] :
         {std::pair<const char *, Color>{"Red", Color::deviceRGB(0.9, 0.1, 0.1)},
          {"Blue", Color::deviceRGB(0.1, 0.1, 0.9)},
          {"Green", Color::deviceRGB(0.1, 0.8, 0.1)}}) {
        const auto color = KPLColor::createColorWithNSColor(rgba, model);
        color->setColorNameDefinedByColor(false);
        color->setName(QString::fromLatin1(name));
        manager->addStyle(color);
    }
    shown->refresh();
    const auto chosenNames = [&] {
        QStringList names;
        for (const qint64 row : shown->table()->selectedRowIndexes().indexes())
            names.append(pane->listedColors().at(row)->name());
        return names;
    };
    const auto followedNames = [&] {
        QStringList names;
        for (const ObjectPtr &object : pane->selectedColorViewModelsController()->selectedObjects())
            names.append(std::static_pointer_cast<VRNKPLColorViewModel>(object)->name());
        return names;
    };
    // Nothing selected: the default frame style's fill.
    shown->clickColor("Yellow");
    shown->clickColor("Cyan");
    EXPECT_EQ(chosenNames(), QStringList({"Cyan"}));

    const auto frame = shown->addFrame(Rect(150, 150, 200, 120));
    shown->select(frame);
    shown->clickColor("Red");
    shown->clickSegment("hint", 1);
    shown->clickColor("Blue");
    shown->clickSegment("hint", 0);
    EXPECT_EQ(followedNames(), QStringList({"Red"}));

    // Away from the frame and back: the list chooses the default style's
    // fill, then the frame's.
    const auto view = shown->shown->view();
    for (const auto &shownView :
         KPXAbstractView::viewsOfControlledRepresentation(*frame, view->documentView().get()))
        shownView->setSelected(false);
    view->selectionDescriptor()->update();
    shown->refresh();
    EXPECT_EQ(chosenNames(), QStringList({"Cyan"}));
    shown->undo()->removeAllActions();
    shown->select(frame);
    EXPECT_EQ(chosenNames(), QStringList({"Red"}));
    EXPECT_EQ(followedNames(), QStringList({"Red"}));
    EXPECT_EQ(toQColor(panel->color()).rgb(),
              toQColor(shown->colorNamed("Red")->NSColorObject()).rgb());
    EXPECT_FALSE(shown->undo()->canUndo()) << "following sets nothing";
    shown->clickSegment("hint", 1);
    EXPECT_EQ(chosenNames(), QStringList({"Blue"}));
    shown->clickSegment("hint", 0);

    // Undoing the fill: the list follows the frame back to its colour before.
    shown->clickColor("Green");
    EXPECT_EQ(chosenNames(), QStringList({"Green"}));
    shown->undo()->undo();
    ASSERT_TRUE(testsupport::spinUntil([&] { return chosenNames() == QStringList({"Red"}); }, 3000))
        << chosenNames().join(",").toStdString();
    shown->screenshot(QStringLiteral("color-inspector-follows-selection.png"));

    // A row the user chose stays chosen through a change that leaves the
    // frame's fill as it was (a new colour); redoing the fill chooses it.
    shown->table()->selectRowIndexes(IndexSet(shown->rowNamed("Blue")), false);
    const auto olive = KPLColor::createColorWithNSColor(Color::deviceRGB(0.5, 0.5, 0.1), model);
    olive->setColorNameDefinedByColor(false);
    olive->setName(QStringLiteral("Olive"));
    manager->addStyle(olive);
    shown->refresh();
    ASSERT_GE(shown->rowNamed("Olive"), 0);
    EXPECT_EQ(chosenNames(), QStringList({"Blue"}));
    ASSERT_TRUE(shown->undo()->canRedo());
    shown->undo()->redo();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return chosenNames() == QStringList({"Green"}); }, 3000))
        << chosenNames().join(",").toStdString();

    // The domain's colour types: no registration colour.
    const auto registration = KPLRegistrationColor::registrationColorForColorManager(manager.get());
    ASSERT_TRUE(registration);
    shown->refresh();
    const QString ownIdentifier = model->documentDomainIdentifier();
    auto domain = std::make_shared<NoRegistrationDomain>();
    auto &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    server.registerDomain(domain);
    model->setDocumentDomainIdentifier(NoRegistrationDomain::testIdentifier());
    shown->clickSegment("hint", 0);
    EXPECT_EQ(pane->allowedUserColorTypes(), 22u);
    EXPECT_EQ(shown->rowNamed(registration->name()), -1);
    EXPECT_GE(shown->rowNamed("Red"), 0);
    model->setDocumentDomainIdentifier(ownIdentifier);
    shown->clickSegment("hint", 0);
    EXPECT_EQ(pane->allowedUserColorTypes(), 30u);
    EXPECT_GE(shown->rowNamed(registration->name()), 0);
    server.unregisterDomain(domain);
}

// Rows dragged in a list that hides some colours move the colours the user
// sees, found in the manager by identity, as one undo step; the hidden
// colour before them stays where it was.
TEST(ColorInspector, DraggingRowsOfAFilteredListMovesTheDraggedColours)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto manager = shown->colors();
    auto space = VRNSpotColorSpace::colorSpaceWithName(QStringLiteral("Gold"),
                                                       Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    auto gold =
        KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, shown->shown->document->model());
    ASSERT_TRUE(gold);
    manager->insertObjectInStylesAtIndex(gold, 0);
    shown->clickSegment("hint", 2); // shadows: plain colours only, no Gold
    shown->undo()->removeAllActions();
    const QList<KPLColorPtr> before = shown->listed();
    ASSERT_GE(before.size(), 4);
    ASSERT_FALSE(before.contains(gold));

    shown->dragRow(0, 3);
    QList<KPLColorPtr> expected = before;
    expected.move(0, 2);
    const auto names = [](const QList<KPLColorPtr> &list) {
        QStringList found;
        for (const auto &color : list)
            found.append(color->name());
        return found.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(shown->listed(), expected) << names(shown->listed()) << " / " << names(expected);
    EXPECT_EQ(manager->styles().first(), gold) << "the hidden colour stays first";
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(shown->listed(), before);
    EXPECT_EQ(manager->styles().first(), gold);
}

namespace {

// Types into a field as the user does and leaves it with Tab.
void typeIntoDialogField(TextField &field, const QString &text)
{
    QWidget *widget = field.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    if (!field.currentEditor()) {
        ASSERT_TRUE(field.selectText(nullptr));
    }
    QWidget *editor = field.currentEditor()->widget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    testsupport::spinEventLoop(30);
}

void clickDialogButton(Control &button)
{
    QWidget *widget = button.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    testsupport::spinEventLoop(30);
}

// The colour dialog on screen, its controls by name.
struct ShownColorDialog
{
    ObjectPtr controller;
    WindowPtr window;

    static ShownColorDialog current()
    {
        ShownColorDialog shown;
        shown.window = Application::sharedApplication()->modalWindow();
        if (shown.window)
            shown.controller = shown.window->windowController();
        return shown;
    }
    template <typename T = Control> std::shared_ptr<T> control(const QString &name) const
    {
        return std::dynamic_pointer_cast<T>(objectFromVariant(controller->valueForKey(name)));
    }
    std::shared_ptr<VRNNumberField> field(int number) const
    {
        return control<VRNNumberField>(QStringLiteral("colorValueField") + QString::number(number));
    }
    QString shown(int number) const
    {
        return field(number)->stringValue().remove(QLatin1Char(' '));
    }
    std::array<unsigned, 4> scaleTypes() const
    {
        std::array<unsigned, 4> types{};
        for (int i = 0; i < 4; ++i)
            types[std::size_t(i)] = control<VRNColorScaleSlider>(
                                        QStringLiteral("colorValueSlider") + QString::number(i + 1))
                                        ->scaleCell()
                                        ->scaleType();
        return types;
    }
    void screenshot(const char *name) const
    {
        window->widget()->grab().save(testsupport::screenshotPath(QString::fromLatin1(name)));
    }
};

constexpr unsigned NoScale = unsigned(-1);

} // namespace

// The colour dialog edits the chosen colour: CMYK in per cent with two
// decimals, RGB from 0 to 255, the sliders drawing the scales of the
// model. Cancel restores every value and leaves no undo step; OK makes the
// edits one undo step; a value the field refuses keeps the dialog open.
// A list longer than the pane scrolls to its last colour with the wheel and
// with the keyboard, and shows more rows when the panel grows.
TEST(ColorInspector, TheListScrollsToItsLastColourAndGrowsWithThePanel)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->shown->document->model();
    for (int i = 0; i < 12; ++i) {
        const auto color =
            KPLColor::createColorWithNSColor(Color::deviceCMYK(0.05 * i, 0.5, 0.2, 0), model);
        // Named by the user, not by its value.
        color->setColorNameDefinedByColor(false);
        color->setName(QStringLiteral("Defined %1").arg(i + 1));
        shown->colors()->insertObjectInStylesAtIndex(color, shown->colors()->countOfStyles());
    }
    shown->refresh();
    QAbstractItemView *view = shown->tableWidget();
    const int last = view->model()->rowCount() - 1;
    ASSERT_EQ(view->model()->index(last, 0).data().toString(), "Defined 12");
    // A row shown from its top to its bottom (the column may reach under
    // the scroll bar).
    const auto shownFully = [&](int row) {
        const QRect r = shown->rowRect(row);
        return r.height() > 0 && r.top() >= 0 && r.bottom() < view->viewport()->height();
    };
    const auto rowsShown = [&] {
        int count = 0;
        for (int row = 0; row <= last; ++row)
            count += shownFully(row) ? 1 : 0;
        return count;
    };
    ASSERT_FALSE(shownFully(last)) << "the list is longer than the pane";
    const int before = rowsShown();
    EXPECT_GE(before, 4);

    // The wheel, turned down over the list, brings the last colour up.
    QWidget *port = view->viewport();
    for (int turn = 0; turn < 30 && !shownFully(last); ++turn) {
        const QPoint at = port->rect().center();
        QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &wheel);
        testsupport::spinEventLoop(20);
    }
    EXPECT_TRUE(shownFully(last)) << "the wheel scrolls to the last colour";
    shown->screenshot(QStringLiteral("color-list-wheel.png"));

    // Home, then End, from the keyboard: the last colour is chosen and shown.
    shown->clickRow(0);
    EXPECT_TRUE(shownFully(0));
    EXPECT_FALSE(shownFully(last));
    QTest::keyClick(view, Qt::Key_End);
    testsupport::spinEventLoop(40);
    EXPECT_TRUE(shownFully(last)) << "End scrolls to the last colour";
    EXPECT_EQ(view->currentIndex().row(), last);
    for (int row = last; row > 0; --row)
        QTest::keyClick(view, Qt::Key_Up);
    testsupport::spinEventLoop(40);
    EXPECT_TRUE(shownFully(0)) << "the arrow keys scroll back to the first colour";

    // A taller panel shows more rows: the panel resized while the button
    // is held, as the user drags its edge.
    const WindowPtr panelWindow = shown->panel->window();
    QWindow *panelHandle = panelWindow->widget()->windowHandle();
    const QPoint grip(panelWindow->widget()->width() / 2, panelWindow->widget()->height() - 4);
    QTest::mousePress(panelHandle, Qt::LeftButton, {}, grip);
    const Rect frame = panelWindow->frame();
    panelWindow->setFrame(
        Rect(frame.origin.x, frame.origin.y - 240, frame.width(), frame.height() + 240));
    testsupport::spinEventLoop(150);
    QTest::mouseRelease(panelHandle, Qt::LeftButton, {}, grip);
    testsupport::spinEventLoop(50);
    EXPECT_GE(rowsShown(), before + 6) << "the list grows with the panel";
    shown->screenshot(QStringLiteral("color-list-tall.png"));
}

TEST(ColorInspector, TheColourDialogEditsAsOneUndoStepAndCancelRestores)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto document = shown->shown->document;
    const auto color =
        KPLColor::createColorWithNSColor(Color::deviceCMYK(0.1, 0.2, 0.3, 0.4), document->model());
    ASSERT_TRUE(color);
    color->setName(QStringLiteral("Dialog CMYK"));
    shown->colors()->insertObjectInStylesAtIndex(color, 0);
    shown->refresh();
    shown->undo()->removeAllActions();
    const int row = shown->rowNamed(color->name());
    ASSERT_GE(row, 0) << color->name().toStdString();
    shown->table()->selectRowIndexes(IndexSet(row), false);
    const auto editColor = [&shown] {
        const auto button = std::dynamic_pointer_cast<Control>(
            shown->pane->inspectorControls().value(QStringLiteral("editColorButton")));
        ASSERT_TRUE(button);
        QWidget *widget = button->controlWidget();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    };

    // Cancel after edits of a component and of the model.
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(80, &timerScope, [&] {
        const auto dialog = ShownColorDialog::current();
        ASSERT_TRUE(dialog.controller);
        EXPECT_EQ(dialog.shown(1), QStringLiteral("10.00%"));
        EXPECT_EQ(dialog.shown(4), QStringLiteral("40.00%"));
        EXPECT_EQ(dialog.scaleTypes(), (std::array<unsigned, 4>{4, 5, 6, 12}));
        typeIntoDialogField(*dialog.field(1), QStringLiteral("55.5"));
        EXPECT_NEAR(color->firstComponent(), 0.555, 1e-6);
        EXPECT_EQ(dialog.shown(1), QStringLiteral("55.50%"));
        dialog.screenshot("color-dialog-cmyk.png");

        const auto popup = dialog.control<PopUpButton>(QStringLiteral("colorModePopup"));
        popup->selectItemWithTag(1);
        popup->sendAction(popup->action(), popup->target().get());
        testsupport::spinEventLoop(30);
        EXPECT_EQ(color->colorSpaceModel(), 1);
        EXPECT_EQ(dialog.scaleTypes(), (std::array<unsigned, 4>{1, 2, 3, NoScale}));
        EXPECT_TRUE(dialog.field(4)->isHidden()) << "RGB has no fourth component";
        EXPECT_FALSE(dialog.field(3)->isHidden());
        bool whole = false;
        const int red = dialog.shown(1).toInt(&whole);
        EXPECT_TRUE(whole) << dialog.shown(1).toStdString();
        EXPECT_GE(red, 0);
        EXPECT_LE(red, 255);
        typeIntoDialogField(*dialog.field(2), QStringLiteral("255"));
        EXPECT_NEAR(color->secondComponent(), 1.0, 1e-6);
        dialog.screenshot("color-dialog-rgb.png");
        clickDialogButton(*dialog.control(QStringLiteral("cancelButton")));
    });
    editColor();
    EXPECT_FALSE(Application::sharedApplication()->modalWindow());
    EXPECT_EQ(color->colorSpaceModel(), 2);
    EXPECT_NEAR(color->firstComponent(), 0.1, 1e-6);
    EXPECT_NEAR(color->fourthComponent(), 0.4, 1e-6);
    EXPECT_FALSE(shown->undo()->canUndo());

    // OK: text the field refuses keeps the dialog open; a good value and
    // OK make one undo step.
    bool stayedOpen = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(80, &timerScope2, [&] {
        const auto dialog = ShownColorDialog::current();
        ASSERT_TRUE(dialog.controller);
        EXPECT_EQ(dialog.shown(3), QStringLiteral("30.00%"));
        EXPECT_EQ(
            dialog.control<PopUpButton>(QStringLiteral("colorModePopup"))->selectedItem()->tag(),
            2);
        typeIntoDialogField(*dialog.field(3), QStringLiteral("abc"));
        clickDialogButton(*dialog.control(QStringLiteral("okButton")));
        stayedOpen = Application::sharedApplication()->modalWindow() == dialog.window;
        typeIntoDialogField(*dialog.field(3), QStringLiteral("70"));
        typeIntoDialogField(*dialog.field(4), QStringLiteral("25"));
        clickDialogButton(*dialog.control(QStringLiteral("okButton")));
    });
    editColor();
    EXPECT_TRUE(stayedOpen);
    EXPECT_NEAR(color->thirdComponent(), 0.7, 1e-6);
    EXPECT_NEAR(color->fourthComponent(), 0.25, 1e-6);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_NEAR(color->thirdComponent(), 0.3, 1e-6);
    EXPECT_NEAR(color->fourthComponent(), 0.4, 1e-6);
    EXPECT_FALSE(shown->undo()->canUndo());
}

// New colour: a copy of the chosen colour with a unique name, edited in
// the dialog and added behind the chosen row as one undo step; Cancel adds
// nothing.
TEST(ColorInspector, ANewColourIsEditedAndAddedBehindTheChosenRow)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto manager = shown->colors();
    const auto base = KPLColor::createColorWithNSColor(Color::deviceCMYK(0.1, 0.2, 0.3, 0.4),
                                                       shown->shown->document->model());
    manager->insertObjectInStylesAtIndex(base, 0);
    shown->refresh();
    const int row = shown->rowNamed(base->name());
    ASSERT_GE(row, 0);
    shown->table()->selectRowIndexes(IndexSet(row), false);
    shown->undo()->removeAllActions();
    const qsizetype count = manager->countOfStyles();
    const auto newColor = [&shown] {
        const auto button = std::dynamic_pointer_cast<Control>(
            shown->pane->inspectorControls().value(QStringLiteral("newColorButton")));
        ASSERT_TRUE(button);
        QWidget *widget = button->controlWidget();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    };

    QString proposed;
    QObject timerScope3; // the timer ends with this scope, never after its locals
    QTimer::singleShot(80, &timerScope3, [&] {
        const auto dialog = ShownColorDialog::current();
        ASSERT_TRUE(dialog.controller);
        proposed = dialog.control<TextField>(QStringLiteral("colorNameField"))->stringValue();
        typeIntoDialogField(*dialog.field(1), QStringLiteral("80"));
        clickDialogButton(*dialog.control(QStringLiteral("cancelButton")));
    });
    newColor();
    EXPECT_EQ(proposed, QStringLiteral("New Colour"));
    EXPECT_EQ(manager->countOfStyles(), count);
    EXPECT_FALSE(shown->undo()->canUndo());

    struct Case
    {
        const char *magenta;
        const char *name;
        qsizetype index;
    };
    // The second is made from the first (now the chosen row), behind it.
    const Case cases[] = {{"90", "New Colour", 1}, {"15", "New Colour1", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject timerScope4; // the timer ends with this scope, never after its locals
        QTimer::singleShot(80, &timerScope4, [&] {
            const auto dialog = ShownColorDialog::current();
            ASSERT_TRUE(dialog.controller);
            EXPECT_EQ(dialog.shown(1), QStringLiteral("10.00%")) << "a copy of the chosen colour";
            typeIntoDialogField(*dialog.field(2), QString::fromLatin1(c.magenta));
            if (c.index == 1)
                dialog.screenshot("color-dialog-new.png");
            clickDialogButton(*dialog.control(QStringLiteral("okButton")));
        });
        newColor();
        testsupport::spinEventLoop(30); // the end of the user's event
        ASSERT_EQ(manager->countOfStyles(), count + c.index);
        const auto added = std::dynamic_pointer_cast<KPLColor>(manager->styles().at(c.index));
        ASSERT_TRUE(added);
        EXPECT_EQ(added->name(), QString::fromLatin1(c.name));
        EXPECT_NEAR(added->secondComponent(), QString::fromLatin1(c.magenta).toDouble() / 100,
                    1e-6);
        EXPECT_NEAR(added->firstComponent(), 0.1, 1e-6);
        EXPECT_EQ(shown->table()->selectedRowIndexes().count(), 1u);
    }
    shown->undo()->undo();
    EXPECT_EQ(manager->countOfStyles(), count + 1) << "one step per new colour";
    shown->undo()->undo();
    EXPECT_EQ(manager->countOfStyles(), count);
}

namespace {

// Right-clicks the row in the panel's window and picks the entry of the
// table's menu that pops up.
void chooseFromColorRowMenu(const ColorInspectorWindow &shown, int row, const QString &entry)
{
    QAbstractItemView *view = shown.tableWidget();
    view->scrollTo(view->model()->index(row, 0));
    testsupport::spinEventLoop(20);
    QWidget *top = shown.panel->window()->widget();
    const QPoint at = view->viewport()->mapTo(top, shown.rowRect(row).center());
    bool chosen = false;
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, entry, &chosen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        for (QAction *action : menu->actions())
            if (action->text() == entry) {
                EXPECT_TRUE(action->isEnabled()) << entry.toStdString();
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
        menu->close();
    });
    poll->start(20);
    QTest::mouseMove(top->windowHandle(), at);
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
    testsupport::spinUntil([&] { return chosen; }, 4000);
    testsupport::spinEventLoop(60);
    EXPECT_TRUE(chosen) << entry.toStdString();
}

// Works the colour or gradation dialog once it is up.
void whenColorDialogShows(const std::function<void(const ShownColorDialog &)> &work)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, work] {
        const auto dialog = ShownColorDialog::current();
        if (!dialog.controller || !dialog.window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        testsupport::spinEventLoop(60);
        work(dialog);
    });
    poll->start(20);
}

void clickColorPaneButton(const ColorInspectorWindow &shown, const char *name)
{
    const auto button = std::dynamic_pointer_cast<Control>(
        shown.pane->inspectorControls().value(QString::fromLatin1(name)));
    ASSERT_TRUE(button) << name;
    QWidget *widget = button->controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// The list's menu works on the right-clicked row: a duplicate goes right
// behind its colour, a rename edits the name in the row, sorting orders the
// list by name; the remove button takes the chosen colour out after the
// confirmation. Each is one undo step.
TEST(ColorInspector, TheListMenuDuplicatesRenamesSortsAndRemovesAsOneStepEach)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto manager = shown->colors();
    const auto undo = shown->undo();
    undo->removeAllActions();
    const qsizetype count = manager->countOfStyles();

    const int cyan = shown->rowNamed(QStringLiteral("Cyan"));
    ASSERT_GE(cyan, 0);
    chooseFromColorRowMenu(*shown, cyan, QStringLiteral("Duplicate"));
    ASSERT_EQ(manager->countOfStyles(), count + 1);
    const qsizetype original = manager->styles().indexOf(shown->colorNamed(QStringLiteral("Cyan")));
    const auto copy = std::dynamic_pointer_cast<KPLColor>(manager->styles().at(original + 1));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(shown->sameColor(copy, "Cyan"));
    EXPECT_NE(copy->name(), QStringLiteral("Cyan"));
    EXPECT_TRUE(undo->canUndo());

    const int copied = shown->rowNamed(copy->name());
    ASSERT_GE(copied, 0);
    chooseFromColorRowMenu(*shown, copied, QStringLiteral("Rename"));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(editor)) << "the name opens for typing in its row";
    qobject_cast<QLineEdit *>(editor)->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Sky"));
    QTest::keyClick(editor, Qt::Key_Return);
    testsupport::spinEventLoop(60);
    EXPECT_EQ(copy->name(), QStringLiteral("Sky"));
    EXPECT_GE(shown->rowNamed(QStringLiteral("Sky")), 0);
    undo->undo();
    EXPECT_NE(copy->name(), QStringLiteral("Sky")) << "the rename is one step";
    undo->redo();

    const auto namesInOrder = [&manager] {
        QStringList names;
        for (const auto &style : manager->styles())
            names << style->name();
        return names;
    };
    const QStringList unsorted = namesInOrder();
    chooseFromColorRowMenu(*shown, 0, QStringLiteral("Sort by Name"));
    const QStringList names = namesInOrder();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    EXPECT_EQ(names, sorted);
    shown->screenshot(QStringLiteral("color-list-sorted.png"));
    undo->undo();
    EXPECT_EQ(namesInOrder(), unsorted) << "the sort is one step";

    // Remove, confirmed in the alert: "Sky" is used by nothing.
    const auto handler = Alert::setModalHandler([](const Alert &) { return FirstButtonReturn; });
    shown->clickRow(shown->rowNamed(QStringLiteral("Sky")));
    undo->removeAllActions();
    clickColorPaneButton(*shown, "removeColorButton");
    testsupport::spinEventLoop(60);
    Alert::setModalHandler(handler);
    EXPECT_FALSE(shown->colorNamed(QStringLiteral("Sky")));
    EXPECT_EQ(manager->countOfStyles(), count);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_TRUE(shown->colorNamed(QStringLiteral("Sky"))) << "the removal is one step";
}

// Black is protected: chosen, the Remove button is off (on again for a
// colour that can go), and asked to remove it anyway the list says why it
// cannot, rather than offering a replacement that then fails. Black stays
// and no step is left to undo.
TEST(ColorInspector, TheProtectedBlackIsNotOfferedForRemovalAndSaysWhy)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto undo = shown->undo();
    undo->removeAllActions();
    const auto button = std::dynamic_pointer_cast<Control>(
        shown->pane->inspectorControls().value(QStringLiteral("removeColorButton")));
    ASSERT_TRUE(button);
    const int black = shown->rowNamed(QStringLiteral("Black"));
    ASSERT_GE(black, 0);
    shown->clickRow(black);
    EXPECT_FALSE(button->controlWidget()->isEnabled());
    shown->screenshot(QStringLiteral("color-list-black-chosen.png"));
    shown->clickRow(shown->rowNamed(QStringLiteral("Cyan")));
    EXPECT_TRUE(button->controlWidget()->isEnabled());
    shown->clickRow(black);
    QStringList told;
    const auto handler = Alert::setModalHandler([&told](const Alert &alert) {
        told << alert.messageText() << alert.informativeText();
        return FirstButtonReturn;
    });
    const QString undoBefore = undo->undoMenuItemTitle();
    shown->pane->tryToPerform(QStringLiteral("removeColor:"), nullptr);
    testsupport::spinEventLoop(60);
    Alert::setModalHandler(handler);
    ASSERT_EQ(told.size(), 2) << "one alert";
    EXPECT_EQ(told[0], QStringLiteral("\u201CBlack\u201D cannot be removed"));
    EXPECT_TRUE(told[1].contains(QStringLiteral("protected"))) << told[1].toStdString();
    EXPECT_TRUE(shown->colorNamed(QStringLiteral("Black")));
    // Choosing rows may colour the selection; the refusal adds no step.
    EXPECT_EQ(undo->undoMenuItemTitle(), undoBefore);
}

// A colour whose name is made from its values, renamed in the list, takes
// the name typed and keeps it (its name no longer follows the values), in
// one undo step; undo gives back the name made from the values.
TEST(ColorInspector, AColourNamedByItsValuesTakesTheNameItIsRenamedTo)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto color = KPLColor::createColorWithNSColor(
        Color(ColorSpace::sRGB(), {0.2, 0.4, 0.6}, 1.0), shown->shown->document->model());
    ASSERT_TRUE(color);
    color->setColorNameDefinedByColor(true);
    shown->colors()->insertObjectInStylesAtIndex(color, 0);
    shown->refresh();
    const QString byValues = color->name();
    ASSERT_EQ(byValues, color->colorDescription());
    const auto undo = shown->undo();
    undo->removeAllActions();

    const int row = shown->rowNamed(byValues);
    ASSERT_GE(row, 0);
    chooseFromColorRowMenu(*shown, row, QStringLiteral("Rename"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "the name opens for typing in its row";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Harbour Blue"));
    QTest::keyClick(editor, Qt::Key_Return);
    testsupport::spinEventLoop(60);
    EXPECT_EQ(color->name(), QStringLiteral("Harbour Blue"));
    EXPECT_FALSE(color->colorNameDefinedByColor());
    EXPECT_GE(shown->rowNamed(QStringLiteral("Harbour Blue")), 0);

    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(color->name(), byValues);
    EXPECT_TRUE(color->colorNameDefinedByColor());
    EXPECT_FALSE(undo->canUndo()) << "the rename is one step";
}

// The gradation dialog: a click into the strip's marker area adds a stop
// (a CMYK black behind a free CMYK stop), the mode pop-up turns a stop's
// free colour into a named colour of the document; Cancel restores the
// gradation and leaves no undo step, OK leaves one. "New Gradation" adds a
// gradation set up in the same dialog behind the chosen row.
TEST(ColorInspector, TheGradationDialogEditsStopsAsOneStepAndCancelRestores)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->shown->document->model();
    const auto manager = shown->colors();
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(model);
    gradation->setName(QStringLiteral("Dusk"));
    manager->insertObjectInStylesAtIndex(gradation, 0);
    shown->refresh();
    const int row = shown->rowNamed(QStringLiteral("Dusk"));
    ASSERT_GE(row, 0);
    const qint64 stops = gradation->countOfColorRepresentations();
    ASSERT_GE(stops, 2);
    const QList<KPLColorPtr> colorsBefore = [&] {
        QList<KPLColorPtr> list;
        for (const auto &stop : gradation->colorRepresentations())
            list << stop->color();
        return list;
    }();
    shown->undo()->removeAllActions();

    // Adds a stop at a quarter of the strip and turns the first stop's
    // colour into the named mode.
    const auto workStrip = [&](bool ok, qint64 *whileOpen) {
        whenColorDialogShows([&, ok, whileOpen](const ShownColorDialog &dialog) {
            const auto strip = dialog.control<View>(QStringLiteral("editGradationColorView"));
            ASSERT_TRUE(strip);
            auto *gradationStrip = dynamic_cast<VRNGradationColorView *>(strip.get());
            ASSERT_TRUE(gradationStrip);
            const Rect area = gradationStrip->strip().colorMarkerArea();
            const Point inView(area.minX() + area.width() / 4, area.midY());
            const Point inWindow = strip->convertPointToView(inView, nullptr);
            QWidget *top = dialog.window->widget();
            QWidget *content = dialog.window->host()->contentArea();
            const QPoint at =
                content->mapTo(top, QPoint(int(std::lround(inWindow.x)),
                                           int(std::lround(content->height() - inWindow.y))));
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
            testsupport::spinEventLoop(60);
            *whileOpen = gradation->countOfColorRepresentations();
            dialog.screenshot(ok ? "gradation-dialog-ok.png" : "gradation-dialog.png");
            clickDialogButton(
                *dialog.control(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton")));
        });
        testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
        chooseFromColorRowMenu(*shown, shown->rowNamed(QStringLiteral("Dusk")),
                               QStringLiteral("Edit"));
        testsupport::spinEventLoop(60);
    };
    qint64 whileOpen = 0;
    workStrip(false, &whileOpen);
    EXPECT_EQ(whileOpen, stops + 1) << "the click added a stop at once";
    EXPECT_EQ(gradation->countOfColorRepresentations(), stops) << "Cancel took it back";
    QList<KPLColorPtr> colorsAfter;
    for (const auto &stop : gradation->colorRepresentations())
        colorsAfter << stop->color();
    EXPECT_EQ(colorsAfter, colorsBefore);
    EXPECT_FALSE(shown->undo()->canUndo());

    workStrip(true, &whileOpen);
    EXPECT_EQ(gradation->countOfColorRepresentations(), stops + 1);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(gradation->countOfColorRepresentations(), stops) << "one dialog, one step";
    EXPECT_FALSE(shown->undo()->canUndo());

    // A new gradation copies the chosen one and goes behind it.
    shown->clickRow(shown->rowNamed(QStringLiteral("Dusk")));
    const qsizetype count = manager->countOfStyles();
    whenColorDialogShows([](const ShownColorDialog &dialog) {
        dialog.screenshot("gradation-dialog-new.png");
        clickDialogButton(*dialog.control(QStringLiteral("okButton")));
    });
    clickColorPaneButton(*shown, "newGradationButton");
    testsupport::spinEventLoop(60);
    ASSERT_EQ(manager->countOfStyles(), count + 1);
    const auto added = std::dynamic_pointer_cast<KPLGradationColor>(
        manager->styles().at(manager->styles().indexOf(gradation) + 1));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->countOfColorRepresentations(), stops);
    EXPECT_EQ(added->name(), QStringLiteral("New Gradation"));
    shown->undo()->undo();
    EXPECT_EQ(manager->countOfStyles(), count);
}

namespace {

// Opens the pop-up with a click and clicks the item in its list.
void chooseDialogPopupItem(PopUpButton &popup, const QString &title)
{
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_TRUE(combo);
    const int index = combo->findText(title);
    ASSERT_GE(index, 0) << title.toStdString() << " not in "
                        << popup.itemTitles().join(QStringLiteral(", ")).toStdString();
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    ASSERT_TRUE(testsupport::spinUntil([combo] { return combo->view()->isVisible(); }, 3000));
    // The list ignores a release that comes too soon after it opened.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 100);
    QAbstractItemView *view = combo->view();
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    testsupport::spinEventLoop(30);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(view->isVisible());
}

// Clicks a switch on its box.
void clickDialogSwitch(Control &control)
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    testsupport::spinEventLoop(30);
}

// Clicks a drawn view of the dialog at a point of its own coordinates.
void clickDialogView(const ShownColorDialog &dialog, View &view, const Point &inView)
{
    const Point inWindow = view.convertPointToView(inView, nullptr);
    QWidget *top = dialog.window->widget();
    QWidget *content = dialog.window->host()->contentArea();
    const QPoint at = content->mapTo(top, QPoint(int(std::lround(inWindow.x)),
                                                 int(std::lround(content->height() - inWindow.y))));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    testsupport::spinEventLoop(40);
}

// Clicks the label control's slot of the label type (16 points a slot).
void clickColorLabelSlot(const ShownColorDialog &dialog, const char *control, int labelType)
{
    const auto label = dialog.control<VRNColorLabelWidget>(QString::fromLatin1(control));
    ASSERT_TRUE(label) << control;
    clickDialogView(dialog, *label, Point(labelType * 16 + 8, label->bounds().midY()));
}

// Clicks the colour well and types the web colour into the colour
// window it opens; Return takes the colour and closes that window.
void pickColorInWell(const ShownColorDialog &dialog, const char *control, const char *web)
{
    const auto well = dialog.control<ColorWell>(QString::fromLatin1(control));
    ASSERT_TRUE(well) << control;
    ASSERT_TRUE(well->isEnabled()) << control;
    clickDialogButton(*well);
    QColorDialog *picker = nullptr;
    ASSERT_TRUE(testsupport::spinUntil(
        [&picker] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<QColorDialog *>(widget); found && found->isVisible())
                    picker = found;
            return picker != nullptr;
        },
        4000));
    QLineEdit *html = nullptr;
    for (QLineEdit *edit : picker->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text().startsWith(QLatin1Char('#')))
            html = edit;
    ASSERT_TRUE(html) << "the colour window has no web colour field";
    QTest::mouseClick(html, Qt::LeftButton, {}, html->rect().center());
    QTest::keyClick(html, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(html, QString::fromLatin1(web));
    testsupport::spinEventLoop(40);
    // The window deletes itself when it closes.
    const QPointer<QColorDialog> open = picker;
    QTest::keyClick(html, Qt::Key_Return);
    testsupport::spinEventLoop(60);
    EXPECT_TRUE(!open || !open->isVisible());
}

// The colour as sRGB components, to compare colours of other models.
std::array<double, 3> colorInSRGB(const KPLColor &color)
{
    const std::optional<Color> rgb = color.NSColorObject().converted(ColorSpace::sRGB());
    if (!rgb || rgb->components().size() < 3)
        return {-1, -1, -1};
    return {rgb->components()[0], rgb->components()[1], rgb->components()[2]};
}

} // namespace

// The colour dialog's colour space, label, "name follows values" and colour
// well: a new space converts the values (sRGB 50 % grey is 21.4 % in linear
// RGB); with the name following the values a value change renames the
// colour and without it the name stays; the label and the well's colour
// land on the colour (the well keeps the colour's model). Cancel restores
// everything, OK makes it one undo step.
TEST(ColorInspector, TheColourDialogsSpaceLabelNameAndWellEditTheColour)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto document = shown->shown->document;
    const auto color = KPLColor::createColorWithNSColor(
        Color(ColorSpace::sRGB(), {0.5, 0.5, 0.5}, 1.0), document->model());
    ASSERT_TRUE(color);
    color->setName(QStringLiteral("Mid Grey"));
    color->setColorNameDefinedByColor(false);
    shown->colors()->insertObjectInStylesAtIndex(color, 0);
    shown->refresh();
    shown->undo()->removeAllActions();
    const int row = shown->rowNamed(color->name());
    ASSERT_GE(row, 0);
    shown->table()->selectRowIndexes(IndexSet(row), false);
    const auto editColor = [&shown] { clickColorPaneButton(*shown, "editColorButton"); };

    struct SpaceCase
    {
        const char *space;
        double component;
    };
    const SpaceCase spaces[] = {{"Linear RGB", 0.2140}, {"sRGB", 0.5}};
    const auto work = [&](bool ok) {
        whenColorDialogShows([&, ok](const ShownColorDialog &dialog) {
            const auto spacePopup = dialog.control<PopUpButton>(QStringLiteral("colorSpacePopup"));
            ASSERT_TRUE(spacePopup);
            EXPECT_EQ(spacePopup->titleOfSelectedItem(), QStringLiteral("sRGB"));
            for (const SpaceCase &c : spaces) {
                SCOPED_TRACE(c.space);
                chooseDialogPopupItem(*spacePopup, QString::fromLatin1(c.space));
                EXPECT_EQ(spacePopup->titleOfSelectedItem(), QString::fromLatin1(c.space));
                EXPECT_EQ(color->colorSpaceModel(), 1);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(color->componentValueAtIndex(i), c.component, 0.002) << i;
                if (QString::fromLatin1(c.space) != QStringLiteral("sRGB")) {
                    EXPECT_FALSE(equalColorSpaces(color->colorSpace(), ColorSpace::sRGB()));
                    dialog.screenshot("color-dialog-space.png");
                }
            }

            // The name follows the values while the switch is on.
            const auto follows =
                dialog.control<Button>(QStringLiteral("nameWithColorValuesButton"));
            ASSERT_TRUE(follows);
            clickDialogSwitch(*follows);
            EXPECT_TRUE(color->colorNameDefinedByColor());
            const auto nameField = dialog.control<TextField>(QStringLiteral("colorNameField"));
            EXPECT_FALSE(nameField->isEnabled()) << "a name made by the values is not typed";
            EXPECT_EQ(nameField->stringValue(), color->name());
            typeIntoDialogField(*dialog.field(1), QStringLiteral("255"));
            EXPECT_EQ(color->name(), color->colorDescription());
            EXPECT_TRUE(color->name().contains(QStringLiteral("100")))
                << color->name().toStdString();
            EXPECT_EQ(nameField->stringValue(), color->name()) << "the field shows the new name";
            dialog.screenshot("color-dialog-name-follows.png");
            clickDialogSwitch(*follows);
            EXPECT_FALSE(color->colorNameDefinedByColor());
            EXPECT_EQ(color->name(), QStringLiteral("Mid Grey"));
            typeIntoDialogField(*dialog.field(2), QStringLiteral("0"));
            EXPECT_NEAR(color->secondComponent(), 0.0, 1e-6);
            EXPECT_EQ(color->name(), QStringLiteral("Mid Grey")) << "the name stays";

            clickColorLabelSlot(dialog, "colorLabelControl", 3);
            EXPECT_EQ(color->colorLabelType(), 3u);

            // Switched to CMYK, the spaces offered are CMYK spaces; a red
            // picked in the well stays a CMYK colour.
            const auto modePopup = dialog.control<PopUpButton>(QStringLiteral("colorModePopup"));
            chooseDialogPopupItem(*modePopup, QStringLiteral("CMYK"));
            ASSERT_EQ(color->colorSpaceModel(), 2);
            EXPECT_EQ(spacePopup->titleOfSelectedItem(), QStringLiteral("Device CMYK"));
            pickColorInWell(dialog, "editColorView", "#ff0000");
            EXPECT_EQ(color->colorSpaceModel(), 2) << "the well keeps the model";
            const auto rgb = colorInSRGB(*color);
            EXPECT_GT(rgb[0], 0.8);
            EXPECT_LT(rgb[1], 0.2);
            EXPECT_LT(rgb[2], 0.2);
            EXPECT_GT(color->secondComponent(), 0.8) << "magenta";
            EXPECT_GT(color->thirdComponent(), 0.8) << "yellow";
            dialog.screenshot(ok ? "color-dialog-well-ok.png" : "color-dialog-well.png");
            clickDialogButton(
                *dialog.control(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton")));
        });
        editColor();
        testsupport::spinEventLoop(60);
    };
    const auto unchanged = [&] {
        EXPECT_TRUE(equalColorSpaces(color->colorSpace(), ColorSpace::sRGB()));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(color->componentValueAtIndex(i), 0.5, 1e-6) << i;
        EXPECT_FALSE(color->colorNameDefinedByColor());
        EXPECT_EQ(color->name(), QStringLiteral("Mid Grey"));
        EXPECT_EQ(color->colorLabelType(), 0u);
    };
    work(false);
    EXPECT_FALSE(Application::sharedApplication()->modalWindow());
    unchanged();
    EXPECT_FALSE(shown->undo()->canUndo()) << "Cancel leaves no step";

    work(true);
    EXPECT_EQ(color->colorSpaceModel(), 2);
    EXPECT_EQ(color->colorLabelType(), 3u);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    unchanged();
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one step";
}

// The gradation dialog's label, and the selected free stop's colour space
// and colour well: each lands on the gradation, Cancel restores it and OK
// makes one undo step. A named stop's colour can be neither respaced nor
// repicked (that would change the document's colour).
TEST(ColorInspector, TheGradationDialogsLabelSpaceAndWellEditTheStop)
{
    const auto shown = openColorInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->shown->document->model();
    const auto manager = shown->colors();
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(model);
    gradation->setName(QStringLiteral("Dawn"));
    ASSERT_GE(gradation->countOfColorRepresentations(), 2);
    const auto firstStop = gradation->colorRepresentations().first();
    const auto freeColor =
        KPLColor::createColorWithNSColor(Color(ColorSpace::sRGB(), {0.5, 0.5, 0.5}, 1.0), model);
    firstStop->setColor(freeColor);
    manager->insertObjectInStylesAtIndex(gradation, 0);
    shown->refresh();
    shown->undo()->removeAllActions();
    const auto stopColor = [&] { return gradation->colorRepresentations().first()->color(); };

    const auto work = [&](bool ok) {
        whenColorDialogShows([&, ok](const ShownColorDialog &dialog) {
            clickColorLabelSlot(dialog, "gradationColorLabelControl", 5);
            EXPECT_EQ(gradation->colorLabelType(), 5u);

            const auto spacePopup =
                dialog.control<PopUpButton>(QStringLiteral("gradationColorSpacePopup"));
            ASSERT_TRUE(spacePopup);
            ASSERT_TRUE(spacePopup->isEnabled()) << "the first stop is selected and free";
            EXPECT_EQ(spacePopup->titleOfSelectedItem(), QStringLiteral("sRGB"));
            chooseDialogPopupItem(*spacePopup, QStringLiteral("Linear RGB"));
            ASSERT_TRUE(stopColor());
            EXPECT_NEAR(stopColor()->firstComponent(), 0.2140, 0.002);
            EXPECT_EQ(spacePopup->titleOfSelectedItem(), QStringLiteral("Linear RGB"));

            // A colour inside the space's gamut comes back as picked.
            pickColorInWell(dialog, "editGradationSelectedColorView", "#4080c0");
            const auto rgb = colorInSRGB(*stopColor());
            EXPECT_NEAR(rgb[0], 64 / 255.0, 0.01);
            EXPECT_NEAR(rgb[1], 128 / 255.0, 0.01);
            EXPECT_NEAR(rgb[2], 192 / 255.0, 0.01);
            EXPECT_FALSE(equalColorSpaces(stopColor()->colorSpace(), ColorSpace::sRGB()))
                << "the picked colour stays in the stop's space";
            dialog.screenshot(ok ? "gradation-dialog-well-ok.png" : "gradation-dialog-well.png");
            clickDialogButton(
                *dialog.control(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton")));
        });
        testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
        chooseFromColorRowMenu(*shown, shown->rowNamed(QStringLiteral("Dawn")),
                               QStringLiteral("Edit"));
        testsupport::spinEventLoop(60);
    };
    const auto unchanged = [&] {
        EXPECT_EQ(gradation->colorLabelType(), 0u);
        ASSERT_TRUE(stopColor());
        EXPECT_TRUE(equalColorSpaces(stopColor()->colorSpace(), ColorSpace::sRGB()));
        EXPECT_NEAR(stopColor()->firstComponent(), 0.5, 1e-6);
        EXPECT_NEAR(stopColor()->thirdComponent(), 0.5, 1e-6);
    };
    work(false);
    unchanged();
    EXPECT_FALSE(shown->undo()->canUndo());
    work(true);
    EXPECT_EQ(gradation->colorLabelType(), 5u);
    EXPECT_NEAR(colorInSRGB(*stopColor())[2], 192 / 255.0, 0.01);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    unchanged();
    EXPECT_FALSE(shown->undo()->canUndo());

    // A named stop: no space and no well to change its document colour.
    const auto cyan = shown->colorNamed(QStringLiteral("Cyan"));
    ASSERT_TRUE(cyan);
    firstStop->setColor(cyan);
    whenColorDialogShows([](const ShownColorDialog &dialog) {
        EXPECT_FALSE(
            dialog.control<PopUpButton>(QStringLiteral("gradationColorSpacePopup"))->isEnabled());
        EXPECT_FALSE(dialog.control<ColorWell>(QStringLiteral("editGradationSelectedColorView"))
                         ->isEnabled());
        clickDialogButton(*dialog.control(QStringLiteral("cancelButton")));
    });
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    chooseFromColorRowMenu(*shown, shown->rowNamed(QStringLiteral("Dawn")), QStringLiteral("Edit"));
    testsupport::spinEventLoop(60);
}
