/*
 * Passes the shadow's values to the current graphics context, if any.
 */
#include "Shadow.h"

#include "Graphics/GraphicsContext.h"

namespace platform {

void Shadow::set() const
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->setShadow(offset, blurRadius, color);
}

} // namespace platform
