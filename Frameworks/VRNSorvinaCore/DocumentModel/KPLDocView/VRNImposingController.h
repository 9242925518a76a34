#pragma once

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"

#include "Documents/PrintInfo.h"
#include "Runtime/Object.h"

#include <QRectF>
#include <QVariantMap>

#include <memory>
#include <optional>

class KPLDocView;
class KPLSheetView;
class KPXAbstractView;
class VRNImposeConstraint;
class VRNKPLDocViewProtocol;

// Keys of imposing attributes.
extern const QString VRNImposingRange;            // platform::Range: the views to impose
extern const QString VRNSheetBorderAttributeName; // QRectF as margins {left, top, right, bottom}
extern const QString VRNSheetBorderIsPercentageValue;          // bool
extern const QString VRNSheetBorderHeightForFirstAndLastSheet; // double

// Who lays a host's views onto its sheets. Each call receives the host.
class VRNImposingController
{
public:
    virtual ~VRNImposingController() = default;
    virtual VRNImposeConstraint *imposeConstraintForDocView(VRNKPLDocViewProtocol &host) = 0;
    virtual quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) = 0;
    virtual std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView,
                            VRNKPLDocViewProtocol &host) = 0;
    virtual std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(VRNKPLDocViewProtocol &host,
                                   const std::shared_ptr<KPLSheetView> &sheet, quint64 index) = 0;
    virtual QVariantMap imposingAttributesForDocView(VRNKPLDocViewProtocol &host) = 0;
    virtual std::optional<platform::PrintInfo>
    imposingPrintInfoForDocView(VRNKPLDocViewProtocol &host) = 0;
    // Optional: the bounds of the view for the index without making it.
    virtual std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64,
                                                                          VRNKPLDocViewProtocol &)
    {
        return std::nullopt;
    }
};
