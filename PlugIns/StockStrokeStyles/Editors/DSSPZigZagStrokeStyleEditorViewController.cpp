/*
 * Edits the wave of zig-zag strokes and the side of the path they lie on. Selected styles are
 * narrowed to the view models of their zig-zag rasterizers, whose values the rows reach through
 * strokePath. The three wave fields are built from one table and bound to their values. The
 * winding row instead translates: lateralOffset picks the segment to show, and a click goes
 * through dsspwinding::takeSegment to become a new offset.
 */
#include "DSSPZigZagStrokeStyleEditorViewController.h"

#include "StockStrokeStylesPlugIn.h"

#include "Editors/DSSPWinding.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLZigZagStrokeRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPZigZagStrokeStyleEditorViewController, [](Class &c) {
    // Must match the action string set in addWindingRow.
    c.addAction(QStringLiteral("changeWinding:"),
                &DSSPZigZagStrokeStyleEditorViewController::changeWinding);
})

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
        // A style is kept only if its group ends with a zig-zag rasterizer; others are dropped
        // without notice, and the kept ones stay in the order of the selection.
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
    // The row order is also the index order of waveField, so moving a row here changes which field
    // callers get.
    const struct
    {
        // Key of the localized label, not the text shown.
        const char *title;
        // Property name that strokePath completes to a full path.
        const char *key;
        bool length;
    } rows[] = {{"Wavelength", "wavelength", true},
                {"Amplitude", "amplitude", true},
                {"Spread", "spread", false}};
    // The count is tied to both the table and the size of m_wave; a further row needs all of them
    // changed, and ownControlsHeight as well.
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
    // The loop has moved top down by 3 * 28 = 84, so winding takes the fourth of the four rows
    // that ownControlsHeight reserves.
    addWindingRow(view, top);
}

void DSSPZigZagStrokeStyleEditorViewController::addWindingRow(View &view, double top)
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
    // Keeps the segment in step with the offset when it changes by other means than this control.
    watchPath(strokePath(QStringLiteral("lateralOffset")), [weak](const QVariant &offset) {
        if (const auto shown = weak.lock())
            shown->setSelectedSegment(dsspwinding::segmentForOffset(offset));
    });
}

void DSSPZigZagStrokeStyleEditorViewController::changeWinding(Object *sender)
{
    const auto *control = dynamic_cast<SegmentedControl *>(sender);
    if (!control)
        return;
    // A click on the other side mirrors the offset: -1.5 with segment 0 becomes 1.5. If neither a
    // shared non-zero offset nor a shared positive width exists, it beeps and writes nothing, and
    // the control, already on the clicked segment, has to be set back below.
    dsspwinding::takeSegment(*this, strokePath(QStringLiteral("lateralOffset")),
                             strokePath(QStringLiteral("lineWidth")), control->selectedSegment());
    // Show what the strokes now hold, also when nothing could be changed.
    if (m_winding)
        m_winding->setSelectedSegment(dsspwinding::segmentForOffset(
            sharedValueAtPath(strokePath(QStringLiteral("lateralOffset")))));
}
