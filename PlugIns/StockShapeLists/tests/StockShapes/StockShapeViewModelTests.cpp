// The parameter view models of the parametric stock shapes, reached as the
// core reaches them (the creator by name, properties by key): typed reads of
// the parameters, unit changes that keep the drawn shape, and writes that
// are one undoable command each.

#include "StockShapesPlugIn.h"

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "EditModes/VRNShapeEditor/VRNShapeEditorViewController.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Documents/ViewController.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stockshapetests;
using namespace coretests;

namespace {

// Every test gets its own fixture object and with it a fresh document, so undo counts begin at
// zero. Edits go through step or set, are checked in the view model and in the shape's attributes,
// and are counted by undoSteps at the end.
class StockShapeViewModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so the tests can rely on
        // the plug-in and the document being there.
        ASSERT_TRUE(loadStockShapesPlugIn());
        document = domains.makeDocument();
        ASSERT_TRUE(document);
    }

    // Gives null when the creator has no view model for the shape or one of another kind. The
    // shape itself is dereferenced and must not be null.
    std::shared_ptr<VRNKPLVectorShapeViewModel> viewModelOf(const KPLVectorShapePtr &shape) const
    {
        return std::dynamic_pointer_cast<VRNKPLVectorShapeViewModel>(
            stockCreator()->vectorShapeViewModelForShape(*shape));
    }
    // One undo step around the work.
    void step(const std::function<void()> &work) const
    {
        // The work returns nothing, so the callback answers true every time and leaves the error
        // alone.
        TestDomainScope::step(document, [&](platform::Error *) {
            work();
            return true;
        });
    }
    // Writes by key inside a step of its own, so two calls that both change something count as two
    // undo steps.
    void set(VRNKPLVectorShapeViewModel &viewModel, const char *key, const QVariant &value) const
    {
        step([&] { viewModel.setValueForKey(value, QString::fromLatin1(key)); });
    }
    static double number(const VRNKPLVectorShapeViewModel &viewModel, const char *key)
    {
        return viewModel.valueForKey(QString::fromLatin1(key)).toDouble();
    }
    // Reads the stored value from the shape itself, past the view model's conversions. A missing
    // key gives an invalid QVariant, which reads as 0 or false, so a check against 0 alone does
    // not prove that the key exists.
    static QVariant attribute(const KPLVectorShapePtr &shape, const char *key)
    {
        return shape->shapeCreatorAttributes().value(QString::fromLatin1(key));
    }
    // Undoes until nothing is left and then redoes the same number of steps, so the shapes are
    // back in their edited state and a test can go on. The count covers the document's whole undo
    // history, not just what came after the previous call.
    int undoSteps() const
    {
        int steps = 0;
        const auto undo = document->undoManager();
        while (undo->canUndo()) {
            undo->undo();
            ++steps;
        }
        for (int i = 0; i < steps; ++i)
            undo->redo();
        return steps;
    }

    TestDomainScope domains;
    VRNDocumentPtr document;
};

struct ViewModelClassCase
{
    quint64 identifier;
    const char *className;
};

// The first three keys are properties of the view model; valueAttribute names the entry in the
// shape's creator attributes where the length is stored.
struct ZeroSizeLengthCase
{
    quint64 identifier;
    const char *typeKey, *percentKey, *pointsKey, *valueAttribute;
};

} // namespace

TEST_F(StockShapeViewModels, EachParametricShapeGetsItsOwnViewModelClass)
{
    const ViewModelClassCase cases[] = {
        {100, "DGVRoundedRectViewModel"},       {101, "DGVArcViewModel"},
        {102, "DGVFlattenRectViewModel"},       {103, "DGVCornerViewModel"},
        {104, "DGVRoundedCornerViewModel"},     {105, "DGVDoubleCircleViewModel"},
        {106, "DGVDoubleRectViewModel"},        {107, "DGVDoubleTriangleViewModel"},
        {108, "DGVMultiCorneredViewModel"},     {109, "DGVStarViewModel"},
        {900, "DGVArcLineViewModel"},           {901, "DGVMultiLineViewModel"},
        {902, "DGVVariableEdgedLineViewModel"},
    };
    for (const ViewModelClassCase &c : cases) {
        const auto shape = stockShape(c.identifier, {100, 50});
        const auto viewModel = viewModelOf(shape);
        ASSERT_TRUE(viewModel) << c.identifier;
        EXPECT_EQ(viewModel->className(), QString::fromLatin1(c.className));
        EXPECT_EQ(viewModel->vectorShape(), shape);
        // The same editor serves every shape of an identifier.
        const auto editor = stockCreator()->editorViewControllerForShape(*shape);
        EXPECT_TRUE(dynamic_cast<VRNShapeEditorViewController *>(editor.get())) << c.identifier;
        EXPECT_EQ(editor, stockCreator()->editorViewControllerForShape(
                              *stockShape(c.identifier, {30, 30})));
    }
    // The runtime classes form a chain: the view model of 900 derives from that of 101, which
    // derives from the core's plain one. Code that handles the arc's view model therefore meets
    // the arc line's as well.
    EXPECT_EQ(viewModelOf(stockShape(101, {1, 1}))->objectClass().superclass()->name(),
              QStringLiteral("VRNKPLVectorShapeViewModel"));
    EXPECT_EQ(viewModelOf(stockShape(900, {1, 1}))->objectClass().superclass()->name(),
              QStringLiteral("DGVArcViewModel"));
}

