#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"

// The controller of a table row representation; its views are KPLTableRowView.
class KPLTableRowController : public KPLContentRepresentationController
{
    PLATFORM_OBJECT(KPLTableRowController, KPLContentRepresentationController)

    KPLTableRowController() = default;

    QString viewClassName() const override { return QStringLiteral("KPLTableRowView"); }
};
