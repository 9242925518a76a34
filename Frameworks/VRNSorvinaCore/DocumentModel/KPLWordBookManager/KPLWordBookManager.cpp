/*
 * Registers the class at version 1 and supplies its localized style type name.
 */
#include "KPLWordBookManager.h"

PLATFORM_DEFINE_CLASS(KPLWordBookManager, [](platform::Class &c) { c.setVersion(1); })

QString KPLWordBookManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("WordBookStyleTypeName"), QStringLiteral("KPLStyle"));
}
