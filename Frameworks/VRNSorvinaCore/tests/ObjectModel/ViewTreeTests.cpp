/*
 * Exercises a tree of views through editing, drawing, hit testing, coordinate conversion and event
 * routing, mostly without a real window. Views hang below a root tied to a test document view,
 * which records redisplay requests, selection changes and presented errors for the checks to read.
 * Representations come in where views are generated from a model and have to stay in step with it.
 * Drawing goes into an image or a PDF under a pushed drawing context, and the result is read after
 * that context is gone. Grabpoint controllers and the sheet and page container classes are
 * registered globally, so tests that set them also take them back.
 */
#include "TestModel.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

// Fills its path bounds in black at the opacity the pipeline hands down.
class FillView : public KPXAbstractView
{
    PLATFORM_OBJECT(FillView, KPXAbstractView)
    static inline int drawn = 0;
    void drawRect(const platform::Rect &, quint64, int phase) override
    {
        // A display pass may call in several phases. Counting phase 0 alone makes drawn go up by
        // one per view and pass, which is what the tests compare.
        if (phase != 0)
            return;
        // The counter is static and shared by the instances, so a test has to reset it before the
        // pass it wants to count.
        ++drawn;
        platform::GraphicsContext *gc = platform::GraphicsContext::current();
        // The opacity is read from the current VRNContext, where the display code leaves it under
        // "alpha". Without a context, or without that key, the QVariant is invalid and the fill is
        // opaque.
        const QVariant alpha =
            VRNContext::currentContext()
                ? VRNContext::currentContext()->stateForKey(QStringLiteral("alpha"))
                : QVariant();
        // The value is set as it stands, not multiplied here. A view at 0.5 inside another at 0.5
        // can come out at 0.25 only if the pipeline has already combined the two.
        gc->setAlpha(alpha.isValid() ? alpha.toDouble() : 1.0);
        gc->setFillColor(platform::Color::deviceRGB(0, 0, 0, 1));
        gc->fillRect(pathBounds());
    }
};
PLATFORM_DEFINE_CLASS(FillView, [](platform::Class &) {})

template <typename T = KPXAbstractView> std::shared_ptr<T> view(const platform::Rect &rect)
{
    // The rectangle is in the superview's coordinates. The view gets path bounds centred on its
    // own origin and a transform that moves them into place: {50, 50, 100, 100} becomes path
    // bounds (-50, -50, 100, 100) at (100, 100). Many numbers below depend on this.
    return KPXAbstractView::viewWithRect<T>(rect);
}

// A 100 x 100 page view at the origin with one document view.
struct Tree
{
    std::shared_ptr<TestDocumentView> documentView = platform::create<TestDocumentView>();
    std::shared_ptr<KPXAbstractView> root = view({0, 0, 100, 100});
    // Tying the root to the document view is what makes edits below it show up in
    // documentView->requests. The root's own placement does not enter document coordinates, so the
    // document coordinates in these tests equal the root's path coordinates.
    Tree() { root->setDocumentView(documentView); }
};

// Scope guard that makes a fresh VRNContext current for one display pass and restores the former
// state on exit. Declare it before the graphics context and its scope: locals die in reverse
// order, so the drawing state then outlives the code that draws with it.
struct DrawingPass
{
    DrawingPass()
    {
        VRNContext::setCurrentContext(platform::create<VRNContext>(VRNContext::Attributes()));
    }
    ~DrawingPass() { VRNContext::restoreContextStateOfCurrent(); }
};

} // namespace

// Hit testing has to use the turned outline and not its bounding box. The square has a half side
// of 50, so after 45 degrees its corners lie 50 * sqrt(2), about 70.7, from the centre (200, 200)
// along the axes.
TEST(ViewTree, ARotatedViewIsHitInsideItsShapeOnly)
{
    auto root = view({0, 0, 1000, 1000});
    auto rotated = view({150, 150, 100, 100});
    rotated->rotateByAngle(45, {0, 0});
    root->addSubview(rotated);
    // Turns a document point into the root's coordinates. This root has no document view, so the
    // point comes back unchanged.
    const auto local = [&](const platform::Point &p) {
        return root->convertPointFromView(p, nullptr);
    };
    EXPECT_EQ(root->hitTest(local({200, 200})), rotated);
    // 60 to the right of the centre. The unturned square would end at 250, but the turned one
    // reaches about 270.7, so this point hits only because of the rotation.
    EXPECT_EQ(root->hitTest(local({260, 200})), rotated);
    // Inside the rotated view's bounding box, outside the view itself.
    EXPECT_TRUE(rotated->transformedBounds().containsPoint(local({245, 245})));
    // The offsets of 45 and 45 add up to 90, more than the 70.7 the turned square allows, so the
    // hit falls through to the root behind it.
    EXPECT_EQ(root->hitTest(local({245, 245})), root);
    platform::Point relative;
    root->hitTest(local({260, 200}), &relative);
    // The relative point is given in the hit view's own turned coordinates. Rotation keeps
    // lengths, so its distance from the centre is still 60 whichever way the axes point, and the
    // test needs no direction.
    EXPECT_NEAR(std::hypot(relative.x, relative.y), 60, 1e-9);
}

// Between beginEditing and endEditing the changes are collected, and closing the bracket issues a
// single request for the union of the old and the new area.
TEST(ViewTree, ABracketOfChangesRedisplaysOnce)
{
    Tree tree;
    auto child = view({10, 10, 20, 20});
    tree.root->addSubview(child);
    // Clears whatever building the tree asked for, so that the counts below come from the edits
    // alone.
    tree.documentView->requests.clear();

    child->beginEditing();
    child->setAlpha(0.5);
    child->setHidden(true);
    // The view began at x 10 to 30, with its centre at 20. Moved by 5 and with path bounds from
    // -10 to 20, it ends at 15 to 45.
    child->translateRelativeBy({5, 0});
    child->setPathBounds({-10, -10, 30, 20});
    EXPECT_TRUE(tree.documentView->requests.isEmpty());
    child->endEditing();
    // An ASSERT, because first() below must not run on an empty list.
    ASSERT_EQ(tree.documentView->requests.size(), 1);
    // The request covers where the view was and where it is now.
    const platform::Rect area = tree.documentView->requests.first();
    // The union of 10 to 30 and 15 to 45 is 10 to 45. A request for the new place alone would
    // start at 15 and leave the old strip on screen.
    EXPECT_LE(area.minX(), 10);
    EXPECT_GE(area.maxX(), 40);

    // Unchanged values record nothing; an edit without display asks nothing.
    tree.documentView->requests.clear();
    // Alpha is already 0.5 from the bracket above, so the setter finds no change and asks for no
    // redisplay.
    child->setAlpha(0.5);
    // The change to 0.7 is a real one, but a bracket opened this way closes without a request.
    child->beginEditingWithoutNeedingDisplay(true);
    child->setAlpha(0.7);
    child->endEditing();
    EXPECT_TRUE(tree.documentView->requests.isEmpty());
}

// Covers two rules of the display pass: a hidden view takes its whole subtree with it, and a
// nonprinting view appears on a screen context but not on another one.
TEST(ViewTree, HiddenSubtreesAndNonprintingViewsAreLeftOut)
{
    Tree tree;
    // Rectangles in the page view's coordinates, which run from -50 to 50.
    auto hidden = view<FillView>({-50, -50, 50, 50});
    // This view is not hidden itself. It has to stay undrawn because its superview is, which shows
    // up in the drawn count.
    auto underHidden = view<FillView>({0, 0, 10, 10});
    hidden->addSubview(underHidden);
    hidden->setHidden(true);
    auto nonprinting = view<FillView>({0, 0, 50, 50});
    nonprinting->changeViewFlag(KPXViewNonprinting, true);
    tree.root->addSubview(hidden);
    tree.root->addSubview(nonprinting);

    // The same tree is displayed twice, and only the context's screen flag differs between the two
    // rounds.
    for (const bool screen : {true, false}) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before its alpha values can
        // mean anything.
        image.fill(Qt::transparent);
        FillView::drawn = 0;
        {
            // The braces end the pass, the context and the scope before the image is inspected.
            DrawingPass pass;
            platform::CairoContext context(image, 1.0, false, screen);
            platform::GraphicsContextScope scope(context);
            tree.root->displayRect({}, 0);
        }
        // On screen the one view drawn is the nonprinting one. Off screen nothing is left, since
        // both the hidden view and its child are skipped in either round.
        EXPECT_EQ(FillView::drawn, screen ? 1 : 0) << screen;
        // y up: the nonprinting view covers the image's top right.
        EXPECT_EQ(qAlpha(image.pixel(75, 25)), screen ? 255 : 0) << screen;
        // The hidden view would cover x 0 to 50 and, with y up, the lower half of the image, so
        // pixel (25, 75) lies in its middle.
        EXPECT_EQ(qAlpha(image.pixel(25, 75)), 0) << screen;
    }
}

