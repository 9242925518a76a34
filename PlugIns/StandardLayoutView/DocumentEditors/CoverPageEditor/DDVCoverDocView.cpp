/*
 * Names a cover spread after its page container. An index without a spread, or a spread without a
 * container, gives an empty string.
 */
#include "DDVCoverDocView.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"

PLATFORM_DEFINE_CLASS(DDVCoverDocView, [](platform::Class &c) { c.setVersion(1); })

QVariant DDVCoverDocView::displayObjectForEditorObjectIndex(unsigned long long index)
{
    const auto spread = sequence().spreadAtIndex(qint64(index));
    const auto container = spread ? spread->pageContainer() : nullptr;
    return container ? container->name() : QString();
}
