/*
 * Tests the controller that stands between a shape in the model and the view that shows it.
 * Changes set through the controller have to reach the shape, be undoable and show in the view;
 * flags set on the view have to travel the other way unless the controller is locked. Most tests
 * start from the Shown fixture, which puts a shape into a document model and builds its view tree.
 * The last test drops the document and follows changes of a style or data object to the redraw
 * requests that a document view collects.
 */
#include "TestModel.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLRepresentationControllerUndoables/KPLRepresentationControllerUndoables.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

// A shape in a document model, shown by a view tree of its own.
struct Shown
{
    // Members are initialised in the order of their declaration, and the command entry further
    // down takes its document from this model. The model must therefore stay ahead of it.
    Model model = makeModel();
    std::shared_ptr<TestShape> shape = modeltests::shape({0, 0, 100, 50});
    std::shared_ptr<TestDocumentView> documentView = platform::create<TestDocumentView>();
    KPXAbstractViewPtr view;
    CommandEntry entry{model.document};

    // The view is made last, from a shape that already belongs to the model, so the tests start
    // with both sides connected.
    Shown()
    {
        model.root->addObject(shape);
        view = shape->createViewTreeForDocumentView(documentView);
    }
    KPLRepresentationController &controller() const
    {
        // The cast is unchecked. It relies on the view having been created by a shape's view tree,
        // which gives it a representation controller.
        return *static_cast<KPLRepresentationController *>(view->controller());
    }
    platform::UndoManager &undoManager() const { return *model.document->undoManager(); }
};

} // namespace

TEST(Controller, PassThroughPropertiesChangeTheModelUndoably)
{
    Shown shown;
    KPLRepresentationController &controller = shown.controller();
    struct Case
    {
        const char *key;
        QVariant value;
    } cases[] = {{"hidden", true},
                 {"alpha", 0.5},
                 {"blendMode", 3},
                 {"nonprinting", true},
                 {"isProtected", true},
                 {"outlineIsClippingPathState", false},
                 {"representationFlags", quint64(1024 | 8)}};
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // Read anew for each case. The previous case has been undone by then, so the cases do not
        // build on each other.
        const QVariant before = shown.shape->valueForKey(key);
        // The step makes the change one undoable unit, and returning true reports success. The key
        // goes through the controller, not straight to the shape.
        ASSERT_TRUE(shown.entry.step([&](platform::Error *) {
            controller.setValueForKey(c.value, key);
            return true;
        })) << c.key;
        // Shape and controller are both asked, because a value kept in the controller alone would
        // satisfy the second check but not the first.
        EXPECT_EQ(shown.shape->valueForKey(key), c.value) << c.key;
        EXPECT_EQ(controller.valueForKey(key), c.value) << c.key;
        EXPECT_EQ(shown.undoManager().undoActionName(), QStringLiteral("Property")) << c.key;
        shown.undoManager().undo();
        EXPECT_EQ(shown.shape->valueForKey(key), before) << c.key;
    }

    // The view follows the model's hidden flag; a prefix set through the
    // controller moves the shape.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo({30, 40});
    // Both changes share one step. The hidden flag is then read from the view and the position
    // from shape and view, so each is followed through to the far side.
    shown.entry.step([&](platform::Error *) {
        controller.setHidden(true);
        controller.setTransformPrefix(prefix);
        return true;
    });
    EXPECT_TRUE(shown.view->isHidden());
    EXPECT_EQ(shown.shape->currentPosition(), platform::Point(30, 40));
    EXPECT_EQ(shown.view->transformPrefix()->translation(), platform::Point(30, 40));

    // Without a representation nothing happens.
    auto bare = platform::create<KPLRepresentationController>();
    // This controller was not given a representation: the setter has nowhere to pass the value and
    // the getters fall back to false and 0.
    bare->setHidden(true);
    EXPECT_FALSE(bare->isHidden());
    EXPECT_EQ(bare->representationFlags(), 0u);
}