// Nested opacities have to reach the leaf as one product, 0.5 * 0.5 = 0.25, both in an image and
// in the graphics state of a PDF.
TEST(ViewTree, OpacitiesMultiplyOnScreenAndInPDF)
{
    Tree tree;
    auto outer = view({-50, -50, 100, 100});
    auto inner = view<FillView>({-50, -50, 100, 100});
    outer->setAlpha(0.5);
    inner->setAlpha(0.5);
    outer->addSubview(inner);
    tree.root->addSubview(outer);

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        DrawingPass pass;
        platform::CairoContext context(image, 1.0, false, true);
        platform::GraphicsContextScope scope(context);
        tree.root->displayRect({}, 0);
    }
    // A quarter of 255 is 63.75, and a pixel holds whole numbers, hence the tolerance of 1.
    EXPECT_NEAR(qAlpha(image.pixel(50, 50)), 0.25 * 255, 1.0);

    QByteArray pdf;
    {
        DrawingPass pass;
        platform::PDFContext::Options options;
        options.writer.deterministic = true;
        // Without compression the PDF's objects stay readable as plain bytes, which the search for
        // "/ca 0.25" below relies on.
        options.writer.compressionLevel = 0;
        platform::PDFContext context(platform::PDFDataConsumer::forData(&pdf), options);
        context.beginPage(platform::Rect(0, 0, 100, 100));
        {
            // The scope ends before close(), so the PDF context is no longer the current one when
            // the document is finished.
            platform::GraphicsContextScope scope(context);
            tree.root->displayRect({}, 0);
        }
        // The byte array can be examined only once the context has closed successfully, so a
        // failure here ends the test.
        ASSERT_TRUE(context.close());
    }
    // In PDF, /ca is the constant opacity for fills. On failure the first 2000 bytes of the
    // document are printed to show what was written instead.
    EXPECT_TRUE(pdf.contains("/ca 0.25")) << pdf.left(2000).toStdString();

    // Read back by a PDF reader: black at a quarter over the white page.
    const QString path = testsupport::saveTemporary(pdf, QStringLiteral("opacities.pdf"));
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    // The skip comes after the byte search and the qpdf check, so those have already run on
    // machines without pdftoppm.
    if (!testsupport::haveProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is needed to render the PDF";
    const QImage rendered = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(rendered.isNull());
    // Black at a quarter over white leaves 255 * (1 - 0.25) = 191.25 as grey. The tolerance of 2
    // leaves room for the renderer's rounding.
    EXPECT_NEAR(qGray(rendered.pixel(50, 50)), 0.75 * 255, 2.0);
}

// Follows a page, a group and a member from the model into their views. Edits on the
// representations have to update the existing views in place, with one redisplay per bracket, and
// some changes on a view have to travel back.
TEST(Triad, ViewsFollowTheirRepresentationsOneRedisplayPerBracket)
{
    auto documentView = platform::create<TestDocumentView>();
    auto page = shape({0, 0, 600, 800});
    auto group = shape({0, 0, 200, 100});
    auto member = shape({10, 10, 50, 20});
    page->addObject(group);
    group->addObject(member);
    // The group is moved before the views exist, so creating the tree has to pick up a transform
    // that is already there.
    group->translateTo({100, 200}, KPLTransformMode::Carry);
    const auto root = page->createViewTreeForDocumentView(documentView);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->subviews().size(), 1);
    // These view pointers are kept for the rest of the test. The later checks therefore prove that
    // the same views were updated, not that new ones replaced them.
    const KPXAbstractViewPtr groupView = root->subviews().first();
    ASSERT_EQ(groupView->subviews().size(), 1);
    const KPXAbstractViewPtr memberView = groupView->subviews().first();
    EXPECT_TRUE(dynamic_cast<KPLRepresentationView *>(memberView.get()));
    // Compares the member's path to the document through the views with its path to the page
    // through the model. The two are computed separately and have to agree, including the group's
    // offset of (100, 200).
    EXPECT_EQ(memberView->toDocTransform(), member->toRepresentationTransform(page.get()));

    // One model edit: one request to redraw.
    documentView->requests.clear();
    // The bracket is opened on the model, yet it also holds back the view's redisplay: three
    // different changes, no request until endEditing.
    group->beginEditing();
    group->translateRelativeBy({15, 0}, KPLTransformMode::Carry);
    group->setPathBounds({0, 0, 220, 100}, KPLTransformMode::Carry);
    group->setNonprinting(true);
    EXPECT_TRUE(documentView->requests.isEmpty());
    group->endEditing();
    EXPECT_EQ(documentView->requests.size(), 1);
    EXPECT_EQ(groupView->pathBounds(), platform::Rect(0, 0, 220, 100));
    EXPECT_TRUE(groupView->checkViewFlag(KPXViewNonprinting));
    // The member itself was not edited. Its transform to the document has to change all the same,
    // because the group above it moved by 15.
    EXPECT_EQ(memberView->toDocTransform(), member->toRepresentationTransform(page.get()));

    // A flag changed on the view reaches the model; selection stays on the view.
    memberView->setHidden(true);
    EXPECT_TRUE(member->isHidden());
    memberView->setSelected(true);
    EXPECT_TRUE(memberView->isSelected());
    // The bit with value 4 in the model's flags stays clear although the view is now selected.
    EXPECT_EQ(member->representationFlags() & 4, 0u);

    // Hidden members are not drawn; a new sub-representation gets its view.
    auto added = shape({0, 0, 10, 10});
    group->addObject(added);
    ASSERT_EQ(groupView->subviews().size(), 2);
    // The image is left uncleared on purpose of the check: just the draw count is read, not the
    // pixels.
    QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
    TestShape::drawn = 0;
    {
        DrawingPass pass;
        platform::CairoContext context(image, 1.0, false, true);
        platform::GraphicsContextScope scope(context);
        root->displayRect({}, 0);
    }
    // There are four shapes in the model, but the member was hidden through its view above, which
    // leaves three.
    EXPECT_EQ(TestShape::drawn, 3); // page, group and the added box
    // Removing the representation also removes its view, so the group is back to the member's view
    // alone.
    group->removeObject(added.get());
    EXPECT_EQ(groupView->subviews().size(), 1);
}

// A cache key is built from the representation stored in the drawing context and from a list of
// criteria packed as 8-byte integers. Malformed criteria raise an exception, while a list that
// asks for nothing gives an empty key.
TEST(DrawingContext, CacheKeysFromTheFrameBeingDrawn)
{
    auto context = VRNKPLViewDrawingContext::contextWithDocumentViewModel(QStringLiteral("model"));
    EXPECT_EQ(context->documentViewModel().toString(), QStringLiteral("model"));
    const QVariant color = QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0));
    // With no further setup, transformColor hands a colour back unchanged.
    EXPECT_EQ(context->transformColor(color), color);

    auto frame = shape({10, 20, 30, 40});
    VRNContext::setCurrentContext(context);
    // The key is computed from the object stored under this state key, so it has to be set before
    // createCacheKeyForCriteria is called.
    context->setObjectToStateForKey(platform::toVariant(frame),
                                    QStringLiteral("FrameRepresentation"));
    // Packs the values one after another in the machine's byte order, 8 bytes each: {3, 2} becomes
    // 16 bytes.
    auto criteria = [](std::initializer_list<quint64> values) {
        QByteArray bytes;
        for (quint64 value : values)
            bytes.append(reinterpret_cast<const char *>(&value), 8);
        return bytes;
    };
    const QByteArray key = context->createCacheKeyForCriteria(criteria({3, 2}));
    // Two criteria give 32 bytes, four doubles. The size is asserted because the memcpy below
    // reads exactly that many.
    ASSERT_EQ(key.size(), 32);
    double values[4];
    // Copied rather than cast, since the byte array's data need not be aligned for double.
    std::memcpy(values, key.constData(), 32);
    // The doubles are the frame's x, y, width and height, in that order.
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(values[3], 40);
    EXPECT_TRUE(context->createCacheKeyForCriteria(criteria({0})).isEmpty());
    // Four bytes are not a whole 8-byte criterion, so the call throws instead of reading past the
    // end.
    EXPECT_THROW(context->createCacheKeyForCriteria(QByteArray(4, 0)), platform::Exception);
    EXPECT_THROW(context->createCacheKeyForCriteria(criteria({quint64(platform::Range::NotFound)})),
                 platform::Exception);
    // Undoes setCurrentContext above, so that later tests do not find this context as the current
    // one.
    VRNContext::restoreContextStateOfCurrent();

    // A rendering context knows the representation of a representation view.
    auto documentView = platform::create<TestDocumentView>();
    const auto tree = frame->createViewTreeForDocumentView(documentView);
    KPLRenderingContext rendering(tree, KPXDrawingOffScreen, 1);
    EXPECT_EQ(rendering.representation(), frame);
    EXPECT_EQ(rendering.shapeRepresentation(), nullptr);
    // A plain view has no representation behind it, and the rendering context reports null for it.
    KPLRenderingContext plain(view({0, 0, 1, 1}), 0, 0);
    EXPECT_EQ(plain.representation(), nullptr);
}

