#pragma once

#include "Runtime/Object.h"

#include <QString>

namespace platform {

// One column of a table or outline: identifier, header title, width in
// points, and whether its cells may be edited.
class TableColumn : public Object
{
    PLATFORM_OBJECT(TableColumn, Object)

    TableColumn() = default;
    explicit TableColumn(const QString &identifier) : m_identifier(identifier), m_title(identifier)
    {
    }
    QString identifier() const { return m_identifier; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

private:
    QString m_identifier;
    QString m_title;
    double m_width = 100;
    bool m_editable = false;
};

} // namespace platform
