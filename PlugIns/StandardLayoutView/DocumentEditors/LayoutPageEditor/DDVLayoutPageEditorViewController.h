#pragma once

#include "DocumentEditors/Abstract/DDVDocViewController.h"

// The editor of the layout pages: the document's default editor.
class DDVLayoutPageEditorViewController : public DDVDocViewController
{
    PLATFORM_OBJECT(DDVLayoutPageEditorViewController, DDVDocViewController)

    DDVLayoutPageEditorViewController() = default;

protected:
    std::shared_ptr<DDVPageSequenceDocView>
    makePageDocumentView(const platform::Rect &frame) override;
    unsigned sequenceParts() const override { return DDVPageSequence::Layout; }
};
