#pragma once

#include "Interface/Control.h"
#include "Interface/TextField.h"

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
//
// The field keeps the searches the user entered (Return with text in the
// field), newest first and each once, up to maximumRecents. With a
// recentsAutosaveName the list is kept in the user defaults, so every field
// with that name shares it across launches.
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

    // Recent searches, newest first.
    QStringList recentSearches() const { return m_recentSearches; }
    // Keeps the non-empty strings, each once (its first place), up to the
    // maximum.
    void setRecentSearches(const QStringList &searches);
    // Puts a search at the front (moving it there when already kept); an
    // empty one is not kept.
    void addRecentSearch(const QString &search);
    qint64 maximumRecents() const { return m_maximumRecents; }
    // Cuts the list to the new maximum (at least 0).
    void setMaximumRecents(qint64 maximum);
    QString recentsAutosaveName() const { return m_recentsAutosaveName; }
    // Reads the list kept under the name; when nothing is kept there yet the
    // field's own list is kept there. An empty name keeps the list nowhere.
    void setRecentsAutosaveName(const QString &name);
    // The user defaults key of a recents autosave name.
    static QString recentsDefaultsKey(const QString &name);

    void setFrame(const Rect &frame) override;
    void textDidChange(TextView &view) override;
    void textDidEndEditing(TextView &view, TextMovement movement) override;

protected:
    Rect editingFrame() const override;
    void updateWidgetFromCell() override;

private:
    void saveRecentSearches() const;

    QStringList m_recentSearches;
    qint64 m_maximumRecents = 10;
    QString m_recentsAutosaveName;
};

} // namespace platform
