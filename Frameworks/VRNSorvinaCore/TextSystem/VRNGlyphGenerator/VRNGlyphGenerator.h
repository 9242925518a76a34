#pragma once

#include "Text/GlyphGenerator.h"
#include "Text/GlyphStorage.h"

class VRNGlyphGenerator;
using VRNGlyphGeneratorPtr = std::shared_ptr<VRNGlyphGenerator>;

// The glyph generator of the system's layout managers: it stands between the
// platform's shared generator and the layout manager, passing every glyph
// through unchanged. It holds the storage of the generation in progress
// only for the length of the call (not owned).
class VRNGlyphGenerator : public platform::GlyphGenerator, public platform::GlyphStorage
{
    PLATFORM_OBJECT(VRNGlyphGenerator, platform::GlyphGenerator)

    VRNGlyphGenerator() = default;

    // Runs the shared generator with this generator as its storage.
    void generateGlyphsForGlyphStorage(platform::GlyphStorage &storage,
                                       qint64 desiredNumberOfCharacters, qint64 *glyphIndex,
                                       qint64 *characterIndex) override;

    // Passed on to the storage of the call in progress; outside a call
    // there is none: nothing happens and the answers are empty.
    void insertGlyphs(const platform::GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                      qint64 characterIndex, const platform::Font &font) override;
    void setIntAttribute(int attribute, int value, qint64 glyphIndex) override;
    platform::AttributedString *attributedString() const override;
    unsigned layoutOptions() const override;

    platform::GlyphStorage *glyphStorage() const { return m_storage; }

private:
    platform::GlyphStorage *m_storage = nullptr;
};
