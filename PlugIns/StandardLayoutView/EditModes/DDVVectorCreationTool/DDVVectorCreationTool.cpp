/*
 * Gives the shape tool its place and identifier after the base set-up, then builds its sub-tools,
 * and hands modifier changes to the next responder, if there is one.
 */
#include "DDVVectorCreationTool.h"

const QString DDVVectorCreationToolIdentifier = QStringLiteral("DDVVectorCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVVectorCreationTool, [](platform::Class &c) { c.setVersion(1); })

void DDVVectorCreationTool::init()
{
    DDVShapeGroupCreationTool::init();
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(6);
    setIdentifier(DDVVectorCreationToolIdentifier);
    updateSubTools();
}

void DDVVectorCreationTool::flagsChanged(const platform::Event &event)
{
    if (const auto next = nextResponder())
        next->flagsChanged(event);
}
