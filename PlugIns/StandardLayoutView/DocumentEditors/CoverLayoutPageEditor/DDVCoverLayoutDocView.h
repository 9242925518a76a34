#pragma once

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"

// The cover's pages followed by the layout pages. Cover pages are named by the
// localized cover name, layout pages by their number (typing 1 selects the
// first layout page).
class DDVCoverLayoutDocView : public DDVPageSequenceDocView
{
    PLATFORM_OBJECT(DDVCoverLayoutDocView, DDVPageSequenceDocView)

    DDVCoverLayoutDocView() = default;
    explicit DDVCoverLayoutDocView(const platform::Rect &frame) : DDVPageSequenceDocView(frame) {}

    QVariant displayObjectForEditorObjectIndex(unsigned long long index) override;
    unsigned long long editorObjectIndexForDisplayObject(const QVariant &object) override;

protected:
    unsigned sequenceParts() const override
    {
        return DDVPageSequence::Cover | DDVPageSequence::Layout;
    }
    bool editsSpreads() const override { return false; }
};
