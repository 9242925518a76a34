#pragma once

#include "DocumentEditors/Abstract/DDVDocViewController.h"

// The editor of the cover, offered for documents that have one.
class DDVCoverPageEditorViewController : public DDVDocViewController
{
    PLATFORM_OBJECT(DDVCoverPageEditorViewController, DDVDocViewController)

    DDVCoverPageEditorViewController() = default;

protected:
    std::shared_ptr<DDVPageSequenceDocView>
    makePageDocumentView(const platform::Rect &frame) override;
    unsigned sequenceParts() const override { return DDVPageSequence::Cover; }
};
