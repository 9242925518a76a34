/*
 * Exposes a page's layout properties and routes changes of its master spread through a dedicated
 * command. Reads go to the page, whereas a master can be written by the property's setter, by the
 * error-reporting setter for one object or by the one for several objects; all three end in
 * processMasterPageCommand. The setter for several objects first groups the pages by sequence, so
 * that each sequence gets one command. Equality and hash rest on the page's address.
 */
#include "VRNKPLPageRepresentationViewModel.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"

#include "Commands/ApplicationCommands.h"

#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include <functional>

namespace {

const QString masterKey = QStringLiteral("masterPageContainer");

// One master-page command giving the pages of the sequence the master (none
// for null); logged when it fails.
bool processMasterPageCommand(const KPLPageLayoutManagerPtr &manager,
                              const QList<KPLPageRepresentationPtr> &pages,
                              const KPLPageContainerPtr &master, platform::Error *error)
{
    // Kept locally so that the log has the description even when the caller passes no error.
    platform::Error failure;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNSetMasterPageContainerCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            // The cast is unchecked; it relies on the command being created from the class named
            // just above. The references captured here only need to last for this call.
            return std::static_pointer_cast<VRNSetMasterPageContainerCmd>(command)
                ->prepareWithPageLayoutManager(manager, pages, master, prepareError);
        },
        &failure);
    if (done)
        return true;
    platform::log(QStringLiteral("Could not set master page container:%1")
                      .arg(failure.localizedDescription()));
    // Written only on failure, so a caller's error object is left as it was on success.
    if (error)
        *error = failure;
    return false;
}

} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLPageRepresentationViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("pageRepresentation"),
                  &VRNKPLPageRepresentationViewModel::pageRepresentation);
    const QString model = QStringLiteral("pageRepresentation");
    for (const char *key :
         {"pageFormat", "borderShape", "columnShapes", "leftBorderInset", "rightBorderInset",
          "topBorderInset", "bottomBorderInset", "columnCount", "columnBarWidth"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), model);
    // The master is not a read-through property like those above, because writing it has to run
    // the command.
    platform::PropertyAccessor master;
    master.get = [](const platform::Object &object) {
        return platform::toVariant(
            static_cast<const VRNKPLPageRepresentationViewModel &>(object).masterPageContainer());
    };
    // This route has no way to return a failure, so here it shows only in the log. Use
    // setValueForKeyReportingError when the caller needs the error.
    master.set = [](platform::Object &object, const QVariant &value) {
        static_cast<VRNKPLPageRepresentationViewModel &>(object).setMasterPageContainer(
            platform::objectFromVariant<KPLPageContainer>(value));
    };
    c.addProperty(masterKey, std::move(master));
    // Builds "pageRepresentation.masterPageContainer", so a change made on the page itself, or a
    // switch to another page, is announced here too.
    c.addKeyPathsAffecting(masterKey, {model + QLatin1Char('.') + masterKey});
})

std::shared_ptr<VRNKPLPageRepresentationViewModel>
VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(
    const std::shared_ptr<KPLPageRepresentation> &page)
{
    auto viewModel = platform::create<VRNKPLPageRepresentationViewModel>();
    viewModel->initWithPageRepresentation(page);
    return viewModel;
}

void VRNKPLPageRepresentationViewModel::initWithPageRepresentation(
    const std::shared_ptr<KPLPageRepresentation> &page)
{
    std::lock_guard guard(m_lock);
    m_page = page;
}

std::shared_ptr<KPLPageRepresentation> VRNKPLPageRepresentationViewModel::pageRepresentation() const
{
    std::lock_guard guard(m_lock);
    return m_page;
}

platform::ObjectPtr VRNKPLPageRepresentationViewModel::modelObject() const
{
    return pageRepresentation();
}

