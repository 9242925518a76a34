/*
 * Helpers over views, screens, pop-up buttons, menus, windows, transforms and the help book,
 * written as free functions that work on the objects they are given. The pop-up button forms pass
 * on to the cell forms, and the view forms of the screen functions find the view's screen and pass
 * on to the screen forms. Help runs from openHelpAnchor, which reports failures, through
 * gotoHelpAnchor, which finds the page, to a replaceable opener. That opener is the one piece of
 * state kept here. With the default opener a failure can also turn up after the call has returned,
 * and a timer then reports it.
 */
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"

#include "AppKitExtensions/ErrorExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/Bundle.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Control.h"
#include "Interface/Hosts.h"
#include "Interface/PopUpButton.h"
#include "Interface/PopUpButtonCell.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace platform;

namespace vrnappkit {

bool isPDFContext(const GraphicsContext &context)
{
    return context.isPDFContext();
}

bool isPSContext(const GraphicsContext &)
{
    return false;
}

// The first frame is taken as it is instead of being united with the zero rectangle, which is only
// the answer for a view without subviews. Frames (10, 10, 20, 20) and (40, 10, 10, 10) give (10,
// 10, 40, 20).
Rect unionRectOfSubviews(const View &view)
{
    Rect result(0, 0, 0, 0);
    bool first = true;
    for (const auto &subview : view.subviews()) {
        if (first)
            result = subview->frame();
        else
            result = result.united(subview->frame());
        first = false;
    }
    return result;
}

// The view itself is not tested, only what lies below it. A matching subview is returned before
// its own subviews are looked at.
ViewPtr firstSubviewKindOfClass(const View &view, const Class &cls, bool searchRecursive)
{
    for (const auto &subview : view.subviews()) {
        if (subview->isKindOf(cls))
            return subview;
        if (searchRecursive)
            if (auto found = firstSubviewKindOfClass(*subview, cls, true))
                return found;
    }
    return nullptr;
}

namespace {

// Goes down into every subview, whether or not it matched, so a match inside a match or below
// another class is found too. A parent is added before its descendants.
void collect(const View &view, const Class *cls, std::vector<ViewPtr> &out)
{
    for (const auto &subview : view.subviews()) {
        if (!cls || subview->isKindOf(*cls))
            out.push_back(subview);
        collect(*subview, cls, out);
    }
}

} // namespace

std::vector<ViewPtr> descendants(const View &view, const Class *cls)
{
    std::vector<ViewPtr> out;
    collect(view, cls, out);
    return out;
}

int numberOfSubviews(const View &view)
{
    return int(view.subviews().size());
}

// Draws the view before its subviews, so they come out on top of it. Each level hands down only
// the visible part, already in the subview's coordinates, so the rectangle shrinks on the way and
// a subview left without any width ends its branch.
void drawSelfAndSubviewsInRect(View &view, const Rect &rect, GraphicsContext &context)
{
    view.drawRect(rect, context);
    const AffineTransform toWindow = view.transformToWindow();
    for (const ViewPtr &subview : view.subviews()) {
        const Rect part = subview->convertRectFromView(rect, &view).intersected(subview->bounds());
        if (!(part.size.width > 0))
            continue;
        // The subview's coordinates mapped into the view's.
        AffineTransform inView = subview->transformToWindow();
        // Subview to window, then window back to view: what the two share above the view cancels
        // out, and the context already holds the view's own transformation.
        inView.append(toWindow.inverted());
        context.saveGState();
        // The transformation goes before the clip because part is in the subview's coordinates.
        // Restoring afterwards lets the next sibling start from the view's coordinates and clip
        // again.
        context.concatCTM(inView);
        context.clipToRect(part);
        drawSelfAndSubviewsInRect(*subview, part, context);
        context.restoreGState();
    }
}

Size scale(const View &view)
{
    return view.convertSizeToView(Size(1, 1), nullptr);
}

void resetScaling(View &view)
{
    const Size unit = view.convertSizeFromView(Size(1, 1), nullptr);
    view.scaleUnitSquareToSize(Size(std::abs(unit.width), std::abs(unit.height)));
}

// The reset keeps scales from multiplying: setting 2 twice gives 2, not 4.
void setScale(View &view, const Size &size)
{
    resetScaling(view);
    view.scaleUnitSquareToSize(size);
    view.setNeedsDisplay(true);
}

// --- screens

Size effectiveScreenResolution(const Size &points, const Size &millimetres)
{
    if (millimetres.width == 0 || millimetres.height == 0)
        return Size(72, 72);
    return Size(points.width / (millimetres.width / 25.4),
                points.height / (millimetres.height / 25.4));
}

Size effectiveScreenResolution(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Size(72, 72);
    // Device-independent pixels are the display's pixels divided by its
    // backing scale.
    const QSizeF physical = screen->physicalSize();
    return effectiveScreenResolution(Size(screen->geometry().width(), screen->geometry().height()),
                                     Size(physical.width(), physical.height()));
}

// A screen of 96 points per inch gives 96 / 72, about 1.33; the fallback of 72 gives exactly 1.
Size effectiveScreenResolutionScaleFactor(const QScreen *screen)
{
    const Size resolution = effectiveScreenResolution(screen);
    return Size(resolution.width / 72, resolution.height / 72);
}

namespace {

// Null for a view without a window or a window without a widget; the functions below pass that on,
// and it then stands for the primary screen.
const QScreen *screenOf(const View &view)
{
    const auto window = view.window();
    const QWidget *widget = window ? window->widget() : nullptr;
    return widget ? widget->screen() : nullptr;
}

} // namespace

Size effectiveScreenResolution(const View &view)
{
    return effectiveScreenResolution(screenOf(view));
}

Size effectiveScreenResolutionScaleFactor(const View &view)
{
    return effectiveScreenResolutionScaleFactor(screenOf(view));
}

// The number is the place in Qt's current list of screens plus one, so it can change when screens
// come or go and should not be stored. A null screen is not in the list and gives 0. The cast is
// only there because the list holds non-const pointers.
quint32 displayID(const QScreen *screen)
{
    const auto screens = QGuiApplication::screens();
    const auto index = screens.indexOf(const_cast<QScreen *>(screen));
    return index < 0 ? 0 : quint32(index + 1);
}

bool isWindowTopmostAtPoint(const Window &window, const Point &point)
{
    const WindowHost *host = window.host();
    const QWidget *content = host ? host->contentArea() : nullptr;
    if (!content || !window.isVisible())
        return false;
    // Window coordinates count y upwards, widgets downwards: in a content area 300 high, y 100 is
    // widget row 200. The point must be global for topLevelAt, hence the mapping.
    const QPoint local(int(std::floor(point.x)), int(std::floor(content->height() - point.y)));
    const QWidget *top = QApplication::topLevelAt(content->mapToGlobal(local));
    return top == window.widget();
}

// --- pop-up buttons and their cells: the items live in the cell

int indexOfItemWithTitleIdenticalTo(const PopUpButtonCell &cell, const QString &title)
{
    // Titles are kept as the strings given (shared, not copied), so the
    // very same string has the very same characters in memory.
    const QStringList titles = cell.itemTitles();
    // Both address and length have to agree, so an equal title that was built separately is not
    // found. Callers must pass on the string they gave the item or a shared copy of it.
    for (int i = 0; i < titles.size(); ++i)
        if (titles[i].constData() == title.constData() && titles[i].size() == title.size())
            return i;
    return -1;
}

// Without a match this hands -1 to the cell and relies on the cell ignoring it.
void removeItemWithTitleIdenticalTo(PopUpButtonCell &cell, const QString &title)
{
    cell.removeItemAtIndex(indexOfItemWithTitleIdenticalTo(cell, title));
}

MenuItemPtr itemWithTitleIdenticalTo(const PopUpButtonCell &cell, const QString &title)
{
    return cell.itemAtIndex(indexOfItemWithTitleIdenticalTo(cell, title));
}

namespace {

bool isIdentical(const QVariant &a, const QVariant &b)
{
    // Compared before the values because QVariant converts between numbers: an int 1 and a double
    // 1.0 would be equal under ==, but are not identical here.
    if (a.metaType() != b.metaType())
        return false;
    // Object pointers are compared by address, so two separate objects with the same contents
    // differ.
    if (a.metaType() == QMetaType::fromType<ObjectPtr>())
        return a.value<ObjectPtr>().get() == b.value<ObjectPtr>().get();
    if (a.metaType() == QMetaType::fromType<QString>()) {
        const QString sa = a.toString();
        const QString sb = b.toString();
        return sa.constData() == sb.constData() && sa.size() == sb.size();
    }
    return a == b;
}

} // namespace

int indexOfItemWithRepresentedObjectIdenticalTo(const PopUpButtonCell &cell, const QVariant &object)
{
    for (int i = 0; i < cell.numberOfItems(); ++i)
        if (isIdentical(cell.itemAtIndex(i)->representedObject(), object))
            return i;
    return -1;
}

void selectItemWithTitleIdenticalTo(PopUpButtonCell &cell, const QString &title)
{
    // The index is tested here, so a missing title leaves the current selection alone.
    const int index = indexOfItemWithTitleIdenticalTo(cell, title);
    if (index >= 0)
        cell.selectItemAtIndex(index);
}

int indexOfItemWithTitleIdenticalTo(const PopUpButton &popUp, const QString &title)
{
    return indexOfItemWithTitleIdenticalTo(popUp.popUpCell(), title);
}

void removeItemWithTitleIdenticalTo(PopUpButton &popUp, const QString &title)
{
    removeItemWithTitleIdenticalTo(popUp.popUpCell(), title);
}

MenuItemPtr itemWithTitleIdenticalTo(const PopUpButton &popUp, const QString &title)
{
    return itemWithTitleIdenticalTo(popUp.popUpCell(), title);
}

int indexOfItemWithRepresentedObjectIdenticalTo(const PopUpButton &popUp, const QVariant &object)
{
    return indexOfItemWithRepresentedObjectIdenticalTo(popUp.popUpCell(), object);
}

void selectItemWithTitleIdenticalTo(PopUpButton &popUp, const QString &title)
{
    selectItemWithTitleIdenticalTo(popUp.popUpCell(), title);
}

// Walks back from the end, so of two items with the same action the later one wins. Submenus are
// not searched.
MenuItemPtr itemWithAction(const Menu &menu, const QString &action)
{
    const auto &items = menu.itemArray();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->action() == action)
            return *it;
    return nullptr;
}

