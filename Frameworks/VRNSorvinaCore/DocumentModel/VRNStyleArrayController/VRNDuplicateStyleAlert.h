#pragma once

#include "DocumentModel/KPLStyleManager/KPLDuplicateStyleResolver.h"

// The style list's side of a duplicate style: a modal warning that a style
// with the same values is listed already, with an OK button and, when the
// listed style may be taken instead, a choose button. The program installs
// one as the duplicate-style resolver at launch; it runs on the main thread.
class VRNDuplicateStyleAlert : public KPLDuplicateStyleResolver
{
public:
    bool chooseExistingStyle(bool offerExisting) override;
};