TEST(Controller, UndoableOperationsSwapValuesAndKeepTheirName)
{
    Shown shown;
    platform::UndoManager &undo = shown.undoManager();
    const void *document = shown.model.document.get();
    namespace Ops = KPLRepresentationControllerUndoables;

    // Equal values register nothing.
    undo.beginUndoGrouping();
    // The new value comes first and the old one second. Here the two are equal, so there is
    // nothing to swap back.
    Ops::setPathBounds(undo, document, shown.shape, {0, 0, 100, 50}, {0, 0, 100, 50},
                       KPLTransformMode::Keep);
    Ops::setRepresentationFlags(undo, document, shown.shape, 1024, 1024);
    Ops::changeRepresentationFlag(undo, document, shown.shape, 16, false, false);
    undo.endUndoGrouping();
    // Opening and closing a group is not enough to offer an undo; an operation has to be
    // registered inside it.
    EXPECT_FALSE(undo.canUndo());

    // The bounds, the flag and the prefix form one group, so a single undo takes back all three.
    undo.beginUndoGrouping();
    Ops::setPathBounds(undo, document, shown.shape, {0, 0, 200, 80}, {0, 0, 100, 50},
                       KPLTransformMode::Keep);
    Ops::changeRepresentationFlag(undo, document, shown.shape, KPLRepresentationNonprinting, true,
                                  false);
    auto moved = VRNTransformPrefix::prefix();
    moved->translateTo({5, 6});
    // The old prefix is read from the shape at the moment of the call, since it is what undo has
    // to restore.
    Ops::setTransformPrefix(undo, document, shown.shape, moved, shown.shape->transformPrefix(),
                            KPLTransformMode::Carry);
    // Set while the group is open, so the name belongs to this group and follows it to the redo
    // side.
    undo.setActionName(QStringLiteral("Reshape"));
    undo.endUndoGrouping();
    EXPECT_EQ(shown.shape->pathBounds(), platform::Rect(0, 0, 200, 80));
    EXPECT_TRUE(shown.shape->nonprinting());
    EXPECT_EQ(shown.view->pathBounds(), platform::Rect(0, 0, 200, 80));

    // Undoing must register the redo and redoing the next undo. The second round runs on
    // operations registered by the first, so one that swapped its values wrongly or lost the name
    // would show there.
    for (int round = 0; round < 2; ++round) {
        undo.undo();
        EXPECT_EQ(shown.shape->pathBounds(), platform::Rect(0, 0, 100, 50));
        EXPECT_FALSE(shown.shape->nonprinting());
        EXPECT_EQ(shown.shape->currentPosition(), platform::Point(0, 0));
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Reshape"));
        undo.redo();
        EXPECT_EQ(shown.shape->pathBounds(), platform::Rect(0, 0, 200, 80));
        EXPECT_TRUE(shown.shape->nonprinting());
        EXPECT_EQ(shown.shape->currentPosition(), platform::Point(5, 6));
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Reshape"));
    }
}

TEST(Controller, ContentEditingTypesAndFlagsOfTheView)
{
    Shown shown;
    KPLRepresentationController &controller = shown.controller();
    auto *view = static_cast<KPLRepresentationView *>(shown.view.get());

    // A controller that allows opening, on a protected view, still may not.
    class OpeningController : public KPLRepresentationController
    {
    public:
        bool allowOpenForContentEditing() const override { return true; }
    };
    EXPECT_FALSE(view->allowOpenForContentEditing());
    auto opening = std::make_shared<OpeningController>();
    opening->initForRepresentation(shape({0, 0, 10, 10}));
    auto openable = platform::create<KPLRepresentationView>();
    openable->setController(opening);
    EXPECT_TRUE(openable->allowOpenForContentEditing());
    // The controller still allows opening. The answer changes through the view's flag alone.
    openable->changeViewFlag(KPXViewProtected, true);
    EXPECT_FALSE(openable->allowOpenForContentEditing());

    // Represented-data types are matched by identity.
    auto group = shape({0, 0, 10, 10});
    auto member = shape({0, 0, 5, 5});
    group->addSubRepresentation(member);
    // Two type objects that are equal in content but distinct. The member's data gets the first,
    // so a search with the second must come back empty.
    const auto [type, twin] = equalTypeTwins();
    auto data = platform::create<TestFrame>();
    data->setObjectType(type);
    member->setData(data);
    const auto tree = group->createViewTreeForDocumentView(shown.documentView);
    auto *groupView = static_cast<KPLRepresentationView *>(tree.get());
    EXPECT_EQ(groupView->subviewsWithRepresentedDataOfType(type.get()).size(), 1);
    EXPECT_TRUE(groupView->subviewsWithRepresentedDataOfType(twin.get()).isEmpty());

    // Controller flags announce a change only when one happens.
    EXPECT_TRUE(controller.checkRepresentationControllerFlag(1));
    // Flag 1 is already set, so this changes nothing; adding 4 then gives 1 + 4 = 5. A mask of 0
    // names no bit and leaves the 5 as it is.
    controller.changeRepresentationControllerFlag(1, true);
    controller.changeRepresentationControllerFlag(4, true);
    EXPECT_EQ(controller.representationControllerFlags(), 5u);
    controller.changeRepresentationControllerFlag(0, false);
    EXPECT_EQ(controller.representationControllerFlags(), 5u);

    // A locked controller passes nothing between view and model.
    controller.setLocked(true);
    // The view does change here, but the lock keeps the flag from being passed on to the shape.
    view->setHidden(true);
    EXPECT_FALSE(shown.shape->isHidden());
    controller.setLocked(false);
    // Unlocking first lets the flags through again: protection set on the view arrives at the
    // shape.
    view->setViewFlags(view->viewFlags() | KPXViewProtected | KPXViewSelected);
    EXPECT_TRUE(shown.shape->isProtected());
    EXPECT_EQ(shown.shape->representationFlags() & 4, 0u);

    // Without a controller a representation view cannot tell its extent.
    auto orphan = platform::create<KPLRepresentationView>();
    EXPECT_THROW(orphan->recalcBoundsOversize(), platform::Exception);
}

