#pragma once

// What the layout view's creation tools share: adding a drawn path as a
// graphics frame, clearing the selection before a new object, and turning
// the document view's handles off while a creation tool is active.

#include "Geometry/BezierPath.h"
#include "Runtime/Error.h"

#include <QString>

#include <memory>

class KPLDocView;
class KPLFrameRepresentation;
class VRNEditMode;
class VRNFrameCreationEditMode;
class VRNGenericEditMode;
namespace platform {
class Event;
class View;
} // namespace platform

namespace ddvcreation {

// Adds the path (document coordinates) as a new graphics frame of the
// document's default graphics style to the selected page-container layer
// under the path's centre, through one undoable command named undoName.
// With select the new frame's views are selected, else they are not. Null without an error
// when no layer open for editing lies under the centre (nothing is made);
// null with the error when the frame or its command failed.
std::shared_ptr<KPLFrameRepresentation>
addGraphicsFrameForPath(KPLDocView &docView, const platform::BezierPath &path,
                        const QString &undoName, bool select, platform::Error *error);

// Deselects every item of the current sheet before a creation starts;
// false (with a logged warning) when the mode's document view hosts no
// document view.
bool deselectAllBeforeStart(VRNGenericEditMode &mode);

// Starts a creation in the frame creation mode that the tool set up: with
// prepare, the mode first takes the event (on failure its delegate is
// cleared and false comes back with the error); then the mode is pushed
// with the tool as sender.
bool pushFrameCreation(VRNEditMode &tool, VRNFrameCreationEditMode &mode,
                       const platform::Event &event, bool prepare, platform::Error *error);

// Makes the handles of the mode's current document view editable or not.
void setGrabpointsEditable(const VRNEditMode &mode, bool editable);
// For the active mode when the manager changes its document view: told
// with null, the view it leaves gets its handles back; told with the new
// view, that view's handles are locked.
void followDocumentView(const VRNEditMode &mode, const std::shared_ptr<platform::View> &view);

// The union of two rectangles in which an empty one still counts.
platform::Rect unionCountingEmpty(const platform::Rect &a, const platform::Rect &b);

} // namespace ddvcreation
