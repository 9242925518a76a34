#pragma once

#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"

#include <memory>

// The photo-book edit pages form: borders, columns and master spread of the
// chosen pages, as the standard form has them, under the photo book's own
// words. The page size follows the product and is not offered. Main thread.
class QBKEditPagesDialog : public VRNKPLEditPageDialog
{
    PLATFORM_OBJECT(QBKEditPagesDialog, VRNKPLEditPageDialog)

public:
    // Null when there are no pages to edit.
    static std::shared_ptr<QBKEditPagesDialog>
    createForPages(const std::shared_ptr<VRNDocument> &document,
                   const QList<KPLPageRepresentationPtr> &pages);
    // Runs the form modally: false with the error when the changes could not
    // be kept or undone. Without pages nothing is shown and the answer is true.
    static bool editPages(const std::shared_ptr<VRNDocument> &document,
                          const QList<KPLPageRepresentationPtr> &pages, platform::Error *error);

protected:
    QString text(const QString &which) const override;
    bool offersPageSize() const override { return false; }
};
