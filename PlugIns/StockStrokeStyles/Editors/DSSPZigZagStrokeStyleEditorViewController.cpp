#include "DSSPZigZagStrokeStyleEditorViewController.h"

#include "StockStrokeStylesPlugIn.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLZigZagStrokeRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPZigZagStrokeStyleEditorViewController, [](Class &) {})

QString DSSPZigZagStrokeStyleEditorViewController::identifier() const
{
    return QStringLiteral("DSSPZigZagStrokeStyleEditorViewController");
}

QList<ObjectPtr>
DSSPZigZagStrokeStyleEditorViewController::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        const auto group = style ? style->rasterizerGroup() : nullptr;
        const auto zigZag =
            group ? std::dynamic_pointer_cast<KPLZigZagStrokeRasterizer>(group->lastRasterizer())
                  : nullptr;
        if (zigZag)
            result.append(keptViewModel(zigZag, [&zigZag] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLZigZagStrokeRasterizerViewModel>(zigZag);
            }));
    }
    return result;
}

void DSSPZigZagStrokeStyleEditorViewController::addOwnControls(View &view, double top)
{
    const double height = view.frame().height();
    const struct
    {
        const char *title;
        const char *key;
        bool length;
    } rows[] = {{"Wavelength", "wavelength", true},
                {"Amplitude", "amplitude", true},
                {"Spread", "spread", false}};
    for (int index = 0; index < 3; ++index) {
        view.addSubview(label(
            rowFrame(height, 8, top + 3, 82, 18),
            StockStrokeStylesPlugIn::localizedString(QString::fromLatin1(rows[index].title))));
        m_wave[index] =
            boundNumberField(rowFrame(height, 94, top + 1, 90, 22),
                             strokePath(QString::fromLatin1(rows[index].key)), rows[index].length);
        view.addSubview(m_wave[index]);
        top += 28;
    }
}
