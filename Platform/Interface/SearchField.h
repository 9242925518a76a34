#pragma once

#include "Interface/Control.h"

namespace platform {

// The cell of a search field: where the search text lies in the field. The
// style draws the field; a subclass may draw more on top of it (see
// drawsOverStyle).
class SearchFieldCell : public Cell
{
    PLATFORM_OBJECT(SearchFieldCell, Cell)

    // The text area of a field with these bounds (the field's own, flipped
    // coordinates): the field editor lies there while the field edits, and
    // the field's text shows there when it does not.
    virtual Rect searchTextRectForBounds(const Rect &rect) const;
    // The title's rectangle: the text area.
    virtual Rect titleRectForBounds(const Rect &rect) const
    {
        return SearchFieldCell::searchTextRectForBounds(rect);
    }
    bool drawsOverStyle() const override { return true; }
};

// A one-line field for a search string: a text field whose text area is
// its cell's to lay out. A field the cell narrows keeps its text, and its
// field editor, inside the narrower area.
class SearchField : public TextField
{
    PLATFORM_OBJECT(SearchField, TextField)

    SearchField() = default;
    explicit SearchField(const Rect &frame) : TextField(frame) {}
    // Gives the field a SearchFieldCell unless a subclass set a cell first.
    void init() override;

    std::shared_ptr<SearchFieldCell> searchFieldCell() const;
    // The text being edited, or the value when the field does not edit.
    QString currentText() const;
    // After the cell's layout changed: places the field editor and the text
    // again and redraws.
    void cellLayoutDidChange();

    void setFrame(const Rect &frame) override;
    void textDidChange(TextView &view) override;

protected:
    Rect editingFrame() const override;
    void updateWidgetFromCell() override;
};

} // namespace platform
