#include "VRNCommandArguments.h"

#include "DocumentModel/KPLObject/KPLObject.h"
#include "VRNSorvinaCore.h"

#include "Runtime/ProgrammingError.h"

#include <QHash>

#include <mutex>
#include <utility>

const QString VRNCommandArgumentKey = QStringLiteral("VRNCommandArgument");

bool VRNRefuseCommandArgument(platform::Error *error, const QString &commandClass,
                              const QString &argument, const QString &reason)
{
    QVariantMap info;
    info.insert(platform::LocalizedDescriptionKey,
                QStringLiteral("%1 refused its argument \u201c%2\u201d: %3.")
                    .arg(commandClass, argument, reason));
    info.insert(VRNCommandArgumentKey, argument);
    // Callers prepare what a command can take: a refusal is their mistake,
    // logged when presented, never put before the user.
    info.insert(platform::ProgrammingErrorKey, true);
    platform::setError(error, platform::Error(VRNSorvinaCoreErrorDomain,
                                              VRNSorvinaCoreCommandArgumentError, info));
    return false;
}

QString VRNCommandName(const QString &key, const QString &table)
{
    // Every command asks for its name when it is processed; the tables do
    // not change while the program runs, so each name is read once. Looked
    // up by the pair itself: no key string is built per call.
    static std::mutex lock;
    static QHash<std::pair<QString, QString>, QString> names;
    const std::pair<QString, QString> cacheKey(key, table);
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = names.constFind(cacheKey);
        if (found != names.cend())
            return found.value();
    }
    const QString name = VRNSorvinaCore::localizedString(key, table);
    if (VRNSorvinaCore::bundle()) {
        const std::lock_guard<std::mutex> guard(lock);
        names.insert(cacheKey, name);
    }
    return name;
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