namespace {

// Puts a 7 x 7 handle on each corner of a view's path bounds, and keeps
// them there.
class CornerHandles : public KPXAbstractViewGrabpointController,
                      public std::enable_shared_from_this<CornerHandles>
{
public:
    int updates = 0;
    // One handle kind shared by the four corners. Its default flags, set in the constructor, are
    // Selectable.
    VRNGrabpointPtr kind = VRNGrabpoint::createWithDefaultSize({7, 7});
    CornerHandles() { kind->setDefaultFlags(VRNGrabpointFlag::Selectable); }
    // The order is part of the contract between the two methods below: a handle's index in the
    // view's foreground list picks its corner here. Index 1 is (maxX, minY).
    static QList<platform::Point> corners(const platform::Rect &b)
    {
        return {
            {b.minX(), b.minY()}, {b.maxX(), b.minY()}, {b.maxX(), b.maxY()}, {b.minX(), b.maxY()}};
    }
    // Creates one handle per corner, with the view as its user and this controller as its
    // delegate. The controller has to be owned by a shared_ptr already, since shared_from_this()
    // throws otherwise.
    void addGrabpointsToView(KPXAbstractView &view) override
    {
        for (const platform::Point &corner : corners(view.pathBounds())) {
            auto handle =
                VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(kind, corner);
            handle->setUser(view.shared_from_this());
            handle->setDelegate(shared_from_this());
            view.addForegroundGrabpoint(handle);
        }
    }
    // Moves one handle back to its corner after the bounds have changed. The corner is found by
    // the handle's place in the foreground list, so this holds as long as the four corner handles
    // come first in it.
    void updateGrabpointOfOwner(VRNGrabpointRepresentation &handle,
                                const platform::ObjectPtr &owner) override
    {
        ++updates;
        // The unchecked cast relies on the owner being the view passed to setUser in
        // addGrabpointsToView.
        const auto view = std::static_pointer_cast<KPXAbstractView>(owner);
        const qint64 index = view->indexOfForegroundGrabpoint(&handle);
        // A handle missing from the list gives a negative index, and one added after the corners
        // gives 4 or more. Both are left where they are.
        if (index >= 0 && index < 4)
            handle.setPosition(corners(view->pathBounds()).at(index));
    }
};

// A class of its own gives the tests something to register a grabpoint controller for without
// touching plain views.
class HandleView : public KPXAbstractView
{
    PLATFORM_OBJECT(HandleView, KPXAbstractView)
};
PLATFORM_DEFINE_CLASS(HandleView, [](platform::Class &) {})

} // namespace

// Walks through the edit states and their side effects: opening selects the view and makes
// handles, while closing or deselecting undoes the state, also for the subviews.
TEST(ViewTree, EditStatesSelectOpenAndRecreateHandles)
{
    auto handles = std::make_shared<CornerHandles>();
    KPXGrabpointControllers::registerGrabpointController(HandleView::staticClass(), handles);
    Tree tree;
    auto frame = view<HandleView>({0, 0, 40, 40});
    auto inner = view<HandleView>({0, 0, 10, 10});
    // Edit states are refused for views that cannot be selected, as the plain view further down
    // shows, so both are made selectable first.
    frame->setSelectableForTesting(true);
    inner->setSelectableForTesting(true);
    frame->addSubview(inner);
    tree.root->addSubview(frame);
    EXPECT_EQ(frame->editStateOptions(), 4u);

    // Opening selects the view and makes its handles.
    frame->setEditState(KPXEditState::OpenPath);
    EXPECT_TRUE(frame->isSelected());
    EXPECT_TRUE(frame->isOpen());
    EXPECT_EQ(frame->foregroundGrabpoints().size(), 4);
    EXPECT_GE(tree.documentView->selectionChanges, 1);

    // Inside an open view a subview keeps its own state; closing resets it.
    inner->setEditState(KPXEditState::OpenPath);
    EXPECT_EQ(inner->editState(), KPXEditState::OpenPath);
    // Closing the outer view closes the inner one and deselects it too. A state left on the inner
    // view would belong to a view that can no longer be reached by a hit.
    frame->setEditState(KPXEditState::Closed);
    EXPECT_EQ(inner->editState(), KPXEditState::Closed);
    EXPECT_FALSE(inner->isSelected());

    // Deselecting a view in a non-zero edit state closes it.
    frame->setEditState(KPXEditState::OpenPath);
    frame->setSelected(false);
    EXPECT_EQ(frame->editState(), KPXEditState::Closed);

    // Handles of another kind need a selectable view.
    auto plain = view({0, 0, 5, 5});
    // This view was not made selectable, so the request is dropped without an error and the state
    // stays Closed.
    plain->setEditState(KPXEditState::Path);
    EXPECT_EQ(plain->editState(), KPXEditState::Closed);

    // Hiding affects display alone. The handles are still in the list, and four are found after
    // showing them again.
    frame->hideGrabpoints();
    EXPECT_FALSE(frame->shouldDisplayGrabpoints());
    frame->showGrabpoints();
    EXPECT_TRUE(frame->shouldDisplayGrabpoints());
    EXPECT_EQ(frame->foregroundGrabpoints().size(), 4);
    // The registry is shared by the whole process. Without this call the controller would still
    // serve HandleView in the tests that follow.
    KPXGrabpointControllers::unregisterGrabpointController(handles.get());
}

namespace {

// A view that performs "act:".
class ActingView : public KPXAbstractView
{
    PLATFORM_OBJECT(ActingView, KPXAbstractView)
    int acted = 0;
    void act(platform::Object *) { ++acted; }
};
// Registers the method under its action name, which is how tryToPerform can find it from a string.
PLATFORM_DEFINE_CLASS(ActingView, [](platform::Class &c) {
    c.addAction(QStringLiteral("act:"), &ActingView::act);
})

VRNGrabpointRepresentationPtr handleAt(const platform::Point &position, double size, quint64 flags,
                                       quint64 style = 1)
{
    // Makes a new kind for each handle, so the size, style and flags given for one handle do not
    // carry over to another.
    auto kind = VRNGrabpoint::createWithDefaultSize({size, size});
    kind->setStyle(style);
    kind->setDefaultFlags(flags);
    return VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(kind, position);
}

} // namespace

// A view that cannot perform an action passes it to its next responder, the superview. Errors go
// the same way and end at the document view.
TEST(ViewTree, ActionsAndErrorsTravelUpTheResponderChain)
{
    Tree tree;
    auto top = view<ActingView>({0, 0, 50, 50});
    auto leaf = view({0, 0, 10, 10});
    top->addSubview(leaf);
    tree.root->addSubview(top);
    EXPECT_EQ(leaf->nextResponder(), top);
    // The leaf has no "act:" itself. The call succeeds because top, one step up, performs it, as
    // its counter shows.
    EXPECT_TRUE(leaf->tryToPerform(QStringLiteral("act:"), nullptr));
    EXPECT_EQ(top->acted, 1);
    // No responder up to the root knows this action, so the result is false and nothing is raised.
    EXPECT_FALSE(leaf->tryToPerform(QStringLiteral("nobody:"), nullptr));

    // The root has no next responder: its system view presents the error.
    EXPECT_TRUE(leaf->presentError(
        platform::Error::withDescription(QStringLiteral("test"), 7, QStringLiteral("shown"))));
    ASSERT_EQ(tree.documentView->presented.size(), 1);
    EXPECT_EQ(tree.documentView->presented.first().code(), 7);

    // Taking the view out of the tree also clears its next responder, so an action it could reach
    // before now goes nowhere.
    leaf->removeFromSuperview();
    EXPECT_EQ(leaf->nextResponder(), nullptr);
    EXPECT_FALSE(leaf->tryToPerform(QStringLiteral("act:"), nullptr));
}

