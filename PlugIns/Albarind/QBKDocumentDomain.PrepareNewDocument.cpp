// Preparing a document of the photo-book domain after it was made.

#include "QBKDocumentDomain.h"
#include "QBKCatalogue.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

bool QBKDocumentDomain::prepareCreatedDocument(KPLDoc &model, platform::Error *error)
{
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!QBKGetProductAndFormatTypeFromDocument(model, &type, &format)) {
        platform::setError(error, platform::Error::withDescription(
                                      QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                                      QBKLocalizedString(QStringLiteral("QBKNoProductError"))));
        return false;
    }
    // These products are laid out in a photo application: their pages come
    // from its PDF, through the PDF import, never from a blank document.
    if (QBKProductIsMadeFromPhotoApplicationPDF(type)) {
        platform::setError(error, platform::Error::withDescription(
                                      QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                                      QBKLocalizedString(QStringLiteral("QBKProductFromPDFError"))
                                          .arg(QBKGetNameOfProductType(type))));
        return false;
    }
    return true;
}
