#pragma once

#include "Views/Export/VRNOffscreenDocumentView.h"

#include <QByteArray>

// A document view that is never shown: it imposes the document's first
// spread (the first cover spread when the document has a cover) as its only
// sheet and renders that sheet into encoded image data. The package writer
// makes the package's thumbnail (JPEG at 72 dpi) and preview (144 dpi)
// with it.
//
// Use: createForDocument, impose, then thumbnailImageDataWithFormat. Runs on
// the caller's thread; the drawing context is current for that thread only.
class VRNDocThumbnailView : public VRNOffscreenDocumentView
{
    PLATFORM_OBJECT(VRNDocThumbnailView, VRNOffscreenDocumentView)

    VRNDocThumbnailView() = default;

    // The first sheet drawn at the resolution (dots per inch), encoded as
    // "JPEG" (quality 0.5), "PNG", "TIFF" (LZW) or "BMP"; with alpha false,
    // on white. Empty without a sheet or for another format (logged).
    QByteArray thumbnailImageDataWithFormat(const QString &format, double resolution, bool alpha);

    // ---- Imposing: the spreads of the page manager, only the first.
    quint64 numberOfViewsToImpose() override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView) override;
    std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(const std::shared_ptr<KPLSheetView> &, quint64) override
    {
        return std::nullopt;
    }
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64) override
    {
        return std::nullopt;
    }
    QVariantMap imposingAttributes() override;
};
