#pragma once

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"

// The master spreads, one editor object per spread, named by its master's name.
class DDVMasterDocView : public DDVPageSequenceDocView
{
    PLATFORM_OBJECT(DDVMasterDocView, DDVPageSequenceDocView)

    DDVMasterDocView() = default;
    explicit DDVMasterDocView(const platform::Rect &frame) : DDVPageSequenceDocView(frame) {}

    QVariant displayObjectForEditorObjectIndex(unsigned long long index) override;

protected:
    unsigned sequenceParts() const override { return DDVPageSequence::Master; }
    bool editsSpreads() const override { return true; }
};
