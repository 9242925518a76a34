/*
 * Starts a deep copy: finds the object's copying interface, settles the two specifications and
 * passes them on with an empty reference table.
 */
#include "Categories/ObjectCopying.h"

#include "Runtime/Exception.h"

QORDeepObjectCopyingProtocol::~QORDeepObjectCopyingProtocol() = default;

namespace QORFoundation {

namespace {

const QString unsupportedReason =
    QStringLiteral("object does not support QORDeepObjectCopyingProtocol");

QORDeepObjectCopyingProtocol *copyingInterface(const platform::ObjectPtr &object)
{
    // Gives null when the object does not adopt the protocol, which the callers turn into an
    // exception.
    return dynamic_cast<QORDeepObjectCopyingProtocol *>(object.get());
}

} // namespace

QORCopySpec copySpecForCopySpec(QORCopySpec spec, QORCopySpec *subCopySpec)
{
    QORCopySpec mapped = spec;
    QORCopySpec sub = 0;
    switch (spec) {
    case 6:
        mapped = 3;
        sub = 1;
        break;
    case 7:
        mapped = 0;
        sub = 3;
        break;
    case 8:
        mapped = 0;
        sub = 4;
        break;
    default:
        return spec;
    }
    if (subCopySpec)
        *subCopySpec = sub;
    return mapped;
}

platform::ObjectPtr copyWithZone(const platform::ObjectPtr &object, void *zone, QORCopySpec spec)
{
    if (!object)
        return nullptr;
    QORDeepObjectCopyingProtocol *copying = copyingInterface(object);
    if (!copying)
        platform::raise(QStringLiteral("Cannot copy object using copyWithZone:copySpec:"),
                        unsupportedReason);
    // Preset because copySpecForCopySpec() writes it only for composites. If spec is 4 and the
    // object answers 0, the copy gets 0 with sub-specification 4; spec 7 skips the question and
    // gives 0 with 3.
    QORCopySpec subCopySpec = spec;
    if (spec >= 3 && spec <= 5)
        spec = copying->copySpec(spec);
    // Must follow the object's answer, which may itself be a composite.
    spec = copySpecForCopySpec(spec, &subCopySpec);
    QORReferenceTable refTable;
    return copying->copyWithZone(zone, refTable, spec, subCopySpec);
}

platform::ObjectPtr copyWithCopySpec(const platform::ObjectPtr &object, QORCopySpec spec)
{
    if (!object)
        return nullptr;
    // Checked here as well so that the exception carries this function's name.
    if (!copyingInterface(object))
        platform::raise(QStringLiteral("Cannot copy object using copyWithCopySpec"),
                        unsupportedReason);
    return copyWithZone(object, nullptr, spec);
}

} // namespace QORFoundation
