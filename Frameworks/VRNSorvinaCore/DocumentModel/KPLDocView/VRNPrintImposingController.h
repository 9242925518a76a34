#pragma once

#include "DocumentModel/KPLDocView/VRNImposingController.h"

#include <QMutex>

class KPLObject;
class KPLPageRepresentation;

// The imposing controller each document has: the default constraint, one
// sheet per layout page (each holding the page's part of its spread's view
// tree), the print marks of the document's domain or of the print settings,
// and pages stacked with gaps (half a page's width at the sides, 4 % of its
// height between pages, half a page above the first and below the last).
// Setting a print info (a running job's) makes it the source of the marks of
// every newly imposed sheet.
class VRNPrintImposingController : public platform::Object, public VRNImposingController
{
    PLATFORM_OBJECT(VRNPrintImposingController, platform::Object)

    VRNPrintImposingController() = default;

    std::optional<platform::PrintInfo> printInfo() const;
    void setPrintInfo(const std::optional<platform::PrintInfo> &printInfo);

    VRNImposeConstraint *imposeConstraintForDocView(VRNKPLDocViewProtocol &host) override;
    quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView,
                            VRNKPLDocViewProtocol &host) override;
    std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(VRNKPLDocViewProtocol &host,
                                   const std::shared_ptr<KPLSheetView> &sheet,
                                   quint64 index) override;
    QVariantMap imposingAttributesForDocView(VRNKPLDocViewProtocol &host) override;
    // The layout page's bounds.
    std::optional<platform::Rect>
    boundsOfViewToBeImposedForIndex(quint64 index, VRNKPLDocViewProtocol &host) override;
    std::optional<platform::PrintInfo>
    imposingPrintInfoForDocView(VRNKPLDocViewProtocol &host) override;

    // The stacked-pages attributes (also the host's when a controller gives
    // none).
    static QVariantMap defaultImposingAttributes();

private:
    // The layout pages of the document being imposed, read once per pass
    // (numberOfViewsToImposeForDocView starts each pass).
    QList<std::shared_ptr<KPLPageRepresentation>> pagesOf(VRNKPLDocViewProtocol &host,
                                                          bool refresh);

    mutable QMutex m_lock;
    std::optional<platform::PrintInfo> m_printInfo;
    std::weak_ptr<KPLObject> m_pagesManager;
    QList<std::shared_ptr<KPLPageRepresentation>> m_pages;
};