// The two menus must be different objects, since this one is emptied before the other is read. The
// other menu keeps its own items, as only copies and new separators are added here.
void updateWithItemsOfMenu(Menu &menu, const Menu &other, bool preserveFirstItem)
{
    // Held here before the menu is emptied, so that the item outlives its removal and can be added
    // again as the same object.
    const MenuItemPtr first = menu.numberOfItems() > 0 ? menu.itemAtIndex(0) : nullptr;
    menu.removeAllItems();
    if (preserveFirstItem && first)
        menu.addItem(first);
    for (const auto &item : other.itemArray()) {
        if (item->isSeparatorItem()) {
            menu.addItem(MenuItem::separatorItem());
            continue;
        }
        auto copy = create<MenuItem>(item->title(), item->action(), item->keyEquivalent());
        copy->setTarget(item->target());
        copy->setTag(item->tag());
        copy->setRepresentedObject(item->representedObject());
        copy->setState(item->state());
        copy->setEnabled(item->isEnabled());
        copy->setHidden(item->isHidden());
        menu.addItem(copy);
    }
}

// With a frame view 322 high and a content view 300 high the title bar is 22.
double heightOfTitleBar(const Window &window)
{
    const auto content = window.contentView();
    const auto frameView = content ? content->superview() : nullptr;
    if (!frameView)
        return 0;
    return frameView->frame().height() - content->frame().height();
}

