/*
 * Writes grab points to a pasteboard as XML property lists, one entry for each type, and remembers
 * the written types so that the first successful grab point wins. Null grab points, empty types
 * and invalid lists are skipped.
 */
#include "AppKit/GenericEditorSystem/VRNGrabpointRepresentationPasteboard.h"

#include "Foundation/PropertyList.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Log.h"

#include <QSet>

using namespace platform;

namespace VRNAppKit {

bool writeGrabpointsToPasteboard(Pasteboard &pasteboard,
                                 const QList<VRNGrabpointRepresentationPtr> &grabpoints)
{
    pasteboard.clearContents();
    QSet<QString> written;
    for (const auto &grabpoint : grabpoints) {
        if (!grabpoint)
            continue;
        for (const QString &type : grabpoint->writableTypesForPasteboard(&pasteboard)) {
            if (type.isEmpty() || written.contains(type))
                continue;
            const QVariant list = grabpoint->pasteboardPropertyListForType(type);
            if (!list.isValid())
                continue;
            Error error;
            const QByteArray data = PropertyList::write(list, PropertyListFormat::XML, &error);
            // Empty data counts as failure: the type is logged and stays open for a later grab
            // point.
            if (data.isEmpty()) {
                log(QStringLiteral("A grab point's pasteboard data of type %1 is no property "
                                   "list: %2")
                        .arg(type, error.localizedDescription()));
                continue;
            }
            // Marked only after the pasteboard accepted the data, so the result is false when
            // every attempt failed.
            if (pasteboard.setData(data, type))
                written.insert(type);
        }
    }
    return !written.isEmpty();
}

} // namespace VRNAppKit
