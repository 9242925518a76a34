/*
 * Names the Master part for the controller. DDVMasterDocView names it separately for the view, so
 * a change has to be made in both.
 */
#pragma once

#include "DocumentEditors/Abstract/DDVDocViewController.h"

// The editor of the master spreads.
class DDVMasterPageEditorViewController : public DDVDocViewController
{
    PLATFORM_OBJECT(DDVMasterPageEditorViewController, DDVDocViewController)

    DDVMasterPageEditorViewController() = default;

protected:
    std::shared_ptr<DDVPageSequenceDocView>
    makePageDocumentView(const platform::Rect &frame) override;
    unsigned sequenceParts() const override { return DDVPageSequence::Master; }
};
