/*
 * Gives key-based access to one colour representation. The class registration declares the
 * property keys and which changes announce them, the factory creates the object and hands it its
 * model, and the getters read the model afresh on every call. Only colorViewModel() works
 * differently: it goes through the child holder m_colorViewModel, which is given one function to
 * fetch the current colour and one to wrap it. Until initWithColorRepresentation has supplied a
 * model, the getters answer null or 0.
 */
#include "VRNKPLColorRepresentationViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"

namespace {
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLColorRepresentationViewModel, [](platform::Class &c) {
    using VM = VRNKPLColorRepresentationViewModel;
    c.addProperty(QStringLiteral("colorRepresentation"), &VM::colorRepresentation);
    for (const char *key : {"color", "gradationColorPosition", "gradationEmphasis"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key),
                                             QStringLiteral("colorRepresentation"));
    c.addProperty(QStringLiteral("colorViewModel"), &VM::colorViewModel);
    // Two keys, because the colour can change in two ways: another model is set, or the same model
    // gets another colour.
    c.addKeyPathsAffecting(QStringLiteral("colorViewModel"),
                           {QStringLiteral("colorRepresentation"), QStringLiteral("color")});
    // The value is an empty QVariant at every read, so observers gain nothing from reading it. The
    // key exists for its change notification, which the two key paths below trigger.
    c.addProperty(
        QStringLiteral("needsUpdateOfVisualRepresentations"),
        platform::PropertyAccessor{[](const platform::Object &) { return QVariant(); }, {}});
    c.addKeyPathsAffecting(
        QStringLiteral("needsUpdateOfVisualRepresentations"),
        {QStringLiteral("colorRepresentation.needsUpdateOfVisualRepresentations"),
         QStringLiteral("colorRepresentation.color.NSColorObject")});
})

std::shared_ptr<VRNKPLColorRepresentationViewModel>
VRNKPLColorRepresentationViewModel::viewModelForColorRepresentation(
    const std::shared_ptr<KPLColorRepresentation> &stop)
{
    auto viewModel = platform::create<VRNKPLColorRepresentationViewModel>();
    viewModel->initWithColorRepresentation(stop);
    return viewModel;
}

void VRNKPLColorRepresentationViewModel::initWithColorRepresentation(
    const std::shared_ptr<KPLColorRepresentation> &stop)
{
    std::lock_guard guard(m_lock);
    m_stop = stop;
}

std::shared_ptr<KPLColorRepresentation>
VRNKPLColorRepresentationViewModel::colorRepresentation() const
{
    return m_stop;
}

platform::ObjectPtr VRNKPLColorRepresentationViewModel::modelObject() const
{
    return m_stop;
}

std::shared_ptr<KPLColor> VRNKPLColorRepresentationViewModel::color() const
{
    // Without a model this is null, and the two getters below give 0, which a caller can't tell
    // from a real position or emphasis of 0.
    return m_stop ? m_stop->color() : nullptr;
}

double VRNKPLColorRepresentationViewModel::gradationColorPosition() const
{
    return m_stop ? m_stop->gradationColorPosition() : 0;
}

double VRNKPLColorRepresentationViewModel::gradationEmphasis() const
{
    return m_stop ? m_stop->gradationEmphasis() : 0;
}

std::shared_ptr<VRNKPLColorViewModel> VRNKPLColorRepresentationViewModel::colorViewModel() const
{
    // The unchecked cast holds because both branches of the last lambda yield a
    // VRNKPLColorViewModel or a class derived from it.
    return std::static_pointer_cast<VRNKPLColorViewModel>(m_colorViewModel.get(
        *this, QStringLiteral("colorViewModel"), [this] { return platform::ObjectPtr(color()); },
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // A null model fails this cast too, so "no colour" and "not a colour" both take the
            // branch that asks for a view model over a null style.
            const auto colour = std::dynamic_pointer_cast<KPLColor>(model);
            return colour ? VRNKPLColorViewModel::viewModelForColor(colour)
                          : VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLColorViewModel>(
                                nullptr);
        }));
}
