#pragma once

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"
#include "Geometry/Size.h"
#include "Runtime/Error.h"

#include <QList>

#include <memory>

class VRNKPLPageLayoutManagerViewModel;

// The edit-master-page form: name, colour label, page size, margins and
// columns of chosen master spreads, edited live through their view models.
// A command sequence opens before the form shows; every change is an
// undoable command inside it. OK ends it as one undo step named "Edit Master
// Page" (none when nothing changed); Cancel aborts it, which undoes
// everything the form did. The page size goes to every page of every edited
// spread; the values shown are those of the last spread given (its first
// page). Main thread.
class VRNKPLEditMasterPages
{
public:
    ~VRNKPLEditMasterPages();

    // The spreads' view models (VRNKPLPageContainerViewModel) and the master
    // sequence's; false without a spread or when no sequence opens.
    bool begin(const QList<platform::ObjectPtr> &spreadViewModels,
               const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters);
    bool isEditing() const { return bool(m_sequence); }
    bool doublePages() const;

    QString name() const;
    quint64 colorLabel() const;
    platform::Size pageSize() const;
    double borderInset(const QString &key) const;
    quint64 columnCount() const;
    double columnBarWidth() const;

    bool setName(const QString &name, platform::Error *error);
    bool setColorLabel(quint64 label, platform::Error *error);
    // Sizes within 0.0001 point of the current one change nothing.
    bool setPageSize(const platform::Size &size, platform::Error *error);
    bool setBorderInset(const QString &key, double inset, platform::Error *error);
    bool setColumnCount(quint64 count, platform::Error *error);
    bool setColumnBarWidth(double width, platform::Error *error);

    // OK ends the sequence, Cancel aborts it; false with the sequence's error.
    bool finish(bool ok, platform::Error *error);

private:
    bool setSpreadValue(const QString &key, const QVariant &value, platform::Error *error);
    bool setPageValue(const QString &key, const QVariant &value, platform::Error *error);
    QVariant firstPageValue(const QString &key) const;

    QList<platform::ObjectPtr> m_spreadViewModels;
    QList<platform::ObjectPtr> m_pageViewModels;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> m_masters;
    VRNCommandSequencePtr m_sequence;
};
