#pragma once

#include "TextSystem/VRNTextContainerViewClient/VRNHostedTextView.h"
#include "TextSystem/VRNTextContainerViewClient/VRNTextContainerViewClient.h"

#include "Runtime/Error.h"
#include "Text/TextView.h"

#include <QUrl>

#include <QList>

#include <functional>

class KPLGenericStyle;
namespace platform {
class Pasteboard;
}

// The pasteboard type that carries copied text whole: a keyed archive of
// the copied attributed text with its document style representations, text
// fields and attachments ("org.vrn.VRNSorvinaAttributedStringPboardType").
extern const QString VRNSorvinaAttributedStringPboardType;
// Rich text with its attachments: the files of an RTFD folder ("TXT.rtf"
// and the attachments' files) as a binary property list of file names to
// contents ("org.vrn.flat-rtfd").
extern const QString VRNFlatRTFDPboardType;
// Put beside its content by a live-link partner program: the property list
// with which it can reopen the content ("org.vrn.linkback").
extern const QString VRNLinkBackPboardType;
class VRNTextAttributeRunProxy;
class VRNTextStorage;
class VRNLinkBackTextAttachment;
namespace platform {
class LiveLink;
class LiveLinkDelegate;
} // namespace platform
namespace platform {
class TextAttachment;
class TextAttachmentCell;
} // namespace platform

// The platform text view that edits the text of one text container of a
// pipe on the page. The pipe's editing state (KPLTextContainerViewSharing)
// makes one per container, on that container, and hands it to the text
// container view that shows the container, which becomes its client. All
// text views of a pipe share one layout manager and the pipe's one text
// storage.
//
// The view is never placed in a window and never draws itself: its client
// draws the text and the caret where the document view shows the container,
// zoomed and possibly rotated. So the view converts coordinates through its
// client (the view argument of the conversions is not used: the other side
// is always the host's window), hands redraw requests, scrolling and caret
// updates to its client, and answers the client's window.
//
// On top of the platform text view it keeps text fields whole: every
// selection passes through the text storage's adjustment, a deletion next to
// a field takes the whole field, and typing never continues a field's
// generated text. It applies document text and paragraph styles and the
// inspectors' run proxies as undoable edits, answers the image, live-linked
// and editable attachments of the selection, carries the insert commands
// (typographic characters, quotation marks by the text's language, text
// fields, placeholder text, files) and extends the default context menu.
//
// The client is not owned; it clears itself (setClient(nullptr)) before it
// goes. Main thread only.
class VRNTextContainerView : public platform::TextView, public VRNHostedTextView
{
    PLATFORM_OBJECT(VRNTextContainerView, platform::TextView)

    static constexpr int ClassVersion = 2;

    // A text view on the container: no background, undo on, black caret
    // colour, graphics accepted, not resizable, font and find panels on.
    // One made for a host that only draws (drawingOnly) makes its host
    // widget when that is first asked for: it behaves the same once shown
    // or edited.
    VRNTextContainerView(const platform::Rect &frame, const platform::TextContainerPtr &container,
                         bool drawingOnly = false);
    static std::shared_ptr<VRNTextContainerView> create(const platform::Rect &frame,
                                                        const platform::TextContainerPtr &container,
                                                        bool drawingOnly = false);

    VRNTextContainerViewClient *client() const override { return m_client; }
    void setClient(VRNTextContainerViewClient *client) { m_client = client; }
    VRNTextStorage *vrnTextStorage() const;

    // --- host and redraw
    // The client's window (the view itself is in none).
    std::shared_ptr<platform::Window> hostWindow() const;
    // A non-empty rectangle goes to the client; an empty one is ignored.
    void setNeedsDisplayInRect(const platform::Rect &rect, bool avoidAdditionalLayout = true);
    // The frame showing the container redraws its text.
    void textContainerDidChangeLayout() override;
    void scrollRangeToVisible(const platform::Range &range) override;
    std::shared_ptr<platform::UndoManager> undoManager() const override;

