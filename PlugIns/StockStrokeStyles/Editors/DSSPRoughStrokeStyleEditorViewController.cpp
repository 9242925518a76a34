/*
 * Edits the roughness of rough strokes and the side of the path they lie on. Selected styles are
 * narrowed to the view models of their rough rasterizers, and both rows work on paths made by
 * strokePath. The roughness field is bound to its value, whereas the winding control has no value
 * of its own in the model: its segment is derived from the sign of lateralOffset, and a click is
 * turned back into an offset by dsspwinding::takeSegment.
 */
#include "DSSPRoughStrokeStyleEditorViewController.h"

#include "StockStrokeStylesPlugIn.h"

#include "Editors/DSSPWinding.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLRoughStrokeRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPRoughStrokeStyleEditorViewController, [](Class &c) {
    // Must match the action string set in addWindingRow.
    c.addAction(QStringLiteral("changeWinding:"),
                &DSSPRoughStrokeStyleEditorViewController::changeWinding);
})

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
        // Only the group's last rasterizer counts. A style without a group, or one ending in
        // another kind of rasterizer, is passed over, so the result may be empty.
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
    // Roughness has no negative range; 0 is the lowest value the field takes.
    m_roughness->setMinimum(0);
    view.addSubview(m_roughness);
    // The second row starts 28 below the first and its control is 24 high, so the rows end at top
    // + 52, within the 58 of ownControlsHeight.
    addWindingRow(view, top + 28);
}

void DSSPRoughStrokeStyleEditorViewController::addWindingRow(View &view, double top)
{
    const double height = view.frame().height();
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("Winding"))));
    m_winding = dsspwinding::makeControl(rowFrame(height, 94, top, 120, 24));
    m_winding->setTarget(self());
    m_winding->setAction(QStringLiteral("changeWinding:"));
    view.addSubview(m_winding);
    // Weak, so that the watcher does not keep the control alive.
    const std::weak_ptr<SegmentedControl> weak = m_winding;
    // Follows changes made elsewhere too. An offset of 3 selects segment 0, -3 selects segment 1,
    // and 0 or differing offsets select none.
    watchPath(strokePath(QStringLiteral("lateralOffset")), [weak](const QVariant &offset) {
        if (const auto shown = weak.lock())
            shown->setSelectedSegment(dsspwinding::segmentForOffset(offset));
    });
}

void DSSPRoughStrokeStyleEditorViewController::changeWinding(Object *sender)
{
    const auto *control = dynamic_cast<SegmentedControl *>(sender);
    if (!control)
        return;
    // The line width is needed only for strokes without a usable shared offset. With offset 0 and
    // width 4, segment 1 writes -2; with offset 3 it writes -3 and the width is not read.
    dsspwinding::takeSegment(*this, strokePath(QStringLiteral("lateralOffset")),
                             strokePath(QStringLiteral("lineWidth")), control->selectedSegment());
    // Show what the strokes now hold, also when nothing could be changed.
    if (m_winding)
        m_winding->setSelectedSegment(dsspwinding::segmentForOffset(
            sharedValueAtPath(strokePath(QStringLiteral("lateralOffset")))));
}