// A work area adds margins around the path bounds. They count for the bounds, for the edit
// oversize and for searches by point as long as the work area is valid.
TEST(ViewTree, AWorkAreaWidensBoundsHitsAndSearches)
{
    Tree tree;
    tree.root->setPathBounds({0, 0, 1000, 1000});
    auto framed = KPXAbstractView::viewWithRect<KPXAbstractView>({50, 50, 100, 100});
    // viewWithRect centres the path bounds on the origin. Setting them to start at (0, 0) makes
    // the sums below easy to follow.
    framed->setPathBounds({0, 0, 100, 100});
    tree.root->addSubview(framed);
    framed->setWorkArea({5, 6, 7, 8});
    EXPECT_TRUE(framed->isWorkAreaValid());
    // The rectangle holds four margins, not a place: x and y widen the minimum sides, width and
    // height the maximum sides. The result starts at (-5, -6) and is 5 + 100 + 7 = 112 wide and 6
    // + 100 + 8 = 114 high.
    EXPECT_EQ(framed->boundsWithWorkArea(), platform::Rect(-5, -6, 112, 114));
    EXPECT_TRUE(framed->editOversize().containsRect(framed->boundsWithWorkArea()));

    // A point in the margin is hit through the work area only.
    const platform::Point margin = framed->convertPointToView({-3, 50}, tree.root.get());
    EXPECT_TRUE(
        tree.root->hitViewsOfClass(nullptr, margin, nullptr, KPXSearchDescend).contains(framed));
    framed->setWorkAreaValid(false);
    // Invalidating does more than switch a flag: the margins are reset to an empty rectangle and
    // have to be set again if they are wanted later.
    EXPECT_EQ(framed->workArea(), platform::Rect());
    EXPECT_FALSE(
        tree.root->hitViewsOfClass(nullptr, margin, nullptr, KPXSearchDescend).contains(framed));
}

// Covers how a handle is picked: small ones get a minimum hit size in document units, overlapping
// ones are ranked, and protection or flags can rule a handle out.
TEST(ViewTree, GrabpointsAreHitOverAMinimumSizeByPriorityAndProtection)
{
    Tree tree;
    tree.documentView->pixel = {0.01, 0.01};
    auto scaled = view({0, 0, 100, 100});
    auto prefix = VRNTransformPrefix::prefix();
    // The factor of 2 separates document units from view units, so a check that mixed them up
    // would miss by a clear margin.
    prefix->scaleXBy(2, 2, {0, 0});
    scaled->setTransformPrefix(prefix);
    tree.root->addSubview(scaled);

    // One unit wide on a view scaled by 2: hit over 3 / 2 units around it.
    auto small = handleAt({10, 10}, 1, VRNGrabpointFlag::Selectable);
    scaled->addForegroundGrabpoint(small);
    // A minimum of 3 document units is 1.5 units in this view, 0.75 to either side. The handle at
    // 10 is therefore hit up to 10.75: 10.74 is in and 10.76 is out.
    EXPECT_EQ(scaled->grabpointAtPoint({10.74, 10}), small);
    EXPECT_EQ(scaled->grabpointAtPoint({10.76, 10}), nullptr);
    // Two units wide keeps its own width.
    auto wide = handleAt({40, 10}, 2, VRNGrabpointFlag::Selectable);
    scaled->addForegroundGrabpoint(wide);
    // At 2 units the handle is already wider than the minimum of 1.5. It reaches 1 unit to either
    // side of 40, so the limit is 41.
    EXPECT_EQ(scaled->grabpointAtPoint({40.99, 10}), wide);
    EXPECT_EQ(scaled->grabpointAtPoint({41.01, 10}), nullptr);

    // Of two equal handles the foreground one, then the later one, wins.
    auto below = handleAt({70, 70}, 4, VRNGrabpointFlag::Selectable);
    auto above = handleAt({70, 70}, 4, VRNGrabpointFlag::Selectable);
    auto later = handleAt({70, 70}, 4, VRNGrabpointFlag::Selectable);
    scaled->addBackgroundGrabpoint(below);
    scaled->addForegroundGrabpoint(above);
    // Foreground handles are tried before background ones, although the background one was added
    // first at the same spot.
    EXPECT_EQ(scaled->grabpointAtPoint({70, 70}), above);
    scaled->addForegroundGrabpoint(later);
    // The handle gets its view as user before the bias is asked for, since the bias is expressed
    // in the document coordinates that view maps to.
    later->setUser(scaled);
    platform::Point bias;
    EXPECT_EQ(scaled->grabpointAtPoint({71, 70}, &bias), later);
    // The bias is the handle's position minus the point hit: (70 - 71) * 2 = -2. A drag can add it
    // to keep the handle from jumping to the pointer.
    EXPECT_NEAR(bias.x, -2, 1e-9); // in document coordinates: the scale doubles it
    EXPECT_NEAR(bias.y, 0, 1e-9);

    // On a protected view only handles that may be hit anyway (0x10) are.
    auto fixedHandle = handleAt({20, 80}, 4, 0);
    scaled->addForegroundGrabpoint(fixedHandle);
    // Without flags the handle is still hit here, because this view is not protected. The same
    // handle on the protected view below is not.
    EXPECT_EQ(scaled->grabpointAtPoint({20, 80}), fixedHandle);
    auto guarded = view({0, 0, 100, 100});
    tree.root->addSubview(guarded);
    guarded->setViewFlags(KPXViewProtected);
    auto locked = handleAt({20, 80}, 4, 0);
    auto free = handleAt({60, 80}, 4, VRNGrabpointFlag::Selectable);
    guarded->addForegroundGrabpoint(locked);
    guarded->addForegroundGrabpoint(free);
    EXPECT_EQ(guarded->grabpointAtPoint({20, 80}), nullptr);
    EXPECT_EQ(guarded->grabpointAtPoint({60, 80}), free);
    // Handles that are not drawn are never hit.
    free->changeFlag(VRNGrabpointFlag::NotDrawn, true);
    EXPECT_EQ(guarded->grabpointAtPoint({60, 80}), nullptr);
    // An index past the end gives null instead of failing.
    EXPECT_EQ(guarded->foregroundGrabpointAtIndex(99), nullptr);
}

// Searches through the tree by position, by selection state and with a caller's test, and checks
// which views come back and in which order.
TEST(ViewTree, SearchesByPositionSelectionAndTest)
{
    Tree tree;
    auto band = view({0, 10, 10, 10});
    band->setPathBounds({0, 10, 10, 10});
    // Without a prefix the view's coordinates are its superview's, so the path bounds can be read
    // directly as a place in the root.
    band->setTransformPrefix(nullptr); // spans y in [10, 20)
    tree.root->addSubview(band);
    // With a tolerance of 2 the band from 10 to 20 is found from 8 up to, but not including, 22.
    // That is why 8.0 is found and 22.0 is not.
    for (const auto &[y, found] : {std::pair{8.0, true}, std::pair{21.9, true},
                                   std::pair{22.0, false}, std::pair{7.9, false}})
        EXPECT_EQ(tree.root->subviewsOfKindAtYPos(nullptr, y, 2, 0).contains(band), found) << y;

    // Selected views and views in an edit state, found inside a container
    // that cannot be selected itself.
    auto container = view({0, 0, 100, 100});
    container->setPathBounds({0, 0, 100, 100});
    container->setTransformPrefix(nullptr);
    auto picked = view({0, 0, 10, 10});
    auto editing = view({0, 0, 10, 10});
    auto idle = view({0, 0, 10, 10});
    for (const auto &sub : {picked, editing, idle}) {
        sub->setSelectableForTesting(true);
        container->addSubview(sub);
    }
    tree.root->addSubview(container);
    picked->setSelected(true);
    editing->setEditState(KPXEditState::Path);
    idle->setSelected(false);
    // The result follows the order of the subviews. The idle view is left out, and so is the
    // container itself, although the search had to descend through it.
    EXPECT_EQ(tree.root->subviewsWithSearchFlags(KPXSearchDescend | KPXSearchSelectedOnly),
              QList<KPXAbstractViewPtr>({picked, editing}));
    EXPECT_EQ(container->selectedSubviews(), QList<KPXAbstractViewPtr>({picked, editing}));
    // Selecting one subview deselects its siblings and closes those in an edit state, so editing
    // loses both.
    container->selectOneSubview(picked);
    EXPECT_FALSE(editing->isSelected());
    EXPECT_EQ(editing->editState(), KPXEditState::Closed);
    EXPECT_TRUE(picked->isSelected());

    // A test that stops ends the scan of its own list only.
    QList<KPXAbstractViewPtr> seen;
    const auto found = tree.root->subviewsAtXPos(
        5, 0, KPXSearchDescend, [&](const KPXAbstractViewPtr &candidate, bool &stop) {
            seen.append(candidate);
            // The candidate that sets stop is dropped, even though the test returns true for it.
            // It therefore shows up in seen but not in found.
            stop = candidate == editing;
            return true;
        });
    // The search lists a view before its subviews. Stopping at editing keeps idle, the next one in
    // the container's list, from being tested.
    EXPECT_EQ(found, QList<KPXAbstractViewPtr>({band, container, picked}));
    EXPECT_EQ(seen, QList<KPXAbstractViewPtr>({band, container, picked, editing}));
}

