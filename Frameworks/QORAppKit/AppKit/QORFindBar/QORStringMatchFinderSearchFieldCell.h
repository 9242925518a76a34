#pragma once

#include "AppKit/QORFindBar/QORStringMatchFinderFieldEditor.h"
#include "Interface/SearchField.h"

// The find bar's search field cell: it shows a status text (the number of
// matches, say) inside the field, right of the search text, in the disabled
// control text colour, and narrows the text area to make room for it. The
// status shows only while both the status and the field's text are
// non-empty. The cell edits in a field editor of its own.
class QORStringMatchFinderSearchFieldCell : public platform::SearchFieldCell
{
    PLATFORM_OBJECT(QORStringMatchFinderSearchFieldCell, platform::SearchFieldCell)

public:
    QString statusString() const { return m_statusString; }
    void setStatusString(const QString &status);

    // The cell's own editor (made on the first request and kept) for a
    // search field; null for any other view, which then edits in its
    // window's shared editor.
    std::shared_ptr<platform::TextView> fieldEditorForView(platform::View &controlView) override;

    // The search text area: narrowed by the status width plus 4 while the
    // status shows.
    platform::Rect searchTextRectForBounds(const platform::Rect &rect) const override;
    platform::Rect titleRectForBounds(const platform::Rect &rect) const override
    {
        return searchTextRectForBounds(rect);
    }
    // Where the status is drawn: 2 right of the search text area, at its
    // top, the status's size; the zero rectangle while it does not show.
    platform::Rect statusStringFieldRectForBounds(const platform::Rect &rect) const;
    // Whether the status shows now.
    bool drawsStatus() const;

    void drawInteriorWithFrame(const platform::Rect &cellFrame, platform::View &controlView,
                               platform::GraphicsContext &context) override;

private:
    platform::Size statusSize(const platform::Rect &bounds) const;

    std::shared_ptr<QORStringMatchFinderFieldEditor> m_myFieldEditor;
    QString m_statusString;
};
