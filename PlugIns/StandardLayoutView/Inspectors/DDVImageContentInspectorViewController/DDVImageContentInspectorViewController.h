#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

// The image settings of the selected image frames: opacity, exposure and
// saturation.
class DDVImageContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVImageContentInspectorViewController, DDVContentSubPane)

    DDVImageContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVImageContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return true; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLImageFrameTypeHandler");
    }

protected:
    void loadView() override;
};
