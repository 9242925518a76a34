/*
 * Finds the languages of the hyphenation plug-in through the runtime: the class by its registered
 * name, then its shared instance, then the identifiers that instance reports. The second function
 * merges these with the caller's identifiers and turns them into entities for a menu. Nothing is
 * kept between calls, so a plug-in loaded later shows up in the next call.
 */
#include "VRNHyphenationLanguages.h"

#include "Categories/QORLocaleEntity.h"
#include "PlugInInterface/VRNPlugInInterface/VRNHyphenatorPlugInProtocol.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Runtime/Class.h"
#include "Text/Hyphenation.h"

#include <algorithm>

namespace VRNHyphenationLanguages {

QStringList availableLocaleIdentifiers()
{
    // A missing class, class side or instance, or an instance of another type, leaves `languages`
    // null and ends in an empty list.
    const platform::Class *cls = platform::Class::named(platform::hyphenatorPlugInClassName());
    auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
    const platform::ObjectPtr instance = side ? side->sharedPlugInInstance() : nullptr;
    const auto *languages =
        dynamic_cast<const VRNHyphenatorPlugInInstanceProtocol *>(instance.get());
    if (!languages)
        return {};
    QStringList identifiers = languages->availableHyphenationLocaleIdentifiers();
    identifiers.removeAll(QString());
    identifiers.removeDuplicates();
    identifiers.sort();
    return identifiers;
}

QList<std::shared_ptr<QORLocaleEntity>> localeEntities(const QStringList &alsoIdentifiers)
{
    // Joining can repeat a language, so duplicates go again: de_DE, en_US plus en_US, fr_FR gives
    // three identifiers.
    QStringList identifiers = availableLocaleIdentifiers() + alsoIdentifiers;
    identifiers.removeAll(QString());
    identifiers.removeDuplicates();
    auto entities = QORLocaleEntity::entitiesForLocaleIdentifiers(identifiers);
    // Entities with equal names keep their order. The comparison dereferences each entity, so none
    // may be null.
    std::stable_sort(entities.begin(), entities.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->displayName(), b->displayName()) < 0;
    });
    return entities;
}

} // namespace VRNHyphenationLanguages
