#pragma once

#include "TextSystem/VRNGenericGlyphReplacment/VRNGenericGlyphReplacment.h"

class VRNTextContainer;

// A glyph replacement that stands for a footnote: the footnote's own text,
// the container it is set in and its number. Archived under "textStorage",
// "textContainer" and "footnoteNumber"; text containers are never archived,
// so the container is written as nil and a decoded footnote has none.
class VRNFootnoteGlyphReplacement : public VRNGenericGlyphReplacment
{
    PLATFORM_OBJECT(VRNFootnoteGlyphReplacement, VRNGenericGlyphReplacment)

    VRNFootnoteGlyphReplacement();

    // A new empty text, number 1, no container.
    static std::shared_ptr<VRNFootnoteGlyphReplacement> footnoteGlyphReplacement();

    const std::shared_ptr<platform::TextStorage> &textStorage() const { return m_textStorage; }
    void setTextStorage(std::shared_ptr<platform::TextStorage> storage);
    // Not owned.
    VRNTextContainer *textContainer() const { return m_textContainer; }
    void setTextContainer(VRNTextContainer *container) { m_textContainer = container; }
    quint64 footnoteNumber() const { return m_footnoteNumber; }
    void setFootnoteNumber(quint64 number) { m_footnoteNumber = number; }

    // A copy of the text, the same container and number.
    VRNGenericGlyphReplacmentPtr copy() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    std::shared_ptr<platform::TextStorage> m_textStorage;
    VRNTextContainer *m_textContainer = nullptr;
    quint64 m_footnoteNumber = 1;
};
