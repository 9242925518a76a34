/*
 * Stores colours and archivable objects in the user defaults as keyed archives and reads them
 * back. A colour travels as a value in an archiver's root entry, an object through the archiver's
 * one-step calls. Missing data gives an invalid colour or null.
 */
#include "UserDefaultsColorSupport.h"

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

namespace VRNAppKit {

void setColorForKey(platform::UserDefaults &defaults, const platform::Color &color,
                    const QString &key)
{
    platform::KeyedArchiver archiver;
    // colorForKey must decode with this same root key.
    archiver.encodeValue(QVariant::fromValue(color), platform::KeyedArchiveRootObjectKey);
    defaults.setObject(archiver.encodedData(), key);
}

platform::Color colorForKey(const platform::UserDefaults &defaults, const QString &key)
{
    const QByteArray data = defaults.dataForKey(key);
    if (data.isEmpty())
        return platform::Color();
    platform::KeyedUnarchiver unarchiver(data);
    // The colour is decoded as a value, so no object class is listed.
    unarchiver.setAllowedClasses({});
    const QVariant value = unarchiver.decodeValue(platform::KeyedArchiveRootObjectKey);
    unarchiver.finishDecoding();
    // The type check keeps an archive of some other value from being taken for a colour.
    if (unarchiver.hasFailed() || value.userType() != qMetaTypeId<platform::Color>())
        return platform::Color();
    return value.value<platform::Color>();
}

void setObjectByArchiving(platform::UserDefaults &defaults, const platform::ObjectPtr &object,
                          const QString &key)
{
    // A null object fails the cast too and raises, before anything stored under the key is
    // replaced.
    if (!dynamic_cast<const platform::Coding *>(object.get()))
        platform::raise(
            QStringLiteral("Object cannot be archived cause it does not support NSCoding protocol"),
            QStringLiteral("could not set to user defaults"));
    defaults.setObject(platform::KeyedArchiver::archivedData(object), key);
}

platform::ObjectPtr objectByUnarchivingForKey(const platform::UserDefaults &defaults,
                                              const QString &key,
                                              const QList<const platform::Class *> &allowed)
{
    const QByteArray data = defaults.dataForKey(key);
    if (data.isEmpty())
        return nullptr;
    return platform::KeyedUnarchiver::unarchivedObject(data, allowed);
}

} // namespace VRNAppKit
