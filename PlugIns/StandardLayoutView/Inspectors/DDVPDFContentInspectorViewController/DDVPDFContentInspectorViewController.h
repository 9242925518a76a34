#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

// The settings of one selected PDF frame: the page shown and the opacity.
class DDVPDFContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVPDFContentInspectorViewController, DDVContentSubPane)

    DDVPDFContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVPDFContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return false; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLPDFFrameTypeHandler");
    }

protected:
    void loadView() override;
};
