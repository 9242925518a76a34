#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

// The outline of the selected group frames: how the members' areas combine
// into the group's outline.
class DDVGroupContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVGroupContentInspectorViewController, DDVContentSubPane)

    DDVGroupContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVGroupContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return true; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLGroupFrameTypeHandler");
    }

protected:
    void loadView() override;
};
