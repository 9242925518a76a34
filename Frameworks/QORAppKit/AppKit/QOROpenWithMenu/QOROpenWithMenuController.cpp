/*
 * Builds "open with" submenus and launches the application the user picks.
 * insertOpenWithMenuForURL creates a submenu holding just the choosing entry, which carries the
 * file's URL. Each time the submenu is about to show, menuNeedsUpdate reads the URL back from that
 * last entry and replaceAllItemsInMenu rebuilds everything above it from the registry. A picked
 * entry reaches openURLWithApplication, which launches its application or shows a panel to choose
 * one. The last entry is therefore the submenu's only record of its file and has to stay last.
 */
#include "QOROpenWithMenuController.h"

#include "QORApplicationRegistry.h"

#include "Foundation/Bundle.h"
#include "Interface/SavePanel.h"
#include "Runtime/Exception.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSet>

#include <cmath>

// Keys of the map that each entry carries. The choosing entry has no application key, and that
// absence is what leads to the panel.
const QString QOROpenWithMenuControllerTargetURL =
    QStringLiteral("QOROpenWithMenuControllerTargetURL");
const QString QOROpenWithMenuControllerApplicationURL =
    QStringLiteral("QOROpenWithMenuControllerApplicationURL");

// The name registered here has to equal kOpenAction, which the entries carry as their action.
PLATFORM_DEFINE_CLASS(QOROpenWithMenuController, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("openURLWithApplication:"),
                  &QOROpenWithMenuController::openURLWithApplication);
})

namespace {

// A missing bundle or a null text gives an empty string that is not null.
QString kitString(const QString &key)
{
    const auto bundle = platform::Bundle::bundleForClass(QOROpenWithMenuController::staticClass());
    const QString text = bundle ? bundle->localizedStringForKey(key, QString()) : QString();
    return text.isNull() ? QString(QLatin1String("")) : text;
}

const QString kOpenAction = QStringLiteral("openURLWithApplication:");

void requireParameter(bool condition, const char *text)
{
    if (!condition)
        throw platform::Exception(
            QStringLiteral("NSInternalInconsistencyException"),
            QStringLiteral("Invalid parameter not satisfying: %1").arg(QLatin1String(text)));
}

// The character appended to the title is an ellipsis. Besides starting the choice, this entry
// holds the URL from which the submenu is rebuilt.
platform::MenuItemPtr chooseItem(const QUrl &url,
                                 const std::shared_ptr<QOROpenWithMenuController> &controller)
{
    auto item = platform::create<platform::MenuItem>(
        kitString(QStringLiteral("Choose")) + QChar(0x2026), kOpenAction);
    item->setTarget(controller);
    item->setRepresentedObject(QVariantMap{{QOROpenWithMenuControllerTargetURL, url}});
    return item;
}

// An absolute path is loaded as a file; other values are looked up in the icon theme. An icon that
// cannot be found gives a null image, and the entry then goes without one. setImageAndSize later
// fits the image to the menu.
QImage iconImage(const QString &icon)
{
    if (icon.isEmpty())
        return {};
    const QIcon qicon = QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
    return qicon.pixmap(32, 32).toImage();
}

} // namespace

// Created on the first call and kept until the program ends, so every submenu shares one target
// and one count of failed launches.
std::shared_ptr<QOROpenWithMenuController> QOROpenWithMenuController::sharedMenuController()
{
    static const auto controller = platform::create<QOROpenWithMenuController>();
    return controller;
}

