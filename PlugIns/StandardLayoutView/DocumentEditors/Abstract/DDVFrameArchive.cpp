/*
 * Unpacks copied frames in stages: the bytes are unarchived, the root is cast to a pasteboard
 * object, and then its transform and its frames are measured. Each stage relies on the one before,
 * so the first failure ends the decoding with a null result and a reason in the error. The checks
 * change nothing in the object, which is handed back whole or not at all.
 */
#include "DDVFrameArchive.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include <cmath>

using namespace platform;

namespace {

// NaN and the infinities are refused first; the limit itself still passes, on either side of zero.
bool withinLargestExtent(double value)
{
    return std::isfinite(value) && std::abs(value) <= DDVFrameArchive::LargestExtent;
}

// Tests the edges rather than the size, so a small frame can fail by its place: one from x = 99990
// with a width of 20 ends at 100010 and is refused.
bool withinLargestExtent(const Rect &rect)
{
    return withinLargestExtent(rect.minX()) && withinLargestExtent(rect.maxX()) &&
           withinLargestExtent(rect.minY()) && withinLargestExtent(rect.maxY());
}

bool refuseFrameArchive(Error *error, const QString &reason)
{
    setError(error, Error::withDescription(
                        QStringLiteral("DDVFrameArchiveErrorDomain"), 1,
                        ddvLocalizedString(QStringLiteral("FrameArchiveUnreadable"),
                                           QStringLiteral("ViewResource"),
                                           QStringLiteral("The copied frames cannot be pasted: %1"))
                            .arg(reason)));
    return false;
}

} // namespace

std::shared_ptr<VRNPasteboardObject>
DDVFrameArchive::decode(const QByteArray &data, const ObjectPtr &document,
                        const std::shared_ptr<Pasteboard> &pasteboard, Error *error)
{
    if (data.isEmpty()) {
        refuseFrameArchive(error, QStringLiteral("the data is empty."));
        return nullptr;
    }
    Error decodeError;
    // The document's allow-list (its model classes and the pasteboard's).
    const ObjectPtr root =
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, pasteboard, &decodeError);
    // A failed unarchiving and a root of another class both end up as null here; root tells them
    // apart below, so that the first case shows the decoder's own message.
    auto object = std::dynamic_pointer_cast<VRNPasteboardObject>(root);
    if (!object) {
        refuseFrameArchive(error, root ? QStringLiteral("they are not frames.")
                                       : decodeError.localizedDescription());
        return nullptr;
    }
    if (object->objects().isEmpty()) {
        refuseFrameArchive(error, QStringLiteral("there are none."));
        return nullptr;
    }
    if (const auto transform = object->transformationToSuperObject()) {
        const Point offset = transform->translation();
        if (!withinLargestExtent(offset.x) || !withinLargestExtent(offset.y)) {
            refuseFrameArchive(error, QStringLiteral("they lie out of reach."));
            return nullptr;
        }
    }
    // A single unfit frame refuses the whole paste.
    for (const ObjectPtr &copied : object->objects()) {
        const auto frame = std::dynamic_pointer_cast<KPLRepresentation>(copied);
        if (!frame || !frame->transformPrefix()) {
            refuseFrameArchive(error, QStringLiteral("they are not frames."));
            return nullptr;
        }
        if (!withinLargestExtent(frame->transformedBounds())) {
            refuseFrameArchive(error, QStringLiteral("they lie out of reach."));
            return nullptr;
        }
    }
    return object;
}