TEST_F(StockShapeViewModels, AUnitChangeKeepsTheDrawnShapeAndIsOneCommand)
{
    const auto shape = stockShape(106, {200, 100});
    const auto viewModel = viewModelOf(shape);
    // Type 1 is percent and type 0 is points. The view model gives percent as a fraction while the
    // attribute holds the full number, so 0.25 here is stored as 25. Each inset is taken of its
    // own side: 0.25 * 200 = 50 across and 0.25 * 100 = 25 down.
    EXPECT_EQ(number(*viewModel, "xInsetType"), 1);
    EXPECT_DOUBLE_EQ(number(*viewModel, "xInsetInPercent"), 0.25);
    EXPECT_DOUBLE_EQ(number(*viewModel, "xInsetInPoints"), 50);
    EXPECT_DOUBLE_EQ(number(*viewModel, "yInsetInPoints"), 25);
    const platform::BezierPath drawn = shape->bezierPath();

    set(*viewModel, "xInsetType", 0);
    EXPECT_EQ(attribute(shape, "XInsetType").toUInt(), 0u);
    // Switching to points stores the length the percentage stood for, 50, and the fraction is then
    // worked back as 50 / 200 = 0.25. The outline can only stay the same if type and value change
    // together.
    EXPECT_DOUBLE_EQ(attribute(shape, "XInsetValue").toDouble(), 50);
    EXPECT_DOUBLE_EQ(number(*viewModel, "xInsetInPercent"), 0.25);
    EXPECT_EQ(shape->bezierPath(), drawn);
    // The current unit again changes nothing and makes no command.
    set(*viewModel, "xInsetType", 0);
    EXPECT_EQ(undoSteps(), 1);
    set(*viewModel, "xInsetType", 1);
    EXPECT_DOUBLE_EQ(attribute(shape, "XInsetValue").toDouble(), 25);

    // A value in the unit of the type; a value in the other unit is a
    // programming error.
    set(*viewModel, "xInsetInPercent", 0.4);
    // The type is percent again, so the fraction 0.4 is stored as 40. On a width of 200 the inset
    // grows from 50 to 80 points, and the path has to differ.
    EXPECT_DOUBLE_EQ(attribute(shape, "XInsetValue").toDouble(), 40);
    EXPECT_NE(shape->bezierPath(), drawn);
    // The type is still percent, so a write in points has to throw before it stores anything; the
    // attribute is still 40 afterwards.
    try {
        viewModel->setValueForKey(12.0, QStringLiteral("xInsetInPoints"));
        ADD_FAILURE() << "no assertion";
    } catch (const platform::AssertionFailure &failure) {
        EXPECT_EQ(failure.reason(), QStringLiteral("Invalid parameter not satisfying: [self "
                                                   "xInsetType] == ShapeParameterTypePt"));
    }
    EXPECT_DOUBLE_EQ(attribute(shape, "XInsetValue").toDouble(), 40);
    // The three steps are the switch to points, the switch back and the write of 0.4. Neither the
    // repeated unit nor the refused write counts.
    EXPECT_EQ(undoSteps(), 3);
}

