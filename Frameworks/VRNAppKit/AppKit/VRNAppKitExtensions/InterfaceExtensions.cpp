#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"

#include "Foundation/Bundle.h"
#include "Runtime/Log.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

using namespace platform;

namespace vrnappkit {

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

MenuItemPtr itemWithAction(const Menu &menu, const QString &action)
{
    const auto &items = menu.itemArray();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->action() == action)
            return *it;
    return nullptr;
}

void updateWithItemsOfMenu(Menu &menu, const Menu &other, bool preserveFirstItem)
{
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

double heightOfTitleBar(const Window &window)
{
    const QWidget *widget = window.widget();
    if (!widget)
        return 0;
    return widget->frameGeometry().height() - widget->geometry().height();
}

void centerAtCursorLocation(Window &window)
{
    const QPoint mouse = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(mouse);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const Rect frame = window.frame();
    double x = mouse.x() - frame.width() / 2;
    double y = mouse.y() - frame.height() / 2;
    if (screen) {
        const QRect area = screen->availableGeometry();
        x = std::clamp(x, double(area.left()),
                       std::max(double(area.left()), area.right() + 1 - frame.width()));
        y = std::clamp(y, double(area.top()),
                       std::max(double(area.top()), area.bottom() + 1 - frame.height()));
    }
    window.setFrame(Rect(x, y, frame.width(), frame.height()));
}

void resizeForContentSize(Window &window, const Size &size)
{
    const Rect frame = window.frame();
    // Screen frames grow downward: the top-left corner is the origin.
    window.setFrame(Rect(frame.minX(), frame.minY(), size.width, size.height));
}

void shearXBy(AffineTransform &t, double x, double y)
{
    t.append(AffineTransform(1, y, x, 1, 0, 0));
}

void flip(AffineTransform &t, bool x, bool y)
{
    t.append(AffineTransform(x ? -1 : 1, 0, 0, y ? -1 : 1, 0, 0));
}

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

HelpOpener &helpOpener()
{
    static HelpOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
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

HelpOpener setHelpOpener(HelpOpener opener)
{
    HelpOpener previous = helpOpener();
    helpOpener() = std::move(opener);
    return previous;
}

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
    if (!QFileInfo(file).isFile())
        return HelpFileNotFound;
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return helpOpener() && helpOpener()(url) ? HelpOK : HelpFileNotFound;
}

QString helpErrorLine(int status, const QString &method, const QString &data)
{
    QString reason;
    if (status == HelpInvalidParameter)
        reason = QStringLiteral("Invalid parameter.");
    else if (status == HelpFileNotFound)
        reason = QStringLiteral("File not found.");
    else
        reason = QStringLiteral("Unknown error %1.").arg(status);
    return QStringLiteral("%1: %2 (\"%3\")").arg(method, reason, data);
}

void openHelpAnchor(const QString &anchor, const QString &page, const QString &book)
{
    // An anchor without a page is looked for in the main help book.
    const int status = !anchor.isEmpty() && page.isEmpty()
                           ? gotoHelpAnchor(anchor, QString(), QString())
                           : gotoHelpAnchor(anchor, page, book);
    if (status != HelpOK)
        log(helpErrorLine(status, QStringLiteral("openHelpAnchor:onPage:inBook:"),
                          QStringLiteral("%1:%2:%3").arg(book, page, anchor)));
}

} // namespace vrnappkit