// A selectable view that is closed takes hits meant for its content. Once it is open, the hit goes
// through to the subview.
TEST(ViewTree, HitsStopAtClosedFramesAndEnterOpenOnes)
{
    Tree tree;
    tree.root->setPathBounds({0, 0, 1000, 1000});
    auto frame = view({0, 0, 100, 100});
    auto content = view({0, 0, 100, 100});
    frame->setSelectableForTesting(true);
    frame->addSubview(content);
    tree.root->addSubview(frame);
    EXPECT_EQ(tree.root->hitTest({50, 50}), frame);
    frame->setEditState(KPXEditState::OpenPath);
    // (50, 50) in the root is (0, 0) in the frame, which is the lowest corner of the content's
    // area from 0 to 100 there. Points on the minimum edges count as inside.
    EXPECT_EQ(tree.root->hitTest({50, 50}), content);
    // The search begins at the superview, so the frame is not in its own result.
    EXPECT_EQ(frame->superviewsOfKind(nullptr, KPXSearchDescend),
              QList<KPXAbstractViewPtr>({tree.root}));
    // KPXSearchFirstOnly ends the search at the nearest match, so the root above the frame is not
    // listed.
    EXPECT_EQ(content->superviewsOfKind(nullptr, KPXSearchDescend | KPXSearchFirstOnly),
              QList<KPXAbstractViewPtr>({frame}));
}

// Asking for new handles sets a mark, and the work is done later from the event loop. Until then
// the old handles stay in use.
TEST(ViewTree, GrabpointRecreationIsDeferredToTheEndOfTheTurn)
{
    auto handles = std::make_shared<CornerHandles>();
    KPXGrabpointControllers::registerGrabpointController(HandleView::staticClass(), handles);
    Tree tree;
    auto frame = view<HandleView>({0, 0, 40, 40});
    tree.root->addSubview(frame);
    frame->createGrabpoints();
    // The copied list keeps the old handles alive, which allows looking at them after the view has
    // replaced them.
    const auto first = frame->foregroundGrabpoints();
    ASSERT_EQ(first.size(), 4);
    // Asked for twice in a row. The view ends up with four handles, not eight.
    frame->setNeedsGrabpointRecreation(true);
    frame->setNeedsGrabpointRecreation(true);
    EXPECT_TRUE(frame->needsGrabpointRecreation());
    EXPECT_EQ(frame->foregroundGrabpoints(), first);
    // Runs the event loop until the mark is cleared, since the deferred recreation cannot happen
    // while the test holds the thread.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !frame->needsGrabpointRecreation(); }));
    ASSERT_EQ(frame->foregroundGrabpoints().size(), 4);
    EXPECT_NE(frame->foregroundGrabpoints().first(), first.first());
    EXPECT_EQ(first.first()->user(), nullptr); // the old handles were let go

    // Handles follow the bounds when updated.
    frame->setPathBounds({0, 0, 60, 40});
    // Index 1 is the corner (maxX, minY) in CornerHandles, which the new width moves from (40, 0)
    // to (60, 0).
    EXPECT_EQ(frame->foregroundGrabpointAtIndex(1)->position(), platform::Point(60, 0));
    KPXGrabpointControllers::unregisterGrabpointController(handles.get());
}

// Handles are a screen aid: they are drawn by a separate call, and off screen that call leaves no
// ink. They also extend the area the view needs for editing.
TEST(ViewTree, GrabpointsAreDrawnOnScreenOnlyAndWidenTheEditOversize)
{
    Tree tree;
    tree.root->setPathBounds({0, 0, 200, 200});
    tree.root->setTransformPrefix(nullptr);
    auto frame = view({50, 50, 100, 100}); // path bounds (-50, -50, 100, 100) at (100, 100)
    tree.root->addSubview(frame);
    auto shown = handleAt({-50, -50}, 8, VRNGrabpointFlag::Selectable, 0);
    auto hidden = handleAt({50, 50}, 8, VRNGrabpointFlag::Selectable | VRNGrabpointFlag::Hidden, 0);
    auto unbounded = handleAt({50, -50}, 40, VRNGrabpointFlag::NotDrawn, 0);
    for (const auto &handle : {shown, hidden, unbounded}) {
        // Setting the user ties the handle to the frame whose coordinates its position is given
        // in.
        handle->setUser(frame);
        frame->addForegroundGrabpoint(handle);
    }
    // Handles below the view widen it as those above do.
    auto below = handleAt({-70, 0}, 8, VRNGrabpointFlag::Selectable, 0);
    below->setUser(frame);
    frame->addBackgroundGrabpoint(below);
    // Hidden handles still widen the extent; handles with flag 4 do not.
    const platform::Rect extent = frame->editOversize();
    // The hidden handle at 50 is 8 wide and reaches 54. The NotDrawn one is 40 wide and would
    // reach 70, so a limit below 60 shows it was not counted.
    EXPECT_GT(extent.maxX(), 50);
    EXPECT_LT(extent.minY(), -50);
    EXPECT_LT(extent.maxX(), 60);
    // The background handle at -70 reaches -74. The bound of -80 leaves some slack for extra
    // margin around it.
    EXPECT_LT(extent.minX(), -70);
    EXPECT_GT(extent.minX(), -80);

    // Looks at a block of 5 x 5 pixels, so the check does not depend on whether the handle is
    // filled or exactly where its outline falls. The point has to lie at least 2 pixels from the
    // image's edge.
    const auto inked = [](const QImage &image, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qAlpha(image.pixel(x + dx, y + dy)) > 0)
                    return true;
        return false;
    };
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        DrawingPass pass;
        platform::CairoContext context(image, 1.0, true, true); // y down, on screen
        platform::GraphicsContextScope scope(context);
        tree.root->displayGrabpoints();
    }
    // (-50, -50) in the frame, whose origin is at (100, 100), is (50, 50) in the root. With y
    // down, that is also the pixel.
    EXPECT_TRUE(inked(image, 50, 50));    // the shown handle at the frame's corner
    EXPECT_FALSE(inked(image, 150, 150)); // the hidden one

    QImage offScreen(200, 200, QImage::Format_ARGB32_Premultiplied);
    offScreen.fill(Qt::transparent);
    {
        DrawingPass pass;
        platform::CairoContext context(offScreen, 1.0, true, false);
        platform::GraphicsContextScope scope(context);
        tree.root->displayGrabpoints();
    }
    EXPECT_FALSE(inked(offScreen, 50, 50));
}

