#pragma once

#include "Interface/Control.h"

#include <QStringList>

namespace platform {

// A row of segments; the value is the selected segment's index (-1: none).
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

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    void rebuild();
    QStringList m_labels;
};

} // namespace platform
