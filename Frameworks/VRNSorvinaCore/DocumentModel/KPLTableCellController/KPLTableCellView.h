#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"

// The view of a table cell: draws and hits like any content representation
// view; the table grid finds it by its kind.
class KPLTableCellView : public KPLContentRepresentationView
{
    PLATFORM_OBJECT(KPLTableCellView, KPLContentRepresentationView)

    KPLTableCellView() = default;
};
