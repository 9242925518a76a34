#pragma once

#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "Text/MutableAttributedString.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// What the find panel shows and lets the user set, as the finder reads it.
// The panel implements it; while no panel is loaded the finder searches
// case-sensitively over the whole text and keeps no replace string.
class VRNTextFinderPanel
{
public:
    virtual ~VRNTextFinderPanel() = default;

    virtual QString findFieldText() const = 0;
    virtual void setFindFieldText(const QString &text) = 0; // and selects it
    virtual QString replaceFieldText() const = 0;
    virtual void setReplaceFieldText(const QString &text) = 0;
    virtual bool ignoresCase() const = 0;
    // The selected cell's tag of the replace-all scope: 42 the whole text,
    // anything else the selection.
    virtual int replaceAllScopeTag() const = 0;
    virtual void setStatusText(const QString &text) = 0;
};

// The user-defaults key of the last replace string.
extern const QString VRNTextFinderLastReplaceStringKey; // "FindPanelLastReplaceString"
// The scope tag that means the whole text.
constexpr int VRNTextFinderWholeTextScopeTag = 42;

// The process-wide finder behind the find panel: it owns the find string,
// shares it with other programs through the find pasteboard, keeps the last
// replace string in the user defaults, and searches and replaces in strings
// and attributed strings. It knows no text view: a text view asks it to search
// or replace in its own text and changes its text and selection itself.
// Main thread only.
class VRNTextFinder : public platform::Object
{
    PLATFORM_OBJECT(VRNTextFinder, platform::Object)

    // Narrows a range to what may be changed; called as (range, selection).
    using RangeConstraint = std::function<platform::Range(const platform::Range &range,
                                                          const platform::Range &selection)>;

    static std::shared_ptr<VRNTextFinder> sharedTextFinder();

    // Takes the find string from the find pasteboard and registers the empty
    // replace string as default.
    void init() override;

    // Called when the application becomes active: a find string chosen in
    // another program arrives.
    void appDidActivate();
    // A non-empty plain text on the find pasteboard becomes the find string
    // (not written back).
    void loadFindStringFromPasteboard();
    void loadFindStringToPasteboard();

    QString findString() const;
    void setFindString(const QString &string, bool writeToPasteboard = true);
    // The replace field's text; null while no panel is loaded.
    QString replaceString() const;

    // The panel; null while none is loaded. Setting one shows the find string
    // and the stored replace string in it.
    const std::shared_ptr<VRNTextFinderPanel> &panel() const { return m_panel; }
    void setPanel(std::shared_ptr<VRNTextFinderPanel> panel);

    bool lastFindWasSuccessful() const { return m_lastFindWasSuccessful; }

    // The next occurrence of the find string outside the selection, wrapping
    // around the text; {NotFound, 0} (with a beep and the "not found" status)
    // when there is none.
    platform::Range findInString(const QString &string, const platform::Range &selectedRange,
                                 bool forward);
    // The range to replace with replaceString(): the selection when it is the
    // find string, else the next occurrence; location NotFound when none.
    platform::Range replaceInString(const QString &string, const platform::Range &selectedRange,
                                    bool forward);
    // The text that is to replace *replacementRange of string: every
    // occurrence of the find string in the scope (the whole text or the
    // selection) replaced, each taking the attributes of the first character
    // of what it replaces. Null (with a beep and the "not found" status) when
    // nothing is found. Without a panel the replacement is the stored last
    // replace string.
    platform::MutableAttributedStringPtr
    replaceAllInString(const platform::AttributedString &string,
                       const platform::Range &selectedRange, const RangeConstraint &constraint,
                       platform::Range *replacementRange);

    // The status line's texts.
    static QString notFoundText();
    static QString replacedText(qint64 count);

private:
    void takeFindStringFromPanel();
    unsigned searchOptions() const;
    void setStatus(const QString &text);

    QString m_findString;
    bool m_lastFindWasSuccessful = false;
    std::shared_ptr<VRNTextFinderPanel> m_panel;
};