    // --- coordinates. The view argument is not used: the other side is the
    // host's window. Without a client (or outside a window) the input comes
    // back unchanged. Rectangles give bounding rectangles.
    platform::Point convertPointFromView(const platform::Point &point,
                                         const platform::View *view) const;
    platform::Point convertPointToView(const platform::Point &point,
                                       const platform::View *view) const;
    platform::Rect convertRectFromView(const platform::Rect &rect,
                                       const platform::View *view) const;
    platform::Rect convertRectToView(const platform::Rect &rect, const platform::View *view) const;
    platform::Size convertSizeFromView(const platform::Size &size,
                                       const platform::View *view) const;
    platform::Size convertSizeToView(const platform::Size &size, const platform::View *view) const;
    platform::Rect firstRectForCharacterRange(const platform::Range &range,
                                              platform::Range *actualRange) override;
    qint64 characterIndexForPoint(const platform::Point &pointInWindow) override;
    // Mouse events arrive in window coordinates of the host's window.
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;

    // Whether the keyboard is with the text: the host's window is the key
    // window and the layout manager owns its first responder.
    bool isActiveFirstResponder() const override;

    // --- caret: the client draws it
    bool shouldDrawInsertionPoint() const override { return false; }
    void drawInsertionPointInRect(const platform::Rect &, const platform::Color &, bool,
                                  platform::GraphicsContext &) override
    {
    }
    // Handed to the client, which hands it to the pipe's editing state.
    void updateInsertionPointStateAndRestartTimer(bool restartFlag) override;
    // The platform text view's own caret update.
    void primitiveUpdateInsertionPointStateAndRestartTimer(bool restartFlag);

    // --- selection: text fields are never split
    platform::Range
    selectionRangeForProposedRange(const platform::Range &proposedRange,
                                   platform::SelectionGranularity granularity) override;
    // A location of NotFound is a programming error (AssertionFailure).
    void setSelectedRange(const platform::Range &range, platform::SelectionAffinity affinity,
                          bool stillSelecting) override;
    using platform::TextView::setSelectedRange;

    // --- checking and substitution while the user types. Each option is
    // kept by all text views of one layout manager alike (setting it on one
    // sets it on every view of the flow); a new view has all of them off.
    enum TextCheckingOption : unsigned {
        // Misspelled words are underlined (red dots) as the text is drawn;
        // the word at the insertion point only once typing leaves it.
        ContinuousSpellChecking = 1u << 0,
        // A word repeated right after itself is underlined (green dots).
        GrammarChecking = 1u << 1,
        // A misspelled word just ended is replaced by the checker's first
        // guess when that is one typing slip away (a letter added, left
        // out, changed or two swapped).
        AutomaticSpellingCorrection = 1u << 2,
        // Typed straight quotes become the text language's opening or
        // closing marks; an apostrophe inside a word the right single mark.
        AutomaticQuoteSubstitution = 1u << 3,
        // A word just ended that is a replacement's key ("(c)", "(r)",
        // "(tm)", "1/2", "1/4", "3/4", "...") becomes its text.
        AutomaticTextReplacement = 1u << 4,
        // An address just ended (scheme "http", "https" or "ftp", or
        // beginning "www.") becomes a link.
        AutomaticLinkDetection = 1u << 5,
        // An e-mail address just ended becomes a "mailto:" link, a phone
        // number a "tel:" link.
        AutomaticDataDetection = 1u << 6,
        // A second hyphen typed right after one makes both an em dash.
        AutomaticDashSubstitution = 1u << 7,
        // Deleting a selected word takes the space that would be left
        // doubled; pasting a word between words adds the space it needs.
        SmartInsertDelete = 1u << 8,
    };
    bool isTextCheckingEnabled(TextCheckingOption option) const
    {
        return (m_textChecking & option) != 0;
    }
    void setTextCheckingEnabled(TextCheckingOption option, bool enabled);
    // What the text views draw over the text: misspelled words and repeated
    // words of the characters in range, in text order.
    enum class TextCheckingMark { Spelling, Grammar };
    struct TextCheckingMarkRange
    {
        platform::Range range;
        TextCheckingMark mark;
    };
    QList<TextCheckingMarkRange> textCheckingMarksInRange(const platform::Range &range) const;
    // Redraws the marks of every view of the flow (a word was ignored, a
    // dictionary changed).
    void invalidateTextCheckingMarks();
    // Replaces the selection (a misspelled word) with the sender's
    // represented object, a menu item's guess; beeps without one.
    void changeSpelling(platform::Object *sender);
    // Typing goes through the substitutions of the options above.
    void insertText(const QString &text, const platform::Range &replacementRange) override;
    using platform::TextView::insertText;
    // The text view's delegate hears of a click on a link, and a click or a
    // double click on an attachment's cell, as if the text view had taken
    // the click itself (the text edit mode places the caret on its own).
    bool clickedOnLink(const QVariant &link, qint64 characterIndex);
    void clickedOnCell(platform::TextAttachmentCell &cell, const platform::Rect &cellFrame,
                       qint64 characterIndex);
    void doubleClickedOnCell(platform::TextAttachmentCell &cell, const platform::Rect &cellFrame,
                             qint64 characterIndex);