std::shared_ptr<KPLPageContainer> VRNKPLPageRepresentationViewModel::masterPageContainer() const
{
    const auto page = pageRepresentation();
    // Null means either that there is no page or that the page has no master.
    return page ? page->masterPageContainer() : nullptr;
}

bool VRNKPLPageRepresentationViewModel::setMasterPageContainer(
    const std::shared_ptr<KPLPageContainer> &master, platform::Error *error)
{
    const auto page = pageRepresentation();
    // Having no page counts as success: no command runs and the error is not touched.
    if (!page)
        return true;
    // The command works on a sequence and a list of pages, so a single page goes in as a list of
    // one beside its own sequence.
    return processMasterPageCommand(KPLPageLayoutManager::pageLayoutManagerOfObject(*page), {page},
                                    master, error);
}

bool VRNKPLPageRepresentationViewModel::setValueForKeyReportingError(const QVariant &value,
                                                                     const QString &key,
                                                                     platform::Error *error)
{
    // Must be caught before the base class, which would otherwise handle the key without the
    // master-page command.
    if (key == masterKey)
        return setMasterPageContainer(platform::objectFromVariant<KPLPageContainer>(value), error);
    return VRNViewModel::setValueForKeyReportingError(value, key, error);
}

bool VRNKPLPageRepresentationViewModel::setValueForKeyOfObjects(
    const QList<platform::ObjectPtr> &objects, const QVariant &value, const QString &key,
    platform::Error *error)
{
    if (key != masterKey)
        return VRNViewModel::setValueForKeyOfObjects(objects, value, key, error);
    // The pages of one sequence take their master in one command (one undo
    // step); pages of several sequences one command per sequence.
    QList<KPLPageLayoutManagerPtr> managers;
    // Runs parallel to managers: the pages at index i belong to the sequence at index i, so both
    // lists must grow together.
    QList<QList<KPLPageRepresentationPtr>> pagesOfManagers;
    for (const platform::ObjectPtr &object : objects) {
        const auto *viewModel =
            dynamic_cast<const VRNKPLPageRepresentationViewModel *>(object.get());
        if (!viewModel) {
            // An object of another class is written at once through the general setter, before any
            // master command runs. If it fails, the grouped pages are left unchanged, but objects
            // written earlier keep their new value.
            if (!QORReportingValueSetter::setValueForKeyOfObjects({object}, value, key, error))
                return false;
            continue;
        }
        const auto page = viewModel->pageRepresentation();
        // A view model without a page is skipped, as in setMasterPageContainer.
        if (!page)
            continue;
        const auto manager = KPLPageLayoutManager::pageLayoutManagerOfObject(*page);
        // For pages a1, b1, a2 of sequences A and B, the first two searches give -1 and open
        // groups, and the third gives 0. The result is A with a1 and a2, and B with b1, hence two
        // commands.
        const qsizetype at = managers.indexOf(manager);
        if (at < 0) {
            managers.append(manager);
            pagesOfManagers.append({page});
        } else {
            pagesOfManagers[at].append(page);
        }
    }
    const auto master = platform::objectFromVariant<KPLPageContainer>(value);
    // Sequences are handled in the order they were first met. A failure stops the loop, and
    // commands already run for earlier sequences are not taken back here. With no pages collected
    // the loop does nothing and the result is true.
    for (qsizetype i = 0; i < managers.size(); ++i)
        if (!processMasterPageCommand(managers.at(i), pagesOfManagers.at(i), master, error))
            return false;
    return true;
}

bool VRNKPLPageRepresentationViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLPageRepresentationViewModel *>(&other);
    const auto model = pageRepresentation();
    // The page must be non-null and the same object on both sides; equal formats or margins do not
    // count.
    return viewModel && model && viewModel->pageRepresentation() == model;
}

size_t VRNKPLPageRepresentationViewModel::hash() const
{
    const auto model = pageRepresentation();
    // Matches equality by hashing the page's address, falling back to this object's own. Give the
    // view model its page before storing it in a hashed container.
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