TEST_F(StockShapeViewModels, RingsAnglesCountsAndFractionsReadAndStoreTheirKinds)
{
    // The ring's thickness in points is taken of the smaller side.
    const auto ring = stockShape(105, {100, 50});
    const auto ringModel = viewModelOf(ring);
    EXPECT_DOUBLE_EQ(number(*ringModel, "insetInPoints"), 10);
    // Angles read as whole degrees; the shape keeps what was stored.
    QVariantMap attributes = ring->shapeCreatorAttributes();
    // The whole attribute map is copied, changed in one entry and set again, so the other
    // parameters keep their values. This way a fraction of a degree gets into the shape: 90.7 then
    // reads as 90, cut off and not rounded to 91.
    attributes.insert(QStringLiteral("StartAngle"), 90.7);
    step([&] { ringModel->setShapeCreatorAttributes(attributes); });
    EXPECT_EQ(number(*ringModel, "startAngle"), 90);
    EXPECT_DOUBLE_EQ(attribute(ring, "StartAngle").toDouble(), 90.7);
    set(*ringModel, "endAngle", 180.0);
    EXPECT_DOUBLE_EQ(attribute(ring, "EndAngle").toDouble(), 180);

    const auto star = stockShape(109, {100, 100});
    const auto starModel = viewModelOf(star);
    EXPECT_DOUBLE_EQ(number(*starModel, "interiorRadiusInPercent"), 0.5);
    set(*starModel, "interiorRadiusInPercent", 0.75);
    EXPECT_DOUBLE_EQ(attribute(star, "InteriorRadiusInPercent").toDouble(), 75);
    set(*starModel, "numberOfRays", 7);
    EXPECT_EQ(number(*starModel, "numberOfRays"), 7);

    const auto lines = stockShape(901, {100, 100});
    const auto linesModel = viewModelOf(lines);
    EXPECT_EQ(number(*linesModel, "numberOfLines"), 3);
    set(*linesModel, "numberOfLines", 5);
    set(*linesModel, "altDirection", true);
    // Property keys and attribute names differ here: numberOfLines is stored as LineNumber and
    // altDirection as AltDir.
    EXPECT_EQ(attribute(lines, "LineNumber").toUInt(), 5u);
    EXPECT_TRUE(attribute(lines, "AltDir").toBool());
    EXPECT_TRUE(linesModel->valueForKey(QStringLiteral("altDirection")).toBool());

    const auto corner = stockShape(104, {40, 40});
    const auto cornerModel = viewModelOf(corner);
    EXPECT_TRUE(cornerModel->valueForKey(QStringLiteral("isConvex")).toBool());
    // Taken before the write, as the flag has to change the outline and not just the stored value.
    const platform::BezierPath convex = corner->bezierPath();
    set(*cornerModel, "isConvex", false);
    EXPECT_NE(corner->bezierPath(), convex);
    // Two steps for the ring, two for the star, two for the lines and one for the corner make
    // seven. They are spread over four shapes but land in the same document's undo manager.
    EXPECT_EQ(undoSteps(), 7);
}

TEST_F(StockShapeViewModels, TheFrameControllerKeepsTheCreatorsViewModelWhileTheShapeIsManaged)
{
    const auto shape = stockShape(109, {80, 80});
    const auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        shape, VRNTransformPrefix::prefix(), document->model());
    // No document view is passed; the view tree alone is enough to reach the shape's controller.
    const auto view = frame->createViewTreeForDocumentView(nullptr);
    auto *controller = dynamic_cast<KPLShapeRepresentationController *>(view->controller());
    ASSERT_TRUE(controller);
    const auto viewModel = controller->shapeViewModel();
    ASSERT_TRUE(viewModel);
    EXPECT_EQ(viewModel->className(), QStringLiteral("DGVStarViewModel"));
    // Asking again gives the same object, so the controller keeps its view model instead of making
    // a new one per call. Reading it by key has to hand out that same object.
    EXPECT_EQ(controller->shapeViewModel(), viewModel);
    EXPECT_EQ(
        platform::objectFromVariant(controller->valueForKey(QStringLiteral("shapeViewModel"))),
        viewModel);
    // A plain path gets the plain view model.
    shape->convertToUnmanaged();
    // The same controller is asked again, so the star's view model it kept must give way once the
    // shape is no longer managed.
    EXPECT_EQ(controller->shapeViewModel()->className(),
              QStringLiteral("VRNKPLVectorShapeViewModel"));
}

