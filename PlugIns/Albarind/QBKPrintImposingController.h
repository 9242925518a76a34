#pragma once

#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"

class KPLPageContainerRepresentation;

// The print imposing controller of a photo book: the cover's spreads first,
// one sheet each, then one sheet per layout page as for any document. The
// cover sheets take their marks and bleeds from the photo-book domain.
//
// Owned by its document, as the controller it replaces. Main thread.
class QBKPrintImposingController : public VRNPrintImposingController
{
    PLATFORM_OBJECT(QBKPrintImposingController, VRNPrintImposingController)

public:
    QBKPrintImposingController() = default;

    quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView,
                            VRNKPLDocViewProtocol &host) override;
    std::optional<platform::Rect>
    boundsOfViewToBeImposedForIndex(quint64 index, VRNKPLDocViewProtocol &host) override;

private:
    // The spreads of the document's cover (none without a cover).
    static QList<std::shared_ptr<KPLPageContainerRepresentation>>
    coverSpreadsOf(VRNKPLDocViewProtocol &host);
};
