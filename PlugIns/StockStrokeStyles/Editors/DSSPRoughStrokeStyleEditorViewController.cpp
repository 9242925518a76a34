#include "DSSPRoughStrokeStyleEditorViewController.h"

#include "StockStrokeStylesPlugIn.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLRoughStrokeRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPRoughStrokeStyleEditorViewController, [](Class &) {})

QString DSSPRoughStrokeStyleEditorViewController::identifier() const
{
    return QStringLiteral("DSSPRoughStrokeStyleEditorViewController");
}

QList<ObjectPtr>
DSSPRoughStrokeStyleEditorViewController::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        const auto group = style ? style->rasterizerGroup() : nullptr;
        const auto rough =
            group ? std::dynamic_pointer_cast<KPLRoughStrokeRasterizer>(group->lastRasterizer())
                  : nullptr;
        if (rough)
            result.append(keptViewModel(rough, [&rough] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLRoughStrokeRasterizerViewModel>(rough);
            }));
    }
    return result;
}

void DSSPRoughStrokeStyleEditorViewController::addOwnControls(View &view, double top)
{
    const double height = view.frame().height();
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("Roughness"))));
    m_roughness = boundNumberField(rowFrame(height, 94, top + 1, 90, 22),
                                   strokePath(QStringLiteral("roughness")), false);
    m_roughness->setMinimum(0);
    view.addSubview(m_roughness);
}