// Covers where a new subview lands for the different modes, then replacing, and finally that
// refused changes leave the list as it was.
TEST(ViewTree, SubviewsGoWhereTheOrderingModeSays)
{
    auto parent = view({0, 0, 100, 100});
    auto a = view({0, 0, 1, 1});
    auto b = view({0, 0, 1, 1});
    parent->addViewsFromArray({a, b});
    // Inserts a throwaway view, notes its index and takes it out again, so every case starts from
    // the same list {a, b}.
    const auto placed = [&](int mode, const KPXAbstractView *relative) {
        auto added = view({0, 0, 1, 1});
        parent->addSubview(added, mode, relative);
        const qint64 index = parent->subviews().indexOf(added);
        added->removeFromSuperview();
        return index;
    };
    const auto stranger = view({0, 0, 1, 1});
    // Mode -1 inserts before the relative view and mode 1 after it: before b is 1, after a is 1,
    // after b is 2. Mode 0 with a appends, as does mode 1 with a view that is no subview here.
    // With a null relative, mode 1 goes to the end, -1 and 0 to the front.
    struct Case
    {
        int mode;
        const KPXAbstractView *relative;
        qint64 index;
    } cases[] = {{-1, b.get(), 1},       {1, a.get(), 1}, {1, b.get(), 2},  {0, a.get(), 2},
                 {1, stranger.get(), 2}, {1, nullptr, 2}, {-1, nullptr, 0}, {0, nullptr, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(placed(c.mode, c.relative), c.index) << c.mode;

    auto replacement = view({0, 0, 1, 1});
    parent->replaceSubviewAtIndex(0, replacement);
    EXPECT_EQ(parent->subviews(), QList<KPXAbstractViewPtr>({replacement, b}));
    EXPECT_EQ(a->superview(), nullptr);
    // Replacing also hooks the new view into the responder chain, while the old one loses its
    // superview.
    EXPECT_EQ(replacement->nextResponder(), parent);
    // The description has one "pathBounds" per view: the parent and its two subviews.
    EXPECT_EQ(parent->recursiveDescription().count(QStringLiteral("pathBounds")), 3);

    // Failures come back as the view tree's own exceptions, the tree unchanged.
    const auto raisedName = [](const std::function<void()> &change) {
        try {
            change();
        } catch (const platform::Exception &exception) {
            return exception.name();
        }
        return QString();
    };
    auto extra = view({0, 0, 1, 1});
    // The list has two entries, so 9 lies beyond its end.
    EXPECT_EQ(raisedName([&] { parent->insertSubview(extra, 9); }),
              KPLVIEWCouldNotInsertSubviewException);
    // b is already a subview of this parent, and adding it a second time is refused.
    EXPECT_EQ(raisedName([&] { parent->addSubview(b); }), KPLVIEWCouldNotAddSubviewException);
    EXPECT_EQ(raisedName([&] { parent->replaceSubviewAtIndex(5, extra); }),
              KPLVIEWCouldNotReplaceSubviewException);
    EXPECT_EQ(parent->subviews(), QList<KPXAbstractViewPtr>({replacement, b}));
    EXPECT_EQ(extra->superview(), nullptr);
}

// One representation shown in two document views has a view in each. The lookup takes the document
// view as a filter and returns just the view belonging to it.
TEST(ViewTree, TheViewsOfARepresentationPerDocumentView)
{
    auto first = platform::create<TestDocumentView>();
    auto second = platform::create<TestDocumentView>();
    auto page = shape({0, 0, 100, 100});
    auto member = shape({0, 0, 10, 10});
    page->addSubRepresentation(member);
    const auto one = page->createViewTreeForDocumentView(first);
    const auto two = page->createViewTreeForDocumentView(second);
    const auto inFirst = KPXAbstractView::viewsOfControlledRepresentation(*member, first.get());
    ASSERT_EQ(inFirst.size(), 1);
    EXPECT_EQ(inFirst.first(), one->subviews().first());
    EXPECT_EQ(KPXAbstractView::viewsOfControlledRepresentation(*member, second.get()).first(),
              two->subviews().first());
}

namespace {

class TestSheetView : public KPXAbstractView
{
    PLATFORM_OBJECT(TestSheetView, KPXAbstractView)
};
PLATFORM_DEFINE_CLASS(TestSheetView, [](platform::Class &) {})

class TestPageContainerView : public KPXAbstractView
{
    PLATFORM_OBJECT(TestPageContainerView, KPXAbstractView)
};
PLATFORM_DEFINE_CLASS(TestPageContainerView, [](platform::Class &) {})

void expectNear(const platform::Rect &a, const platform::Rect &b, const char *what)
{
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-9) << what;
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-9) << what;
    EXPECT_NEAR(a.size.width, b.size.width, 1e-9) << what;
    EXPECT_NEAR(a.size.height, b.size.height, 1e-9) << what;
}

} // namespace

// Converts rectangles, sizes and whole trees between views and the document. Rectangles come out
// as bounding boxes, sizes as turned vectors that may be negative.
TEST(ViewTree, RectanglesAndSizesConvertThroughScaleAndRotation)
{
    Tree tree;
    // scaled: twice the size, its origin at (100, 0) of the document.
    auto twice = VRNTransformPrefix::prefix();
    // The scale comes first and the translation second, so the view's origin lands at exactly
    // (100, 0).
    twice->scaleXBy(2, 2, {0, 0});
    twice->translateTo({100, 0});
    auto scaled = KPXAbstractView::viewWithBounds({0, 0, 50, 50}, twice);
    // turned: a quarter turn, its origin at (300, 300).
    auto turned = std::make_shared<KPXAbstractView>();
    auto quarter = VRNTransformPrefix::prefix();
    quarter->rotateByAngle(90, {0, 0});
    quarter->translateTo({300, 300});
    turned->initWithBounds({0, 0, 50, 50}, quarter);
    // tilted: an eighth of a turn.
    auto tilted = view({-50, -50, 100, 100});
    tilted->rotateByAngle(45, {0, 0});
    tree.root->addViewsFromArray({scaled, turned, tilted});

    // The origin moves to (100, 0) and the sides double, from 10 x 5 to 20 x 10. A size, further
    // down, takes the factor but not the offset.
    expectNear(scaled->convertRectToView({0, 0, 10, 5}, nullptr), {100, 0, 20, 10}, "scaled");
    expectNear(scaled->convertRectFromView({100, 0, 20, 10}, nullptr), {0, 0, 10, 5},
               "scaled back");
    EXPECT_EQ(scaled->convertSizeToView({10, 5}, nullptr), platform::Size(20, 10));
    EXPECT_EQ(scaled->convertSizeFromView({20, 10}, nullptr), platform::Size(10, 5));

    // A quarter turn swaps the sides; the point (0, 0) stays at (300, 300).
    const platform::Rect turnedRect = turned->convertRectToView({0, 0, 10, 20}, nullptr);
    EXPECT_NEAR(turnedRect.size.width, 20, 1e-9);
    EXPECT_NEAR(turnedRect.size.height, 10, 1e-9);
    // Accepts 300 as either the lower or the upper edge, so the check does not depend on the
    // direction in which a positive angle turns.
    const auto at300 = [](double a, double b) {
        return std::abs(a - 300) < 1e-9 || std::abs(b - 300) < 1e-9;
    };
    EXPECT_TRUE(at300(turnedRect.minX(), turnedRect.maxX()));
    EXPECT_TRUE(at300(turnedRect.minY(), turnedRect.maxY()));
    // A size of (10, 0) turns into (0, 10) or (0, -10), which is why the height is compared by its
    // absolute value.
    const platform::Size turnedSize = turned->convertSizeToView({10, 0}, nullptr);
    EXPECT_NEAR(turnedSize.width, 0, 1e-9);
    EXPECT_NEAR(std::abs(turnedSize.height), 10, 1e-9);

    // Between two views: scaled up, then a quarter turn back.
    const platform::Rect across = scaled->convertRectToView({0, 0, 10, 5}, turned.get());
    EXPECT_NEAR(across.size.width, 10, 1e-9);
    EXPECT_NEAR(across.size.height, 20, 1e-9);
    expectNear(turned->convertRectFromView({0, 0, 10, 5}, scaled.get()), across, "from");
    expectNear(turned->convertRectToView(across, scaled.get()), {0, 0, 10, 5}, "round trip");
    const platform::Size acrossSize = scaled->convertSizeToView({10, 5}, turned.get());
    EXPECT_NEAR(std::abs(acrossSize.width), 10, 1e-9);
    EXPECT_NEAR(std::abs(acrossSize.height), 20, 1e-9);

    // An eighth of a turn: the bounding box of the turned square.
    const platform::Rect box = tilted->convertRectToView({-50, -50, 100, 100}, nullptr);
    // The bounding box of a square of side 100 turned by 45 degrees has sides as long as its
    // diagonal, about 141.42.
    EXPECT_NEAR(box.size.width, 100 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(box.size.height, 100 * std::sqrt(2.0), 1e-9);

    expectNear(tree.root->unionOfSubviewsBounds(),
               scaled->transformedBounds()
                   .united(turned->transformedBounds())
                   .united(tilted->transformedBounds()),
               "union");
    // A view without subviews gives an empty union rather than its own bounds.
    EXPECT_TRUE(view({0, 0, 5, 5})->unionOfSubviewsBounds().isEmpty());

    // A to-document transform given to the root carries the whole tree,
    // until it is computed again.
    tree.root->setToDocTransform(platform::AffineTransform::translation(1000, 0));
    expectNear(scaled->convertRectToView({0, 0, 10, 5}, nullptr), {1100, 0, 20, 10}, "placed");
    tree.root->recalcToDocTransform();
    expectNear(scaled->convertRectToView({0, 0, 10, 5}, nullptr), {100, 0, 20, 10}, "again");

    // From document coordinates into a tree without document view: as it is.
    auto loose = view({0, 0, 100, 100});
    auto inside = view({10, 10, 20, 20});
    loose->addSubview(inside);
    // The view sits at (20, 20) in its superview, yet the rectangle is returned untouched. Without
    // a document view there is no document to convert from.
    EXPECT_EQ(inside->convertRectFromView({1, 2, 3, 4}, nullptr), platform::Rect(1, 2, 3, 4));
}

// The visible rectangle of the document view is converted into a view's own coordinates. It is
// empty when nothing is shown or when the view or an ancestor is hidden.
TEST(ViewTree, TheVisibleRectFollowsTheSystemViewAndHiddenAncestors)
{
    Tree tree;
    auto group = std::make_shared<KPXAbstractView>();
    group->initWithBounds({0, 0, 400, 400}, nullptr); // in place
    auto scaled = std::make_shared<KPXAbstractView>();
    auto twice = VRNTransformPrefix::prefix();
    twice->scaleXBy(2, 2, {0, 0});
    twice->translateTo({100, 0});
    scaled->initWithBounds({0, 0, 50, 50}, twice);
    group->addSubview(scaled);
    tree.root->addSubview(group);

    // A root answers with its path bounds and does not ask the document view.
    EXPECT_EQ(tree.root->visibleRect(), tree.root->pathBounds()); // no superview
    EXPECT_EQ(scaled->visibleRect(), platform::Rect());           // not in a window
    tree.documentView->visible = platform::Rect(0, 0, 200, 200);
    // x runs from (0 - 100) / 2 = -50 to (200 - 100) / 2 = 50, and y from 0 to 100. The result is
    // not cut down to the view's bounds, which span 0 to 50.
    expectNear(scaled->visibleRect(), {-50, 0, 100, 100}, "shown");
    group->setHidden(true);
    EXPECT_EQ(scaled->visibleRect(), platform::Rect());
    EXPECT_EQ(group->visibleRect(), platform::Rect());
}

// Covers sorting by position, the search for enclosing views of two registered classes, and
// copying view trees built from representations.
TEST(ViewTree, SortingEnclosingViewsAndCopies)
{
    // Sorted by the origin of the transformed bounds; ties keep their order.
    auto parent = view({0, 0, 100, 100});
    auto right = view({30, 0, 5, 5});
    auto low = view({10, 40, 5, 5});
    auto high = view({10, 0, 5, 5});
    parent->addViewsFromArray({right, low, high});
    using Views = QList<KPXAbstractViewPtr>;
    // Key 0 sorts by x: low and high share 10 and stay in the order they were added, and right
    // follows at 30.
    EXPECT_EQ(parent->subviewsSortedBy(0), Views({low, high, right}));
    // Key 1 sorts by y: right and high share 0, with right added first, and low comes last at 40.
    EXPECT_EQ(parent->subviewsSortedBy(1), Views({right, high, low}));
    // An unknown key leaves the order of the subviews alone.
    EXPECT_EQ(parent->subviewsSortedBy(7), Views({right, low, high}));

    // The nearest sheet and page container above a view, not the view itself.
    auto sheet = view<TestSheetView>({0, 0, 100, 100});
    auto container = view<TestPageContainerView>({0, 0, 100, 100});
    auto frame = view({0, 0, 10, 10});
    auto inner = view({0, 0, 5, 5});
    sheet->addSubview(container);
    container->addSubview(frame);
    frame->addSubview(inner);
    EXPECT_EQ(inner->enclosingSheetView(), nullptr); // no sheet class is known yet
    // The classes are static settings for the whole process, so they are put back to null below
    // before other tests run.
    KPXAbstractView::setSheetViewClass(&TestSheetView::staticClass());
    KPXAbstractView::setPageContainerViewClass(&TestPageContainerView::staticClass());
    EXPECT_EQ(inner->enclosingSheetView(), sheet);
    EXPECT_EQ(inner->enclosingPageContainerView(), container);
    EXPECT_EQ(container->enclosingSheetView(), sheet);
    // The search starts above the view, so a container does not find itself.
    EXPECT_EQ(container->enclosingPageContainerView(), nullptr);
    EXPECT_EQ(sheet->enclosingSheetView(), nullptr);
    KPXAbstractView::setSheetViewClass(nullptr);
    KPXAbstractView::setPageContainerViewClass(nullptr);

    // A copy is a new tree for the same representations, in the same or in
    // another document view.
    auto first = platform::create<TestDocumentView>();
    auto second = platform::create<TestDocumentView>();
    auto page = shape({0, 0, 100, 100});
    auto member = shape({0, 0, 10, 10});
    page->addSubRepresentation(member);
    const auto original = page->createViewTreeForDocumentView(first);
    const auto copied = std::dynamic_pointer_cast<KPXAbstractView>(original->copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->controller()->controlledObject(), page);
    // The copy shares the representation but gets its own controller, so the two trees can follow
    // the same model side by side.
    EXPECT_NE(copied->controller(), original->controller());
    EXPECT_EQ(copied->documentView(), first.get());
    ASSERT_EQ(copied->subviews().size(), 1);
    EXPECT_EQ(copied->subviews().first()->controller()->controlledObject(), member);
    const auto elsewhere = original->subviews().first()->copyForDocumentView(second);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->documentView(), second.get());
    EXPECT_EQ(elsewhere->controller()->controlledObject(), member);
    // A plain view has no representation to build a new view from, so the copy is null.
    EXPECT_EQ(view({0, 0, 1, 1})->copyForDocumentView(second), nullptr);
}

