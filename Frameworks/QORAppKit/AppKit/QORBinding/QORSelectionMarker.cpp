/*
 * Supplies the two shared marker objects and the tests that recognise them. The accessors and a
 * marker's own valueForKey both go through markerOfKind, so they hand out the same instance for a
 * kind, while the tests go by the object's type and kind.
 */
#include "QORSelectionMarker.h"

PLATFORM_DEFINE_CLASS(QORSelectionMarker, [](platform::Class &) {})

const QVariant &markerOfKind(QORSelectionMarker::Kind kind)
{
    // Built once, on the first call. The order must match the index in the return below: 0 for
    // NoSelection, 1 for MultipleValues.
    static const QVariant markers[2] = {
        [] {
            auto marker = platform::create<QORSelectionMarker>();
            marker->m_kind = QORSelectionMarker::Kind::NoSelection;
            return platform::toVariant(marker);
        }(),
        [] {
            auto marker = platform::create<QORSelectionMarker>();
            marker->m_kind = QORSelectionMarker::Kind::MultipleValues;
            return platform::toVariant(marker);
        }(),
    };
    return markers[kind == QORSelectionMarker::Kind::NoSelection ? 0 : 1];
}

QVariant QORSelectionMarker::valueForKey(const QString &) const
{
    return markerOfKind(m_kind);
}

// Readers share the marker objects, so a write must leave no trace in them.
void QORSelectionMarker::setValueForKey(const QVariant &, const QString &) {}

namespace qor {

namespace {
const QORSelectionMarker *markerIn(const QVariant &value)
{
    // The result does not own the marker; the caller's variant has to outlive it.
    return dynamic_cast<const QORSelectionMarker *>(platform::objectFromVariant(value).get());
}
} // namespace

const QVariant &noSelectionMarker()
{
    return markerOfKind(QORSelectionMarker::Kind::NoSelection);
}

const QVariant &multipleValuesMarker()
{
    return markerOfKind(QORSelectionMarker::Kind::MultipleValues);
}

bool isSelectionMarker(const QVariant &value)
{
    return markerIn(value) != nullptr;
}

bool isNoSelection(const QVariant &value)
{
    const QORSelectionMarker *marker = markerIn(value);
    return marker && marker->kind() == QORSelectionMarker::Kind::NoSelection;
}

bool isMultipleValues(const QVariant &value)
{
    const QORSelectionMarker *marker = markerIn(value);
    return marker && marker->kind() == QORSelectionMarker::Kind::MultipleValues;
}

} // namespace qor
