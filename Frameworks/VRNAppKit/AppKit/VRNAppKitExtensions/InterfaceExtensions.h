#pragma once

// Small operations on interface classes: views, menus, windows, transforms
// and the help book.

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Interface/Menu.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Class.h"
#include "Runtime/Error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QScreen;

namespace platform {
class GraphicsContext;
class PopUpButton;
class PopUpButtonCell;
} // namespace platform

namespace vrnappkit {

// --- graphics contexts
bool isPDFContext(const platform::GraphicsContext &context);
// No context of ours writes PostScript (PostScript output is converted
// from PDF), so this answers false.
bool isPSContext(const platform::GraphicsContext &context);

// --- views
// The union of the frames of the direct subviews (zero without any).
platform::Rect unionRectOfSubviews(const platform::View &view);
// Depth first, in subview order; with recursive, a subview that does not
// match is searched before its next sibling.
platform::ViewPtr firstSubviewKindOfClass(const platform::View &view, const platform::Class &cls,
                                          bool searchRecursive);
// All descendants in pre-order, or those of a class (null: all).
std::vector<platform::ViewPtr> descendants(const platform::View &view,
                                           const platform::Class *cls = nullptr);
int numberOfSubviews(const platform::View &view);
// Draws the view and all its descendants into the context, which is in the
// view's coordinates: each subview in its own coordinates, clipped to the
// part of the rectangle that falls inside it.
void drawSelfAndSubviewsInRect(platform::View &view, const platform::Rect &rect,
                               platform::GraphicsContext &context);
// The view's scale: what (1, 1) becomes in window coordinates.
platform::Size scale(const platform::View &view);
// Back to the window's scale, then scaled to the given size per unit.
void setScale(platform::View &view, const platform::Size &scale);
void resetScaling(platform::View &view);

// --- screens
// Points per inch of a display from its size in device-independent pixels
// and in millimetres; (72, 72) when it reports no physical size.
platform::Size effectiveScreenResolution(const platform::Size &points,
                                         const platform::Size &millimetres);
// The resolution of a screen (the primary screen when null), and per 72.
platform::Size effectiveScreenResolution(const QScreen *screen);
platform::Size effectiveScreenResolutionScaleFactor(const QScreen *screen);
// Those of the screen the view's window is on, or of the primary screen.
platform::Size effectiveScreenResolution(const platform::View &view);
platform::Size effectiveScreenResolutionScaleFactor(const platform::View &view);
// The screen's number (1 for the first screen); 0 for none.
quint32 displayID(const QScreen *screen);
// Whether the window is the topmost one at a point of its content area
// (window coordinates, y up).
bool isWindowTopmostAtPoint(const platform::Window &window, const platform::Point &point);

// --- pop-up buttons and their cells (the button's forms work on its cell):
// items found by the identity of their titles (the very string given, not an
// equal one); -1 and null when none.
int indexOfItemWithTitleIdenticalTo(const platform::PopUpButtonCell &cell, const QString &title);
platform::MenuItemPtr itemWithTitleIdenticalTo(const platform::PopUpButtonCell &cell,
                                               const QString &title);
// The first item whose represented object is the very same object: the same
// platform object, the very same string; other values (numbers and the
// like, which have no identity of their own) match when equal.
int indexOfItemWithRepresentedObjectIdenticalTo(const platform::PopUpButtonCell &cell,
                                                const QVariant &object);
// Without a match nothing changes.
void removeItemWithTitleIdenticalTo(platform::PopUpButtonCell &cell, const QString &title);
void selectItemWithTitleIdenticalTo(platform::PopUpButtonCell &cell, const QString &title);

int indexOfItemWithTitleIdenticalTo(const platform::PopUpButton &popUp, const QString &title);
platform::MenuItemPtr itemWithTitleIdenticalTo(const platform::PopUpButton &popUp,
                                               const QString &title);
int indexOfItemWithRepresentedObjectIdenticalTo(const platform::PopUpButton &popUp,
                                                const QVariant &object);
void removeItemWithTitleIdenticalTo(platform::PopUpButton &popUp, const QString &title);
void selectItemWithTitleIdenticalTo(platform::PopUpButton &popUp, const QString &title);

// --- menus
// The lowest item with the action, or null.
platform::MenuItemPtr itemWithAction(const platform::Menu &menu, const QString &action);
// Replaces the items by copies of the other menu's, keeping the first item
// when asked (and there is one).
void updateWithItemsOfMenu(platform::Menu &menu, const platform::Menu &other,
                           bool preserveFirstItem);

// --- windows
// The title bar's height: the height of the content view's superview (the
// frame view of a panel that draws its own title bar) less the content
// view's; 0 for a window whose content view has no superview.
double heightOfTitleBar(const platform::Window &window);
// Puts a view into the window's title bar at x (frame view coordinates): as
// high as the title bar, its own width, kept at the right edge when x lies
// right of the middle of the window's width, else at the left. Nothing
// happens for a window without a title bar of its own.
void addViewToTitleBar(platform::Window &window, const platform::ViewPtr &view, double x);
// Centres the window on the mouse, kept 20 points inside the screen under
// the mouse (the right and bottom edges win for a window too large).
void centerAtCursorLocation(platform::Window &window);
// A new content size, keeping the window's top-left corner.
void resizeForContentSize(platform::Window &window, const platform::Size &size);

// --- affine transforms (appended: applied after the transform)
void shearXBy(platform::AffineTransform &t, double x, double y);
inline void shearXBy(platform::AffineTransform &t, double x)
{
    shearXBy(t, x, 0);
}
inline void shearYBy(platform::AffineTransform &t, double y)
{
    shearXBy(t, 0, y);
}
void flip(platform::AffineTransform &t, bool x, bool y);
// The bounding box of the transformed corners.
platform::Rect transformRect(const platform::AffineTransform &t, const platform::Rect &rect);
// "AffineTransform 0x… m11:… m12:… m21:… m22:… tX:… tY:…".
QString description(const platform::AffineTransform &t);

// --- help
// Status codes of opening help: the page is missing, its name leaves the help
// folder, or no application on the machine opens it.
enum HelpStatus : int {
    HelpOK = 0,
    HelpNoApplication = -1,
    HelpFileNotFound = -43,
    HelpInvalidParameter = -50
};
// Opens a page (and anchor) of a help book: the book's folder among the main
// bundle's resources, the page a file in it (its index without one). Without
// a book the main bundle's "CFBundleHelpBookName" names it. An anchor without
// a page opens in the main book. A failure is logged ("<method>: File not
// found. ("book:page:anchor")") and shown to the user through the command
// entry's error presenter (helpError). Answers the status.
int openHelpAnchor(const QString &anchor, const QString &page, const QString &book);
int gotoHelpAnchor(const QString &anchor, const QString &page, const QString &book);
QString helpErrorLine(int status, const QString &method, const QString &data);
// What the user is told when the page could not be opened (a failing status).
platform::Error helpError(int status, const QString &page);
// How help pages open (the desktop's browser); tests replace it.
using HelpOpener = std::function<bool(const QUrl &)>;
HelpOpener setHelpOpener(HelpOpener opener);

} // namespace vrnappkit