// A controller registered once for representation views serves the views generated from the model,
// while plain views stay without handles.
TEST(ViewTree, RepresentationViewsTakeTheSharedGrabpointController)
{
    auto handles = std::make_shared<CornerHandles>();
    KPLRepresentationView::registerSharedGrabpointController(handles);
    auto documentView = platform::create<TestDocumentView>();
    const auto shown = shape({0, 0, 40, 20})->createViewTreeForDocumentView(documentView);
    ASSERT_TRUE(shown->isKindOf(KPLRepresentationView::staticClass()));
    shown->recreateGrabpoints();
    EXPECT_EQ(shown->foregroundGrabpoints().size(), 4);
    // Plain views are not representation views.
    auto plain = view({0, 0, 5, 5});
    plain->recreateGrabpoints();
    EXPECT_FALSE(plain->hasGrabpoints());
    KPXGrabpointControllers::unregisterGrabpointController(handles.get());
}

// Covers the transform operations of a view. Outside a bracket, an operation that changes
// something asks for one redisplay, and inside a bracket the whole group shares one.
TEST(ViewTree, TransformOperationsEditTheViewAndRedisplayOncePerBracket)
{
    Tree tree;
    auto shown = std::make_shared<KPXAbstractView>();
    shown->initWithBounds({0, 0, 100, 50}, nullptr);
    tree.root->addSubview(shown);
    // The factor is width over height, 100 / 50 = 2. For a height of 0 it falls back to 1 instead
    // of dividing.
    EXPECT_EQ(shown->pathProportionFactor(), 2);
    auto flat = std::make_shared<KPXAbstractView>();
    flat->initWithBounds({0, 0, 100, 0}, nullptr);
    EXPECT_EQ(flat->pathProportionFactor(), 1);
    EXPECT_EQ(KPXAbstractView::supportedTransformations(), 0xFFFFFFFFu);

    // Each operation alone is one redisplay of where the view was and is.
    struct Case
    {
        const char *what;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"scale",
         [&] {
             shown->scaleXBy(2, 3, {0, 0});
         },
         [&] {
             EXPECT_NEAR(shown->xScale(), 2, 1e-12);
             EXPECT_NEAR(shown->yScale(), 3, 1e-12);
             EXPECT_EQ(shown->transformedBounds(), platform::Rect(0, 0, 200, 150));
         }},
        {"scale to",
         [&] {
             shown->scaleXTo(1, 1, {0, 0});
         },
         [&] { EXPECT_EQ(shown->transformedBounds(), platform::Rect(0, 0, 100, 50)); }},
        {"translate",
         [&] {
             shown->translateTo({10, 20});
         },
         [&] { EXPECT_EQ(shown->currentPosition(), platform::Point(10, 20)); }},
        {"rotate",
         [&] {
             shown->rotateToAngle(30, {0, 0});
         },
         [&] { EXPECT_NEAR(shown->rotationAngle(), 30, 1e-12); }},
        {"skew",
         [&] {
             shown->skewToXAngle(10, {0, 0});
         },
         [&] { EXPECT_NEAR(shown->xShearAngle(), 10, 1e-12); }},
        {"flip",
         [&] {
             shown->flipHorizontal(true, false, {50, 25});
         },
         [&] { EXPECT_TRUE(shown->isFlippedHorizontally()); }},
        {"reset", [&] { shown->reset(); }, [&] { EXPECT_TRUE(shown->transform().isIdentity()); }},
    };
    for (const Case &c : cases) {
        // Cleared per case, so the count after check() belongs to this operation and also shows
        // that reading the values back asks for nothing.
        tree.documentView->requests.clear();
        c.change();
        c.check();
        EXPECT_EQ(tree.documentView->requests.size(), 1) << c.what;
    }

    // Reading back: the inverse undoes the transform.
    shown->rotateByAngle(25, {5, 5});
    shown->scaleXBy(1.5, 0.5, {0, 0});
    const platform::Point p(12, -7);
    const platform::Point back = shown->inverseTransformPoint(shown->transformPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
    const platform::Size size = shown->inverseTransformSize(shown->transformSize({3, 4}));
    EXPECT_NEAR(size.width, 3, 1e-9);
    EXPECT_NEAR(size.height, 4, 1e-9);
    EXPECT_EQ(shown->transformRect(shown->pathBounds()), shown->transformedBounds());

    // The same transform again is no edit; another one is; a bracket of
    // several operations redisplays once when it closes.
    tree.documentView->requests.clear();
    shown->setTransform(shown->transform());
    EXPECT_TRUE(tree.documentView->requests.isEmpty());
    shown->setTransform(platform::AffineTransform::translation(40, 40));
    EXPECT_EQ(shown->transform(), platform::AffineTransform::translation(40, 40));
    EXPECT_EQ(tree.documentView->requests.size(), 1);
    tree.documentView->requests.clear();
    shown->beginEditing();
    shown->translateTo({0, 0});
    shown->rotateToAngle(90, {0, 0});
    shown->skewByYAngle(5, {0, 0});
    EXPECT_TRUE(tree.documentView->requests.isEmpty());
    shown->endEditing();
    EXPECT_EQ(tree.documentView->requests.size(), 1);

    // Inverting turns the view's transform into its inverse.
    shown->setTransform(platform::AffineTransform::translation(40, 10));
    shown->invert();
    // The inverse of a move by (40, 10) is a move by (-40, -10).
    EXPECT_EQ(shown->transform(), platform::AffineTransform::translation(-40, -10));

    // Reshaping beyond the rectangle is not a view's business.
    shown->changePathBoundsSizeTo({1, 1}, {0, 0}, KPLTransformMode::Keep, 0);
    shown->setPathBoundsPoint(2, {300, 300}, KPLTransformMode::Keep, 0);
    EXPECT_EQ(shown->pathBounds(), platform::Rect(0, 0, 100, 50));
}