void addViewToTitleBar(Window &window, const ViewPtr &view, double x)
{
    const auto content = window.contentView();
    const auto frameView = content ? content->superview() : nullptr;
    if (!view || !frameView)
        return;
    // The frame view counts y upwards, so the title bar begins at the content view's height.
    view->setFrame(
        Rect(x, content->frame().height(), view->frame().width(), heightOfTitleBar(window)));
    // The flexible margins are on the sides the view may move away from: a flexible bottom margin
    // keeps it at the top, a flexible left one at the right edge. In a window 400 wide, x 300
    // sticks to the right, while x 200 still sticks to the left.
    view->setAutoresizingMask(x > window.frame().width() / 2 ? ViewMinXMargin | ViewMinYMargin
                                                             : ViewMaxXMargin | ViewMinYMargin);
    frameView->addSubview(view);
}

// With the mouse on none of the screens the window is simply centred on it, without any limits.
void centerAtCursorLocation(Window &window)
{
    const QPoint mouse = QCursor::pos();
    const Rect frame = window.frame();
    double x = mouse.x() - frame.width() / 2;
    double y = mouse.y() - frame.height() / 2;
    // Screen frames here grow downwards: the top edge plays the part of the
    // bottom one.
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (!screen->geometry().contains(mouse))
            continue;
        // On a screen 1920 wide starting at 0 the area runs from 20 to 1900. The far edge is
        // written as left plus width because QRect::right() is one less than that.
        const QRect area = screen->geometry().adjusted(20, 20, -20, -20);
        x = std::max(x, double(area.left()));
        y = std::max(y, double(area.top()));
        // Tested after the near edge, so it has the last word: a window 2000 wide on that screen
        // ends up at x -100.
        if (x + frame.width() > area.left() + area.width())
            x = area.left() + area.width() - frame.width();
        if (y + frame.height() > area.top() + area.height())
            y = area.top() + area.height() - frame.height();
    }
    window.setFrame(Rect(x, y, frame.width(), frame.height()));
}

