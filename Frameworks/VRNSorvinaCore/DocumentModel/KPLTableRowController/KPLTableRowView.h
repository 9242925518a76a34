#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"

// The view of a table row: draws and hits like any content representation
// view; the table grid finds it by its kind.
class KPLTableRowView : public KPLContentRepresentationView
{
    PLATFORM_OBJECT(KPLTableRowView, KPLContentRepresentationView)

    KPLTableRowView() = default;
};
