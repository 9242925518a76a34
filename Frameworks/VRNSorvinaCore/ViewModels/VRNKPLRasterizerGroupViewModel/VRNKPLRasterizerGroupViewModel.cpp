/*
 * Gives a group of rasterizers two independent sets of child view models: a single child for the
 * first member, held by m_selected, and a list that mirrors the group's members, held by
 * m_rasterizerViewModels. Both pick the class through viewModelOfRasterizerClass but neither looks
 * in the other, so the first member can be wrapped by two different view models at once. The list
 * starts following the group in initWithRasterizer. The path-text subclass adds two children of
 * fixed classes, registered by name here and fetched by the same name in its getters.
 */
#include "VRNKPLRasterizerGroupViewModel.h"

#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLAdornmentRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLStrokeRasterizerViewModel.h"

#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"

namespace {
// One spelling for the registered property, its dependency and the key handed to m_selected.get,
// which have to agree for observers to hear of a new child.
QString selectedRasterizerViewModelKey()
{
    return QStringLiteral("selectedRasterizerViewModel");
}
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLRasterizerGroupViewModel, [](platform::Class &c) {
    using VM = VRNKPLRasterizerGroupViewModel;
    // The own key differs from the model's: "selectedRasterizer" reads
    // "rasterizer.firstRasterizer". The closing false leaves it without writing.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("selectedRasterizer"),
                                         QStringLiteral("rasterizer"),
                                         QStringLiteral("firstRasterizer"), false);
    // The empty second accessor means that there is no setter; the child changes only when the
    // first member does.
    c.addProperty(selectedRasterizerViewModelKey(),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return platform::toVariant(
                              static_cast<const VM &>(object).selectedRasterizerViewModel());
                      },
                      {}});
    // Completes the chain of dependencies: a change of "rasterizer.firstRasterizer" affects
    // "selectedRasterizer", which in turn affects this key.
    c.addKeyPathsAffecting(selectedRasterizerViewModelKey(),
                           {QStringLiteral("selectedRasterizer")});
    c.addProperty(
        QStringLiteral("rasterizerViewModels"),
        platform::PropertyAccessor{
            [](const platform::Object &object) {
                return static_cast<const VM &>(object).m_rasterizerViewModels.itemsValue();
            },
            {}});
})

PLATFORM_DEFINE_CLASS(VRNKPLPathTextRasterizerGroupViewModel, [](platform::Class &c) {
    // Reads the same model key as "selectedRasterizer" in the base class, so the first member is
    // offered under both names, and its child here is separate from m_selected.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("strokeRasterizer"),
                                         QStringLiteral("rasterizer"),
                                         QStringLiteral("firstRasterizer"), false);
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("pathTextRasterizer"),
                                         QStringLiteral("rasterizer"),
                                         QStringLiteral("lastRasterizer"), false);
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("strokeRasterizerViewModel"), QStringLiteral("strokeRasterizer"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The class is fixed, whatever the member's own class. If the cast fails, the view
            // model is still made, but around a null rasterizer.
            return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                VRNKPLStrokeRasterizerViewModel>(std::dynamic_pointer_cast<KPLRasterizer>(model));
        });
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("pathTextRasterizerViewModel"), QStringLiteral("pathTextRasterizer"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                VRNKPLPathTextRasterizerViewModel>(std::dynamic_pointer_cast<KPLRasterizer>(model));
        });
})

VRNKPLRasterizerGroupViewModel::VRNKPLRasterizerGroupViewModel()
    : m_rasterizerViewModels(*this, QStringLiteral("rasterizerViewModels"))
{
}

// The mirror, going with the view model, stops listening to the group.
VRNKPLRasterizerGroupViewModel::~VRNKPLRasterizerGroupViewModel() = default;

// The base stores the rasterizer whatever its class, so the read-through keys work even when it is
// no group. The mirror is set up only for a real group; otherwise no list is observed.
void VRNKPLRasterizerGroupViewModel::initWithRasterizer(const KPLRasterizerPtr &rasterizer)
{
    // Goes first, so that rasterizer() already answers the group if observing below leads to a
    // read.
    VRNKPLRasterizerViewModel::initWithRasterizer(rasterizer);
    const auto group = std::dynamic_pointer_cast<KPLRasterizerGroup>(rasterizer);
    if (!group)
        return;
    // The closure is kept by the mirror, so it holds the group weakly and adds no owner; once the
    // group is gone it lists no members.
    std::weak_ptr<KPLRasterizerGroup> weakGroup = group;
    m_rasterizerViewModels.observe(
        group, QStringLiteral("rasterizerList"),
        [weakGroup] {
            QList<platform::ObjectPtr> members;
            if (const auto held = weakGroup.lock())
                for (const KPLRasterizerPtr &member : held->rasterizerList())
                    members.append(member);
            return members;
        },
        [this](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            // A member listed already keeps its view model.
            for (const platform::ObjectPtr &existing : m_rasterizerViewModels.items())
                if (const auto *member = dynamic_cast<const VRNViewModel *>(existing.get());
                    member && member->modelObject() == item)
                    return existing;
            // Reached only by a member without a view model in the list. With view models for A
            // and B and a new list B, C, B is matched above by pointer and only C is built here.
            // The result is null when the naming rule finds no class.
            return viewModelOfRasterizerClass(std::dynamic_pointer_cast<KPLRasterizer>(item));
        });
}

// Hides the base getter rather than overriding it, so a call through the base type gives the plain
// rasterizer pointer. Null when the held rasterizer is missing or is no group.
std::shared_ptr<KPLRasterizerGroup> VRNKPLRasterizerGroupViewModel::rasterizer() const
{
    // The qualified name is needed: unqualified, the call would come back to this method.
    return std::dynamic_pointer_cast<KPLRasterizerGroup>(VRNKPLRasterizerViewModel::rasterizer());
}

KPLRasterizerPtr VRNKPLRasterizerGroupViewModel::selectedRasterizer() const
{
    const auto group = rasterizer();
    return group ? group->firstRasterizer() : nullptr;
}

// A null answer does not prove that the group is empty, since a first read comes before the child
// is built. When a child is cached, the check for an empty group is passed over, so m_selected
// still gets to notice that the first member has gone.
std::shared_ptr<VRNKPLRasterizerViewModel>
VRNKPLRasterizerGroupViewModel::selectedRasterizerViewModel() const
{
    // An empty group without a child has nothing to build.
    if (!m_selected.cached() && !selectedRasterizer())
        return nullptr;
    // The static cast holds because the factory below returns nothing but rasterizer view models
    // or null.
    return std::static_pointer_cast<VRNKPLRasterizerViewModel>(m_selected.get(
        *this, selectedRasterizerViewModelKey(), [this] { return selectedRasterizer(); },
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            return viewModelOfRasterizerClass(std::dynamic_pointer_cast<KPLRasterizer>(model));
        }));
}

// The name must match the one registered above, where the factory fixes the class asked for here.
std::shared_ptr<VRNKPLStrokeRasterizerViewModel>
VRNKPLPathTextRasterizerGroupViewModel::strokeRasterizerViewModel() const
{
    return childViewModel<VRNKPLStrokeRasterizerViewModel>(
        QStringLiteral("strokeRasterizerViewModel"));
}

std::shared_ptr<VRNKPLPathTextRasterizerViewModel>
VRNKPLPathTextRasterizerGroupViewModel::pathTextRasterizerViewModel() const
{
    return childViewModel<VRNKPLPathTextRasterizerViewModel>(
        QStringLiteral("pathTextRasterizerViewModel"));
}
