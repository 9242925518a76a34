#pragma once

#include "Interface/Control.h"
#include "Interface/ControlTextEditingDelegate.h"
#include "Text/TextView.h"

// What a field editor's delegate may say about completion.
class QORFieldEditorDelegate
{
public:
    virtual ~QORFieldEditorDelegate() = default;
    virtual platform::Range textViewRangeForUserCompletion(platform::TextView &,
                                                           const platform::Range &proposed)
    {
        return proposed;
    }
    virtual bool textViewShouldAutoComplete(platform::TextView &) { return false; }
};

// What the delegate of an edited control may say about completion: a text
// field whose delegate answers true from controlTextViewShouldAutoComplete
// completes words as the user types.
class QORControlTextEditingDelegate : public platform::ControlTextEditingDelegate
{
public:
    virtual platform::Range controlTextViewRangeForUserCompletion(platform::Control &,
                                                                  platform::TextView &,
                                                                  const platform::Range &proposed)
    {
        return proposed;
    }
    virtual bool controlTextViewShouldAutoComplete(platform::Control &, platform::TextView &)
    {
        return false;
    }
};

// A field editor that completes words while the user types, in the shared
// completion list. Whether it completes, and which range, is asked down the
// chain: its delegate (the edited control) and that control's delegate.
// While the list shows, Up, Down, Right and Escape work the list; any other
// command closes it first. Changes made by a command never open the list.
class QORFieldEditor : public platform::TextView
{
    PLATFORM_OBJECT(QORFieldEditor, platform::TextView)

public:
    QORFieldEditor() = default;
    explicit QORFieldEditor(const platform::Rect &frame) : platform::TextView(frame) {}
    void init() override;

    bool shouldAutoComplete();
    platform::Range rangeForUserCompletion() const override;
    void completeWord(platform::Object *sender);
    void complete(platform::Object *sender) override { completeWord(sender); }
    void didChangeText() override;
    // Typing while the list shows an inline candidate goes on from the typed
    // word (the candidate is taken back first).
    using platform::TextView::insertText;
    void insertText(const QString &text, const platform::Range &replacementRange) override;
    void doCommandBySelector(const QString &command) override;

    // Makes a window's field editor one of these.
    static std::shared_ptr<QORFieldEditor> installInWindow(platform::Window &window);

private:
    bool isShowingList() const;
    bool m_completePosting = false;
    bool m_commandHandling = false;
};
