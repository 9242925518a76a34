#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform {
class Error;
}

class KPLContent;
class KPLDocView;

// Adding a new frame around imported content, as the placement tool does on
// a click and a document view does when a file is dropped on a layer.
namespace VRNContentFrameAdding {

// A new frame's size for content wanting `wanted` around `centre`: shrunk
// proportionally so that it stays inside `visible`. Document coordinates.
platform::Size fittedFrameSize(const platform::Size &wanted, const platform::Point &centre,
                               const platform::Rect &visible);

// Adds a graphics frame holding the content, centred on `at` (document
// coordinates), to the editable page layer under that point, in one undo
// step (named undoActionName unless empty). The frame is as large as a
// picture wants to be, else half the layer's extent, fitted into the
// visible rectangle (view coordinates, none when nothing is shown).
// False, adding nothing, when there is no such layer or the command fails
// (error set by the command).
bool addFrame(const std::shared_ptr<KPLDocView> &docView,
              const std::shared_ptr<KPLContent> &content, const platform::Point &at,
              const std::optional<platform::Rect> &visibleInView, unsigned adjustRule,
              const QString &undoActionName, platform::Error *error);

} // namespace VRNContentFrameAdding
