#pragma once

#include "DocumentEditors/Abstract/DDVDocViewController.h"

// The editor of the cover followed by the layout pages, offered for documents
// that have a cover.
class DDVCoverLayoutPageEditorViewController : public DDVDocViewController
{
    PLATFORM_OBJECT(DDVCoverLayoutPageEditorViewController, DDVDocViewController)

    DDVCoverLayoutPageEditorViewController() = default;

protected:
    std::shared_ptr<DDVPageSequenceDocView>
    makePageDocumentView(const platform::Rect &frame) override;
    unsigned sequenceParts() const override
    {
        return DDVPageSequence::Cover | DDVPageSequence::Layout;
    }
};
