#pragma once

#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPageDialog.h"

// The photo-book edit master spread form: name, colour label, borders and
// columns of one master spread, as the standard form has them, under the
// photo book's own words. The page size follows the product and is not
// offered. Main thread.
class QBKEditMasterPageDialog : public VRNKPLEditMasterPageDialog
{
    PLATFORM_OBJECT(QBKEditMasterPageDialog, VRNKPLEditMasterPageDialog)

public:
    // Runs the form for one spread's view model of the master sequence; for
    // several spreads, or one without a spread, nothing is shown. False with
    // the error when the sequence could not end or abort.
    static bool editMasterPageContainerViewModels(
        const QList<platform::ObjectPtr> &spreadViewModels,
        const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, platform::Error *error);

protected:
    QString text(const QString &which) const override;
    bool offersPageSize() const override { return false; }
    bool editsSpreads(const QList<platform::ObjectPtr> &spreadViewModels) const override;
};
