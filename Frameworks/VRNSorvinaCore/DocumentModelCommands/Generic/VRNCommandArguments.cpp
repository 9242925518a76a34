#include "VRNCommandArguments.h"

#include "DocumentModel/KPLObject/KPLObject.h"
#include "VRNSorvinaCore.h"

const QString VRNCommandArgumentKey = QStringLiteral("VRNCommandArgument");

bool VRNRefuseCommandArgument(platform::Error *error, const QString &commandClass,
                              const QString &argument, const QString &reason)
{
    QVariantMap info;
    info.insert(platform::LocalizedDescriptionKey,
                QStringLiteral("%1 refused its argument \u201c%2\u201d: %3.")
                    .arg(commandClass, argument, reason));
    info.insert(VRNCommandArgumentKey, argument);
    platform::setError(error, platform::Error(VRNSorvinaCoreErrorDomain,
                                              VRNSorvinaCoreCommandArgumentError, info));
    return false;
}

QString VRNCommandName(const QString &key, const QString &table)
{
    return VRNSorvinaCore::localizedString(key, table);
}

bool VRNBelongToSameDocument(const KPLObject *object, const KPLObject *other)
{
    if (!object || !other || object->classLayer() != KPLObjectModelClassLayer ||
        other->classLayer() != KPLObjectModelClassLayer)
        return false;
    return object->documentModel() == other->documentModel();
}

bool VRNIndexesBelow(const platform::IndexSet &indexes, qint64 count)
{
    return indexes.isEmpty() || indexes.lastIndex() < count;
}
