#pragma once

// A layout document window for the creation tools' tests: the plug-in
// loaded, one page shown, the edit-mode manager following the window, and
// helpers that work the canvas with real mouse events at document points.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"

#include "Geometry/BezierPath.h"

#include <QList>
#include <QPoint>

#include <functional>
#include <memory>

class QWindow;
class KPLDocView;
class KPLPageContainerLayer;

namespace creationtests {

// The tools live in the plug-in's module, which the tests load as the
// program does: they are reached through the edit-mode manager.
inline const QString LineGroupIdentifier = QStringLiteral("DDVLineCreationToolGroupIdentifier");
inline const QString SingleLineIdentifier = QStringLiteral("DDVSingleLineCreationToolIdentifier");
inline const QString FreehandIdentifier = QStringLiteral("DDVFreehandFrameCreationToolIdentifier");
inline const QString PolylineIdentifier = QStringLiteral("DDVPolylineFrameCreationToolIdentifier");
inline const QString ShapeToolIdentifier = QStringLiteral("DDVVectorCreationToolIdentifier");
inline const QString EmptyShapeToolIdentifier =
    QStringLiteral("DDVEmptyShapeCreationToolIdentifier");
inline const QString ImageToolIdentifier = QStringLiteral("DDVImageCreationToolIdentifier");

struct ToolWindow
{
    ~ToolWindow();
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;

    std::shared_ptr<KPLDocView> docView() const;
    QWindow *handle() const;
    // A document point as the window's widget sees it.
    QPoint at(const platform::Point &documentPoint) const;
    // The document point in the middle of the page.
    platform::Point centre() const;
    // The layer that takes frames at the point.
    std::shared_ptr<KPLPageContainerLayer> layerAt(const platform::Point &point) const;
    QList<KPLRepresentationPtr> framesAt(const platform::Point &point) const;
    // The frame's outline in document coordinates.
    platform::BezierPath outlineInDocument(const KPLRepresentationPtr &frame) const;
    // Makes the tool the active one, as picking it in the tool box does.
    bool activate(const VRNEditModePtr &tool) const;
    void saveScreenshot(const QString &name) const;
};

// A new one-page document in a window; null when it cannot be shown.
std::unique_ptr<ToolWindow> openToolWindow();

// Looks up a registered tool of the layout view (and sub-tool).
VRNEditModePtr layoutTool(const QString &identifier, const QString &subIdentifier = QString());

void clickAt(ToolWindow &window, const platform::Point &point,
             Qt::KeyboardModifiers modifiers = {});
void doubleClickAt(ToolWindow &window, const platform::Point &point);
void moveTo(ToolWindow &window, const platform::Point &point);
void typeKey(ToolWindow &window, Qt::Key key);
// A press, moves through the points (after the drag delay) and a release at
// the last one; during runs after the moves, before the release.
void dragThrough(ToolWindow &window, const QList<platform::Point> &points,
                 Qt::KeyboardModifiers modifiers = {},
                 const std::function<void()> &during = nullptr);

// Answers the rectangle panel of a frame creation once it is up: types
// the size and confirms (after running beforeOK), or cancels for an empty
// size. Sets seen when it found the panel.
void answerRectanglePanel(const platform::Size &size, bool *seen,
                          const std::function<void()> &beforeOK = nullptr);

// The points at which the path's elements end, close-paths left out.
QList<platform::Point> elementEnds(const platform::BezierPath &path);
bool isNear(const platform::Point &a, const platform::Point &b, double tolerance = 1.6);

// Shape lists of the tests registered with the vector shape server for
// the object's life: lines (a diagonal) and areas (a rectangle and a
// five-pointed star).
struct TestShapeLists
{
    TestShapeLists();
    ~TestShapeLists();
    KPLVectorShapeListPtr lines;
    KPLVectorShapeListPtr areas;
};

} // namespace creationtests
