/*
 * Shows one check box for each row of the encoding manager's matrix and hands the user's changes
 * back to the manager. A click is stored there and applied, and the notification of a changed list
 * leads to refresh(), which sets the boxes from the manager again. A flag separates the changes
 * refresh() makes from those of the user. The buttons send their actions by name to this
 * controller, which becomes their target in showPanel().
 */
#include "VRNSelectEncodingsPanel.h"

#include "AppKit/Encodings/VRNEncodingManager.h"

#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QWidget>

PLATFORM_DEFINE_CLASS(VRNSelectEncodingsPanel, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("showPanel:"), &VRNSelectEncodingsPanel::showPanel);
    cls.addAction(QStringLiteral("clearAll:"), &VRNSelectEncodingsPanel::clearAll);
    cls.addAction(QStringLiteral("selectAll:"), &VRNSelectEncodingsPanel::selectAll);
    cls.addAction(QStringLiteral("revertToDefault:"), &VRNSelectEncodingsPanel::revertToDefault);
})

VRNSelectEncodingsPanel::~VRNSelectEncodingsPanel()
{
    // The observer is registered in loadWindow(), so a panel whose window was never loaded has
    // none to remove.
    if (m_observer)
        platform::NotificationCenter::defaultCenter()->removeObserver(m_observer);
}

std::shared_ptr<VRNSelectEncodingsPanel> VRNSelectEncodingsPanel::sharedPanel()
{
    return platform::sharedInstance<VRNSelectEncodingsPanel>();
}

std::shared_ptr<VRNEncodingManager> VRNSelectEncodingsPanel::manager() const
{
    return VRNEncodingManager::sharedInstance();
}

void VRNSelectEncodingsPanel::loadWindow()
{
    using platform::Rect;
    auto w = platform::create<platform::Window>(Rect(0, 0, 360, 480), 1u | 2u | 8u);
    // The menu entry's text serves as the title, without its ellipsis character.
    w->setTitle(VRNEncodingManager::localizedString(QStringLiteral("Customize Encodings List…"))
                    .remove(QChar(0x2026)));
    auto content = w->contentView();
    auto listView = platform::create<platform::View>(Rect(20, 60, 320, 400));
    listView->setAutoresizingMask(platform::ViewWidthSizable | platform::ViewHeightSizable);
    content->addSubview(listView);
    auto *layout = new QHBoxLayout(listView->widget());
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(listView->widget());
    layout->addWidget(m_list);
    struct ButtonSpec
    {
        const char *title;
        const char *action;
        double x;
    };
    // Each x is the one before plus the width of 100 and a gap of 5, so the last button ends at
    // 330 in a window 360 wide.
    for (const ButtonSpec &b :
         {ButtonSpec{"Clear All", "clearAll:", 20}, ButtonSpec{"Select All", "selectAll:", 125},
          ButtonSpec{"Default", "revertToDefault:", 230}}) {
        auto button = platform::create<platform::Button>(
            Rect(b.x, 16, 100, 28),
            QCoreApplication::translate("VRNSelectEncodingsPanel", b.title));
        button->setAction(QString::fromLatin1(b.action));
        button->setAutoresizingMask(platform::ViewMaxYMargin);
        content->addSubview(button);
    }
    setWindow(w);
    manager()->setupEncodingsList();
    // itemChanged also fires for check states set by code, hence the test of m_refreshing.
    QObject::connect(m_list, &QListWidget::itemChanged, m_list, [this](QListWidgetItem *item) {
        if (m_refreshing)
            return;
        // The new state must be in the manager first, since encodingListChanged() applies what the
        // manager's check boxes hold.
        manager()->setCheckBoxState(m_list->row(item), item->checkState() == Qt::Checked);
        manager()->encodingListChanged();
    });
    // A strong reference in the callback would keep the panel alive, and the destructor that
    // removes the observer would not run.
    std::weak_ptr<VRNSelectEncodingsPanel> weak =
        std::static_pointer_cast<VRNSelectEncodingsPanel>(shared_from_this());
    m_observer = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNEncodingsListChangedNotification, nullptr, [weak](const platform::NotificationPtr &) {
            if (auto self = weak.lock())
                self->refresh();
        });
    refresh();
}

// Brings the rows in line with the manager. It asks for no notification, because that notification
// itself runs refresh().
void VRNSelectEncodingsPanel::refresh()
{
    if (!m_list)
        return;
    m_refreshing = true;
    const auto &boxes = manager()->encodingMatrix();
    // Titles are set only when the number of rows differs; otherwise the items are reused and just
    // their check states change.
    if (m_list->count() != boxes.size()) {
        m_list->clear();
        for (const auto &box : boxes) {
            auto *item = new QListWidgetItem(box.title, m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    // Changes made elsewhere (other panels, defaults) show here too.
    manager()->noteEncodingListChange(false, true, false);
    // boxes refers to the manager's own list, so it shows the states as they are after the call
    // above.
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(boxes.at(row).on ? Qt::Checked : Qt::Unchecked);
    m_refreshing = false;
}

void VRNSelectEncodingsPanel::showPanel(platform::Object *)
{
    auto w = window();
    for (const auto &view : w->contentView()->subviews())
        if (auto control = std::dynamic_pointer_cast<platform::Control>(view))
            control->setTarget(shared_from_this());
    refresh();
    // Asked from an open or save panel or the import dialog, which run
    // modally: the list goes above them and takes the input until it closes.
    if (!w->isVisible()) {
        // Qt ignores a change of modality while a window is visible, so it is chosen just before
        // showing. It is set both ways because the same window may be shown again outside a modal
        // dialog.
        QWidget *widget = w->widget();
        const bool modal = QApplication::activeModalWidget() != nullptr;
        if (widget)
            widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    w->makeKeyAndOrderFront(nullptr);
}

// The boxes are not touched here or in the next two actions; they follow through the manager's
// notification.
void VRNSelectEncodingsPanel::clearAll(platform::Object *)
{
    manager()->clearAll();
}

void VRNSelectEncodingsPanel::selectAll(platform::Object *)
{
    manager()->selectAll();
}

void VRNSelectEncodingsPanel::revertToDefault(platform::Object *)
{
    manager()->revertToDefault();
}
