/*
 * Presents one style for display and editing: values are read from the style, and a new name is
 * handed to the base class's setModelValue. The style pointer is guarded by m_lock, so the readers
 * fetch their own copy through style() and answer with an empty value when it is null.
 * m_overridden is kept here rather than in the style and alters only the shown name, where name()
 * and setName() must agree on the suffix. The run-time viewModelForStyle creates the object and
 * then calls initWithStyle, while isEqual and hash both rest on the identity of the style.
 */
#include "VRNKPLGenericStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Runtime/Exception.h"

#include <functional>

namespace {
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLGenericStyleViewModel, [](platform::Class &c) {
    using VM = VRNKPLGenericStyleViewModel;
    {
        platform::PropertyAccessor accessor;
        accessor.get = [](const platform::Object &object) {
            const auto &viewModel = static_cast<const VM &>(object);
            // Without a style the property reads as an invalid variant, which observers can tell
            // apart from a style whose name is empty.
            return viewModel.style() ? QVariant(viewModel.name()) : QVariant();
        };
        accessor.set = [](platform::Object &object, const QVariant &value) {
            static_cast<VM &>(object).setName(value.toString());
        };
        c.addProperty(QStringLiteral("name"), std::move(accessor));
        // The shown name is built from two sources, the style's own name and the overridden flag,
        // so a change of either must announce it.
        c.addKeyPathsAffecting(QStringLiteral("name"),
                               {QStringLiteral("style.name"), QStringLiteral("isOverridden")});
    }
    for (const char *key : {"shortcutDescriptor", "colorLabelType", "styleType", "protected"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), QStringLiteral("style"));
    // The last argument makes this property read-only: the colour is worked out from the style's
    // label type, so that type is what gets written.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("labelColor"), QStringLiteral("style"),
                                         {}, false);
    c.addProperty(QStringLiteral("style"), &VM::style);
    c.addProperty(QStringLiteral("belongsToDocument"), &VM::belongsToDocument);
    c.addProperty(QStringLiteral("menuTitle"), &VM::menuTitle);
    // menuTitle() returns name() unless a subclass overrides it, hence the dependency; through
    // "name" it also follows the overridden flag.
    c.addKeyPathsAffecting(QStringLiteral("menuTitle"), {QStringLiteral("name")});
    c.addProperty(QStringLiteral("isOverridden"), &VM::isOverridden, &VM::setIsOverridden);
})

void VRNKPLGenericStyleViewModel::addStyleProperties(platform::Class &cls, const QStringList &keys,
                                                     bool writable)
{
    for (const QString &key : keys) {
        VRNViewModel::addReadThroughProperty(cls, key, QStringLiteral("style"), {}, writable);
        cls.addKeyPathsAffecting(key, {QStringLiteral("style.attributes")});
    }
}

