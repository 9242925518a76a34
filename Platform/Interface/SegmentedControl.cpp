/*
 * Shows a row of tool buttons, one per label, as a single control whose value is a segment index.
 * The button group's ids are those indexes, which links a click to the value and the value back to
 * a button. Labels and disabled flags live in lists here, and rebuild() makes the buttons anew
 * from them.
 */
#include "Interface/SegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(SegmentedControl, [](Class &) {})

QWidget *SegmentedControl::makeWidget(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    // idClicked comes from clicks, not from setChecked(), so showing a value in
    // updateWidgetFromCell() does not count as a user change.
    QObject::connect(group, &QButtonGroup::idClicked, row,
                     [this](int id) { userChangedValue(qlonglong(id), true); });
    storeValue(qlonglong(-1));
    return row;
}

void SegmentedControl::rebuild()
{
    QWidget *row = controlWidget();
    // Without a widget the lists alone hold the state.
    if (!row)
        return;
    auto *group = row->findChild<QButtonGroup *>();
    for (QAbstractButton *button : group->buttons()) {
        group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *button = new QToolButton(row);
        button->setCheckable(!m_momentary);
        // value() gives false past the end of the list, so segments without an entry are enabled.
        button->setEnabled(!m_disabled.value(i));
        button->setText(m_labels[i]);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        group->addButton(button, i);
        row->layout()->addWidget(button);
    }
    // The new buttons start unchecked, so the control is refreshed after they are made.
    refresh();
}

void SegmentedControl::updateWidgetFromCell()
{
    QWidget *row = controlWidget();
    if (!row)
        return;
    auto *group = row->findChild<QButtonGroup *>();
    // Momentary buttons are not checkable, so there is no selection to show.
    if (m_momentary)
        return;
    if (auto *button = group->button(int(m_cell->integerValue())))
        button->setChecked(true);
}

void SegmentedControl::setMomentary(bool on)
{
    m_momentary = on;
    // Whether a button is checkable is decided when it is made, hence the rebuild.
    rebuild();
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    if (segment < 0 || segment >= m_labels.size())
        return;
    // The list grows only when a flag is first set. Disabling segment 2 of 4 on an empty list
    // gives false, false, true, false.
    while (m_disabled.size() < m_labels.size())
        m_disabled.append(false);
    m_disabled[segment] = !enabled;
    // The existing button is changed in place; no rebuild is needed.
    if (QWidget *row = controlWidget())
        if (auto *button = row->findChild<QButtonGroup *>()->button(segment))
            button->setEnabled(enabled);
}

bool SegmentedControl::isEnabledForSegment(int segment) const
{
    return segment >= 0 && segment < m_labels.size() && !m_disabled.value(segment);
}

void SegmentedControl::setSegmentCount(int count)
{
    // A negative count is taken as 0. Added segments start with an empty label, and surplus ones
    // go from the end.
    count = std::max(0, count);
    while (m_labels.size() < count)
        m_labels.append(QString());
    while (m_labels.size() > count)
        m_labels.removeLast();
    rebuild();
}

void SegmentedControl::setLabel(const QString &label, int segment)
{
    if (segment < 0 || segment >= m_labels.size())
        return;
    m_labels[segment] = label;
    rebuild();
}

} // namespace platform
