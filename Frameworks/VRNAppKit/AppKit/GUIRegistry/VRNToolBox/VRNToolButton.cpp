/*
 * Turns mouse presses on a tool box button into actions and keeps the menu that holds its choice
 * of tool. setTool fills the menu; the selected item is the one record of the choice, from which
 * selectedTool reads the tool and drawRect takes the image. A press highlights the button and,
 * with two or more items, starts the hold timer. Then either the release sends the action, or the
 * timer opens the menu, whose items come back through selectMenuItem. Both ways end in sendAction
 * with the button as sender.
 */
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"

#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Event.h"
#include "Runtime/Exception.h"

#include <QAction>

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNToolButton, [](Class &c) {
    c.addAction(QStringLiteral("_selectMenuItem:"), &VRNToolButton::selectMenuItem);
})

namespace {

// How long the mouse must stay down before the sub-tool menu opens.
constexpr int holdMilliseconds = 300;

Color paletteColor(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    const QColor c = QApplication::palette().color(group, role);
    return Color::deviceRGB(c.redF(), c.greenF(), c.blueF());
}

} // namespace

VRNToolButton::VRNToolButton() : m_menu(create<Menu>()) {}

VRNToolButton::VRNToolButton(const Rect &frame) : View(frame), m_menu(create<Menu>()) {}

VRNToolButton::~VRNToolButton()
{
    // The timer has no parent, so it is deleted here; if no press ever created it, the pointer is
    // null and delete does nothing.
    delete m_holdTimer;
}

void VRNToolButton::setTool(const VRNEditModePtr &tool)
{
    // Checked before anything changes, so a refused mode leaves the old tool and menu in place.
    if (!tool || !tool->isTool())
        throw Exception(QStringLiteral("Cannot init tool button for edit modes"),
                        QStringLiteral("Tool buttons only can be inited for tools"));
    if (tool == m_tool)
        return;
    // hasSubtools is computed from m_tool, so this call must precede the assignment for observers
    // to still read the old value.
    willChangeValueForKey(QStringLiteral("hasSubtools"));
    m_tool = tool;
    // The menu lists the new tool only: the items of a previous tool go.
    m_menu->removeAllItems();
    m_selectedItem.reset();
    if (tool->hasChildren()) {
        for (const auto &child : tool->childrenArray()) {
            addToolMenuItemWithImage(child->toolImage(), child->title(), child);
            if (child->letSeparatorItemFollow())
                m_menu->addItem(MenuItem::separatorItem());
        }
    } else {
        addToolMenuItemWithImage(tool->toolImage(), tool->title(), tool);
    }
    didChangeValueForKey(QStringLiteral("hasSubtools"));
    // Needs the filled menu. The old selection was dropped above, so selectedTool is null until
    // here. No action is sent.
    selectItemAtIndex(0);
}

void VRNToolButton::addToolMenuItemWithImage(const QIcon &image, const QString &title,
                                             const ObjectPtr &representedObject)
{
    // The string must match the name registered with addAction above, or the chosen item would not
    // reach selectMenuItem.
    auto item = create<MenuItem>(title, QStringLiteral("_selectMenuItem:"));
    item->setTarget(self());
    item->setRepresentedObject(toVariant(representedObject));
    if (item->qAction())
        item->qAction()->setIcon(image);
    if (auto mode = std::dynamic_pointer_cast<VRNEditMode>(representedObject);
        mode && !mode->keyEquivalent().isEmpty()) {
        item->setKeyEquivalent(mode->keyEquivalent().toLower());
        item->setKeyEquivalentModifierMask(unsigned(mode->keyEquivalentModifierMask()));
    }
    m_menu->addItem(item);
}

// Switches every item off before this one goes on, so a single item carries the mark. Null or an
// item from another menu changes nothing. No action is sent; selectMenuItem does that itself.
void VRNToolButton::setSelectedItem(const MenuItemPtr &item)
{
    if (!item || m_menu->indexOfItem(item.get()) < 0)
        return;
    willChangeValueForKey(QStringLiteral("selectedTool"));
    for (const auto &other : m_menu->itemArray())
        other->setState(ControlStateValue::Off);
    item->setState(ControlStateValue::On);
    m_selectedItem = item;
    didChangeValueForKey(QStringLiteral("selectedTool"));
    setNeedsDisplay(true);
}

void VRNToolButton::selectItemAtIndex(int index)
{
    if (index >= 0 && index < m_menu->numberOfItems())
        setSelectedItem(m_menu->itemAtIndex(index));
}

VRNEditModePtr VRNToolButton::selectedTool() const
{
    return m_selectedItem ? objectFromVariant<VRNEditMode>(m_selectedItem->representedObject())
                          : nullptr;
}

// Takes the first item that stands for the tool; without a match the earlier choice stays.
void VRNToolButton::setSelectedTool(const VRNEditModePtr &tool)
{
    for (const auto &item : m_menu->itemArray())
        if (!item->isSeparatorItem() &&
            objectFromVariant<VRNEditMode>(item->representedObject()) == tool) {
            setSelectedItem(item);
            return;
        }
}

void VRNToolButton::setState(platform::ControlStateValue state)
{
    m_state = state;
    setNeedsDisplay(true);
}

void VRNToolButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay(true);
}

void VRNToolButton::highlight(bool on)
{
    m_highlighted = on;
    setNeedsDisplay(true);
}