TEST_F(StockShapeViewModels, ResetGivesEveryEditedShapeItsDefaultsForItsBounds)
{
    // The bounds differ on purpose, and only the second shape is edited beforehand. After the
    // reset both must have five rays and an interior radius of 50.
    const auto first = stockShape(109, {60, 60});
    const auto second = stockShape(109, {90, 40});
    const auto secondModel = viewModelOf(second);
    set(*secondModel, "numberOfRays", 7);
    set(*secondModel, "interiorRadiusInPercent", 0.3);
    const auto editor = std::dynamic_pointer_cast<platform::ViewController>(
        stockCreator()->editorViewControllerForShape(*first));
    ASSERT_TRUE(editor);
    // The editor was fetched with the first shape but works on whatever view models it is given,
    // so one reset reaches both shapes.
    editor->setRepresentedObject(
        QVariantList{platform::toVariant(viewModelOf(first)), platform::toVariant(secondModel)});
    // The cast is to a reference, so an editor of another kind would throw std::bad_cast instead
    // of passing on a null pointer.
    step([&] { dynamic_cast<VRNShapeEditorViewController &>(*editor).resetToDefaults(nullptr); });
    for (const auto &shape : {first, second}) {
        EXPECT_EQ(attribute(shape, "NumberOfRays").toUInt(), 5u);
        EXPECT_DOUBLE_EQ(attribute(shape, "InteriorRadiusInPercent").toDouble(), 50);
    }

    // A quarter arc of 50 x 50 (radius 50) becomes the whole ellipse of
    // radius 25 around its origin.
    const auto arc = stockShape(101, {100, 100});
    const auto arcModel = viewModelOf(arc);
    set(*arcModel, "endAngle", 90.0);
    const auto arcEditor = std::dynamic_pointer_cast<platform::ViewController>(
        stockCreator()->editorViewControllerForShape(*arc));
    arcEditor->setRepresentedObject(QVariantList{platform::toVariant(arcModel)});
    step(
        [&] { dynamic_cast<VRNShapeEditorViewController &>(*arcEditor).resetToDefaults(nullptr); });
    EXPECT_DOUBLE_EQ(attribute(arc, "EndAngle").toDouble(), 360);
    const platform::Rect bounds = arc->bezierPath().bounds();
    // The new size comes from the quarter arc's 50 by 50 bounds and not from the 100 by 100 the
    // shape was made with: a radius of 50 / 2 = 25 gives a width of 2 * 25 = 50. The middle at 0,
    // 0 shows that the centre stayed at the origin.
    EXPECT_NEAR(bounds.size.width, 50, 1e-6);
    EXPECT_NEAR(bounds.midX(), 0, 1e-6);
    EXPECT_NEAR(bounds.midY(), 0, 1e-6);
    // The creator hands out the same editor for an identifier again, so the editors outlive this
    // test. Clearing them releases the view models before the fixture's document goes.
    editor->setRepresentedObject(QVariant());
    arcEditor->setRepresentedObject(QVariant());
}

// A shape without width or height reads its lengths and switches their
// units with finite numbers: a length in percent of nothing is nothing.
TEST_F(StockShapeViewModels, LengthsOfShapesWithoutSizeStayFinite)
{
    // One case for each length tried, with two insets measured along different kinds of shape, a
    // corner radius and a line inset. A further length needs its three property keys and its
    // attribute name here.
    const ZeroSizeLengthCase cases[] = {
        {106, "xInsetType", "xInsetInPercent", "xInsetInPoints", "XInsetValue"},
        {105, "insetType", "insetInPercent", "insetInPoints", "InsetValue"},
        {100, "cornerRadiusType", "cornerRadiusInPercent", "cornerRadiusInPoints", "RadiusValue"},
        {102, "lineInsetType", "lineInsetInPercent", "lineInsetInPoints", "InsetLineValue"},
        {902, "insetType", "insetInPercent", "insetInPoints", "InsetValue"},
    };
    for (const ZeroSizeLengthCase &c : cases)
        for (const platform::Size &size :
             {platform::Size{0, 0}, platform::Size{100, 0}, platform::Size{0, 50}}) {
            SCOPED_TRACE(std::to_string(c.identifier) + " at " + std::to_string(size.width) +
                         " x " + std::to_string(size.height));
            const auto shape = stockShape(c.identifier, size);
            const auto viewModel = viewModelOf(shape);
            ASSERT_TRUE(viewModel);
            // Points come first and percent second, so the last switch has to turn points back
            // into a share of the side. With a side of 0 a plain division would be 0 / 0, which is
            // not a number. Both readings are checked in either unit, since one of them is always
            // converted.
            for (const int unit : {0, 1}) {
                set(*viewModel, c.typeKey, unit);
                EXPECT_EQ(number(*viewModel, c.typeKey), unit);
                EXPECT_TRUE(std::isfinite(number(*viewModel, c.percentKey)));
                EXPECT_TRUE(std::isfinite(number(*viewModel, c.pointsKey)));
                EXPECT_TRUE(std::isfinite(attribute(shape, c.valueAttribute).toDouble()));
                // A bad parameter could also show up only in the outline, so each point of the
                // path is checked as well.
                for (const platform::Point &p : shape->bezierPath().points())
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            }
        }
}