// With applications A, B and C, where B is the default, the menu grows from [Choose] to [A,
// Choose], then [B, separator, A, Choose], then [B, separator, A, C, Choose], and last gains a
// separator above Choose.
void QOROpenWithMenuController::replaceAllItemsInMenu(platform::Menu &menu, const QUrl &url)
{
    requireParameter(menu.numberOfItems() > 0, "[aMenu numberOfItems] > 0");
    // Removes from the top, so the entry left over is the last one, with its URL.
    while (menu.numberOfItems() > 1)
        menu.removeItem(menu.itemAtIndex(0));

    const auto defaultApp = QORApplicationRegistry::defaultApplicationForURL(url);
    const std::vector<QORDesktopEntry> apps = QORApplicationRegistry::applicationsForURL(url);

    // Titles: the name, with the version where names repeat.
    QStringList titles;
    // Maps a name to the index of the first application bearing it, whose title may need a version
    // once a second one turns up.
    QHash<QString, int> firstWithName;
    // Holds the first bearers already given their version, so a third namesake does not add it
    // again. Three entries "Viewer" with versions 1, 2 and 3 become "Viewer (1)", "Viewer (2)" and
    // "Viewer (3)".
    QSet<int> versioned;
    for (int i = 0; i < int(apps.size()); ++i) {
        QString title = apps[size_t(i)].name();
        const auto earlier = firstWithName.constFind(apps[size_t(i)].name());
        if (earlier != firstWithName.constEnd()) {
            if (!apps[size_t(i)].versionString().isEmpty())
                title += QStringLiteral(" (%1)").arg(apps[size_t(i)].versionString());
            const int e = *earlier;
            if (!versioned.contains(e) && !apps[size_t(e)].versionString().isEmpty()) {
                // The index is in range because each pass appends exactly one title, which keeps
                // titles aligned with apps, and e belongs to an earlier pass.
                titles[e] += QStringLiteral(" (%1)").arg(apps[size_t(e)].versionString());
                versioned.insert(e);
            }
        } else {
            firstWithName.insert(apps[size_t(i)].name(), i);
        }
        titles << title;
    }

    const auto self = std::static_pointer_cast<QOROpenWithMenuController>(shared_from_this());
    for (int i = 0; i < int(apps.size()); ++i) {
        const QORDesktopEntry &app = apps[size_t(i)];
        // Compared by id. A default that applicationsForURL leaves out gets no entry here, and
        // then none shows the hint.
        const bool isDefault = defaultApp && defaultApp->desktopId() == app.desktopId();
        const QString title =
            isDefault
                ? QStringLiteral("%1 %2").arg(titles[i], kitString(QStringLiteral("DefaultHint")))
                : titles[i];
        auto item = platform::create<platform::MenuItem>(title, kOpenAction, QString());
        item->setTarget(self);
        // Stores the entry's file path, not its id, because the launch reads the desktop entry
        // again from that file.
        item->setRepresentedObject(QVariantMap{
            {QOROpenWithMenuControllerTargetURL, url},
            {QOROpenWithMenuControllerApplicationURL, QUrl::fromLocalFile(app.filePath())}});
        const QImage icon = iconImage(app.icon());
        if (!icon.isNull())
            qor::setImageAndSize(*item, icon);
        if (isDefault) {
            menu.insertItem(item, 0);
            menu.insertItem(platform::MenuItem::separatorItem(), 1);
        } else {
            // Inserting just above the last entry keeps the registry's ranking among the other
            // applications.
            menu.insertItem(item, menu.numberOfItems() - 1);
        }
    }
    const int count = menu.numberOfItems();
    // When the default is the only application, its own separator already stands above the last
    // entry and no second one is added. With no applications the last entry stands alone and needs
    // none.
    if (count > 1 && !menu.itemAtIndex(count - 2)->isSeparatorItem())
        menu.insertItem(platform::MenuItem::separatorItem(), count - 1);
}

void QOROpenWithMenuController::menuNeedsUpdate(platform::Menu &menu)
{
    requireParameter(menu.numberOfItems() > 0, "[menu numberOfItems] > 0");
    const QUrl url = menu.itemAtIndex(menu.numberOfItems() - 1)
                         ->representedObject()
                         .toMap()
                         .value(QOROpenWithMenuControllerTargetURL)
                         .toUrl();
    // An entry without the map or the key yields an empty URL, so the exception comes before any
    // entry has been removed.
    requireParameter(url.isValid(), "theURL");
    replaceAllItemsInMenu(menu, url);
}

// Entries with another action are left enabled; those with the open action need a valid file URL.
bool QOROpenWithMenuController::validateMenuItem(const platform::MenuItem &item) const
{
    if (item.action() != kOpenAction)
        return true;
    return item.representedObject()
        .toMap()
        .value(QOROpenWithMenuControllerTargetURL)
        .toUrl()
        .isValid();
}

void QOROpenWithMenuController::openURLWithApplication(platform::Object *sender)
{
    // A null sender or one that is not a menu entry is ignored.
    auto *item = dynamic_cast<platform::MenuItem *>(sender);
    if (!item)
        return;
    const QVariantMap info = item->representedObject().toMap();
    const QUrl target = info.value(QOROpenWithMenuControllerTargetURL).toUrl();
    const QUrl application = info.value(QOROpenWithMenuControllerApplicationURL).toUrl();
    if (application.isValid()) {
        if (!qor::openURLWithApplicationURL(target, application)) {
            ++m_failedLaunches;
            QApplication::beep();
        }
        // Returns after a failed launch as well, so a failure does not bring up the panel.
        return;
    }
    chooseApplicationToOpenURL(target);
}

