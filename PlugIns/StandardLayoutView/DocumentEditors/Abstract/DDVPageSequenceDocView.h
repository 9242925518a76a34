#pragma once

#include "DocumentEditors/Abstract/DDVDocView.h"
#include "DocumentEditors/Abstract/DDVPageSequence.h"

// The common part of the four page document views: the editor objects (the
// items the page selector steps through, shows one at a time and names) are
// the pages or the spreads of the view's page sequence. The current one
// follows the centre of the visible area while the user scrolls; while the
// view itself moves to an object, scrolling does not recompute it.
class DDVPageSequenceDocView : public DDVDocView
{
    PLATFORM_OBJECT(DDVPageSequenceDocView, DDVDocView)

    DDVPageSequenceDocView() = default;
    explicit DDVPageSequenceDocView(const platform::Rect &frame) : DDVDocView(frame) {}

    // The sequence shown, from the view model (fromModel: from the model).
    DDVPageSequence sequence(bool fromModel = false) const;

    unsigned long long numberOfEditorObjects() const override;
    unsigned long long indexOfCurrentEditorObject() const override { return m_currentIndex; }
    unsigned long long editorObjectIndexForDisplayObject(const QVariant &object) override;
    platform::ObjectPtr editorObjectForIndex(unsigned long long index) override;
    unsigned long long indexOfEditorObject(const platform::ObjectPtr &object) override;
    void setCurrentEditorObjectIndex(unsigned long long index, bool zoomToFit) override;
    unsigned long long updateIndexOfCurrentEditorObject() override;
    bool shouldDisplayItems(const QVariantList &items) override;
    void displayDefaultItems() override;
    // Also announces a new current editor object found under the centre.
    void documentVisibleRectChanged(const platform::Rect &rect) override;

protected:
    // The parts of the model shown (DDVPageSequence::Part bits).
    virtual unsigned sequenceParts() const = 0;
    // True when the editor objects are spreads, false for pages.
    virtual bool editsSpreads() const = 0;
    // The editor object of the view under a point of a sheet, or NotFound.
    virtual unsigned long long editorObjectIndexAtSheetPoint(const KPLSheetViewPtr &sheet,
                                                             const platform::Point &point,
                                                             const DDVPageSequence &sequence);

private:
    unsigned long long m_currentIndex = 0;
    bool m_isSettingNewIndex = false;
};
