#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <memory>

namespace platform {
class AttributedString;
class TextContainer;
class TextStorage;
} // namespace platform

class VRNGenericGlyphReplacment;
using VRNGenericGlyphReplacmentPtr = std::shared_ptr<VRNGenericGlyphReplacment>;

// A value of KPLGlyphReplacementAttributeName: a marker in the text that
// stands for something set in place of its glyphs. Replacements are archived
// with the text (keyed coding only) and draw nothing themselves; the
// subclasses say what they stand for. (The class name is part of the
// archive format.)
class VRNGenericGlyphReplacment : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNGenericGlyphReplacment, platform::Object)

    VRNGenericGlyphReplacment() = default;

    // What the replacement would show: nothing yet in any class.
    virtual std::shared_ptr<platform::AttributedString>
    contentAsAttributedString(const platform::TextStorage *textStorage,
                              const platform::TextContainer *textContainer,
                              qint64 characterIndex) const;
    // A double click on the replacement's glyph does nothing.
    virtual void doubleClickOnGlyph(platform::TextStorage *textStorage, qint64 characterIndex,
                                    platform::Object *sender);

    // A new replacement of the same class.
    virtual VRNGenericGlyphReplacmentPtr copy() const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};
