#pragma once

#include "TextSystem/VRNGenericIndexFormatter/VRNGenericIndexFormatter.h"

// The plain index formatter: the index text generator writes the entries
// itself, so this one answers an empty text.
class VRNSimpleIndexFormatter : public VRNGenericIndexFormatter
{
    PLATFORM_OBJECT(VRNSimpleIndexFormatter, VRNGenericIndexFormatter)

    VRNSimpleIndexFormatter() = default;

    VRNTextStoragePtr
    textStorageForIndexEntrys(const QList<platform::ObjectPtr> &entries) const override;
};
