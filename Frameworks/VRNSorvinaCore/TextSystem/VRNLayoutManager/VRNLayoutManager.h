#pragma once

#include "Categories/QORDeepObjectCopyingProtocol.h"
#include "Geometry/BezierPath.h"
#include "Text/LayoutManager.h"

#include <QList>

class KPLPageLayoutManager;
class VRNLayoutManager;
class VRNTextContainerViewClient;
using VRNLayoutManagerPtr = std::shared_ptr<VRNLayoutManager>;

// The layout manager of one text pipe in one document view: the platform's
// layout manager with the system's typesetter (VRNATSTypesetter) and glyph
// generator (VRNGlyphGenerator), holding
// only VRNTextContainers, in pipe order. Hyphenation starts at a factor of
// 0.9; background layout runs only for layout managers made on the main
// thread. The platform's marks for control and invisible characters are
// switched off: with invisible characters shown, the layout manager draws
// its own marks (blue outlines of 15 mark glyphs, see marksForCharacter),
// and only on the screen while its text is being edited. Layout managers are
// never archived.
class VRNLayoutManager : public platform::LayoutManager, public QORDeepObjectCopyingProtocol
{
    PLATFORM_OBJECT(VRNLayoutManager, platform::LayoutManager)

    VRNLayoutManager() = default;
    void init() override;

    // Only VRNTextContainers are inserted and removed; any other container
    // is left alone and the thread's error tracker is told.
    void insertTextContainer(const platform::TextContainerPtr &container, qint64 index) override;
    void removeTextContainerAtIndex(qint64 index) override;

    // The base options without the two lowest bits (control and invisible
    // glyphs).
    unsigned layoutOptions() const override;

    // Deep copy: with copy specification 1 or 4 the layout manager itself;
    // otherwise a new one with the same hyphenation factor, attached to the
    // table's copy of the text storage (copied here unless the sub-copy
    // specification is 1 or 4), or to the receiver's own storage.
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    // 3.
    QORCopySpec copySpec(QORCopySpec spec) override;

    // The container that shows the insertion point at the character index:
    // with upstream affinity the character before the index decides (the end
    // of a container's last line rather than the start of the next one). At
    // the end of the text, the container of the extra line, else of the last
    // character. Null when the position is not laid out and
    // avoidAdditionalLayout is set.
    platform::TextContainer *textContainerAtCharacterIndex(qint64 characterIndex, bool upstream,
                                                           bool avoidAdditionalLayout);

    // The view that shows the container of textContainerAtCharacterIndex
    // (the client of the container's text view), or null.
    VRNTextContainerViewClient *textContainerViewAtCharacterIndex(qint64 characterIndex,
                                                                  bool upstream,
                                                                  bool avoidAdditionalLayout);
    // The text view of the first container, and the view that hosts it.
    platform::TextView *firstTextView() const;
    VRNTextContainerViewClient *firstTextContainerView() const;

    // --- text fields
    // Regenerates the fields of the text whose attachments say they need it:
    // all of them with a null handler, else those of the handler's class and
    // the subtype. The walk runs from the start of the text to its end,
    // through the text as each regeneration leaves it. Undoable, every
    // regeneration is registered on the document's undo manager in one undo
    // step; otherwise the text is changed directly. Nothing happens to a
    // text outside a document.
    void invalidateAttachmentsOfHandler(const platform::Object *handler, qint64 subType,
                                        bool undoable);
    // The same for the fields of a text generator; an object that generates
    // no field text is refused (the thread's error tracker is told).
    void invalidateTextFieldsOfTextReplacementGenerator(const platform::Object *generator,
                                                        qint64 subType, bool undoable);
    // Every field, not undoably.
    void invalidateAllTextFields();

    // The global indexes of the pages of the page layout manager whose frames
    // hold the character of the text storage, as the storage's layout
    // managers lay it out (each may put it into another frame of the chain),
    // ascending and without repeats. Kept here rather than with the storage,
    // which knows nothing of layout and pages.
    static QList<qint64> pageIndicesForCharIndex(platform::TextStorage &storage, qint64 index,
                                                 const KPLPageLayoutManager &pageLayoutManager);

    // Whether the pipe's text is being edited in a view; the views that edit
    // the text set it.
    bool isTextBeingEdited() const { return m_textBeingEdited; }
    void setTextBeingEdited(bool editing) { m_textBeingEdited = editing; }

    // Whether the keyboard is with this text in the window: the text is
    // being edited (the first container's view edits through its sharing)
    // and the view that shows the document view is the window's first
    // responder.
    bool layoutManagerOwnsFirstResponderInWindow(const platform::Window &window) const override;

    // --- drawing. Each call draws the glyphs of one container: the view
    // that shows the container of the range's first glyph (as laid out, no
    // further layout done) draws them.
    void drawBackgroundForGlyphRange(const platform::Range &glyphRange,
                                     const platform::Point &origin,
                                     platform::GraphicsContext &context) override;
    // Under the text of the view's container: the background colours of the
    // runs, then, on the screen while the text is being edited, the chain's
    // selection (in the view's selected-text colour; in the secondary
    // selection colour while editing is stopped) and the text an input
    // method has not yet committed (in the marked-text colour). A selection
    // running through several containers is drawn by each for its part.
    void drawBackgroundForGlyphRange(const platform::Range &glyphRange,
                                     const platform::Point &origin,
                                     platform::GraphicsContext &context,
                                     VRNTextContainerViewClient *view);
    void drawGlyphsForGlyphRange(const platform::Range &glyphRange, const platform::Point &origin,
                                 platform::GraphicsContext &context) override;

    // --- marks of invisible characters
    // The marks (indexes of replacementGlyph) of the character at index,
    // with text drawn up to drawnEnd: empty for a character without a mark.
    // centred: whether they centre on the character's box, else they stand
    // at its origin.
    static QList<int> marksForCharacter(const QString &text, qint64 index, qint64 drawnEnd,
                                        bool *centred);
    // The mark characters, by index (0 to 14), and their glyphs in the mark
    // face (looked up once).
    static char16_t replacementCharacterForRepIndex(int index);
    static quint32 replacementGlyphForRepIndex(int index);
    // The outline of the marks of one character, in container coordinates
    // (y down), at the text's size: the end-of-text mark when
    // characterIndex is the text's length.
    platform::BezierPath invisibleMarkPath(const QList<int> &marks, qint64 characterIndex,
                                           bool centred);

private:
    bool m_textBeingEdited = false;
};