void VRNToolButton::sendAction(const QString &action)
{
    if (action.isEmpty())
        return;
    // The target is held weakly, so one that has been destroyed counts as none and the action goes
    // to the application.
    if (auto target = m_target.lock()) {
        if (auto *responder = dynamic_cast<Responder *>(target.get()))
            responder->tryToPerform(action, this);
        else
            target->performAction(action, this);
    } else if (Application *app = Application::instance()) {
        app->sendAction(action, nullptr, this);
    }
}

void VRNToolButton::mouseDown(const Event &event)
{
    if (!m_enabled)
        return;
    // The first click has already sent the plain action on its release. This press returns before
    // highlighting, so its own release sends nothing: a double click gives the action, then the
    // double action.
    if (event.clickCount() >= 2) {
        sendAction(m_doubleAction);
        return;
    }
    if (event.type() != EventType::LeftMouseDown)
        return;
    highlight(true);
    m_menuShown = false;
    if (numberOfItems() > 1) {
        if (!m_holdTimer) {
            m_holdTimer = new QTimer;
            m_holdTimer->setSingleShot(true);
            // A strong pointer in the lambda would let the button own itself through its timer and
            // never be destroyed.
            std::weak_ptr<View> weak = std::static_pointer_cast<View>(self());
            QObject::connect(m_holdTimer, &QTimer::timeout, m_holdTimer, [weak] {
                if (auto button = std::dynamic_pointer_cast<VRNToolButton>(weak.lock()))
                    button->popUpMenu();
            });
        }
        m_holdTimer->start(holdMilliseconds);
    }
}

void VRNToolButton::mouseUp(const Event &)
{
    // Stopped first, so a release within 300 ms does not open the menu.
    if (m_holdTimer)
        m_holdTimer->stop();
    // The highlight is already gone after a double click or once the menu has opened; such a
    // release is not a click.
    if (!m_highlighted)
        return;
    highlight(false);
    if (!m_menuShown)
        sendAction(m_action);
}

void VRNToolButton::popUpMenu()
{
    if (!m_highlighted || numberOfItems() < 2)
        return;
    m_menuShown = true;
    highlight(false);
    const Rect b = bounds();
    // The view is flipped, so maxY is the bottom edge. The null view asks for window coordinates,
    // which the made-up mouse event carries.
    const Point corner = convertPointToView(Point(b.maxX(), b.maxY()), nullptr);
    View::popUpContextMenu(
        m_menu,
        Event::mouseEvent(EventType::LeftMouseDown, corner, 0, Event::currentTimestamp(), window()),
        this);
}

void VRNToolButton::selectMenuItem(Object *sender)
{
    auto *item = dynamic_cast<MenuItem *>(sender);
    if (!item)
        return;
    // The sender is a plain pointer, so its shared one is looked up in the menu. The choice is
    // stored before the action goes out, so the target already reads the new tool.
    for (const auto &candidate : m_menu->itemArray())
        if (candidate.get() == item) {
            setSelectedItem(candidate);
            sendAction(m_action);
            return;
        }
}

void VRNToolButton::drawRect(const Rect &, GraphicsContext &context)
{
    const Rect b = bounds();
    context.setFillColor(m_state == platform::ControlStateValue::On
                             ? paletteColor(QPalette::Highlight)
                             : paletteColor(QPalette::Button));
    context.fillRect(b);
    if (m_highlighted) {
        context.setFillColor(Color::deviceGray(0, 0.25));
        context.fillRect(b);
    }
    const auto tool = selectedTool();
    const double alpha = m_enabled ? 1.0 : 0.4;
    if (tool && !tool->toolImage().isNull()) {
        // A 22 by 22 button gets a 16 by 16 image at (3, 2); at a pixel ratio of 2 the pixmap is
        // requested at 32 by 32.
        const Rect imageRect(b.minX() + 3, b.minY() + 2, b.width() - 6, b.height() - 6);
        const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
        const QImage image =
            tool->toolImage()
                .pixmap(QSize(int(imageRect.width() * scale), int(imageRect.height() * scale)))
                .toImage();
        context.saveGState();
        context.setAlpha(alpha);
        // The view is flipped: draw the image upright.
        context.concatCTM(AffineTransform::translation(0, imageRect.maxY() + imageRect.minY()));
        // With the translation this maps y to minY + maxY - y. For an image from 2 to 18, y = 2
        // becomes 18 and 18 becomes 2, so it turns over within its own rectangle.
        context.concatCTM(AffineTransform::scaling(1, -1));
        context.drawImage(imageRect, Image::fromQImage(image));
        context.restoreGState();
    } else if (tool) {
        // No image: the first letter of the title.
        context.setFillColor(Color::deviceGray(0.3, alpha));
        context.fillRect(Rect(b.midX() - 4, b.midY() - 4, 8, 8));
    }
    if (numberOfItems() > 1) {
        // The arrow: a triangle in the bottom-right corner.
        context.saveGState();
        context.setFillColor(Color::deviceGray(0.35, alpha));
        context.beginPath();
        // In a 22 by 22 button the corners are (22, 16), (22, 22) and (16, 22).
        context.moveTo(b.maxX(), b.maxY() - 6);
        context.lineTo(b.maxX(), b.maxY());
        context.lineTo(b.maxX() - 6, b.maxY());
        context.closePath();
        context.fillPath();
        context.restoreGState();
    }
}
