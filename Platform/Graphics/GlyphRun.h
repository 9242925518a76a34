#pragma once

#include "Geometry/Point.h"

#include <QList>
#include <QString>

namespace platform {

// A run of shaped glyphs of one font face at one size, ready to draw.
//
// The font is named by its file and face index (as fontconfig and FreeType
// name it), so every backend can open it: Cairo through FreeType, the PDF
// writer by embedding a subset of the file. Glyph ids are the face's own.
//
// Positions are the glyph origins on the baseline, in the user space of the
// context at the time of drawing (y grows upwards): glyphs stand upright in
// that space, one em being fontSize user units. `text` is the text the run
// stands for, and `clusters` gives for each glyph the index into `text` of the
// first character it shows (same length as `glyphs`; empty means one glyph
// per character, in order), so that text can be extracted from the output.
//
// Glyph 0 (the font's .notdef) stands for characters the font has no glyph
// of: every backend draws nothing for it, and the PDF writer keeps its text
// extractable.
struct GlyphRun
{
    QString fontFile;
    int faceIndex = 0;
    double fontSize = 12;
    QList<quint32> glyphs;
    QList<Point> positions;
    QString text;
    QList<int> clusters;

    bool isEmpty() const { return glyphs.isEmpty(); }
};

} // namespace platform
