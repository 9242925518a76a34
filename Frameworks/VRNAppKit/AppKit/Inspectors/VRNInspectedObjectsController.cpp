/*
 * Adds to the array controller a flag that tells an empty list from nothing inspected, and a
 * selection covering the whole content.
 */
#include "AppKit/Inspectors/VRNInspectedObjectsController.h"

#include "AppKit/QORBinding/QORSelectionMarker.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectedObjectsController, [](Class &) {})

void VRNInspectedObjectsController::setContent(const QList<ObjectPtr> &content)
{
    // Set before the base call, so observers notified of the new content already read the right
    // hasContent().
    m_hasContent = true;
    QORArrayController::setContent(content);
}

void VRNInspectedObjectsController::clearContent()
{
    m_hasContent = false;
    QORArrayController::setContent({});
}

void VRNInspectedObjectsController::selectAll()
{
    IndexSet all;
    // Three objects select indexes 0 to 2; empty content leaves the set empty.
    if (!content().isEmpty())
        all.add(Range(0, content().size()));
    setSelectionIndexes(all);
}

const QVariant &VRNInspectedObjectsController::multipleValuesMarker()
{
    return qor::multipleValuesMarker();
}

bool VRNInspectedObjectsController::isMultipleValues(const QVariant &value)
{
    return qor::isMultipleValues(value);
}
