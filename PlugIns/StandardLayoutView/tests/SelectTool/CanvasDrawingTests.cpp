// What the layout window shows of frames beside and across the page's edge,
// and what it redraws after a move, on the X server.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Graphics/Color.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace selecttooltests;

namespace {

// A view's path bounds in document coordinates.
Rect inDocument(const KPXAbstractViewPtr &view)
{
    const Rect b = view->pathBounds();
    const AffineTransform toDoc = view->toDocTransform();
    const Point p0 = toDoc.transformPoint(b.origin);
    const Point p1 = toDoc.transformPoint(Point(b.maxX(), b.maxY()));
    return Rect(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
                std::abs(p1.y - p0.y));
}

// The first sheet's paper (the page of a one-page document) in document
// coordinates.
Rect pageRect(ToolWindow &window)
{
    const auto sheets = window.docView()->sheetViews();
    return sheets.isEmpty() ? Rect() : sheets.first()->transformedBounds();
}

// A frame filled red, its interior only, on the page and then moved by the
// offset (in the model, as a drag leaves it).
KPLRepresentationPtr redFrame(ToolWindow &window, const Rect &onPage, const Point &offset)
{
    const auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(addFrame(window, onPage));
    if (!frame)
        return nullptr;
    const auto model = window.docView()->documentModel();
    auto fill = KPLObject::createForDocument<KPLFillStyle>(model);
    fill->setColor(KPLColor::createColorWithNSColor(Color::deviceRGB(1, 0, 0), model));
    frame->setFillStyle(fill);
    frame->setInteriorVisiblyState(true);
    frame->setOutlineVisiblyState(false);
    frame->translateRelativeBy(offset, KPLTransformMode::Carry);
    testsupport::spinEventLoop(100);
    return frame;
}

bool isRed(const QImage &image, const QPoint &p)
{
    const QColor c = image.pixelColor(p);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

// Whether two pixels show different things: a handle drawn or not, not the
// shading that anti-aliased edges take from how a redraw was cut in pieces.
bool apart(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())}) > 24;
}

// What the screen shows of the window now.
QImage onScreen(ToolWindow &window)
{
    QWidget *widget = window.shown->window->widget();
    return widget->screen()->grabWindow(widget->winId()).toImage();
}

} // namespace

// On screen a sheet shows everything on its work area: a frame on the
// pasteboard beside the page and both halves of a frame across the page's
// edge. Only printing cuts at the page or the bleed.
TEST(CanvasDrawing, FramesOnThePasteboardAndAcrossThePageEdgeShowWhole)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    // Half size: the page's right edge and the pasteboard beside it show.
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(window->canvas->enclosingScrollView());
    ASSERT_TRUE(scroll);
    scroll->setMagnificationPreserveCenter(0.5, true);
    testsupport::spinEventLoop(100);
    const Rect page = pageRect(*window);
    ASSERT_FALSE(page.isEmpty());
    const Point c = window->centre();
    // Made on the page, then moved: across the right edge (40 points each
    // side) and beside the page (60 points out).
    const auto across = redFrame(*window, Rect(c.x - 40, c.y - 100, 80, 60),
                                 Point(page.maxX() - 40 - (c.x - 40), 0));
    const auto beside = redFrame(*window, Rect(c.x - 20, c.y + 20, 40, 40),
                                 Point(page.maxX() + 60 - (c.x - 20), 0));
    ASSERT_TRUE(across && beside);
    editModeManager()->fallbackToTool();
    window->screenshot("CanvasPasteboardFrames.png");
    testsupport::spinEventLoop(100);
    const QImage shown = onScreen(*window);
    const Rect a = inDocument(viewOfFrame(*window, across));
    const Rect b = inDocument(viewOfFrame(*window, beside));
    EXPECT_TRUE(isRed(shown, window->at(Point(page.maxX() - 10, a.midY())))) << "on the page";
    EXPECT_TRUE(isRed(shown, window->at(Point(page.maxX() + 10, a.midY()))))
        << "beside the page, the same frame";
    EXPECT_TRUE(isRed(shown, window->at(Point(b.midX(), b.midY())))) << "on the pasteboard";
}

// After a drag moves a selected frame, the screen shows what a full redraw
// shows around every one of its handles.
TEST(CanvasDrawing, AfterAMoveEveryHandleIsRedrawn)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const Rect r(c + Point(-80, -60), Size(120, 90));
    const auto frame = addFrame(*window, r);
    ASSERT_TRUE(frame);
    const Point inside(r.midX(), r.midY());
    click(*window, inside);
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({frame}));
    drag(*window, inside, inside + Point(53, 37));
    testsupport::spinEventLoop(200);
    const QImage shown = onScreen(*window);
    QWidget *widget = window->shown->window->widget();
    const QImage full = widget->grab().toImage();
    ASSERT_EQ(shown.size(), full.size());
    const auto view = viewOfFrame(*window, frame);
    int handles = 0;
    QStringList stale;
    for (const auto &handle : view->allGrabpoints()) {
        if (handle->checkFlag(VRNGrabpointFlag::NotDrawn))
            continue;
        const QPoint at = window->at(view->toDocTransform().transformPoint(handle->position()));
        ++handles;
        int differing = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (QRect(QPoint(), full.size()).contains(p) &&
                    apart(shown.pixelColor(p), full.pixelColor(p)))
                    ++differing;
            }
        if (differing > 0)
            stale << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    }
    EXPECT_GE(handles, 8);
    EXPECT_TRUE(stale.isEmpty()) << "handles the screen did not redraw: "
                                 << qPrintable(stale.join(QLatin1Char(' ')));
    shown.save(testsupport::screenshotPath("CanvasAfterMove.png"));
}
