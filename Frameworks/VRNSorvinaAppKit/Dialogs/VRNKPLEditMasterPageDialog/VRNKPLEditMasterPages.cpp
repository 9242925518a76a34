/*
 * Edits a group of master spreads inside one command sequence, so that all changes can be kept or
 * taken back together. begin() checks its input, gathers the view models of all the spreads' pages
 * and opens the sequence. The getters read one representative spread or page, while the setters
 * work on the whole group: name and colour label go to the spreads, margins, columns and size to
 * the pages. finish() ends or aborts the sequence, and without an open one the setters return
 * false.
 */
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPages.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

#include "Commands/ApplicationCommands.h"

#include <cmath>

using namespace platform;

namespace {

// Gives null for a null object or another kind of view model; begin() relies on this to refuse or
// skip such entries.
std::shared_ptr<VRNKPLPageContainerViewModel> editMasterSpread(const ObjectPtr &object)
{
    return std::dynamic_pointer_cast<VRNKPLPageContainerViewModel>(object);
}

} // namespace

VRNKPLEditMasterPages::~VRNKPLEditMasterPages()
{
    // A form dropped while editing gives back what it did.
    if (m_sequence)
        finish(false, nullptr);
}

bool VRNKPLEditMasterPages::begin(const QList<ObjectPtr> &spreadViewModels,
                                  const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters)
{
    // A second begin() during a session is refused, so the open sequence is never replaced before
    // finish() has dealt with it.
    if (m_sequence || spreadViewModels.isEmpty() || !masters || !masters->pageLayoutManager())
        return false;
    // Only the last spread has to have a page container, because the form shows its values.
    // Another spread without one just adds no pages in the loop below.
    const auto last = editMasterSpread(spreadViewModels.last());
    if (!last || !last->pageContainer())
        return false;
    m_spreadViewModels = spreadViewModels;
    m_masters = masters;
    m_pageViewModels.clear();
    // The last spread first: the values shown are its first page's.
    QList<ObjectPtr> ordered = spreadViewModels;
    // Spreads A, B, C are walked as C, A, B, so m_pageViewModels starts with C's first page. If C
    // has no pages, the list starts with A's. m_spreadViewModels keeps the order given.
    ordered.move(ordered.size() - 1, 0);
    for (const ObjectPtr &object : ordered)
        if (const auto spread = editMasterSpread(object); spread && spread->pageContainer())
            for (const auto &page : spread->pageContainer()->pageRepresentations())
                m_pageViewModels.append(
                    VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
    // Opened after all the checks, so an early return above leaves no sequence behind. If it
    // cannot be opened the lists stay filled, but the setters still refuse to work because they
    // test m_sequence.
    m_sequence = VRNAppKit::beginCommandSequence();
    if (!m_sequence)
        return false;
    m_sequence->setName(
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNKPLMasterPageDialogEditMasterPage"),
                                          QStringLiteral("VRNKPLEditMasterPageDialogAdditional")));
    return true;
}

bool VRNKPLEditMasterPages::doublePages() const
{
    return m_masters && m_masters->pageLayoutManager() &&
           m_masters->pageLayoutManager()->doublePages();
}

// Empty before begin() and again after finish(), which clears the list of spreads.
QString VRNKPLEditMasterPages::name() const
{
    const auto last =
        m_spreadViewModels.isEmpty() ? nullptr : editMasterSpread(m_spreadViewModels.last());
    return last ? last->valueForKey(QStringLiteral("name")).toString() : QString();
}

quint64 VRNKPLEditMasterPages::colorLabel() const
{
    const auto last =
        m_spreadViewModels.isEmpty() ? nullptr : editMasterSpread(m_spreadViewModels.last());
    return last ? last->valueForKey(QStringLiteral("colorLabelType")).toULongLong() : 0;
}

// Without pages the QVariant is invalid and converts to 0, so borderInset(), columnCount() and
// columnBarWidth() then return 0.
QVariant VRNKPLEditMasterPages::firstPageValue(const QString &key) const
{
    return m_pageViewModels.isEmpty() ? QVariant() : m_pageViewModels.first()->valueForKey(key);
}

Size VRNKPLEditMasterPages::pageSize() const
{
    // The static cast holds because begin() puts nothing but page representation view models into
    // this list.
    const auto first =
        m_pageViewModels.isEmpty()
            ? nullptr
            : std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(m_pageViewModels.first());
    const auto page = first ? first->pageRepresentation() : nullptr;
    const auto format = page ? page->pageFormat() : nullptr;
    // A missing page or format gives a default Size instead of a failure.
    return format ? format->pageFormatSize() : Size();
}

double VRNKPLEditMasterPages::borderInset(const QString &key) const
{
    return firstPageValue(key).toDouble();
}

quint64 VRNKPLEditMasterPages::columnCount() const
{
    return firstPageValue(QStringLiteral("columnCount")).toULongLong();
}

