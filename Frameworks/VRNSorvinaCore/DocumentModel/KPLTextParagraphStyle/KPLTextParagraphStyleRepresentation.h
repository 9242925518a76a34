/*
 * Gives paragraph styles their own representation class, with a static factory that joins a style
 * to the user of the representation.
 */
#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"

class KPLTextParagraphStyleRepresentation : public KPLGenericStyleRepresentation
{
    PLATFORM_OBJECT(KPLTextParagraphStyleRepresentation, KPLGenericStyleRepresentation)

    KPLTextParagraphStyleRepresentation() = default;

    static std::shared_ptr<KPLTextParagraphStyleRepresentation>
    representationWithStyle(const KPLGenericStylePtr &style, KPLStyleRepresentationUser *user);
};
