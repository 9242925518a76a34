#pragma once

// A layout document window with the plug-in's tools registered as at launch
// (the application's edit modes first, then the plug-in's), worked with real
// mouse and key events on the X server.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Geometry/BezierPath.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"

#include "LogCapture.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace selecttooltests {

struct ToolWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;

    std::shared_ptr<KPLDocView> docView() const { return canvas->documentView(); }
    QWindow *handle() const;
    // A document point as the window's widget sees it.
    QPoint at(const platform::Point &documentPoint) const;
    // The document point in the middle of the visible area, rounded.
    platform::Point centre() const;
    void screenshot(const QString &name) const;
};

// The shared manager of the program with the framework's modes and the
// plug-in's tools; the plug-in is loaded once.
std::shared_ptr<VRNEditModeManager> editModeManager();
// A one-page document in a layout window, the default tool active.
std::unique_ptr<ToolWindow> openToolWindow();
// Makes the registered mode (or sub-tool) active.
bool chooseTool(const QString &identifier, const QString &subIdentifier = {});

enum class FrameKind { Graphics, Text };
// A frame on the layer under the rectangle's centre (document coordinates)
// with the path (relative to the rectangle's origin) as its outline; the
// rectangle's own outline without one.
KPLRepresentationPtr addFrame(ToolWindow &window, const platform::Rect &rect,
                              FrameKind kind = FrameKind::Graphics,
                              const platform::BezierPath *outline = nullptr);
// The frame view that shows the frame.
std::shared_ptr<KPXAbstractView> viewOfFrame(ToolWindow &window, const KPLRepresentationPtr &frame);
QList<KPLRepresentationPtr> selectedFrames(ToolWindow &window);

// Real events. A click waits past the double-click interval afterwards.
void click(ToolWindow &window, const platform::Point &p, Qt::KeyboardModifiers modifiers = {});
void multiClick(ToolWindow &window, const platform::Point &p, int count);
// A press, moves after the drag delay and a release; `during` runs before
// the release, while the button is down. The release carries the press's
// modifiers unless others are given.
void drag(ToolWindow &window, const platform::Point &from, const platform::Point &to,
          Qt::KeyboardModifiers modifiers = {}, const std::function<void()> &during = {},
          std::optional<Qt::KeyboardModifiers> releaseModifiers = std::nullopt);
void pressKey(ToolWindow &window, Qt::Key key);

bool near(const platform::Point &a, const platform::Point &b, double tolerance = 1.6);

// What the program reports while the user works, from its making on: the
// error tracker's reports (the program keeps one on the main thread) and
// the log.
struct WorkLog
{
    WorkLog();
    QStringList errors() const;

    std::shared_ptr<VRNErrorTracker> tracker;
    testsupport::LogCapture log;
};

} // namespace selecttooltests