double VRNKPLEditMasterPages::columnBarWidth() const
{
    return firstPageValue(QStringLiteral("columnBarWidth")).toDouble();
}

// Sends one value to those spreads that differ from it. If two of three already have the label,
// only the third is passed on.
bool VRNKPLEditMasterPages::setSpreadValue(const QString &key, const QVariant &value, Error *error)
{
    if (!m_sequence)
        return false;
    QList<ObjectPtr> changed;
    for (const ObjectPtr &spread : m_spreadViewModels)
        if (spread->valueForKey(key) != value)
            changed.append(spread);
    // Having nothing to change counts as success and adds no command to the sequence, so repeating
    // a setter with the same value costs nothing.
    if (changed.isEmpty())
        return true;
    // The first changed spread only serves as the entry point; the whole list goes through in a
    // single call.
    return editMasterSpread(changed.first())->setValueForKeyOfObjects(changed, value, key, error);
}

bool VRNKPLEditMasterPages::setPageValue(const QString &key, const QVariant &value, Error *error)
{
    // A group without pages is a failure here, not a case of nothing to change.
    if (!m_sequence || m_pageViewModels.isEmpty())
        return false;
    QList<ObjectPtr> changed;
    for (const ObjectPtr &page : m_pageViewModels)
        if (page->valueForKey(key) != value)
            changed.append(page);
    if (changed.isEmpty())
        return true;
    return std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(changed.first())
        ->setValueForKeyOfObjects(changed, value, key, error);
}

bool VRNKPLEditMasterPages::setName(const QString &name, Error *error)
{
    // Checked before any spread is touched, so a refused name leaves them all as they were.
    if (!VRNKPLPageContainerViewModel::validateName(name))
        return false;
    return setSpreadValue(QStringLiteral("name"), name, error);
}

bool VRNKPLEditMasterPages::setColorLabel(quint64 label, Error *error)
{
    return setSpreadValue(QStringLiteral("colorLabelType"), qulonglong(label), error);
}

bool VRNKPLEditMasterPages::setBorderInset(const QString &key, double inset, Error *error)
{
    return setPageValue(key, inset, error);
}

bool VRNKPLEditMasterPages::setColumnCount(quint64 count, Error *error)
{
    // A count of 0 is raised to 1, so a page is never asked to have no columns.
    return setPageValue(QStringLiteral("columnCount"), qulonglong(std::max<quint64>(1, count)),
                        error);
}

bool VRNKPLEditMasterPages::setColumnBarWidth(double width, Error *error)
{
    return setPageValue(QStringLiteral("columnBarWidth"), width, error);
}

bool VRNKPLEditMasterPages::setPageSize(const Size &size, Error *error)
{
    const auto manager = m_masters ? m_masters->pageLayoutManager() : nullptr;
    if (!m_sequence || !manager || m_pageViewModels.isEmpty())
        return false;
    const Size current = pageSize();
    // Both sides must lie within the tolerance: 595.00005 x 842 counts as 595 x 842, while the
    // turned size 842 x 595 does not.
    const double tolerance = double(0.0001f);
    if (std::abs(current.width - size.width) <= tolerance &&
        std::abs(current.height - size.height) <= tolerance)
        return true;
    // Unlike setPageValue(), this passes every page that has a representation, without leaving out
    // those that already have the size.
    QList<KPLPageRepresentationPtr> pages;
    for (const ObjectPtr &object : m_pageViewModels)
        if (const auto page = std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(object)
                                  ->pageRepresentation())
            pages.append(page);
    const auto model = std::dynamic_pointer_cast<KPLDoc>(manager->documentModel());
    // The command gets an explicit target only when the manager's model is a KPLDoc that has a
    // base document.
    const ObjectPtr target = model ? model->baseDocumentOfModel() : nullptr;
    const auto format = KPLPageFormat::pageFormatWithSize(size);
    // The lambda captures locals by reference, so it must run before this call returns. Its static
    // cast depends on the class named in the first argument; change both together.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNSetPageFormatCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            if (target)
                command->setTarget(target);
            return static_cast<VRNSetPageFormatCmd &>(*command).prepareWithPageLayoutManager(
                manager, pages, format, prepError);
        },
        error);
}

bool VRNKPLEditMasterPages::finish(bool ok, Error *error)
{
    // The sequence is taken out of the member before it is ended. A second finish(), or the
    // destructor after it, then finds none and returns at once with success.
    const VRNCommandSequencePtr sequence = std::move(m_sequence);
    m_sequence = nullptr;
    if (!sequence)
        return true;
    // From here on the getters return their empty values. m_masters is kept, so doublePages()
    // still answers.
    m_spreadViewModels.clear();
    m_pageViewModels.clear();
    return ok ? VRNAppKit::endCommandSequence(sequence, error)
              : VRNAppKit::abortCommandSequence(sequence, error);
}
