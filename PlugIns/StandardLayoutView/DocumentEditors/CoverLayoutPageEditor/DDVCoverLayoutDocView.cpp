/*
 * Converts between indices that run across cover and layout pages and the numbers shown, which
 * count layout pages only. With 2 cover pages, index 2 shows as 1, and a typed 1 gives index 2
 * again.
 */
#include "DDVCoverLayoutDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(DDVCoverLayoutDocView, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The first manager is the cover only if another follows it; a single manager counts as having no
// cover pages.
qint64 coverPageCount(const DDVPageSequence &pages)
{
    const auto &managers = pages.managers();
    return managers.size() > 1 ? managers.first()->countOfPageRepresentations() : 0;
}

} // namespace

QVariant DDVCoverLayoutDocView::displayObjectForEditorObjectIndex(unsigned long long index)
{
    const DDVPageSequence pages = sequence();
    const qint64 count = pages.countOfPages();
    const qint64 i = std::min(qint64(index), count - 1);
    const qint64 covers = coverPageCount(pages);
    if (i < covers)
        return ddvLocalizedString(QStringLiteral("CoverPageName"), QStringLiteral("ViewDescr"));
    return QVariant(qlonglong(i - covers + 1));
}

unsigned long long DDVCoverLayoutDocView::editorObjectIndexForDisplayObject(const QVariant &object)
{
    const DDVPageSequence pages = sequence();
    const qint64 index = coverPageCount(pages) + object.toLongLong() - 1;
    // A number beyond the end selects the last page.
    return (unsigned long long)std::min(index, pages.countOfPages() - 1);
}