// Only the size of the computed frame is used; its origin follows from the content rectangle and
// is dropped for the window's present one.
void resizeForContentSize(Window &window, const Size &size)
{
    const Rect frame = window.frame();
    const Point origin = window.contentView() ? window.contentView()->frame().origin : Point();
    const Rect target = window.frameRectForContentRect(Rect(origin, size));
    // Screen frames grow downward: the top-left corner is the origin.
    window.setFrame(Rect(frame.minX(), frame.minY(), target.width(), target.height()));
}

// Both shears sit in one matrix and act at once, which differs from shearing by x and then by y.
void shearXBy(AffineTransform &t, double x, double y)
{
    t.append(AffineTransform(1, y, x, 1, 0, 0));
}

// Mirrors about the origin after everything already in the transform, so its translation is turned
// round as well: a tX of 10 becomes -10.
void flip(AffineTransform &t, bool x, bool y)
{
    t.append(AffineTransform(x ? -1 : 1, 0, 0, y ? -1 : 1, 0, 0));
}

// The address tells one transform object from another with equal values, so the text differs
// between copies.
QString description(const AffineTransform &t)
{
    return QStringLiteral("<AffineTransform: 0x%1> m11:%2 m12:%3 m21:%4 m22:%5 tX:%6 tY:%7")
        .arg(quintptr(&t), 0, 16)
        .arg(t.m11, 0, 'f', 6)
        .arg(t.m12, 0, 'f', 6)
        .arg(t.m21, 0, 'f', 6)
        .arg(t.m22, 0, 'f', 6)
        .arg(t.tX, 0, 'f', 6)
        .arg(t.tY, 0, 'f', 6);
}

// All four corners are needed because a rotation or shear can make any of them the outermost. A 10
// by 20 rectangle at the origin, turned by 90 degrees, gives (-20, 0, 20, 10).
Rect transformRect(const AffineTransform &t, const Rect &rect)
{
    const Point corners[] = {t.transformPoint(Point(rect.minX(), rect.minY())),
                             t.transformPoint(Point(rect.maxX(), rect.minY())),
                             t.transformPoint(Point(rect.maxX(), rect.maxY())),
                             t.transformPoint(Point(rect.minX(), rect.maxY()))};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- help

namespace {

// A page opened by the desktop's opener ("xdg-open"), run apart from the
// program: it answers at once that it started, and only then finds out
// whether anything on the machine opens the page, which it may take its
// time over (it waits for a browser that it starts itself). Its answer
// comes back in a file beside the page's request; a failing answer (no
// browser, no handler for the page) is told to the user then. Without the
// opener, Qt's desktop services open the page.
bool openHelpPageWatchingTheOpener(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The UUID gives each request its own answer file, so several help pages can be waited for at
    // the same time.
    const QString answer =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("sorvina-help-%1")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // The opener, URL and answer path reach the shell as $0, $1 and $2 and are not pasted into the
    // script, so special characters in them are not read as shell code. The status is written to a
    // ".part" file and then renamed, so the timer cannot read a half-written answer.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("\"$0\" \"$1\" >/dev/null 2>&1; "
                                                 "echo $? >\"$2.part\" && mv \"$2.part\" \"$2\""),
                                  opener, url.toString(QUrl::FullyEncoded), answer}))
        return false;
    // The answer is looked for a while: an opener still running after that
    // has started a browser.
    auto *timer = new QTimer(qApp);
    // Shared with the lambda, which needs the clock long after this function has returned.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, answer] {
        QFile file(answer);
        if (!file.open(QIODevice::ReadOnly)) {
            // Two minutes, at one look every 200 ms. Before that, a missing file just means
            // waiting for the next tick.
            if (waited->elapsed() > 120000) {
                timer->deleteLater();
                // Still running: it found a browser and waits for it; its
                // answer will go unread.
                QFile::remove(answer + QStringLiteral(".part"));
            }
            return;
        }
        // Text that is not a number reads as 0 and so counts as success.
        const int status = file.readAll().trimmed().toInt();
        file.close();
        QFile::remove(answer);
        timer->deleteLater();
        if (status == 0)
            return;
        log(QStringLiteral("No application opened the help page (the desktop's opener "
                           "answered %1)")
                .arg(status));
        // The caller got its status long ago, so the failure has to be presented from here. The
        // page can stay empty because the message for this status does not name it. Without a
        // presenter only the log line remains.
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(helpError(HelpNoApplication, QString()));
    });
    timer->start(200);
    // True means that the opener was started, not that the page is showing.
    return true;
}

