#pragma once

// A document for view-model tests: made in its own domain scope, with each
// change carried out as one undoable step.

#include "DocumentTestSupport.h"

#include <functional>

namespace coretests {

struct ViewModelDocument
{
    TestDomainScope domains;
    VRNDocumentPtr document = domains.makeDocument();

    bool step(const std::function<void()> &work)
    {
        return TestDomainScope::step(document, [&](platform::Error *) {
            work();
            return true;
        });
    }
};

} // namespace coretests
