#pragma once

#include "StockStrokeStylesPlugIn.h"

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "AppKit/QORBinding/QORSelectionMarker.h"

#include "Interface/Alert.h"
#include "Interface/SegmentedControl.h"

#include <cmath>

// The winding control of the rough and zig-zag editors: which side of the
// path the stroke lies on. Segment 0 puts it to the left of the path's
// direction (a positive lateral offset), segment 1 to the right (a negative
// one); a centred stroke or strokes on different sides select neither.
namespace dsspwinding {

// The segment that shows the shared lateral offset.
inline int segmentForOffset(const QVariant &offset)
{
    bool number = false;
    const double value =
        qor::isSelectionMarker(offset) || !offset.isValid() ? 0 : offset.toDouble(&number);
    if (!number || value == 0 || std::isnan(value))
        return -1;
    return value > 0 ? 0 : 1;
}

inline std::shared_ptr<platform::SegmentedControl> makeControl(const platform::Rect &frame)
{
    auto control = platform::create<platform::SegmentedControl>(frame);
    control->setSegmentCount(2);
    control->setLabel(StockStrokeStylesPlugIn::localizedString(QStringLiteral("WindingLeft")), 0);
    control->setLabel(StockStrokeStylesPlugIn::localizedString(QStringLiteral("WindingRight")), 1);
    control->setSelectedSegment(-1);
    return control;
}

// Moves the inspected strokes to the side of the segment, as one undo step:
// a stroke already off the path keeps its distance, a centred one moves by
// half its width. Beeps when the strokes differ in both.
inline void takeSegment(VRNDefaultStrokeStyleInspectorViewController &editor,
                        const QString &offsetPath, const QString &widthPath, int segment)
{
    if (segment != 0 && segment != 1)
        return;
    const QVariant offset = editor.sharedValueAtPath(offsetPath);
    bool number = false;
    double distance = qor::isSelectionMarker(offset) || !offset.isValid()
                          ? 0
                          : std::fabs(offset.toDouble(&number));
    if (!number || distance == 0 || std::isnan(distance)) {
        const QVariant width = editor.sharedValueAtPath(widthPath);
        bool widthNumber = false;
        const double half = qor::isSelectionMarker(width) || !width.isValid()
                                ? 0
                                : width.toDouble(&widthNumber) / 2;
        if (!widthNumber || !(half > 0)) {
            platform::beep();
            return;
        }
        distance = half;
    }
    editor.writeValueAtPath(offsetPath, segment == 0 ? distance : -distance);
}

} // namespace dsspwinding
