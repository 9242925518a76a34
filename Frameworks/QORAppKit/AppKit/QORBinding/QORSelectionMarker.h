#pragma once

#include "Runtime/Object.h"

#include <QVariant>

// What a bound key path answers in place of a value when it has none to
// give: nothing is selected, or the selected objects hold different values.
// Controls bound through QORBinder show a placeholder for either; a missing
// value (an invalid QVariant) is the third case they show one for.
//
// A marker is an object that answers itself for every key, so a longer key
// path through a selection ("selection.style.name") gives the marker too;
// it takes no values.
class QORSelectionMarker : public platform::Object
{
    PLATFORM_OBJECT(QORSelectionMarker, platform::Object)

    enum class Kind { NoSelection, MultipleValues };

    QORSelectionMarker() = default;
    Kind kind() const { return m_kind; }

    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

private:
    friend const QVariant &markerOfKind(Kind kind);
    Kind m_kind = Kind::NoSelection;
};

namespace qor {

const QVariant &noSelectionMarker();
const QVariant &multipleValuesMarker();
bool isNoSelection(const QVariant &value);
bool isMultipleValues(const QVariant &value);
// Either marker.
bool isSelectionMarker(const QVariant &value);

} // namespace qor
