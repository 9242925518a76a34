/*
 * Carries the view, flags and phase of a drawing operation to the styles, and derives the
 * representation being drawn from the view's controller whenever the view is set.
 */
#include "KPLRenderingContext.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "Runtime/CachedCast.h"

KPLRenderingContext::KPLRenderingContext(std::shared_ptr<KPXAbstractView> view,
                                         quint64 drawingFlags, int drawingPhase)
    : m_drawingFlags(drawingFlags), m_drawingPhase(drawingPhase)
{
    setView(std::move(view));
}

void KPLRenderingContext::setView(std::shared_ptr<KPXAbstractView> view)
{
    m_view = std::move(view);
    // Cleared first, so a null view or one without a controller does not keep the previous view's
    // representation.
    m_representation.reset();
    if (KPLController *controller = m_view ? m_view->controller() : nullptr)
        m_representation =
            platform::cachedPointerCast<KPLRepresentation>(controller->controlledObject());
}

std::shared_ptr<KPLRepresentation> KPLRenderingContext::shapeRepresentation() const
{
    // Looked up by name at run time; while no such class is registered the answer is null.
    const platform::Class *shapeClass =
        platform::Class::named(QStringLiteral("KPLShapeRepresentation"));
    if (!m_representation || !shapeClass || !m_representation->isKindOf(*shapeClass))
        return nullptr;
    return m_representation;
}
