#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

#include <QStringList>

class KPLGenericStyle;
class KPLGenericStyleManager;
class VRNKPLGenericStyleViewModel;
using KPLGenericStyleManagerPtr = std::shared_ptr<KPLGenericStyleManager>;

// The view model of a style manager, and the base of those of each kind of
// style. It holds its manager (fixed when made; may be null) and mirrors the
// manager's styles in "styleViewModels": one style view model of the item
// class per style, in the manager's order, following every change of the
// manager's list at its indexes. Style lists and pop-up menus show it.
class VRNKPLGenericStyleManagerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLGenericStyleManagerViewModel, VRNViewModel)

    VRNKPLGenericStyleManagerViewModel();

    // A new view model of the class T for the manager (which may be null).
    template <class T = VRNKPLGenericStyleManagerViewModel>
    static std::shared_ptr<T> viewModelForStyleManager(const KPLGenericStyleManagerPtr &manager)
    {
        auto viewModel = platform::create<T>();
        viewModel->initWithStyleManager(manager);
        return viewModel;
    }

    // The designated initializer: holds the manager and fills the mirror.
    virtual void initWithStyleManager(const KPLGenericStyleManagerPtr &manager);

    KPLGenericStyleManagerPtr styleManager() const;
    platform::ObjectPtr modelObject() const override;

    // The class of the style view models in the list; each kind of manager
    // names its own.
    virtual const platform::Class &viewModelItemClass() const;
    // The item view model of one style (a subclass may make another class
    // for some styles); null for an object that is not a style.
    virtual std::shared_ptr<VRNKPLGenericStyleViewModel>
    makeItemViewModel(const std::shared_ptr<KPLGenericStyle> &style) const;

    const QList<platform::ObjectPtr> &styleViewModels() const { return m_styleViewModels.items(); }
    std::shared_ptr<VRNKPLGenericStyleViewModel> styleViewModelAt(qsizetype index) const;
    // The list's accessors, which tell observers of "styleViewModels" of each
    // change at its indexes. They change the view models, never the manager.
    VRNViewModelMirror &mutableArrayOfStyleViewModels() { return m_styleViewModels; }

    QString localizedManagedStyleTypeName() const;
    QStringList arrayOfStyleNames() const;
    // The title of the no-style entry of style menus.
    static QString menuTitleForNoSelection();

private:
    KPLGenericStyleManagerPtr m_styleManager;
    VRNViewModelMirror m_styleViewModels;
};
