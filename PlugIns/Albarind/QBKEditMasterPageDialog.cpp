/*
 * Gives the standard master spread form the photo book's words and its own test of what can be
 * edited. The static entry point makes a fresh dialog for each call and hands it to run; the
 * overrides supply the rest.
 */
#include "QBKEditMasterPageDialog.h"

#include "QBKCatalogue.h"

#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKEditMasterPageDialog, [](Class &) {})

bool QBKEditMasterPageDialog::editMasterPageContainerViewModels(
    const QList<ObjectPtr> &spreadViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, Error *error)
{
    return run(create<QBKEditMasterPageDialog>(), spreadViewModels, masters, error);
}

QString QBKEditMasterPageDialog::text(const QString &which) const
{
    if (which == QLatin1String("Title"))
        return QBKLocalizedString(QStringLiteral("QBKEditMasterPageDialogTitle"));
    // These two words come from the add form's keys: "Name" looks up QBKAddMasterPageDialogName.
    // Other words, the title aside, use the edit pages form's keys.
    if (which == QLatin1String("Name") || which == QLatin1String("Label"))
        return QBKLocalizedString(QStringLiteral("QBKAddMasterPageDialog") + which);
    return QBKLocalizedString(QStringLiteral("QBKEditPagesDialog") + which);
}

bool QBKEditMasterPageDialog::editsSpreads(const QList<ObjectPtr> &spreadViewModels) const
{
    // One spread at a time, and only one that has its pages.
    const auto spread =
        spreadViewModels.size() == 1
            ? std::dynamic_pointer_cast<VRNKPLPageContainerViewModel>(spreadViewModels.first())
            : nullptr;
    // An entry of another class casts to null and is refused like an empty list.
    return spread && spread->pageContainer();
}