    // --- deletion: a field next to the insertion point goes whole
    void deleteForward(platform::Object *sender) override;
    void deleteBackward(platform::Object *sender) override;
    void deleteToEndOfLine(platform::Object *sender) override;
    void deleteToBeginningOfLine(platform::Object *sender) override;
    void deleteWordForward(platform::Object *sender) override;
    void deleteWordBackward(platform::Object *sender) override;

    // --- typing attributes never carry VRNTextFieldAttributeName
    void setTypingAttributes(const platform::AttributeDictionary &attributes) override;
    // Sets the attributes as they are (when editing begins on empty text).
    void initTypingAttributes(const platform::AttributeDictionary &attributes);

    // --- styles
    // A run proxy as sender applies the proxy's values to its range (font,
    // whole attribute sets, or paragraph styles over whole paragraphs); other
    // senders (the font panel) get the platform text view's handling.
    void changeFont(platform::Object *sender);
    void changeAttributes(platform::Object *sender);
    void changeParagraphStyle(platform::Object *sender);
    // Apply a document style to the ranges as one undoable step named after
    // the attribute; one empty range changes only what is typed next (a text
    // style) or the paragraph around it (a paragraph style). A null text
    // style or no ranges are programming errors; a null paragraph style
    // removes the paragraph style. The typing attributes follow in any case.
    void applyDocumentTextStyle(const std::shared_ptr<KPLGenericStyle> &style,
                                const QList<platform::Range> &ranges);
    void applyDocumentParagraphStyle(const std::shared_ptr<KPLGenericStyle> &style,
                                     const QList<platform::Range> &ranges);

    // --- attachments of the selection, in text order. For the first two,
    // each range takes in the character at its location, so an insertion
    // point right before an attachment finds it.
    QList<std::shared_ptr<VRNLinkBackTextAttachment>>
    linkBackTextAttachmentsInRanges(const QList<platform::Range> &ranges) const;
    QList<std::shared_ptr<platform::TextAttachment>>
    imageTextAttachmentsInRanges(const QList<platform::Range> &ranges) const;

    // --- live links: editing live-linked attachments in the partner
    // application that made them. The window's title is the source name.
    // A link whose edit starts has the attachment as its represented object;
    // null for an attachment without live-link data or an edit that cannot
    // start (the live-link client tells the user why). The delegate is not
    // owned (see LiveLinkDelegate).
    std::shared_ptr<platform::LiveLink>
    editLinkBackInTextAttachment(const std::shared_ptr<VRNLinkBackTextAttachment> &attachment,
                                 platform::LiveLinkDelegate *delegate);
    // The links started for the live-linked attachments of the selection,
    // taken from the last to the first.
    QList<std::shared_ptr<platform::LiveLink>>
    linkBackEditRequestWithDelegate(platform::LiveLinkDelegate *delegate);
    QList<platform::ObjectPtr>
    editableTextAttachmentsInRanges(const QList<platform::Range> &ranges) const;

