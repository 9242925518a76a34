/*
 * Shows a modal dialog with the plug-in's name and version, its hyphenation languages and the
 * user's folder. runModal() checks for a usable screen, lets window() build the widgets or hand
 * back the existing ones, refills them and then blocks in the dialog's event loop. The close
 * button goes through the close action if one is set, and that action must lead back to close()
 * for the run to end; Escape needs neither. m_running spans the blocking call and turns away a
 * nested runModal().
 */
#include "VRNHyphenatorInfoPanelController.h"

#include "VRNHyphenatorPlugIn.h"

#include "Foundation/Bundle.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The offscreen and minimal platforms can have a widget application too, but nobody could see or
// dismiss a dialog there, so exec() would wait without end. That is why the platform name is
// checked as well.
bool haveScreen()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

// "German (Germany)" for de_DE; the identifier itself when Qt does not know it.
QString localeDisplayName(const QString &identifier)
{
    const QLocale locale(identifier);
    if (locale.language() == QLocale::C)
        return identifier;
    QString name = QLocale::languageToString(locale.language());
    // QLocale fills in a likely territory for a bare language, so "de" alone would read as
    // Germany; the underscore test prevents that. A script is not shown: sr_RS and sr_Latn_RS both
    // become "Serbian (Serbia)".
    if (identifier.contains(u'_') && locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return name;
}

} // namespace

VRNHyphenatorInfoPanelController::VRNHyphenatorInfoPanelController() = default;

// Defined here because the header only forward-declares QDialog, and unique_ptr needs the complete
// type to delete the window.
VRNHyphenatorInfoPanelController::~VRNHyphenatorInfoPanelController() = default;

QString VRNHyphenatorInfoPanelController::text(const QString &key) const
{
    // Looked up through the plug-in's class, because the string table belongs to the plug-in and
    // not to the running program. Without a bundle the key itself becomes the visible text.
    auto bundle = platform::Bundle::bundleForClass(VRNHyphenatorPlugIn::staticClass());
    return bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("VRNHyphenator"))
                  : key;
}

QDialog *VRNHyphenatorInfoPanelController::window()
{
    if (m_window)
        return m_window.get();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;

    m_window = std::make_unique<QDialog>();
    m_window->setObjectName(QStringLiteral("VRNHyphenatorInfoPanel"));
    m_window->setWindowTitle(text(QStringLiteral("PanelTitle")));
    m_window->setModal(true);

    // Widgets made without a parent below become children of the dialog once their layouts are
    // attached to this one. The raw member pointers therefore stay valid exactly as long as
    // m_window does.
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(
        m_window->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *headerText = new QVBoxLayout;
    m_title = new QLabel;
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // Scaled from the label's own font, so a 10-point default gives a 13-point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    headerText->addWidget(m_title);
    auto *description = new QLabel(text(QStringLiteral("Description")));
    description->setWordWrap(true);
    headerText->addWidget(description);
    header->addLayout(headerText, 1);
    layout->addLayout(header);

    auto *dictionariesTitle = new QLabel(text(QStringLiteral("DictionariesTitle")));
    layout->addWidget(dictionariesTitle);
    m_dictionaries = new QListWidget;
    m_dictionaries->setObjectName(QStringLiteral("dictionaries"));
    m_dictionaries->setSelectionMode(QAbstractItemView::NoSelection);
    m_dictionaries->setFocusPolicy(Qt::NoFocus);
    m_dictionaries->setMinimumHeight(120);
    layout->addWidget(m_dictionaries, 1);

    auto *folderTitle = new QLabel(text(QStringLiteral("UserFolderTitle")));
    folderTitle->setWordWrap(true);
    layout->addWidget(folderTitle);
    m_folder = new QLabel;
    m_folder->setObjectName(QStringLiteral("userFolder"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setWordWrap(true);
    layout->addWidget(m_folder);

    auto *buttons = new QDialogButtonBox;
    m_closeButton = buttons->addButton(text(QStringLiteral("Close")), QDialogButtonBox::AcceptRole);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_closeButton->setDefault(true);
    layout->addWidget(buttons);
    // m_closeAction is read at the click, so it may be set before or after the window is built.
    // The dialog as context object drops the connection together with the window.
    QObject::connect(m_closeButton, &QPushButton::clicked, m_window.get(), [this] {
        if (m_closeAction)
            m_closeAction();
        else
            close();
    });
    // The window's own close box and Escape end the run the same way.
    QObject::connect(m_window.get(), &QDialog::rejected, m_window.get(),
                     [this] { m_running = false; });

    m_window->resize(440, 400);
    return m_window.get();
}

void VRNHyphenatorInfoPanelController::runModal(const QStringList &localeIdentifiers,
                                                const QString &userFolder)
{
    if (!haveScreen()) {
        platform::log(QStringLiteral("VRNHyphenator: no screen to show the information panel on"));
        return;
    }
    QDialog *dialog = window();
    // exec() keeps handling events, so a second request can arrive while the panel is up; it must
    // not refill the lists or start a nested run.
    if (!dialog || m_running)
        return;

    auto bundle = platform::Bundle::bundleForClass(VRNHyphenatorPlugIn::staticClass());
    const QString name =
        bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("VRNPlugInName")).toString()
               : QString();
    const QString version =
        bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("VRNPlugInVersion")).toString()
               : QString();
    // The two-argument arg() replaces both places in one pass, so a percent sequence inside the
    // name is not taken for the version's place.
    m_title->setText(text(QStringLiteral("TitleFormat")).arg(name, version));

    QList<QPair<QString, QString>> rows;
    for (const QString &identifier : localeIdentifiers)
        rows.append({localeDisplayName(identifier), identifier});
    // Pairs compare by display name first and by identifier second, which gives languages with
    // equal names a fixed order.
    std::sort(rows.begin(), rows.end());
    // The window is reused between runs, so rows from the previous run have to go first.
    m_dictionaries->clear();
    for (const auto &[display, identifier] : rows)
        m_dictionaries->addItem(QStringLiteral("%1 \u2014 %2").arg(display, identifier));
    if (rows.isEmpty())
        m_dictionaries->addItem(text(QStringLiteral("NoDictionaries")));
    m_folder->setText(userFolder);

    m_running = true;
    dialog->exec();
    // Reached however the dialog ended, so the next runModal() is not refused.
    m_running = false;
}

void VRNHyphenatorInfoPanelController::close()
{
    // Harmless when the panel was never shown: without a window only the flag is cleared. With
    // one, done() ends exec() with the Accepted result, so the rejected handler does not run.
    m_running = false;
    if (m_window) {
        m_window->hide();
        m_window->done(QDialog::Accepted);
    }
}
