#pragma once

#include "EditModes/DDVShapeGroupCreationTool/DDVShapeGroupCreationTool.h"

// "DDVVectorCreationToolIdentifier"
extern const QString DDVVectorCreationToolIdentifier;

// The shape tool of the tool box: one sub-tool per area shape of the shape
// lists (the first one on key "M"); each draws a stroked and filled frame
// of its shape. Modifier changes go on to the next responder.
class DDVVectorCreationTool : public DDVShapeGroupCreationTool
{
    PLATFORM_OBJECT(DDVVectorCreationTool, DDVShapeGroupCreationTool)

    DDVVectorCreationTool() = default;
    void init() override;

    void flagsChanged(const platform::Event &event) override;

protected:
    quint64 listType() const override { return 1; }
    bool rebuildsForListType(quint64 type) const override { return type == 0 || type == 1; }
    QString toolTipKey() const override { return QStringLiteral("DDVToolShapeToolTip"); }
    QString firstKeyEquivalent() const override { return QStringLiteral("M"); }
};
