/*
 * Runs the standard edit pages form under the photo book's own strings. editPages passes the
 * result of createForPages, which may be null, straight to runModal.
 */
#include "QBKEditPagesDialog.h"

#include "QBKCatalogue.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKEditPagesDialog, [](Class &) {})

std::shared_ptr<QBKEditPagesDialog>
QBKEditPagesDialog::createForPages(const std::shared_ptr<VRNDocument> &document,
                                   const QList<KPLPageRepresentationPtr> &pages)
{
    auto dialog = create<QBKEditPagesDialog>();
    return dialog->prepare(document, pages) ? dialog : nullptr;
}

bool QBKEditPagesDialog::editPages(const std::shared_ptr<VRNDocument> &document,
                                   const QList<KPLPageRepresentationPtr> &pages, Error *error)
{
    return runModal(createForPages(document, pages), error);
}

QString QBKEditPagesDialog::text(const QString &which) const
{
    // The word asked for completes the key: "Title" looks up QBKEditPagesDialogTitle, so each word
    // needs an entry under this prefix.
    return QBKLocalizedString(QStringLiteral("QBKEditPagesDialog") + which);
}
