/*
 * Holds a range of pages to remove from a document's layout and removes it with a delete command.
 * Indices start at 0 and both ends belong to the range. prepare() comes first, since it sets the
 * page count that the validators clamp to and compare with. The validators move the opposite end
 * along so that start never passes end, and refuse a range that covers every page; apply() checks
 * this again before it runs the command.
 */
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRange.h"

#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"

using namespace platform;

namespace {

// Null when the document has no model or its layout manager is of another class; prepare() then
// counts 0 pages and apply() removes nothing.
KPLPageLayoutManagerPtr rangeLayoutPages(VRNDocument &document)
{
    const auto model = document.model();
    return model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                 : nullptr;
}

} // namespace

QString VRNKPLRemovePageRange::errorDomain()
{
    return QStringLiteral("org.vrn.Sorvina.VRNKPLRemovePageRangeDialog");
}

// Starts with a single page, clamped to the last one: with 5 pages, a proposed index of 9 gives 4
// for both ends. Without pages both are 0.
void VRNKPLRemovePageRange::prepare(VRNDocument &document, quint64 proposedStartPageIndex)
{
    const auto layout = rangeLayoutPages(document);
    maximumPages = layout ? quint64(layout->countOfPageRepresentations()) : 0;
    const quint64 last = maximumPages > 0 ? maximumPages - 1 : 0;
    startPageIndex = endPageIndex = std::min(proposedStartPageIndex, last);
}

bool VRNKPLRemovePageRange::coversEveryPage(quint64 start, quint64 end, Error *error) const
{
    // The order is tested first because the unsigned subtraction would wrap around. Of 3 pages, 0
    // to 1 counts 2 and passes, 0 to 2 counts 3 and is refused. With a page count of 0 any ordered
    // range is refused.
    if (end < start || end - start + 1 < maximumPages)
        return false;
    setError(error,
             Error::withDescription(errorDomain(), RangeCoversEveryPage,
                                    VRNSorvinaAppKit::localizedString(
                                        QStringLiteral("ARemovePageRangeError"),
                                        QStringLiteral("VRNKPLRemovePageRangeDialogAdditional"))));
    return true;
}

// The clamped index is written back to the caller's variable. With 10 pages and the range 2 to 4,
// a start of 7 pulls the end along and gives 7 to 7.
bool VRNKPLRemovePageRange::validateStartPageIndex(quint64 &start, Error *error)
{
    if (maximumPages > 0 && start >= maximumPages)
        start = maximumPages - 1;
    if (endPageIndex < start)
        endPageIndex = start;
    if (coversEveryPage(start, endPageIndex, error))
        return false;
    startPageIndex = start;
    return true;
}

// Mirrors the start: with the range 5 to 8, an end of 3 pulls the start down and gives 3 to 3.
bool VRNKPLRemovePageRange::validateEndPageIndex(quint64 &end, Error *error)
{
    if (maximumPages > 0 && end >= maximumPages)
        end = maximumPages - 1;
    if (end < startPageIndex)
        startPageIndex = end;
    if (coversEveryPage(startPageIndex, end, error))
        return false;
    endPageIndex = end;
    return true;
}

bool VRNKPLRemovePageRange::apply(VRNDocument &document, Error *error) const
{
    const auto layout = rangeLayoutPages(document);
    if (!layout || startPageIndex > endPageIndex ||
        coversEveryPage(startPageIndex, endPageIndex, error))
        return false;
    // The indices are positions in page order, so the pages are sorted before the range is cut
    // out.
    const QList<KPLPageRepresentationPtr> sorted =
        KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations());
    // Both ends count, hence the 1: the range 2 to 4 takes 3 pages from position 2.
    const QList<KPLPageRepresentationPtr> pages =
        sorted.mid(qsizetype(startPageIndex), qsizetype(endPageIndex - startPageIndex + 1));
    const ObjectPtr target = document.self();
    const bool removed = VRNAppKit::createAndProcessCommandOfClass(
        VRNDeletePageCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            command->setTarget(target);
            command->setName(VRNSorvinaAppKit::localizedString(
                QStringLiteral("VRNRemovePageUndo"),
                QStringLiteral("VRNDefaultDocumentDomainAdditional")));
            // The cast relies on the class passed above, so the two must name the same command.
            return static_cast<VRNDeletePageCmd &>(*command).prepareWithPageLayoutManager(
                layout, pages, prepError);
        },
        error);
    // Fields that show the page count or page numbers show the new ones,
    // also after undo and redo.
    if (const auto model = document.model(); removed && model) {
        VRNPageCountFields::updatePageFieldsOfDocumentModel(*model);
        VRNPageCountFields::updatePageFieldsAfterUndoAndRedo(model, document.undoManager());
    }
    return removed;
}
