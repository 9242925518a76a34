/*
 * Lays a container over a scroll view's document without blocking it. hitTest() gives up hits on
 * the container itself, menuForEvent() and nextResponder() lead to the document view, and
 * OverlayMaskKeeper trims the widget to its overlays. The document view is looked up through the
 * superview on each call, so it follows a change of parent and is null when the superview is not a
 * VRNScrollView.
 */
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"

#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNOverlayViewContainer, [](Class &) {})

namespace {

// Keeps a widget masked to its visible child widgets, following them as they
// come, go, move and resize. Without one the mask is a pixel outside the
// widget (an empty mask would mean none).
class OverlayMaskKeeper : public QObject
{
public:
    explicit OverlayMaskKeeper(QWidget *container) : QObject(container), m_container(container)
    {
        container->installEventFilter(this);
        updateMask();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == m_container) {
                // The child may still be under construction at this point, so it is asked for
                // isWidgetType() and not cast to a widget class.
                QObject *child = static_cast<QChildEvent *>(event)->child();
                if (child->isWidgetType())
                    child->installEventFilter(this);
                updateMask();
            }
            break;
        case QEvent::ChildRemoved:
            if (watched == m_container)
                updateMask();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        // These tell of a child's own show or hide, even while the container is not on screen.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // Child geometry is relative to the container, so the container's own moves leave the
            // mask as it is.
            if (watched != m_container)
                updateMask();
            break;
        default:
            break;
        }
        // The filter just watches; events go on to their widget.
        return false;
    }

private:
    void updateMask()
    {
        QRegion covered;
        // Rebuilt from scratch each time. isHidden() reflects the child's own state, so shown
        // children count before the container itself is visible.
        for (QWidget *child : m_container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                covered += child->geometry();
        m_container->setMask(covered.isEmpty() ? QRegion(-1, -1, 1, 1) : covered);
    }

    QWidget *m_container;
};

} // namespace

void VRNOverlayViewContainer::init()
{
    View::init();
    // Needs the widget, so it follows View::init(). It comes before overlays are added because
    // children get their filter through ChildAdded. The widget owns the keeper.
    new OverlayMaskKeeper(widget());
}

VRNScrollView *VRNOverlayViewContainer::enclosingVRNScrollView() const
{
    // Looks at the direct superview and no further up.
    return dynamic_cast<VRNScrollView *>(superview().get());
}

std::shared_ptr<View> VRNOverlayViewContainer::documentView() const
{
    VRNScrollView *scrollView = enclosingVRNScrollView();
    return scrollView ? scrollView->documentView() : nullptr;
}

std::shared_ptr<Menu> VRNOverlayViewContainer::menuForEvent(const Event &event)
{
    auto document = documentView();
    return document ? document->menuForEvent(event) : nullptr;
}

ViewPtr VRNOverlayViewContainer::hitTest(const Point &pointInSuperview)
{
    // Only the overlays themselves take clicks; the rest of the container is
    // see-through.
    ViewPtr hit = View::hitTest(pointInSuperview);
    // A null result lets the search go on to the views beneath.
    if (hit.get() == this)
        return nullptr;
    return hit;
}

std::shared_ptr<Responder> VRNOverlayViewContainer::nextResponder() const
{
    return documentView();
}

VRNOverlayViewContainer *enclosingOverlayViewContainer(const View &view)
{
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *container = dynamic_cast<VRNOverlayViewContainer *>(super.get()))
            return container;
    return nullptr;
}