// Finds subviews through the representations they show, by a list of objects or by the type object
// set on them.
TEST(ViewTree, SubviewsByControlledObjectsAndTheirType)
{
    auto documentView = platform::create<TestDocumentView>();
    auto page = shape({0, 0, 100, 100});
    auto a = shape({0, 0, 10, 10});
    auto b = shape({0, 0, 10, 10});
    auto c = shape({0, 0, 10, 10});
    page->addSubRepresentationsFromArray({a, b, c});
    // a and c get two separate type objects. The lookup below is given the first one and has to
    // find a's view alone, so it must tell the twins apart.
    const auto [type, twin] = equalTypeTwins();
    a->setObjectType(type);
    c->setObjectType(twin);
    const auto tree = page->createViewTreeForDocumentView(documentView);
    const QList<KPXAbstractViewPtr> views = tree->subviews();
    ASSERT_EQ(views.size(), 3);

    // The result follows the order of the subviews, not that of the argument, where c comes first.
    // The extra shape has no view here and adds nothing.
    EXPECT_EQ(tree->subviewsWithControlledObjects({c, a, shape({})}),
              QList<KPXAbstractViewPtr>({views.at(0), views.at(2)}));
    EXPECT_EQ(tree->subviewsWithControlledObjectOfType(type.get()),
              QList<KPXAbstractViewPtr>({views.at(0)}));
    EXPECT_EQ(tree->subviewEnumerator().allObjects().size(), 3);
    EXPECT_EQ(tree->subviewEnumeratorForSubviewsKindOfClass(KPLRepresentationView::staticClass())
                  .allObjects()
                  .size(),
              3);
    EXPECT_FALSE(tree->isSubviewOutOfBounds(views.first().get()));
}

namespace {

// Writes down the document-view moves its view and controller hear.
class MovingView : public KPXAbstractView
{
    // The callbacks write through log without a check, so it has to be set before the view enters
    // or leaves a tree with a document view.
    PLATFORM_OBJECT(MovingView, KPXAbstractView)
    QStringList *log = nullptr;
    QString name;
    // Turns a document view into a word for the log. Whatever is neither null nor first is called
    // "second", which is enough for the two used here.
    static QString nameOf(KPLDocumentViewRoot *documentView, KPLDocumentViewRoot *first)
    {
        return !documentView           ? QStringLiteral("none")
               : documentView == first ? QStringLiteral("first")
                                       : QStringLiteral("second");
    }
    KPLDocumentViewRoot *first = nullptr;
    void viewWillMoveToDocumentView(KPLDocumentViewRoot *to) override
    {
        *log << name + QStringLiteral(" will ") + nameOf(to, first);
    }
    void viewDidMoveToDocumentView(KPLDocumentViewRoot *to) override
    {
        *log << name + QStringLiteral(" did ") + nameOf(to, first);
    }
};
PLATFORM_DEFINE_CLASS(MovingView, [](platform::Class &) {})

class MovingController : public KPLController
{
public:
    QStringList *log = nullptr;
    KPLDocumentViewRoot *first = nullptr;
    platform::Rect workArea;
    void viewDocumentViewChangedTo(KPXAbstractView *, KPLDocumentViewRoot *to) override
    {
        *log << QStringLiteral("controller ") + MovingView::nameOf(to, first);
    }
    void viewWorkAreaChangedTo(KPXAbstractView *, const platform::Rect &area) override
    {
        workArea = area;
    }
};

} // namespace

// A change of document view is announced to the whole moved subtree, and the order of the calls is
// part of what is checked.
TEST(ViewTree, MovesBetweenDocumentViewsReachTheWholeSubtree)
{
    QStringList log;
    auto first = platform::create<TestDocumentView>();
    auto second = platform::create<TestDocumentView>();
    const auto moving = [&](const QString &name) {
        auto made = view<MovingView>({0, 0, 10, 10});
        made->log = &log;
        made->name = name;
        made->first = first.get();
        return made;
    };
    auto rootOne = view({0, 0, 100, 100});
    rootOne->setDocumentView(first);
    auto rootTwo = view({0, 0, 100, 100});
    rootTwo->setDocumentView(second);
    auto frame = moving(QStringLiteral("frame"));
    auto inner = moving(QStringLiteral("inner"));
    auto controller = std::make_shared<MovingController>();
    controller->log = &log;
    controller->first = first.get();
    inner->setController(controller);
    frame->addSubview(inner); // no document view on either side: nothing heard
    EXPECT_TRUE(log.isEmpty());

    rootOne->addSubview(frame);
    // The "will" calls go from the outer view to the inner one and the "did" calls back outwards.
    // The controller of the inner view is told in between, before its view's "did".
    EXPECT_EQ(log, QStringList({"frame will first", "inner will first", "controller first",
                                "inner did first", "frame did first"}));
    log.clear();

    // Moving within the tree changes nothing; to another tree, everything.
    auto group = view({0, 0, 50, 50});
    rootOne->addSubview(group);
    frame->removeFromSuperview();
    EXPECT_EQ(inner->documentView(), nullptr);
    log.clear();
    group->addSubview(frame);
    log.clear();
    frame->removeFromSuperview();
    rootTwo->addSubview(frame);
    // The frame alone was added to the other root. The inner view and its controller hear of it
    // through the frame.
    EXPECT_TRUE(log.contains(QStringLiteral("controller second")));
    EXPECT_TRUE(log.contains(QStringLiteral("inner did second")));
    EXPECT_EQ(inner->documentView(), second.get());

    // A failed insertion leaves the view where it was, its announcements
    // balanced.
    log.clear();
    auto stray = moving(QStringLiteral("stray"));
    EXPECT_THROW(rootOne->insertSubview(stray, 99), platform::Exception);
    // The "will" has already gone out when the index turns out to be beyond the end. A closing
    // "did" with no document view follows, so a listener that prepared for the move can undo it.
    EXPECT_EQ(log, QStringList({"stray will first", "stray did none"}));
    EXPECT_EQ(stray->superview(), nullptr);

    // The controller hears of a new work area.
    inner->setWorkArea({1, 2, 3, 4});
    // The controller receives the four margins as they were set, not the widened bounds.
    EXPECT_EQ(controller->workArea, platform::Rect(1, 2, 3, 4));
}
