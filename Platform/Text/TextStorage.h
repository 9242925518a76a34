#pragma once

#include "MutableAttributedString.h"

#include <memory>
#include <vector>

namespace platform {

class LayoutManager;
class TextStorage;

// What an edit changed; the numbers are the platform's.
enum TextStorageEditActions : unsigned {
    TextStorageEditedAttributes = 1,
    TextStorageEditedCharacters = 2,
};

// Told before and after a storage processes its edits. Not owned by the
// storage. Between the two calls the storage fixes attributes; a delegate may
// still change the text in the first call (the change joins the edit).
class TextStorageDelegate
{
public:
    virtual ~TextStorageDelegate() = default;
    virtual void textStorageWillProcessEditing(TextStorage &) {}
    virtual void textStorageDidProcessEditing(TextStorage &) {}
};

// The text that layout managers lay out. Every change is recorded with
// edited(): the edited mask, the edited range (in the text after the change)
// and the change in length accumulate until processEditing(), which runs at
// once outside editing brackets and when the outermost endEditing() closes.
// processEditing() tells the delegate, fixes the attributes of the edited
// paragraphs (fonts for characters the font lacks, one paragraph style per
// paragraph, attachments only on U+FFFC), then tells each layout manager in
// order, and finally clears the edit record.
//
// The storage owns its layout managers. Subclasses that keep their text
// elsewhere override the primitives of MutableAttributedString and call
// edited() themselves after each change.
class TextStorage : public MutableAttributedString
{
    PLATFORM_OBJECT(TextStorage, MutableAttributedString)
    TextStorage();
    explicit TextStorage(const QString &string, const AttributeDictionary &attributes = {});
    explicit TextStorage(const AttributedString &other);
    // Copies the text and its attributes only: no layout managers, delegate
    // or edit record.
    TextStorage(const TextStorage &other);
    TextStorage &operator=(const TextStorage &) = delete;
    ~TextStorage() override;

    void replaceCharactersInRange(const Range &range, const QString &string) override;
    void setAttributes(const AttributeDictionary &attributes, const Range &range) override;
    using MutableAttributedString::replaceCharactersInRange;

    void beginEditing() override;
    void endEditing() override;
    int editingDepth() const { return m_editingDepth; }

    // Records a change: mask (TextStorageEditActions), the range the change
    // affected in the text before it, and the change in length.
    virtual void edited(unsigned mask, const Range &range, qint64 changeInLength);
    virtual void processEditing();

    // How many changes were recorded in the storage's life: whoever keeps
    // what it read of the text tells by it whether the text changed since.
    quint64 editCount() const { return m_editCount; }

    unsigned editedMask() const { return m_editedMask; }
    // In the text as it is now.
    Range editedRange() const { return m_editedRange; }
    qint64 changeInLength() const { return m_changeInLength; }

    // Whether attributes are fixed only when read; this storage fixes them in
    // processEditing.
    virtual bool fixesAttributesLazily() const { return false; }
    // Fixes attributes over range (called by processEditing); extended to
    // whole paragraphs.
    virtual void invalidateAttributesInRange(const Range &range);

    const std::vector<std::shared_ptr<LayoutManager>> &layoutManagers() const
    {
        return m_layoutManagers;
    }
    void addLayoutManager(const std::shared_ptr<LayoutManager> &layoutManager);
    void removeLayoutManager(LayoutManager *layoutManager);

    TextStorageDelegate *delegate() const { return m_delegate; }
    void setDelegate(TextStorageDelegate *delegate) { m_delegate = delegate; }

private:
    int m_editingDepth = 0;
    quint64 m_editCount = 0;
    unsigned m_editedMask = 0;
    Range m_editedRange;
    qint64 m_changeInLength = 0;
    bool m_processing = false;
    std::vector<std::shared_ptr<LayoutManager>> m_layoutManagers;
    TextStorageDelegate *m_delegate = nullptr;
};

using TextStoragePtr = std::shared_ptr<TextStorage>;

} // namespace platform
