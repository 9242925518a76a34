/*
 * Builds a test document, shows its first spread in a host view, and turns mouse events on that
 * host into a grab point operation. Drawing goes either through the host's drawRect() or through
 * render() into an image; both map the document with docToView() and hold a DrawingPass while the
 * views draw. A drag lives in m_operation: mouseDown() sets it, mouseDragged() moves it step by
 * step, and mouseUp() or Escape ends it, clears it and closes the undo group.
 */
#include "SpreadViewFixture.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"
#include "Interface/Event.h"

namespace spreadviews {

PLATFORM_DEFINE_CLASS(SpreadHostView, [](platform::Class &) {})

namespace {

// Sets the drawing context of one pass over the tree: the document view
// model for the views that read it.
struct DrawingPass
{
    // The destructor puts the context back on every way out of the scope. The pass must be a named
    // local: a temporary would be destroyed at once, before anything is drawn.
    explicit DrawingPass(const std::shared_ptr<KPLDocController> &model)
    {
        VRNContext::setCurrentContext(
            VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(model)));
    }
    ~DrawingPass() { VRNContext::restoreContextStateOfCurrent(); }
};

} // namespace

void SpreadHostView::show(const std::shared_ptr<KPLPageContainerView> &spread,
                          const std::shared_ptr<KPLDocController> &model, double magnification)
{
    m_spread = spread;
    m_model = model;
    // Read by docToView() and by screenPixelSize(), so at magnification 2 a screen pixel measures
    // 0.5 document units.
    m_zoom = magnification;
    setNeedsDisplay(true);
}

// Points are scaled first and then moved, so the spread's centre is multiplied by the zoom before
// it is subtracted. In a 700 by 900 host at zoom 2, a spread centred on (0, 400) gives the
// translation (350, 450 - 800 = -350), which takes (0, 400) to (350, 450), the middle of the host.
platform::AffineTransform SpreadHostView::docToView() const
{
    const platform::Rect b = bounds();
    const platform::Rect s = m_spread ? m_spread->pathBounds() : platform::Rect();
    platform::AffineTransform t = platform::AffineTransform::translation(
        b.minX() + b.width() / 2 - (s.minX() + s.width() / 2) * m_zoom,
        b.minY() + b.height() / 2 - (s.minY() + s.height() / 2) * m_zoom);
    t.scale(m_zoom, m_zoom);
    return t;
}

void SpreadHostView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    // The background is painted before the check for a spread, so a host that has none yet still
    // fills its bounds.
    context.setFillColor(platform::Color::deviceGray(0.8));
    context.fillRect(bounds());
    if (!m_spread)
        return;
    DrawingPass pass(m_model);
    context.saveGState();
    context.concatCTM(docToView());
    m_spread->displayWithFlags(drawingFlags);
    // Drawn after the spread, so that the handles lie on top of its items.
    m_spread->displayGrabpoints();
    context.restoreGState();
}

platform::Point SpreadHostView::documentPoint(const platform::Event &event) const
{
    // Inverts the mapping used for drawing, so a hit matches what is on screen; this needs a
    // magnification other than 0.
    return docToView().inverted().transformPoint(event.locationInView(*this));
}

void SpreadHostView::mouseDown(const platform::Event &event)
{
    // Kept in document coordinates as the start of the first drag step; the handle search converts
    // it to the spread's own coordinates.
    m_last = documentPoint(event);
    const VRNGrabpointRepresentationPtr handle =
        m_spread ? m_spread->grabpointAtPoint(m_spread->inverseTransformPoint(m_last)) : nullptr;
    if (!handle)
        return;
    auto operation = VRNGrabpointOperation::operationWithType(
        VRNGrabpointOperationType::MoveHorizontally | VRNGrabpointOperationType::MoveVertically,
        handle, {handle}, nullptr, nullptr, false);
    if (auto undo = m_spread->documentModelRoot()
                        ? std::dynamic_pointer_cast<platform::Document>(
                              m_spread->documentModelRoot()->baseDocument())
                        : nullptr)
        undo->undoManager()->beginUndoGrouping();
    if (operation->prepareForGrabpointOperationWithModifierFlags(event.modifierFlags(), nullptr))
        m_operation = operation;
}

