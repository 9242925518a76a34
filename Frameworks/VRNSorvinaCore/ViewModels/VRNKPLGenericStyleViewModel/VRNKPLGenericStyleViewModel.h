#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

#include "Graphics/Color.h"

#include <QVariantMap>

class KPLGenericStyle;
using KPLGenericStylePtr = std::shared_ptr<KPLGenericStyle>;

// The view model of a style, and the base of the view models of every kind
// of style. It holds its style (fixed when made; may be null) and reads
// through to it: "name", "shortcutDescriptor", "colorLabelType",
// "labelColor", "styleType", "protected", each depending on "style.<key>".
// Writes are set-property commands on the style.
//
// A style that text overrides with local attributes is shown as overridden:
// its name then ends in " (+)". That suffix belongs to the display only and
// is never written back into the style's name.
class VRNKPLGenericStyleViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLGenericStyleViewModel, VRNViewModel)

    VRNKPLGenericStyleViewModel() = default;

    // A new view model of the class T for the style (which may be null).
    template <class T = VRNKPLGenericStyleViewModel>
    static std::shared_ptr<T> viewModelForStyle(const KPLGenericStylePtr &style)
    {
        auto viewModel = platform::create<T>();
        viewModel->initWithStyle(style);
        return viewModel;
    }
    // The same for a style view-model class found at run time: null when the
    // class is not one that can be made.
    static std::shared_ptr<VRNKPLGenericStyleViewModel>
    viewModelForStyle(const platform::Class &cls, const KPLGenericStylePtr &style);

    // The designated initializer: holds the style.
    virtual void initWithStyle(const KPLGenericStylePtr &style);

    KPLGenericStylePtr style() const;
    platform::ObjectPtr modelObject() const override;

    // The style's name, with " (+)" while overridden.
    QString name() const;
    // A null name is a programming error. While overridden, a trailing
    // " (+)" is taken off first, so the displayed name written back changes
    // nothing. False with the error when the command failed.
    bool setName(const QString &name, platform::Error *error = nullptr);
    QVariantMap shortcutDescriptor() const;
    quint64 colorLabelType() const;
    platform::Color labelColor() const;
    quint64 styleType() const;
    bool isProtected() const;
    bool belongsToDocument() const;
    // The name as menus show it; subclasses show other titles.
    virtual QString menuTitle() const { return name(); }

    bool isOverridden() const { return m_overridden; }
    // Stored in the view model itself, announced, no command.
    void setIsOverridden(bool overridden);

    // Whether a proposed name may be given to the style: a non-empty string
    // that is the name shown now, or that no style of the style's manager
    // bears.
    bool validateName(const QVariant &value) const;

    // Registers read-through properties of a style view-model class, each
    // depending on "style.<key>" and on "style.attributes" (styles that keep
    // a value among their attributes announce it there).
    static void addStyleProperties(platform::Class &cls, const QStringList &keys,
                                   bool writable = true);
    // Registers a child view model of the style's link.
    static void addStyleChild(platform::Class &cls, const QString &childKey, const QString &linkKey,
                              ChildMaker make);

    // Equal when the other is a view model of this class (or a subclass) of
    // the same style; one without a style is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    KPLGenericStylePtr m_style;
    bool m_overridden = false;
};
