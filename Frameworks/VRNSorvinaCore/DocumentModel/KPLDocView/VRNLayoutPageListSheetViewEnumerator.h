#pragma once

#include "Runtime/Object.h"
#include "Runtime/Range.h"

#include <QVariantMap>

#include <memory>

class KPLDocView;
class KPLSheetView;
class VRNKPLDocViewImposingProtocol;

// One sheet per imposed view of the host, for the views of the imposing
// range (all views by default) in order. Each sheet has the view's bounds,
// holds the view, carries the host's print marks for it and, with a sheet
// border in the attributes, a work area of the border (at least the mark
// area) on the view and on the sheet. The host is held weakly for the one
// pass the enumerator serves.
class VRNLayoutPageListSheetViewEnumerator
{
public:
    VRNLayoutPageListSheetViewEnumerator(const platform::ObjectPtr &host,
                                         std::shared_ptr<KPLDocView> view, QVariantMap attributes);

    // The next sheet; null after the last view of the range, or when the
    // host gives no view for an index (the enumeration ends there).
    std::shared_ptr<KPLSheetView> nextObject();

    platform::Range range() const { return m_range; }

private:
    VRNKPLDocViewImposingProtocol *host() const;

    std::weak_ptr<platform::Object> m_host;
    std::shared_ptr<KPLDocView> m_view;
    QVariantMap m_attributes;
    quint64 m_numberOfViews = 0;
    platform::Range m_range;
    qint64 m_nextIndex = platform::Range::NotFound;
};
