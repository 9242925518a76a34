#pragma once

#include "Interface/Control.h"

#include <QStringList>

namespace platform {

// A row of segments; the value is the selected segment's index (-1: none).
// A momentary control (back and forward buttons) keeps no segment pressed:
// a click sends the action with the clicked segment as the value.
class SegmentedControl : public Control
{
    PLATFORM_OBJECT(SegmentedControl, Control)

    SegmentedControl() = default;
    explicit SegmentedControl(const Rect &frame) : Control(frame) {}
    void setSegmentCount(int count);
    int segmentCount() const { return int(m_labels.size()); }
    void setLabel(const QString &label, int segment);
    QString labelForSegment(int segment) const { return m_labels.value(segment); }
    int selectedSegment() const { return int(integerValue()); }
    void setSelectedSegment(int segment) { setIntegerValue(segment); }
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool on);
    // A disabled segment takes no clicks (all are enabled at first).
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    using Control::setEnabled;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    void rebuild();
    QStringList m_labels;
    QList<bool> m_disabled;
    bool m_momentary = false;
};

} // namespace platform