// The opener sits in a function's static, made on first use, and is handed out by reference so
// that setHelpOpener can replace it in place.
HelpOpener &helpOpener()
{
    static HelpOpener opener = openHelpPageWatchingTheOpener;
    return opener;
}

QString mainHelpBook()
{
    const auto bundle = Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleHelpBookName"))
                        .toString()
                  : QString();
}

} // namespace

// Answers the previous opener so that a caller can put it back. With an empty one gotoHelpAnchor
// does not call anything and answers HelpNoApplication.
HelpOpener setHelpOpener(HelpOpener opener)
{
    HelpOpener previous = helpOpener();
    helpOpener() = std::move(opener);
    return previous;
}

// Only a null book stands for the main one; an empty string that is not null ends in
// HelpFileNotFound. A page may lie in a subfolder, such as "topics/print.html", but two dots
// anywhere refuse it, even in "a..b.html". Failures are only returned here, neither logged nor
// shown.
int gotoHelpAnchor(const QString &anchor, const QString &page, const QString &book)
{
    const QString name = book.isNull() ? mainHelpBook() : book;
    const auto bundle = Bundle::mainBundle();
    if (name.isEmpty() || !bundle)
        return HelpFileNotFound;
    // A book or page name never leaves the help folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        page.contains(QLatin1String("..")) || QDir::isAbsolutePath(page))
        return HelpInvalidParameter;
    const QDir folder(QDir(bundle->resourcePath()).filePath(name));
    const QString file = folder.filePath(page.isEmpty() ? QStringLiteral("index.html") : page);
    // Tested before opening, so that a missing page, or a folder in its place, is told apart from
    // a failing opener.
    if (!QFileInfo(file).isFile())
        return HelpFileNotFound;
    // The anchor is set apart from the path, because fromLocalFile takes a "#" as part of the file
    // name.
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // The page is there: a failure now is the opener's (no application on
    // the machine takes the page).
    return helpOpener() && helpOpener()(url) ? HelpOK : HelpNoApplication;
}

QString helpErrorLine(int status, const QString &method, const QString &data)
{
    QString reason;
    if (status == HelpInvalidParameter)
        reason = QStringLiteral("Invalid parameter.");
    else if (status == HelpFileNotFound)
        reason = QStringLiteral("File not found.");
    else if (status == HelpNoApplication)
        reason = QStringLiteral("No application to open help pages.");
    else
        reason = QStringLiteral("Unknown error %1.").arg(status);
    // One call fills all three places in a single pass, so a "%1" inside the page or anchor is not
    // taken for a place to fill.
    return QStringLiteral("%1: %2 (\"%3\")").arg(method, reason, data);
}

// Any status other than the two tested is told as a missing page. An empty page is named
// "index.html", the file gotoHelpAnchor looks for in that case.
Error helpError(int status, const QString &page)
{
    QString why;
    if (status == HelpNoApplication)
        why = QStringLiteral("There is no application on this computer to open help pages. "
                             "Install a web browser, or set one as the desktop's application "
                             "for web pages, and try again.");
    else if (status == HelpInvalidParameter)
        why =
            QStringLiteral("The help page \"%1\" is not among the program's help pages.").arg(page);
    else
        why = QStringLiteral("The help page \"%1\" is missing from the program's help pages. "
                             "Installing the program again restores them.")
                  .arg(page.isEmpty() ? QStringLiteral("index.html") : page);
    return Error(VRNAppKit::VRNAppKitErrorDomain, status,
                 {{LocalizedDescriptionKey, QStringLiteral("The help could not be opened.")},
                  {LocalizedRecoverySuggestionKey, why}});
}

// The null book passed for an anchor without a page is what selects the main book, so a book given
// along with it is not used. A status of HelpOK from the default opener is provisional: a later
// failure is reported by its timer, not here.
int openHelpAnchor(const QString &anchor, const QString &page, const QString &book)
{
    // An anchor without a page is looked for in the main help book.
    const int status = !anchor.isEmpty() && page.isEmpty()
                           ? gotoHelpAnchor(anchor, QString(), QString())
                           : gotoHelpAnchor(anchor, page, book);
    if (status == HelpOK)
        return status;
    log(helpErrorLine(status, QStringLiteral("openHelpAnchor:onPage:inBook:"),
                      QStringLiteral("%1:%2:%3").arg(book, page, anchor)));
    // The user asked for help: it never fails in silence.
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(helpError(status, page));
    return status;
}

} // namespace vrnappkit
