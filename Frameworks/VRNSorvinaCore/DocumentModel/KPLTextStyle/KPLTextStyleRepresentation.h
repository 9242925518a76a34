/*
 * Declares the text style variant of the generic style representation, obtained through a static
 * factory from a style and its user.
 */
#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"

class KPLTextStyleRepresentation : public KPLGenericStyleRepresentation
{
    PLATFORM_OBJECT(KPLTextStyleRepresentation, KPLGenericStyleRepresentation)

    KPLTextStyleRepresentation() = default;

    static std::shared_ptr<KPLTextStyleRepresentation>
    representationWithStyle(const KPLGenericStylePtr &style, KPLStyleRepresentationUser *user);
};
