/*
 * Applies edits to a chosen list of pages while one command sequence is open, so that they can be
 * kept or undone together. begin() must succeed first: it opens the sequence and stores the pages,
 * and without a sequence the setters return false. Page size goes to the layout page manager's
 * command, while margins, columns and master go through the pages' view models as key and value.
 * finish() closes the sequence either way and drops the pages, after which begin() can be called
 * again.
 */
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPages.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

#include "Commands/ApplicationCommands.h"

#include <cmath>

using namespace platform;

namespace {

// Gives null both for a null object and for one of another class, so callers need a single test on
// the result.
KPLPageLayoutManagerPtr editPagesManager(const KPLObjectPtr &object)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
}

} // namespace

// finish() empties m_sequence, so a form already ended by OK or Cancel is not aborted a second
// time here.
VRNKPLEditPages::~VRNKPLEditPages()
{
    // A form dropped while editing gives back what it did.
    if (m_sequence)
        finish(false, nullptr);
}

bool VRNKPLEditPages::begin(VRNDocument &document, const QList<KPLPageRepresentationPtr> &pages)
{
    // A second begin() during an edit is refused: overwriting m_sequence would lose the open
    // sequence and the means to end or abort it.
    if (m_sequence || pages.isEmpty())
        return false;
    m_sequence = VRNAppKit::beginCommandSequence();
    // Nothing but m_sequence has been touched yet, so a failed start leaves isEditing() false and
    // the old pages and document in place.
    if (!m_sequence)
        return false;
    m_sequence->setName(
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNKPLPageDialogEditPages"),
                                          QStringLiteral("VRNKPLEditPageDialogAdditional")));
    // Held weakly, so the form does not keep the document alive; methods that need its model lock
    // the pointer again on each call.
    m_document = std::static_pointer_cast<VRNDocument>(document.self());
    m_pages = pages;
    return true;
}

Size VRNKPLEditPages::firstPageSize() const
{
    const auto format = m_pages.isEmpty() ? nullptr : m_pages.first()->pageFormat();
    return format ? format->pageFormatSize() : Size();
}

bool VRNKPLEditPages::setPageSize(const Size &size, Error *error)
{
    const auto document = m_document.lock();
    const auto model = document ? document->model() : nullptr;
    const auto layout = model ? editPagesManager(model->layoutPageManager()) : nullptr;
    if (!m_sequence || !layout)
        return false;
    // A page counts as changed when its width or height is off by more than 0.0001, which absorbs
    // rounding in the stored sizes. With pages of 595 x 842 and 842 x 595 and a new size of 595 x
    // 842, the second page alone is collected. A page without a format compares as 0 x 0.
    QList<KPLPageRepresentationPtr> changed;
    for (const KPLPageRepresentationPtr &page : m_pages) {
        const auto format = page->pageFormat();
        const Size current = format ? format->pageFormatSize() : Size();
        if (std::abs(current.width - size.width) > 0.0001 ||
            std::abs(current.height - size.height) > 0.0001)
            changed.append(page);
    }
    // Success without a command, so setting the size the pages already have adds nothing to the
    // sequence.
    if (changed.isEmpty())
        return true;
    const auto format = KPLPageFormat::pageFormatWithSize(size);
    const ObjectPtr target = document->self();
    // The lambda refers to the locals above by reference, so it must not outlive this call.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNSetPageFormatCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            command->setTarget(target);
            return static_cast<VRNSetPageFormatCmd &>(*command).prepareWithPageLayoutManager(
                layout, changed, format, prepError);
        },
        error);
}

bool VRNKPLEditPages::setProperty(const QString &key, const QVariant &value, Error *error)
{
    // The test for pages also protects first() below, which must not be called on an empty list.
    if (!m_sequence || m_pages.isEmpty())
        return false;
    // Through the pages' view models: one set-property command for all.
    const QList<ObjectPtr> viewModels = pageViewModels();
    // The first view model is just the object the call is made on; the list handed over names all
    // the pages that take the value.
    return std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(viewModels.first())
        ->setValueForKeyOfObjects(viewModels, value, key, error);
}

QList<ObjectPtr> VRNKPLEditPages::pageViewModels() const
{
    QList<ObjectPtr> viewModels;
    for (const KPLPageRepresentationPtr &page : m_pages)
        viewModels.append(VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
    return viewModels;
}

bool VRNKPLEditPages::setBorderInset(const QString &key, double inset, Error *error)
{
    return setProperty(key, inset, error);
}

bool VRNKPLEditPages::setColumnCount(quint64 count, Error *error)
{
    // A count of 0 is raised to 1, so a page is never asked to have no columns.
    return setProperty(QStringLiteral("columnCount"), qulonglong(std::max<quint64>(1, count)),
                       error);
}

bool VRNKPLEditPages::setColumnBarWidth(double width, Error *error)
{
    return setProperty(QStringLiteral("columnBarWidth"), width, error);
}

// Null spreads and spreads without a container are left out, so a position in this list can be
// lower than the spread's index in the manager.
QList<KPLPageContainerPtr> VRNKPLEditPages::masterSpreads() const
{
    QList<KPLPageContainerPtr> spreads;
    const auto document = m_document.lock();
    const auto model = document ? document->model() : nullptr;
    if (const auto masters = model ? editPagesManager(model->masterPageManager()) : nullptr)
        for (const auto &spread : masters->pageContainerRepresentations())
            if (const auto container = spread ? spread->pageContainer() : nullptr)
                spreads.append(container);
    return spreads;
}

bool VRNKPLEditPages::setMasterPageContainer(const KPLPageContainerPtr &master, Error *error)
{
    const auto document = m_document.lock();
    const auto model = document ? document->model() : nullptr;
    const auto layout = model ? editPagesManager(model->layoutPageManager()) : nullptr;
    if (!m_sequence || !layout)
        return false;
    // Masters are compared by pointer. A null master therefore matches pages that have none, and
    // asking for none on such pages ends below without a command.
    bool differs = false;
    for (const KPLPageRepresentationPtr &page : m_pages)
        differs = differs || page->masterPageContainer() != master;
    if (!differs)
        return true;
    // Through the pages' view models: the pages take the master in one
    // command.
    const QList<ObjectPtr> viewModels = pageViewModels();
    return std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(viewModels.first())
        ->setValueForKeyOfObjects(viewModels, toVariant(ObjectPtr(master)),
                                  QStringLiteral("masterPageContainer"), error);
}

bool VRNKPLEditPages::finish(bool ok, Error *error)
{
    // Taken out of the member before it is ended, so isEditing() is already false while the
    // sequence closes, and a nested finish() finds nothing to do.
    const VRNCommandSequencePtr sequence = std::move(m_sequence);
    m_sequence = nullptr;
    if (!sequence)
        return true;
    // The pages are released whether or not the call below succeeds, so a failed end cannot be
    // repeated through this object.
    m_pages.clear();
    return ok ? VRNAppKit::endCommandSequence(sequence, error)
              : VRNAppKit::abortCommandSequence(sequence, error);
}
