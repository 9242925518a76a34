#pragma once

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"

#include "Documents/PrintInfo.h"
#include "Geometry/Rect.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

class KPLDoc;
class KPXAbstractView;
namespace platform {
class Document;
class FileWrapper;
} // namespace platform

// A document domain: the kind of a document. It decides how many pages a new
// document gets, prepares a new model, supplies default document settings
// and may contribute drawing and printing behaviour. The standard layout
// domain is built into the application framework; plug-ins add others.
//
// Every domain class answers one identifier (docDomainIdentifier, the same
// for every instance of the class): the key of the domain server and the
// value every model root of the domain stores.
//
// The optional operations have defaults that say "not handled"; callers look
// the domain up by the model's identifier and test the answer.
class VRNDocumentDomainProtocol
{
public:
    virtual ~VRNDocumentDomainProtocol() = default;

    // ---- Required
    // The class's identifier; an empty one cannot be registered.
    virtual QString docDomainIdentifier() const = 0;
    virtual QString docDomainName() const = 0;
    virtual QIcon docDomainIcon() const = 0;
    // A new model root made from the domain's default settings, or null with
    // the error.
    virtual std::shared_ptr<KPLDoc> defaultDocument(platform::Error *error) = 0;
    // A new untitled document of the domain, for the document controller.
    virtual std::shared_ptr<platform::Document>
    makeUntitledDocumentOfType(const QString &typeName, platform::Error *error) = 0;
    // Called last while a model root is created; false (with the error) makes
    // the creation fail.
    virtual bool prepareDocument(KPLDoc &model, platform::Error *error) = 0;
    // The number of layout pages a new model of the domain gets for a
    // requested number.
    virtual quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &model,
                                                    platform::Error *error) = 0;
    // Scale factor of object images in print output.
    virtual double objectImagePrintOutputScaleFactor() const = 0;
    // The view that prints a document of the domain (a view of the document
    // view layer; null when the domain cannot print).
    virtual platform::ObjectPtr
    createDocumentViewForPrintingDocument(KPLDoc &model, const platform::PrintInfo &) = 0;

    // ---- Optional
    // Called by the package reader after a model was read; the default
    // accepts it.
    virtual bool didReadDocumentModel(KPLDoc &, const std::shared_ptr<platform::FileWrapper> &,
                                      const QString & /*typeName*/, platform::Error *)
    {
        return true;
    }
    // A footer for printed pages; none by default.
    virtual std::optional<QString> pageFooterForDocument(KPLDoc &) { return std::nullopt; }
    // Draws a watermark over a view; false when the domain draws none.
    virtual bool drawWatermarkInRect(const platform::Rect &, KPXAbstractView *, quint64 /*flags*/)
    {
        return false;
    }
    // Draws domain guides on a sheet or on a spread; false when it draws none.
    virtual bool drawHelplinesForSheetView(KPXAbstractView *, const platform::Rect &,
                                           quint64 /*flags*/, int /*phase*/)
    {
        return false;
    }
    virtual bool drawHelplinesForPageContainerView(KPXAbstractView *, const platform::Rect &,
                                                   quint64 /*flags*/, int /*phase*/)
    {
        return false;
    }
    // The print marks of an imposed sheet, overriding the print settings'
    // marks; none by default.
    virtual std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(KPXAbstractView *,
                                                                            quint64 /*index*/)
    {
        return std::nullopt;
    }
    // Further guide shapes of a spread that snapping takes into account.
    virtual QList<platform::ObjectPtr>
    additionalHelplineShapesForPageContainerView(KPXAbstractView *)
    {
        return {};
    }
};

using VRNDocumentDomainPtr = std::shared_ptr<VRNDocumentDomainProtocol>;
