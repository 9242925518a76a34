#include "KPLRepresentation.h"

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <array>

namespace {

// Help lines are drawn when guides are shown and the output is the screen.
constexpr quint64 DrawingShowsGuides = 1;

bool helplinesDue(quint64 flags)
{
    return (flags & DrawingShowsGuides) && !(flags & KPXDrawingOffScreen);
}

// Runs one drawing step inside a saved and restored graphics state.
template <typename Step> void inSavedState(Step step)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (gc)
        gc->saveGState();
    step();
    if (gc)
        gc->restoreGState();
}

// The class of a controller or view class name, as platform::Class::named
// answers it. A view tree asks for the same few names once per object, and
// each is one string shared by all its objects: the last names found on the
// thread are kept, each with its string, so that the same characters are the
// same name (room for the controller and view names of a page of frames,
// tables and master items, which together are over twenty). Classes are
// never unregistered; a name that found none is looked up again, as a
// plug-in may bring its class later.
const platform::Class *classNamed(const QString &name)
{
    struct Found
    {
        QString name;
        const platform::Class *cls = nullptr;
    };
    thread_local std::array<Found, 32> found;
    thread_local std::size_t next = 0;
    for (const Found &entry : found)
        if (entry.cls && entry.name.constData() == name.constData() &&
            entry.name.size() == name.size())
            return entry.cls;
    const platform::Class *cls = platform::Class::named(name);
    if (cls) {
        found[next] = {name, cls};
        next = (next + 1) % found.size();
    }
    return cls;
}

} // namespace

void KPLRepresentation::drawRect(const platform::Rect &rect, quint64 flags, int phase,
                                 KPXAbstractView *view)
{
    if (phase == 0) {
        if (helplinesDue(flags))
            inSavedState([&] { drawHelplinesRect(rect, flags, phase, view); });
        if (checkRepresentationFlag(KPLRepresentationShadowVisible))
            inSavedState([&] { drawShadowRect(rect, flags, phase, view); });
        inSavedState([&] { drawContentsRect(rect, flags, phase, view); });
    } else if (phase == 1) {
        inSavedState([&] { drawContentsRect(rect, flags, phase, view); });
        if (helplinesDue(flags))
            inSavedState([&] { drawHelplinesRect(rect, flags, phase, view); });
    }
}

void KPLRepresentation::displayWillBegin(quint64, int, KPXAbstractView *)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    if (m_blendMode)
        gc->setBlendMode(*m_blendMode);
    if (m_alpha != 1.0) {
        const std::shared_ptr<VRNContext> context = VRNContext::currentContext();
        const QVariant inherited =
            context ? context->stateForKey(QStringLiteral("alpha")) : QVariant();
        gc->setAlpha(m_alpha * (inherited.isValid() ? inherited.toDouble() : 1.0));
    }
}

// ---- The representation / controller / view triad

QString KPLRepresentation::controllerClassName() const
{
    return KPLRepresentationController::staticClass().name();
}

std::shared_ptr<KPXAbstractView>
KPLRepresentation::createViewAndControllerForDocumentView(const platform::ObjectPtr &)
{
    const platform::Class *controllerClass = classNamed(controllerClassName());
    if (!controllerClass ||
        !controllerClass->isSubclassOf(KPLRepresentationController::staticClass()))
        return nullptr;
    auto controller =
        platform::cachedPointerCast<KPLRepresentationController>(controllerClass->allocInstance());
    if (!controller)
        return nullptr;
    controller->initForRepresentation(
        std::static_pointer_cast<KPLRepresentation>(shared_from_this()));
    const platform::Class *viewClass = classNamed(controller->viewClassName());
    if (!viewClass || !viewClass->isSubclassOf(KPXAbstractView::staticClass()))
        return nullptr;
    auto view = platform::cachedPointerCast<KPXAbstractView>(viewClass->allocInstance());
    if (!view)
        return nullptr;
    view->initWithBounds(bounds(), m_transformPrefix);
    const KPLRepresentationController::MadeViewScope made(*view);
    view->setController(controller);
    return view;
}

platform::Rect KPLRepresentation::transformedBoundsOversize() const
{
    return m_transformPrefix->transformRect(boundsOversize());
}

std::shared_ptr<KPXAbstractView>
KPLRepresentation::createViewForDocumentView(const platform::ObjectPtr &documentView)
{
    std::shared_ptr<KPXAbstractView> view = createViewAndControllerForDocumentView(documentView);
    if (view && documentView)
        view->setDocumentView(documentView);
    return view;
}

std::shared_ptr<KPXAbstractView>
KPLRepresentation::createViewTreeForDocumentView(const platform::ObjectPtr &documentView,
                                                 const platform::Rect &rect)
{
    const std::shared_ptr<KPXAbstractView> view = createViewForDocumentView(documentView);
    if (!view)
        return nullptr;
    try {
        for (const KPLRepresentationPtr &sub : subRepresentations()) {
            platform::Rect inside;
            if (!rect.isEmpty()) {
                const platform::Rect extent = sub->transformedBoundsOversize();
                if (!rect.intersects(extent))
                    continue;
                inside = sub->transformPrefix()->inverseTransformRect(rect.united(extent));
            }
            if (auto subtree = sub->createViewTreeForDocumentView(nullptr, inside))
                view->addSubview(subtree);
        }
    } catch (const platform::Exception &exception) {
        platform::log(
            QStringLiteral(
                "KPLRepresentation Exception: -createViewTreeForDocumentView:withRect: %1")
                .arg(exception.reason()));
    }
    return view;
}
