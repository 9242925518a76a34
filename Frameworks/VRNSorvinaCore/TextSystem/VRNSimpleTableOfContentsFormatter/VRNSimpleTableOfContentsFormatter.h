#pragma once

#include "TextSystem/VRNGenericTableOfContentsFormatter/VRNGenericTableOfContentsFormatter.h"

// One plain line per entry: its content, a space, its page number through the
// number formatter and a line feed. Levels are not indented.
class VRNSimpleTableOfContentsFormatter : public VRNGenericTableOfContentsFormatter
{
    PLATFORM_OBJECT(VRNSimpleTableOfContentsFormatter, VRNGenericTableOfContentsFormatter)

    VRNSimpleTableOfContentsFormatter() = default;

    VRNTextStoragePtr textStorageForTableOfContentsEntrys(
        const QList<KPLTableOfContentsDataEntryPtr> &entries) const override;
};
