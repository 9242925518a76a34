#pragma once

// Real mouse events and frames for the tests of edit modes and tools that
// work on a document view in a window on the X server.

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/Rect.h"

#include <QList>
#include <QPoint>
#include <Qt>

#include <functional>
#include <optional>

class QWindow;

namespace appkittests {

// A move, a click and a wait past the double-click interval.
void clickAt(QWindow *window, const QPoint &at, Qt::KeyboardModifiers modifiers = {});
// A press, moves after the drag delay and a release; `during` runs before
// the release, while the button is down. The release carries the press's
// modifiers unless others are given.
void dragBetween(QWindow *window, const QPoint &from, const QPoint &to,
                 Qt::KeyboardModifiers modifiers = {}, const std::function<void()> &during = {},
                 std::optional<Qt::KeyboardModifiers> releaseModifiers = std::nullopt);
// The representations of the selected frame views.
QList<KPLRepresentationPtr> selectedFrames(KPLDocView &view);
// A frame made by the block from a shape and its placement, added as one
// command to the layer under the rectangle's centre (document coordinates);
// the shape is the rectangle's own outline unless one (relative to the
// rectangle's origin) is given. Null when no layer lies there.
using FrameMaker = std::function<KPLRepresentationPtr(const std::shared_ptr<KPLVectorShape> &shape,
                                                      const VRNTransformPrefixPtr &prefix)>;
KPLRepresentationPtr addFrameUnder(KPLDocView &view, const platform::Rect &rect,
                                   const FrameMaker &make,
                                   const platform::BezierPath *outline = nullptr);

} // namespace appkittests
