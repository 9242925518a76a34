#pragma once

#include "Interface/TableView.h"

#include <QVariant>

// A table row view that carries the object its row shows, for the table's
// delegate and the cell views to reach.
class VRNObjectTableRowView : public platform::TableRowView
{
    PLATFORM_OBJECT(VRNObjectTableRowView, platform::TableRowView)

public:
    VRNObjectTableRowView() = default;
    explicit VRNObjectTableRowView(const platform::Rect &frame) : platform::TableRowView(frame) {}

    QVariant objectValue() const { return m_objectValue; }
    void setObjectValue(const QVariant &value) { m_objectValue = value; }

private:
    QVariant m_objectValue;
};
