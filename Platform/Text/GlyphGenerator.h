#pragma once

#include "Runtime/Object.h"

#include <memory>

namespace platform {

class GlyphRoom;
class GlyphStorage;
class TextStorage;

// Turns characters into glyphs for a glyph storage: HarfBuzz shaping per run
// of font, direction and script, with fontconfig fallback for characters the
// font lacks, the bidi levels of ICU, and hidden glyphs for controls and
// attachments. Subclasses may stand between the shared generator and the
// storage.
class GlyphGenerator : public Object
{
    PLATFORM_OBJECT(GlyphGenerator, Object)
    GlyphGenerator();
    ~GlyphGenerator() override;

    // The one generator that does the work.
    static std::shared_ptr<GlyphGenerator> sharedGlyphGenerator();

    // Makes the glyphs of whole paragraphs of the storage's text from
    // *characterIndex on, until at least desiredNumberOfCharacters are done,
    // and inserts them from *glyphIndex on. Both indexes are left after what
    // was made.
    // A text of at least minimumCharacters from a paragraph start is
    // shaped on several threads, the glyphs the same as one thread makes.
    virtual void generateGlyphsForGlyphStorage(GlyphStorage &storage,
                                               qint64 desiredNumberOfCharacters, qint64 *glyphIndex,
                                               qint64 *characterIndex);

    // Threads that shape a long text (0: up to four, as many as the
    // process may run at once; 1: the calling thread alone) and how long a
    // text must be for them (0: the default, 256 Ki characters). For the
    // whole process.
    static void setShapingThreads(int count, qint64 minimumCharacters = 0);

    // Starts shaping the storage's whole text on other threads, ahead of
    // its first layout, when the text is long enough for several threads
    // and no layout manager of the storage holds glyphs yet. The first
    // generation of the whole text (from its start, into a storage holding
    // no glyphs) takes the shaping over and inserts what was shaped, when
    // the storage recorded no change since; a changed storage's shaping is
    // let go. Shaping not taken over stops once the answer is let go. Null
    // when nothing was started.
    // With a room, the threads get it ready as they shape, as for the
    // generation that takes the shaping over (it must live until then).
    static std::shared_ptr<void> shapeAhead(const TextStorage &storage,
                                            const GlyphRoom *room = nullptr);
};

using GlyphGeneratorPtr = std::shared_ptr<GlyphGenerator>;

} // namespace platform
