#pragma once

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"

// The layout pages, one editor object per page, named by its number.
class DDVLayoutDocView : public DDVPageSequenceDocView
{
    PLATFORM_OBJECT(DDVLayoutDocView, DDVPageSequenceDocView)

    DDVLayoutDocView() = default;
    explicit DDVLayoutDocView(const platform::Rect &frame) : DDVPageSequenceDocView(frame) {}

    QVariant displayObjectForEditorObjectIndex(unsigned long long index) override;

protected:
    unsigned sequenceParts() const override { return DDVPageSequence::Layout; }
    bool editsSpreads() const override { return false; }
};
