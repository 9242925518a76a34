/*
 * Carries a footnote inside the text as a glyph replacement, with a text storage of its own. The
 * storage is never null: the constructor creates one and setTextStorage swaps null for an empty
 * one, which copy() relies on when it dereferences it.
 */
#include "VRNFootnoteGlyphReplacement.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Text/TextStorage.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNFootnoteGlyphReplacement, [](Class &c) { c.setVersion(1); })

VRNFootnoteGlyphReplacement::VRNFootnoteGlyphReplacement() : m_textStorage(create<TextStorage>()) {}

std::shared_ptr<VRNFootnoteGlyphReplacement> VRNFootnoteGlyphReplacement::footnoteGlyphReplacement()
{
    return create<VRNFootnoteGlyphReplacement>();
}

void VRNFootnoteGlyphReplacement::setTextStorage(std::shared_ptr<TextStorage> storage)
{
    m_textStorage = storage ? std::move(storage) : create<TextStorage>();
}

VRNGenericGlyphReplacmentPtr VRNFootnoteGlyphReplacement::copy() const
{
    // The base copy creates an instance of this object's runtime class, so the static cast holds;
    // it carries no fields over, hence the assignments below.
    auto copy = std::static_pointer_cast<VRNFootnoteGlyphReplacement>(Super::copy());
    copy->m_textStorage = create<TextStorage>(*m_textStorage);
    copy->m_textContainer = m_textContainer;
    copy->m_footnoteNumber = m_footnoteNumber;
    return copy;
}

void VRNFootnoteGlyphReplacement::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeObject(m_textStorage, QStringLiteral("textStorage"));
    coder.encodeObject(nullptr, QStringLiteral("textContainer"));
    coder.encodeInt64(qint64(m_footnoteNumber), QStringLiteral("footnoteNumber"));
}

bool VRNFootnoteGlyphReplacement::initWithCoder(KeyedUnarchiver &coder)
{
    auto storage = std::dynamic_pointer_cast<TextStorage>(
        coder.decodeObjectOfClass(TextStorage::staticClass(), QStringLiteral("textStorage")));
    // Passing through the setter turns a missing or mistyped storage into an empty one.
    setTextStorage(storage);
    m_textContainer = nullptr;
    const qint64 number = coder.decodeInt64(QStringLiteral("footnoteNumber"));
    // Negative numbers become 0; cast directly, -1 would wrap to the largest quint64.
    m_footnoteNumber = quint64(std::max<qint64>(0, number));
    return !coder.hasFailed();
}
