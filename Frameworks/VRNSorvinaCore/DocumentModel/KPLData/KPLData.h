#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

// The base of the data objects that representations show: the document
// root, contents, styles, colours, paths. Its representing owners are the
// owners that are representations.
class KPLData : public KPLObject
{
    PLATFORM_OBJECT(KPLData, KPLObject)

    KPLData() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // Owners kind of the class (the representation class when null).
    KPLObjectList superRepresentationsOfKind(const platform::Class *cls) const;
    KPLObjectList superRepresentations() const { return superRepresentationsOfKind(nullptr); }
    // The one such owner, or null when there is none or more than one.
    KPLObjectPtr singleSuperRepresentationOfKind(const platform::Class *cls) const;
    KPLObjectPtr singleSuperRepresentation() const
    {
        return singleSuperRepresentationOfKind(nullptr);
    }

    // Sends kplDataDidChange.
    void informOwnersAboutChange() override;

    // The class of representations; set by the representation class when it
    // registers, so that data objects can find their representing owners
    // without depending on it.
    static void setRepresentationClass(const platform::Class *cls);
    static const platform::Class *representationClass();
};
