#pragma once

#include "Geometry/Point.h"

#include <QByteArray>
#include <QStringList>

class QMimeData;

namespace platform {

class Window;

// What a drag destination learns about a drag in progress: the dragged data
// (by pasteboard type identifier), the location in window coordinates, and the
// operations the source allows.
class DraggingInfo
{
public:
    DraggingInfo(const QMimeData *data, const Point &locationInWindow, unsigned sourceMask,
                 bool sourceIsThisApplication)
        : m_data(data), m_location(locationInWindow), m_mask(sourceMask),
          m_local(sourceIsThisApplication)
    {
    }

    const Point &draggingLocation() const { return m_location; }
    unsigned draggingSourceOperationMask() const { return m_mask; }
    bool draggingSourceIsThisApplication() const { return m_local; }
    // The types the drag carries, as identifiers.
    QStringList types() const;
    QString availableTypeFromArray(const QStringList &types) const;
    QByteArray dataForType(const QString &type) const;

private:
    const QMimeData *m_data;
    Point m_location;
    unsigned m_mask;
    bool m_local;
};

} // namespace platform
