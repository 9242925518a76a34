#pragma once

// A document window of the layout view with its text tool, for the tests of
// the text tool and of the panes that follow the edited text.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"

#include "Interface/Hosts.h"
#include "Interface/TextInputClient.h"
#include "Interface/Window.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>

namespace texttooltests {

using namespace platform;

// A document window of the layout view with the text tool active.
struct TextPane
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    std::shared_ptr<VRNEditModeManager> manager;
    // The plug-in's tool and mode, known to the test through the framework
    // (the plug-in is loaded, never linked).
    VRNEditModePtr tool;
    VRNEditModePtr textMode;
    // The text being edited: the flow's current container view.
    KPLTextContainerView *edited = nullptr;

    TextInputClient *textInput() const { return dynamic_cast<TextInputClient *>(textMode.get()); }

    std::shared_ptr<KPLDocView> docView() const { return canvas->documentView(); }
    QWindow *handle() const { return shown->window->widget()->windowHandle(); }
    // A document point as the window's widget sees it.
    QPoint at(const Point &documentPoint) const
    {
        const Point inWindow =
            canvas->convertPointToView(docView()->transformPoint(documentPoint), nullptr);
        QWidget *content = shown->window->host()->contentArea();
        return content->mapTo(
            shown->window->widget(),
            QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    }
    // A square of the first page around the middle of the visible area
    // (document coordinates).
    Rect pageRect() const
    {
        const auto *scroll = dynamic_cast<VRNScalingScrollView *>(canvas->enclosingScrollView());
        const Point c = docView()->inverseTransformPoint(scroll->currentCenterPoint());
        return Rect(std::round(c.x) - 250, std::round(c.y) - 250, 500, 500);
    }
};

// Plain rectangles centred on the origin: the default area shape of the

// A text tool pane on a new document of that many pages (facing pages when
// asked), or null when the plug-in's tool and mode are missing.
std::unique_ptr<TextPane> openTextPane(quint64 pages = 1, bool facing = false);
// Text frames (document rectangles) on the first page, linked into one
// flow in the given order, holding the text in 12 pt Nimbus Sans.
QList<KPLFrameRepresentationPtr> addTextFrames(TextPane &pane, const QList<Rect> &rects,
                                               const QString &text);
VRNTextStoragePtr storageOf(const KPLFrameRepresentationPtr &frame);
// The text container view of the frame's first column in the pane.
KPLTextContainerViewPtr containerViewOf(TextPane &pane, const KPLFrameRepresentationPtr &frame);
// The window point at the fraction (0 left, 1 right) across the glyph of
// the character, on its line's middle.
Point pointInCharacter(const KPLTextContainerViewPtr &view, qint64 character, double fraction);
void click(TextPane &pane, const Point &p, Qt::KeyboardModifiers modifiers = {});
void drag(TextPane &pane, const QList<Point> &points);
// The flow's current container view while a flow of the document view is
// being edited, else null.
KPLTextContainerView *editedView(TextPane &pane);

struct TypedFrame
{
    QList<KPLFrameRepresentationPtr> frames;
    KPLTextContainerViewPtr view;
};

// A text frame of the text on the first page, typed into by a click at the
// fraction across the character; a null view when typing did not start.
TypedFrame typeIntoNewFrame(TextPane &pane, const QString &text, qint64 character, double fraction);
Range selectionOf(TextPane &pane);
// The text frames of the document's first page (groups looked into), back to
// front.
QList<KPLFrameRepresentationPtr> textFramesOfFirstPage(const KPLDoc &model);
QList<KPLFrameRepresentationPtr> textFramesOfFirstPage(TextPane &pane);
void saveScreenshot(TextPane &pane, const QString &name);

} // namespace texttooltests
