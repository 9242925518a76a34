#pragma once

// Small operations on interface classes: views, menus, windows, transforms
// and the help book.

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Interface/Menu.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Class.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

namespace vrnappkit {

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

// --- menus
// The lowest item with the action, or null.
platform::MenuItemPtr itemWithAction(const platform::Menu &menu, const QString &action);
// Replaces the items by copies of the other menu's, keeping the first item
// when asked (and there is one).
void updateWithItemsOfMenu(platform::Menu &menu, const platform::Menu &other,
                           bool preserveFirstItem);

// --- windows
// The title bar's height: the window's frame height less its content's.
double heightOfTitleBar(const platform::Window &window);
// Centres the window on the mouse, kept inside the screen under the mouse.
void centerAtCursorLocation(platform::Window &window);
// A new content size, keeping the window's top-left corner.
void resizeForContentSize(platform::Window &window, const platform::Size &size);

// --- affine transforms (appended: applied after the transform)
void shearXBy(platform::AffineTransform &t, double x, double y);
void flip(platform::AffineTransform &t, bool x, bool y);
// The bounding box of the transformed corners.
platform::Rect transformRect(const platform::AffineTransform &t, const platform::Rect &rect);

// --- help
// Status codes of opening help.
enum HelpStatus : int { HelpOK = 0, HelpFileNotFound = -43, HelpInvalidParameter = -50 };
// Opens a page (and anchor) of a help book: the book's folder among the main
// bundle's resources, the page a file in it (its index without one). Without
// a book the main bundle's "CFBundleHelpBookName" names it. An anchor without
// a page opens in the main book. A failure is logged ("<method>: File not
// found. ("book:page:anchor")").
void openHelpAnchor(const QString &anchor, const QString &page, const QString &book);
int gotoHelpAnchor(const QString &anchor, const QString &page, const QString &book);
QString helpErrorLine(int status, const QString &method, const QString &data);
// How help pages open (the desktop's browser); tests replace it.
using HelpOpener = std::function<bool(const QUrl &)>;
HelpOpener setHelpOpener(HelpOpener opener);

} // namespace vrnappkit
