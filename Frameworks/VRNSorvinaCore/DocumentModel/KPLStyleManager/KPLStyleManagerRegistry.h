#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

class KPLGenericStyleManager;
using KPLGenericStyleManagerPtr = std::shared_ptr<KPLGenericStyleManager>;

// Maps the name of a style class to the manager that serves it: one per
// document, and one application-wide registry of the default managers.
// Each manager is a named link under the class name; several names may link
// one manager (the colour manager serves every colour class).
class KPLStyleManagerRegistry : public KPLObject
{
    PLATFORM_OBJECT(KPLStyleManagerRegistry, KPLObject)

    KPLStyleManagerRegistry() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // A null manager throws KPLOBJInvalArgException; a class name that has a
    // manager already throws KPLOBJCannotLinkNamed.
    void registerStyleManager(const KPLGenericStyleManagerPtr &manager, const QString &className);
    void unregisterStyleManagerForUsedClass(const QString &className);
    KPLGenericStyleManagerPtr styleManagerForUsedClass(const QString &className) const;
    bool isStyleManagerRegisteredForClass(const QString &className) const;
    QMap<QString, KPLGenericStyleManagerPtr> registeredStyleManagers() const;

    static std::shared_ptr<KPLStyleManagerRegistry> defaultStyleManagerRegistry();
    static void setDefaultStyleManagerRegistry(const std::shared_ptr<KPLObject> &registry);
};