void SpreadHostView::mouseDragged(const platform::Event &event)
{
    // The member is declared as a plain object, but mouseDown() is the only place that fills it,
    // and with this type. With no drag under way the cast gives null and the event is ignored.
    auto operation = std::static_pointer_cast<VRNGrabpointOperation>(m_operation);
    if (!operation)
        return;
    const platform::Point p = documentPoint(event);
    // The operation is fed the step since the last event, not the distance from the start: x going
    // 10, 13, 18 gives moves of 3 and 5. m_last must therefore be updated after each call.
    operation->translateXBy(p.x - m_last.x, p.y - m_last.y);
    m_last = p;
    ++drags;
    setNeedsDisplay(true);
}

void SpreadHostView::mouseUp(const platform::Event &event)
{
    auto operation = std::static_pointer_cast<VRNGrabpointOperation>(m_operation);
    if (!operation)
        return;
    // Applies the last step up to the release point before the operation is finished; it also
    // counts as one more drag in drags.
    mouseDragged(event);
    operation->finishOperation();
    m_operation.reset();
    // The group opened in mouseDown() is closed only after finishOperation(), so changes made
    // while finishing belong to the same undo step.
    if (auto document = std::dynamic_pointer_cast<platform::Document>(
            m_spread->documentModelRoot()->baseDocument()))
        document->undoManager()->endUndoGrouping();
    setNeedsDisplay(true);
}

void SpreadHostView::keyDown(const platform::Event &event)
{
    auto operation = std::static_pointer_cast<VRNGrabpointOperation>(m_operation);
    // Escape matters only while a handle is being dragged; other keys are ignored.
    if (!operation || event.characters() != QString(QChar(platform::EscapeCharacter)))
        return;
    operation->abortOperation();
    // With the operation gone, the mouse release that follows does nothing and does not close the
    // undo group a second time.
    m_operation.reset();
    if (auto document = std::dynamic_pointer_cast<platform::Document>(
            m_spread->documentModelRoot()->baseDocument()))
        document->undoManager()->endUndoGrouping();
    setNeedsDisplay(true);
}

// The order matters: the controller needs the document's model, and the view tree is made for the
// host, so the host must exist first. show() comes last and gives the host the finished tree.
SpreadScene::SpreadScene(quint64 pages, bool doublePages, double magnification,
                         platform::Size hostSize)
{
    QVariantMap settings = coretests::defaultDocumentSettings(pages);
    settings.insert(KPLDefaultDocDoublePages, doublePages);
    document = scope.makeDocument(settings);
    model = document->model();
    docController = platform::create<KPLDocController>();
    docController->setDocument(model);
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    spreadRepresentation = layout->pageContainerRepresentations().first();
    spread = spreadRepresentation->pageContainer();
    host = platform::create<SpreadHostView>(platform::Rect(0, 0, hostSize.width, hostSize.height));
    view = std::dynamic_pointer_cast<KPLPageContainerView>(
        spreadRepresentation->createViewTreeForDocumentView(host, {}));
    host->show(view, docController, magnification);
}

KPLHelplineShapeRepresentationPtr SpreadScene::addGuide(bool horizontal, double at)
{
    // The line is built centred on the origin and then moved into place. For spread bounds from
    // (-300, 0), 600 wide and 800 high, a vertical guide at 33 runs from y = -400 to 400 and is
    // moved by (33, 400), so it spans 0 to 800.
    const platform::Rect b = spread->bounds();
    const platform::Rect line = horizontal ? platform::Rect(-b.width() / 2, 0, b.width(), 0)
                                           : platform::Rect(0, -b.height() / 2, 0, b.height());
    auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(line)),
        KPLHelplineUserType,
        horizontal ? KPLHelplineHorizontalLineFlag : KPLHelplineVerticalLineFlag, nullptr, model);
    guide->translateRelativeBy(horizontal ? platform::Point(b.minX() + b.width() / 2, at)
                                          : platform::Point(at, b.minY() + b.height() / 2),
                               KPLTransformMode::Carry);
    spread->addHelplineShapeRepresentation(guide);
    return guide;
}

// Draws the view directly instead of through drawRect(), so the image has no handles and follows
// the flags passed in, not the host's drawingFlags.
QImage SpreadScene::render(quint64 flags)
{
    const platform::Rect b = host->bounds();
    QImage image(int(b.width()), int(b.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    platform::CairoContext context(image, 1.0, true, true);
    // displayWithFlags() takes no context argument, so the image's context has to be the current
    // one while the views draw.
    platform::GraphicsContextScope scope(context);
    DrawingPass pass(docController);
    context.concatCTM(host->docToView());
    view->displayWithFlags(flags);
    return image;
}

} // namespace spreadviews