void QOROpenWithMenuController::chooseApplicationToOpenURL(const QUrl &url)
{
    platform::OpenPanel panel;
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    panel.setPrompt(QCoreApplication::translate("QOROpenWithMenu", "Choose Viewer"));
    // Applications are their desktop entries.
    panel.setDirectoryURL(QUrl::fromLocalFile(QStringLiteral("/usr/share/applications")));
    // Cancelling is not a failure: it neither beeps nor counts.
    if (panel.runModal() != platform::ModalResponseOK || panel.urls().isEmpty())
        return;
    // A picked file that is not a usable application entry fails here and counts like a failed
    // launch.
    if (!qor::openURLWithApplicationURL(url, panel.urls().first())) {
        ++m_failedLaunches;
        QApplication::beep();
    }
}

namespace qor {

// The default application is used only when applicationURL is not valid. A valid URL whose file
// cannot be read as an application entry gives false, with no fallback.
bool openURLWithApplicationURL(const QUrl &url, const QUrl &applicationURL)
{
    if (!url.isValid())
        return false;
    std::optional<QORDesktopEntry> app;
    if (applicationURL.isValid())
        app = QORDesktopEntry::fromFile(applicationURL.toLocalFile());
    else
        app = QORApplicationRegistry::defaultApplicationForURL(url);
    if (!app)
        return false;
    return QORApplicationRegistry::openURLsWithApplication({url}, *app);
}

platform::MenuItemPtr insertItemWithTitle(platform::Menu &menu, const QString &title,
                                          const platform::MenuPtr &submenu, int index)
{
    auto item = platform::create<platform::MenuItem>(title, QString(), QString());
    item->setSubmenu(submenu);
    menu.insertItem(item, index);
    return item;
}

platform::MenuItemPtr insertOpenWithMenuForURL(platform::Menu &menu, const QUrl &url, int index)
{
    // In a menu of three entries, index 3 becomes 0, while index 2 places the new entry before the
    // last.
    if (index >= menu.numberOfItems())
        index = 0;
    const QString title = kitString(QStringLiteral("OpenWith"));
    // Without a valid URL there is no submenu, since filling one would throw in menuNeedsUpdate.
    if (!url.isValid()) {
        auto item = platform::create<platform::MenuItem>(title, QString(), QString());
        menu.insertItem(item, index);
        return item;
    }
    auto controller = QOROpenWithMenuController::sharedMenuController();
    auto submenu = platform::create<platform::Menu>(QString());
    // The submenu needs this entry from the start: the first rebuild requires at least one entry
    // and takes the URL from it.
    submenu->addItem(chooseItem(url, controller));
    // Filled afresh each time it is about to open.
    std::weak_ptr<platform::Menu> weakMenu = submenu;
    // The weak pointer keeps the connection from holding alive the very menu it belongs to. With
    // the QMenu as context, the connection ends when that object is destroyed.
    QObject::connect(submenu->qMenu(), &QMenu::aboutToShow, submenu->qMenu(), [weakMenu] {
        if (auto m = weakMenu.lock())
            QOROpenWithMenuController::sharedMenuController()->menuNeedsUpdate(*m);
    });
    return insertItemWithTitle(menu, title, submenu, index);
}

int menuImageSide()
{
    const QFont font = QApplication::font("QMenu");
    // A line spacing of 16.6 gives 17; the lower bound of 1 keeps the square from being empty.
    return std::max(1, int(std::lround(QFontMetricsF(font).lineSpacing())));
}

QImage menuImage(const QImage &image)
{
    const int side = menuImageSide();
    if (image.width() == side && image.height() == side)
        return image;
    // The pixels of a new QImage are uninitialised, so the square is cleared before drawing. The
    // image is stretched to fill it, without keeping the proportions of one that is not square.
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, side, side), image);
    // Painting has to end before the image is handed out, as the painter is still active on it
    // until then.
    painter.end();
    return square;
}

void setImageAndSize(platform::MenuItem &item, const QImage &image)
{
    // An entry without a QAction is left unchanged.
    if (QAction *action = item.qAction())
        action->setIcon(QIcon(QPixmap::fromImage(menuImage(image))));
}

} // namespace qor