void VRNKPLGenericStyleViewModel::addStyleChild(platform::Class &cls, const QString &childKey,
                                                const QString &linkKey, ChildMaker make)
{
    VRNViewModel::addChildViewModelProperty(cls, childKey, linkKey, std::move(make));
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
VRNKPLGenericStyleViewModel::viewModelForStyle(const platform::Class &cls,
                                               const KPLGenericStylePtr &style)
{
    // The class is checked before anything is created, so an unrelated class costs no instance and
    // gives null.
    if (!cls.isSubclassOf(staticClass()))
        return nullptr;
    auto viewModel = std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(cls.createInstance());
    // createInstance may give nothing usable, so initWithStyle runs only on a real object. The
    // call is virtual, and a subclass does its own setup there.
    if (viewModel)
        viewModel->initWithStyle(style);
    return viewModel;
}

void VRNKPLGenericStyleViewModel::initWithStyle(const KPLGenericStylePtr &style)
{
    std::lock_guard guard(m_lock);
    m_style = style;
}

KPLGenericStylePtr VRNKPLGenericStyleViewModel::style() const
{
    std::lock_guard guard(m_lock);
    return m_style;
}

platform::ObjectPtr VRNKPLGenericStyleViewModel::modelObject() const
{
    return style();
}

QString VRNKPLGenericStyleViewModel::name() const
{
    const KPLGenericStylePtr model = style();
    if (!model)
        return {};
    // A style named "Body" reads as "Body (+)" while overridden and as "Body" otherwise.
    return m_overridden ? model->name() + QStringLiteral(" (+)") : model->name();
}

bool VRNKPLGenericStyleViewModel::setName(const QString &name, platform::Error *error)
{
    // Only a null string trips this check; an empty but non-null string passes it. validateName is
    // the place that refuses empty names.
    PLATFORM_PARAMETER_ASSERT(!name.isNull());
    QString stored = name;
    // While overridden, "Body (+)" loses its last four characters and is stored as "Body". Just
    // one suffix is removed, and without the flag a name that really ends that way is stored
    // unchanged. The literal must match the one in name().
    if (m_overridden && stored.endsWith(QStringLiteral(" (+)")))
        stored.chop(QStringLiteral(" (+)").size());
    return setModelValue(stored, QStringLiteral("name"), error);
}

QVariantMap VRNKPLGenericStyleViewModel::shortcutDescriptor() const
{
    const KPLGenericStylePtr model = style();
    return model ? model->shortcutDescriptor() : QVariantMap();
}

quint64 VRNKPLGenericStyleViewModel::colorLabelType() const
{
    const KPLGenericStylePtr model = style();
    return model ? model->colorLabelType() : 0;
}

platform::Color VRNKPLGenericStyleViewModel::labelColor() const
{
    const KPLGenericStylePtr model = style();
    return model ? VRNColorLabelColors::getLabelColorForLabelType(qint64(model->colorLabelType()))
                 : platform::Color();
}

quint64 VRNKPLGenericStyleViewModel::styleType() const
{
    const KPLGenericStylePtr model = style();
    return model ? model->styleType() : 0;
}

bool VRNKPLGenericStyleViewModel::isProtected() const
{
    const KPLGenericStylePtr model = style();
    return model && model->isProtected();
}

bool VRNKPLGenericStyleViewModel::belongsToDocument() const
{
    const KPLGenericStylePtr model = style();
    return model && model->documentModel() != nullptr;
}

void VRNKPLGenericStyleViewModel::setIsOverridden(bool overridden)
{
    setValueNotifying(m_overridden, overridden, QStringLiteral("isOverridden"));
}

bool VRNKPLGenericStyleViewModel::validateName(const QVariant &value) const
{
    // The type must be exactly QString; a number is refused even though QVariant could convert it
    // to text.
    if (value.metaType() != QMetaType::fromType<QString>())
        return false;
    const QString proposed = value.toString();
    if (proposed.isEmpty())
        return false;
    // This comes before the search through the manager's names because the style's own name is
    // normally among them, and leaving the name as it is must stay valid. The comparison uses the
    // shown name, so "Body (+)" is accepted while overridden.
    if (proposed == name())
        return true;
    const KPLGenericStylePtr model = style();
    const auto manager =
        std::dynamic_pointer_cast<KPLGenericStyleManager>(model ? model->styleManager() : nullptr);
    // A style without a manager has no names to clash with, so a non-empty string is enough. Case
    // counts: "body" is allowed beside "Body".
    return !manager || !manager->arrayOfStyleNames().contains(proposed, Qt::CaseSensitive);
}

bool VRNKPLGenericStyleViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLGenericStyleViewModel *>(&other);
    const KPLGenericStylePtr model = style();
    // Two view models without a style do not match, since the model must be non-null; styles are
    // compared by pointer, not by content.
    return viewModel && model && other.isKindOf(objectClass()) && viewModel->style() == model;
}

size_t VRNKPLGenericStyleViewModel::hash() const
{
    // Hashing the style's address gives view models of the same style the same hash, as isEqual
    // requires; without a style the object's own address is used. Because the hash changes with
    // the style, initWithStyle must run before the view model is put into a hashed collection.
    const KPLGenericStylePtr model = style();
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
