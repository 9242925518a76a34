/*
 * Defines the string keys that name text attributes, each generated from its own identifier, and
 * gathers the standard ones into one shared list. The header has to be included here: its extern
 * declarations give these const objects external linkage, which a const at namespace scope lacks
 * otherwise.
 */
#include "TextAttributes.h"

namespace platform {

// The # operator turns the identifier into the literal, so renaming a constant also changes the
// key text it holds, and with it the match to attributes stored under the old text.
#define TEXT_ATTRIBUTE(name) const QString name = QStringLiteral(#name);
TEXT_ATTRIBUTE(FontAttributeName)
TEXT_ATTRIBUTE(ParagraphStyleAttributeName)
TEXT_ATTRIBUTE(ForegroundColorAttributeName)
TEXT_ATTRIBUTE(UnderlineStyleAttributeName)
TEXT_ATTRIBUTE(SuperscriptAttributeName)
TEXT_ATTRIBUTE(BackgroundColorAttributeName)
TEXT_ATTRIBUTE(AttachmentAttributeName)
TEXT_ATTRIBUTE(LigatureAttributeName)
TEXT_ATTRIBUTE(BaselineOffsetAttributeName)
TEXT_ATTRIBUTE(KernAttributeName)
TEXT_ATTRIBUTE(LinkAttributeName)
TEXT_ATTRIBUTE(StrokeWidthAttributeName)
TEXT_ATTRIBUTE(StrokeColorAttributeName)
TEXT_ATTRIBUTE(UnderlineColorAttributeName)
TEXT_ATTRIBUTE(StrikethroughStyleAttributeName)
TEXT_ATTRIBUTE(StrikethroughColorAttributeName)
TEXT_ATTRIBUTE(ShadowAttributeName)
TEXT_ATTRIBUTE(ObliquenessAttributeName)
TEXT_ATTRIBUTE(ExpansionAttributeName)
TEXT_ATTRIBUTE(CursorAttributeName)
TEXT_ATTRIBUTE(ToolTipAttributeName)
TEXT_ATTRIBUTE(CharacterShapeAttributeName)
TEXT_ATTRIBUTE(GlyphInfoAttributeName)
TEXT_ATTRIBUTE(WritingDirectionAttributeName)
TEXT_ATTRIBUTE(MarkedClauseSegmentAttributeName)
TEXT_ATTRIBUTE(LanguageAttributeName)
#undef TEXT_ATTRIBUTE

const QStringList &standardTextAttributeNames()
{
    // Built on the first call and then handed out by reference. The order follows the header's
    // declarations. A constant defined above is not listed by itself: it needs its own entry here,
    // and LanguageAttributeName deliberately has none.
    static const QStringList names = {
        FontAttributeName,
        ParagraphStyleAttributeName,
        ForegroundColorAttributeName,
        UnderlineStyleAttributeName,
        SuperscriptAttributeName,
        BackgroundColorAttributeName,
        AttachmentAttributeName,
        LigatureAttributeName,
        BaselineOffsetAttributeName,
        KernAttributeName,
        LinkAttributeName,
        StrokeWidthAttributeName,
        StrokeColorAttributeName,
        UnderlineColorAttributeName,
        StrikethroughStyleAttributeName,
        StrikethroughColorAttributeName,
        ShadowAttributeName,
        ObliquenessAttributeName,
        ExpansionAttributeName,
        CursorAttributeName,
        ToolTipAttributeName,
        CharacterShapeAttributeName,
        GlyphInfoAttributeName,
        WritingDirectionAttributeName,
        MarkedClauseSegmentAttributeName,
    };
    return names;
}

} // namespace platform
