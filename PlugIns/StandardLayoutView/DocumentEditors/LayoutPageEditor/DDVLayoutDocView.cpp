/*
 * Numbers layout pages from 1: index 0 shows as 1.
 */
#include "DDVLayoutDocView.h"

PLATFORM_DEFINE_CLASS(DDVLayoutDocView, [](platform::Class &c) { c.setVersion(1); })

QVariant DDVLayoutDocView::displayObjectForEditorObjectIndex(unsigned long long index)
{
    return QVariant(qlonglong(index + 1));
}
