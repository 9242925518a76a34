#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNHyphenatorPlugInProtocol.h"

#include "Categories/QORLocaleEntity.h"
#include "Runtime/Class.h"

#include <QCollator>
#include <QList>

#include <algorithm>
#include <memory>

// The languages text can be hyphenated in: one entity per dictionary the
// hyphenation plug-in loaded, sorted by display name in the user's locale;
// none while the plug-in is not loaded. The language menus of the text
// inspector and the paragraph style dialog list these. Main thread.
inline QList<std::shared_ptr<QORLocaleEntity>> VRNHyphenationLanguageEntities()
{
    const platform::Class *plugIn = platform::Class::named(platform::hyphenatorPlugInClassName());
    const auto *side = plugIn ? plugIn->classSide<VRNHyphenatorPlugInProtocol>() : nullptr;
    if (!side)
        return {};
    QList<std::shared_ptr<QORLocaleEntity>> entities =
        QORLocaleEntity::entitiesForLocaleIdentifiers(
            side->availableHyphenationLocaleIdentifiers());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entities.begin(), entities.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
    return entities;
}
