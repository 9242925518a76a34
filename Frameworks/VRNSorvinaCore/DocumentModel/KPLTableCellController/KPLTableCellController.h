#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"

// The controller of a table cell representation; its views are KPLTableCellView.
class KPLTableCellController : public KPLContentRepresentationController
{
    PLATFORM_OBJECT(KPLTableCellController, KPLContentRepresentationController)

    KPLTableCellController() = default;

    QString viewClassName() const override { return QStringLiteral("KPLTableCellView"); }
};
