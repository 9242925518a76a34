/*
 * Relays glyph generation: the generate call notes the target storage and passes this object to
 * the shared generator as its storage. The generator's calls then arrive at the methods below,
 * which hand them on to the target.
 */
#include "VRNGlyphGenerator.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGlyphGenerator, [](Class &) {})

void VRNGlyphGenerator::generateGlyphsForGlyphStorage(GlyphStorage &storage,
                                                      qint64 desiredNumberOfCharacters,
                                                      qint64 *glyphIndex, qint64 *characterIndex)
{
    // The storage is dropped however the call ends; a nested call (the
    // shared generator never makes one) restores the outer storage.
    struct Kept
    {
        // A reference to the member itself, so that the destructor can write the outer value back.
        GlyphStorage *&field;
        GlyphStorage *outer;
        ~Kept() { field = outer; }
    } kept{m_storage, m_storage};
    // Must be set before the shared generator runs: while it is null, the glyphs that come back
    // are dropped.
    m_storage = &storage;
    sharedGlyphGenerator()->generateGlyphsForGlyphStorage(*this, desiredNumberOfCharacters,
                                                          glyphIndex, characterIndex);
}

void VRNGlyphGenerator::insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                                     qint64 characterIndex, const Font &font)
{
    if (m_storage)
        m_storage->insertGlyphs(glyphs, length, glyphIndex, characterIndex, font);
}

void VRNGlyphGenerator::setIntAttribute(int attribute, int value, qint64 glyphIndex)
{
    if (m_storage)
        m_storage->setIntAttribute(attribute, value, glyphIndex);
}

AttributedString *VRNGlyphGenerator::attributedString() const
{
    return m_storage ? m_storage->attributedString() : nullptr;
}

unsigned VRNGlyphGenerator::layoutOptions() const
{
    return m_storage ? m_storage->layoutOptions() : 0;
}
