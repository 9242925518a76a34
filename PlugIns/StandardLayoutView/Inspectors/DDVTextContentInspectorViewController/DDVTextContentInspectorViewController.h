#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

// The text settings of the selected text frames: columns, gutter and the
// distances of the text from the frame's edges.
class DDVTextContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVTextContentInspectorViewController, DDVContentSubPane)

    DDVTextContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVTextContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return true; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLTextFrameTypeHandler");
    }

protected:
    void loadView() override;
};