    // --- context menu: the platform's, extended once with the shared
    // provider's entries (VRNTextContainerViewCMP). Over a word marked as
    // misspelled the word is selected and the menu begins with the
    // checker's guesses (changeSpelling:) and "Ignore Spelling"
    // (ignoreSpelling:, the word as represented object).
    static std::shared_ptr<platform::Menu> defaultMenu();
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event &event) override;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // The actions of the insert commands (their menu items are enabled while
    // the view has a selection).
    static const QStringList &insertCommandActions();

    // --- insert commands (any sender)
    void insertSpaceEM(platform::Object *sender);
    void insertSpaceEN(platform::Object *sender);
    void insertVariableSpace(platform::Object *sender);
    void insertSpaceSixPerEM(platform::Object *sender);
    void insertSpaceNoBreak(platform::Object *sender);
    void insertSpaceFourPerEM(platform::Object *sender);
    void insertSpaceNumber(platform::Object *sender);
    void insertSpacePunctuation(platform::Object *sender);
    void insertSpaceZeroWidthNoBreak(platform::Object *sender);
    void insertMDash(platform::Object *sender);
    void insertNDash(platform::Object *sender);
    void insertSoftHyphen(platform::Object *sender);
    void insertNonBreakableHyphen(platform::Object *sender);
    void insertBullet(platform::Object *sender);
    void insertCopyrightSign(platform::Object *sender);
    void insertHorizontalEllipsis(platform::Object *sender);
    void insertPilcrowSign(platform::Object *sender);
    void insertRegisteredSign(platform::Object *sender);
    void insertSectionSign(platform::Object *sender);
    void insertTradeMarkSign(platform::Object *sender);
    void insertLeftDoubleQuotationMark(platform::Object *sender);
    void insertRightDoubleQuotationMark(platform::Object *sender);
    void insertLeftSingleQuotationMark(platform::Object *sender);
    void insertRightSingleQuotationMark(platform::Object *sender);
    void insertLeftDoubleGuillemets(platform::Object *sender);
    void insertRightDoubleGuillemets(platform::Object *sender);
    void insertLeftSingleGuillemets(platform::Object *sender);
    void insertRightSingleGuillemets(platform::Object *sender);
    void insertPageNumber(platform::Object *sender);
    void insertTotalPagesNumber(platform::Object *sender);
    void insertCurrentDate(platform::Object *sender);
    void insertTimeStampDate(platform::Object *sender);
    void insertCreationDate(platform::Object *sender);
    void insertSaveDate(platform::Object *sender);
    void insertBlindText(platform::Object *sender);
    // Inserts the last file of the list: an image goes in as an attachment
    // before the selection (which stays), a text file replaces the
    // selection and the insertion point stands before it, any other file
    // changes nothing (true). False with the error when the file's type or
    // contents cannot be read.
    bool insertTextFromURLs(const QList<QUrl> &urls, quint64 encoding, bool ignoreRichText,
                            platform::Error *error);
    // The text field of a generator (its class name) and subtype at the
    // selection; false with the error when the field cannot be made.
    bool insertTextFieldOfGenerator(const QString &generatorClassName, qint64 subType,
                                    platform::Error *error = nullptr);

    // --- pasteboard. Copying writes plain text, RTF, RTFD and the own
    // type (the first selected range only); pasting prefers the own type,
    // whose styles are merged into the document first. Pasted data comes
    // from outside: the own type decodes only the document's classes, every
    // type is checked for its form and size, and data that fails leaves the
    // text unchanged. Cutting and pasting refresh the text fields.
    QStringList writablePasteboardTypes() const override;
    QStringList readablePasteboardTypes() const override;
    QString preferredPasteboardType(const QStringList &available,
                                    const QStringList &allowed) const override;
    bool writeSelectionToPasteboard(platform::Pasteboard &pasteboard,
                                    const QStringList &types) override;
    using platform::TextView::readSelectionFromPasteboard;
    // False when the data cannot be read, its styles cannot be merged (the
    // error is presented) or the own type's change is refused; a refused
    // image or live-link insertion still counts as read.
    bool readSelectionFromPasteboard(platform::Pasteboard &pasteboard,
                                     const QString &type) override;
    void copy(platform::Object *sender) override;
    void cut(platform::Object *sender) override;
    void paste(platform::Object *sender) override;
    // Writes the range of the storage in the four types, all at once.
    bool copyTextToPasteboard(const platform::Range &range, VRNTextStorage &storage,
                              platform::Pasteboard &pasteboard);
    // The name of an image file made from pasted data: the change count in
    // eight hex digits and the extension ("_0000002a.tiff").
    static QString pastedImageFileName(qint64 changeCount, const QString &extension);
    // Regenerates every text field of the text that needs it.
    void invalidateAllTextFields();

    // --- find and replace through the shared text finder
    // The sender's tag picks the action: 1 show the panel, 2 next, 3
    // previous, 4 replace all, 5 replace, 6 replace and find, 7 use the
    // selection, 8 replace all in the selection; others do nothing.
    void performFindPanelAction(platform::Object *sender);
    void findNext(platform::Object *sender);
    void findPrevious(platform::Object *sender);
    // Replaces the match at or after the selection and selects the
    // replacement.
    void replace(platform::Object *sender);
    // Every match (in the finder's scope) in one undoable change; fields are
    // never split.
    void replaceAll(platform::Object *sender);
    void replaceAllInSelection(platform::Object *sender);
    void replaceAndFind(platform::Object *sender);
    void takeFindStringFromSelection(platform::Object *sender);
    // The find indicator: the found range highlighted for a moment
    // (FindIndicatorDuration milliseconds) in every view of the text; a new
    // indicator replaces the one showing.
    void showFindIndicatorForRange(const platform::Range &range);
    // The highlighted range in this view; not found while none shows.
    platform::Range findIndicatorRange() const { return m_findIndicatorRange; }
    static constexpr int FindIndicatorDuration = 1000;

    // --- the image attachment dialog for the first image of the selection
    void orderFrontImagePanel(platform::Object *sender);