namespace {

// A shape whose drawn extent leaves room for its shadow.
class ShadowedShape : public TestShape
{
    PLATFORM_OBJECT(ShadowedShape, TestShape)
    platform::Rect boundsOversize() const override
    {
        // The cast gives null when no shadow is set or the style is of another kind, and the
        // extent is then the plain bounds.
        const auto shadow = std::dynamic_pointer_cast<KPLShadow>(shadowStyle());
        const double room = shadow ? shadow->extraSpace() : 0;
        // A negative inset grows the rectangle. With a room of 2, bounds of 0, 0, 100, 50 become
        // -2, -2, 104, 54.
        return m_bounds.insetBy(-room, -room);
    }
};
PLATFORM_DEFINE_CLASS(ShadowedShape, [](platform::Class &) {})

} // namespace

TEST(Controller, StyleChangesRedrawTheOldAndNewExtentOtherDataTheView)
{
    auto shown = platform::create<ShadowedShape>();
    shown->setBounds({0, 0, 100, 50}, KPLTransformMode::Keep);
    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    ASSERT_NE(shadow->shadowFillStyle(), nullptr);
    // Without an offset the shadow spreads evenly, so the expected rectangles grow by the blur
    // radius on each side.
    shadow->setShadowOffsetX(0);
    shadow->setShadowOffsetY(0);
    shadow->setBlurRadius(2);
    // Set before the view tree is built, so the view starts with the shadow included in its
    // extent.
    shown->setShadowStyle(shadow);
    auto frame = platform::create<TestFrame>();
    shown->setData(frame);
    auto documentView = platform::create<TestDocumentView>();
    const auto view = shown->createViewTreeForDocumentView(documentView);
    ASSERT_EQ(view->editOversize(), platform::Rect(-2, -2, 104, 54));

    // Growing and shrinking the shadow each redraw the larger of the two
    // extents once, so no part of the old shadow stays on screen.
    documentView->requests.clear();
    // The old extent of 104 by 54 lies wholly within the new one of 120 by 70, so the single
    // request equals the new extent.
    shadow->setBlurRadius(10);
    EXPECT_EQ(documentView->requests, QList<platform::Rect>({{-10, -10, 120, 70}}));
    documentView->requests.clear();
    // Now the old extent is the larger. Asking for the new one alone would leave the outer part of
    // the old shadow drawn.
    shadow->setBlurRadius(1);
    EXPECT_EQ(documentView->requests, QList<platform::Rect>({{-10, -10, 120, 70}}));
    EXPECT_EQ(view->editOversize(), platform::Rect(-1, -1, 102, 52));

    // Any other data object: the view as it stands now.
    documentView->requests.clear();
    // The frame is the shape's data and does not alter its extent, so there is no old extent to
    // cover and the current one, 102 by 52, is enough.
    frame->informOwnersAboutChange();
    EXPECT_EQ(documentView->requests, QList<platform::Rect>({{-1, -1, 102, 52}}));
}
