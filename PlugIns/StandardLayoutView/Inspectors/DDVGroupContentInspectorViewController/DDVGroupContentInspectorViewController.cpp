/*
 * Builds the pane from a single row: a choice of seven area operations tied to the key
 * groupOutlineAreaOperation, which the inherited buildView turns into controls.
 */
#include "DDVGroupContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVGroupContentInspectorViewController, [](platform::Class &) {})

void DDVGroupContentInspectorViewController::loadView()
{
    buildView({{"DDVGroupContentOutline",
                "Outline",
                "groupOutlineAreaOperation",
                {QStringLiteral("None"), QStringLiteral("Bounding box"), QStringLiteral("Combine"),
                 QStringLiteral("Add"), QStringLiteral("Subtract"), QStringLiteral("Intersect"),
                 QStringLiteral("Exclusive or")}}});
}