protected:
    bool defersHost() const override { return m_drawingOnly; }
    platform::Range adjustedSelectionRange(const platform::Range &proposed,
                                           const platform::Range &old) override;

private:
    // 1 forward, 0 backward: with an empty selection, selects the field
    // next to the insertion point so that the deletion takes it whole.
    void adjustSelectionForDelete(int direction);
    void insertCharacters(const QString &characters);
    void insertQuotationMark(QChar (*markForLocale)(const QString &));
    void changeAttributesByProxy(VRNTextAttributeRunProxy &proxy);
    void changeFontByProxy(VRNTextAttributeRunProxy &proxy);
    void changeParagraphStyleByProxy(VRNTextAttributeRunProxy &proxy);
    // Pasting: the own type, live-linked RTFD, image data.
    bool readOwnType(platform::Pasteboard &pasteboard);
    bool readLinkBackRTFD(platform::Pasteboard &pasteboard, const QVariant &linkBackData,
                          bool *handled);
    bool readImage(platform::Pasteboard &pasteboard, const QString &type,
                   const QVariant &linkBackData);
    bool readRTFD(platform::Pasteboard &pasteboard);
    // Replaces the selection with the text as one undoable change named
    // "Paste"; false when refused.
    bool insertPastedText(const platform::AttributedString &text);
    void findInDirection(bool forward);
    void forEachViewOfFlow(const std::function<void(VRNTextContainerView &)> &f);
    // After a word delimiter typed at end (a space: atSpace): the
    // replacements, corrections and detections of the options for the word
    // before it.
    void textCheckWordEndingAt(qint64 end, bool atSpace);
    // The range a deletion of the selection takes with smart deletion.
    platform::Range smartDeleteRangeForSelection() const;
    // The pasted text with the spaces smart insertion adds around it.
    platform::AttributedStringPtr smartInsertText(const platform::AttributedString &text,
                                                  const platform::Range &range) const;
    std::optional<platform::AffineTransform> toWindow() const;

    void setFindIndicatorRange(const platform::Range &range, quint64 generation);

    VRNTextContainerViewClient *m_client = nullptr;
    platform::Range m_findIndicatorRange{platform::Range::NotFound, 0};
    quint64 m_findIndicatorGeneration = 0;
    bool m_drawingOnly = false;
    unsigned m_textChecking = 0;
};

using VRNTextContainerViewPtr = std::shared_ptr<VRNTextContainerView>;
