/*
 * Sets the base class to the cover part and to spreads, so counting, stepping and finding the
 * current object run over spreads; only the naming is added here.
 */
#pragma once

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"

// The cover's spreads, named by their names.
class DDVCoverDocView : public DDVPageSequenceDocView
{
    PLATFORM_OBJECT(DDVCoverDocView, DDVPageSequenceDocView)

    DDVCoverDocView() = default;
    explicit DDVCoverDocView(const platform::Rect &frame) : DDVPageSequenceDocView(frame) {}

    QVariant displayObjectForEditorObjectIndex(unsigned long long index) override;

protected:
    unsigned sequenceParts() const override { return DDVPageSequence::Cover; }
    bool editsSpreads() const override { return true; }
};
