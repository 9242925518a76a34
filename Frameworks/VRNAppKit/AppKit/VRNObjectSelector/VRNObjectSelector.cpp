/*
 * Lets the user step or type through a range of indexes. The four buttons and the field send their
 * actions to the selector itself, and each ends in changeIndexThroughControl(), which limits the
 * index, asks the delegate, stores the result and sends the selector's own action. Setting the
 * index from code skips the delegate and that action. refresh() rewrites the field and the enabled
 * states from the stored index, and layout() places the subviews for the current height.
 */
#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNObjectSelector, [](Class &cls) {
    using C = VRNObjectSelector;
    // These names must match the action strings given to the buttons and the field in init().
    cls.addAction(QStringLiteral("setToFirstObject:"), &C::setToFirstObject);
    cls.addAction(QStringLiteral("setToPrevObject:"), &C::setToPrevObject);
    cls.addAction(QStringLiteral("setToNextObject:"), &C::setToNextObject);
    cls.addAction(QStringLiteral("setToLastObject:"), &C::setToLastObject);
    cls.addAction(QStringLiteral("objectSelectorFieldAction:"), &C::fieldAction);
})

void VRNObjectSelector::init()
{
    View::init();
    m_displayObject = QVariant();
    m_useDisplayObject = false;
    setAutoresizesSubviews(false);
    auto self = shared_from_this();
    const char *titles[] = {"\u00AB", "\u2039", "\u203A", "\u00BB"};
    const char *actions[] = {
        "setToFirstObject:", "setToPrevObject:", "setToNextObject:", "setToLastObject:"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = create<Button>(Rect(0, 0, 22, 22), QString::fromUtf8(titles[i]));
        m_buttons[i]->setTarget(self);
        m_buttons[i]->setAction(QString::fromLatin1(actions[i]));
    }
    m_field = create<TextField>(Rect(0, 0, 40, 18));
    m_field->setStringValue(QStringLiteral("1"));
    m_field->setTarget(self);
    m_field->setAction(QStringLiteral("objectSelectorFieldAction:"));
    if (auto *edit = qobject_cast<QLineEdit *>(m_field->controlWidget())) {
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    addSubview(m_buttons[0]);
    addSubview(m_buttons[1]);
    addSubview(m_field);
    addSubview(m_buttons[2]);
    addSubview(m_buttons[3]);
    // Has to follow the creation of the subviews, as it sets the frame height and lays them out.
    setControlSize(m_controlSize);
    refresh();
}

std::shared_ptr<Button> VRNObjectSelector::button(int index) const
{
    return index >= 0 && index < 4 ? m_buttons[index] : nullptr;
}

void VRNObjectSelector::setControlSize(ControlSize size)
{
    m_controlSize = size;
    const double height = size == ControlSize::Small ? 19 : size == ControlSize::Mini ? 16 : 22;
    Rect f = frame();
    f.size.height = height;
    // The base version is called directly so that layout() runs once, not twice.
    View::setFrame(f);
    layout();
}

void VRNObjectSelector::setFrame(const Rect &frame)
{
    View::setFrame(frame);
    layout();
}

void VRNObjectSelector::layout()
{
    // Leaves early when the frame is set before init() has made the subviews. The field is made
    // after the buttons, so once it is there they are too.
    if (!m_field)
        return;
    // The buttons are squares of the whole-number height: at 22 they start at 0, 22, 44 and 66,
    // and the field takes what is left from 88 on.
    const double h = std::trunc(bounds().height());
    const int order[] = {0, 1, 2, 3};
    for (int i : order)
        m_buttons[i]->setFrame(Rect(i * h, 0, h, h));
    m_field->setFrame(
        Rect(4 * h, 2, std::max(0.0, bounds().width() - 4 * h), std::max(0.0, h - 4)));
}

void VRNObjectSelector::setMaxObjectIndex(long index)
{
    m_maxObjectIndex = index;
    m_field->setNeedsDisplay(true);
}

void VRNObjectSelector::setObjectIndex(long index)
{
    if (index == m_objectIndex)
        return;
    // The delegate is not asked for a display object here; a caller that shows names sets the new
    // one itself.
    m_objectIndex = std::min(index, m_maxObjectIndex);
    refresh();
}

void VRNObjectSelector::setUseDisplayObject(bool on)
{
    m_useDisplayObject = on;
    refresh();
}

void VRNObjectSelector::setDisplayObject(const QVariant &object)
{
    const auto type = object.typeId();
    const bool number = type == QMetaType::Int || type == QMetaType::LongLong ||
                        type == QMetaType::Double || type == QMetaType::UInt ||
                        type == QMetaType::ULongLong || type == QMetaType::Long;
    // Other types turn into an invalid variant, which refresh() shows as an empty, locked field
    // while display objects are in use.
    m_displayObject = number || type == QMetaType::QString ? object : QVariant();
    refresh();
}

void VRNObjectSelector::refresh()
{
    if (!m_field)
        return;
    if (m_useDisplayObject)
        m_field->setStringValue(m_displayObject.isValid() ? m_displayObject.toString() : QString());
    else
        m_field->setStringValue(QString::number(m_objectIndex + 1));
    m_buttons[0]->setEnabled(m_objectIndex > 0);
    m_buttons[1]->setEnabled(m_objectIndex > 0);
    m_buttons[2]->setEnabled(m_objectIndex < m_maxObjectIndex);
    m_buttons[3]->setEnabled(m_objectIndex < m_maxObjectIndex);
    // An index above the maximum locks the field, as does a name; a numeric display object leaves
    // it open for typing.
    bool editable = m_maxObjectIndex >= m_objectIndex;
    QString tip;
    if (m_useDisplayObject && !m_displayObject.isValid()) {
        editable = false;
    } else if (m_useDisplayObject && m_displayObject.typeId() == QMetaType::QString) {
        editable = false;
        tip = m_displayObject.toString();
    }
    m_field->setEditable(editable);
    m_field->setToolTip(tip);
    if (QWidget *w = m_field->controlWidget())
        w->setToolTip(tip);
}

void VRNObjectSelector::changeIndexThroughControl(long index)
{
    // The lower bound is applied last, so a negative maximum still gives 0.
    index = std::max(0L, std::min(index, m_maxObjectIndex));
    if (index == m_objectIndex) {
        // Puts the field right again: with index and maximum at 9, a typed 50 is cut back to 9,
        // and the text has to return to "10".
        refresh();
        return;
    }
    if (m_delegate && !m_delegate->objectSelectorShouldChangeToIndex(*this, index)) {
        refresh();
        return;
    }
    // Stored before the display object is requested and the action is sent, so both calls find the
    // new index.
    m_objectIndex = index;
    if (m_delegate)
        if (auto object = m_delegate->objectSelectorDisplayObjectForIndex(*this, index))
            setDisplayObject(*object);
    refresh();
    // The lock keeps the target alive through the action; without a target nothing is sent.
    auto target = m_target.lock();
    if (target && !m_action.isEmpty())
        if (auto *app = Application::instance())
            app->sendAction(m_action, target.get(), this);
}

void VRNObjectSelector::setToFirstObject(Object *)
{
    changeIndexThroughControl(0);
}

void VRNObjectSelector::setToPrevObject(Object *)
{
    changeIndexThroughControl(m_objectIndex - 1);
}

void VRNObjectSelector::setToNextObject(Object *)
{
    changeIndexThroughControl(m_objectIndex + 1);
}

void VRNObjectSelector::setToLastObject(Object *)
{
    changeIndexThroughControl(m_maxObjectIndex);
}

void VRNObjectSelector::fieldAction(Object *)
{
    const QString text = m_field->stringValue();
    std::optional<long> index;
    if (m_delegate)
        index = m_delegate->objectSelectorIndexForDisplayObject(*this, text);
    if (!index) {
        bool ok = false;
        const long typed = text.trimmed().toLong(&ok);
        // Positions count from 1, so "5" gives 4; unreadable text gives -1, which the limit in
        // changeIndexThroughControl() raises to 0.
        index = (ok ? typed : 0) - 1;
    }
    changeIndexThroughControl(*index);
}

void VRNObjectSelector::drawRect(const Rect &, GraphicsContext &context)
{
    const Rect body(bounds().minX(), bounds().minY(), bounds().width(), bounds().height() - 1);
    context.saveGState();
    context.setShadow(Size(0, -1), 0, Color::deviceGray(0.6));
    context.setFillColor(Color::deviceGray(0.97));
    context.fillPath(BezierPath::withRoundedRect(body, 4, 4));
    context.restoreGState();
    // Same rounding as in layout(), so that the line falls on the field's left edge.
    const double h = std::trunc(bounds().height());
    VRNStrokeAsHelpPath(context, BezierPath::withRect(Rect(4 * h, 0, 1, bounds().height() - 2)),
                        Color::deviceGray(0.75));
}
