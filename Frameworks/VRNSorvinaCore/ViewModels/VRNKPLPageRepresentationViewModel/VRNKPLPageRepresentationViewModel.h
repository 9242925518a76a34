#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLPageContainer;
class KPLPageRepresentation;

// The view model of a page: its format, margins, columns and guides, read
// through and written with set-property commands, and its master spread,
// written with the master-page command (null gives the page no master).
class VRNKPLPageRepresentationViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLPageRepresentationViewModel, VRNViewModel)

    VRNKPLPageRepresentationViewModel() = default;

    static std::shared_ptr<VRNKPLPageRepresentationViewModel>
    viewModelForPageRepresentation(const std::shared_ptr<KPLPageRepresentation> &page);
    void initWithPageRepresentation(const std::shared_ptr<KPLPageRepresentation> &page);
    std::shared_ptr<KPLPageRepresentation> pageRepresentation() const;
    platform::ObjectPtr modelObject() const override;

    std::shared_ptr<KPLPageContainer> masterPageContainer() const;
    // One undoable master-page command on the page; without a page nothing.
    // A failure is logged ("Could not set master page container:<error>")
    // and reported through the error.
    bool setMasterPageContainer(const std::shared_ptr<KPLPageContainer> &master,
                                platform::Error *error = nullptr);

    // A write of "masterPageContainer" runs the master-page command and
    // reports its failure; every other key as for any view model.
    bool setValueForKeyReportingError(const QVariant &value, const QString &key,
                                      platform::Error *error) override;
    // The master of several pages of one sequence is one command.
    bool setValueForKeyOfObjects(const QList<platform::ObjectPtr> &objects, const QVariant &value,
                                 const QString &key, platform::Error *error) override;

    // Equal when the other is a page view model of an equal page; one
    // without a page is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    std::shared_ptr<KPLPageRepresentation> m_page;
};
