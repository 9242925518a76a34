#pragma once

#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

#include "Text/MutableAttributedString.h"

class KPLIndex;
class KPLIndexEntry;
class KPLPageLayoutManager;

// Texts of new index fields and of a field that names no index, from the
// string table "VRNIndexTextGenerator".
extern const QString &VRNIndexTextGeneratorDefaultSeparator();
extern const QString &VRNIndexTextGeneratorDefaultPageNumberSeparator();
extern const QString &VRNIndexTextGeneratorDefaultMainMarkerPrefix();
extern const QString &VRNIndexTextGeneratorDefaultMainMarkerPostfix();
extern const QString &VRNIndexTextGeneratorNoIndexText();

// The generator of index fields: the field's text is the typeset index, one
// line per entry of the index's tree in tree order (groups end in U+2029,
// entries in a line feed), each followed by the separator and its pages as
// runs ("1-3, 7"); runs of main appearances stand between the main prefix
// and postfix in their own character styles. The field style names the index
// (sub-style "index") and holds the texts and styles of the layout; the
// static accessors read and write them.
class VRNIndexTextGenerator : public VRNTextGenerator
{
    PLATFORM_OBJECT(VRNIndexTextGenerator, VRNTextGenerator)

    VRNIndexTextGenerator() = default;
    static std::shared_ptr<VRNIndexTextGenerator> sharedHandler()
    {
        return sharedHandlerOf<VRNIndexTextGenerator>();
    }

    // What one writing of the text works with.
    struct GenerationDescriptor
    {
        KPLGenericStylePtr style;
        KPLGenericStylePtr groupStyle;
        KPLGenericStylePtr entryStyle;
        KPLGenericStylePtr mainPageNumberStyle;
        KPLGenericStylePtr mainPrefixStyle;
        QString separator;
        QString pageNumberSeparator;
        QString mainMarkerPrefix;
        QString mainMarkerPostfix;
        std::shared_ptr<KPLPageLayoutManager> pageManager;
        platform::AttributeDictionary defaultAttributes;
        VRNTextStorage *textStorage = nullptr;
    };

    QString identifier() const override;
    bool isAttachmentEditable(const platform::ObjectPtr &attachment) override;
    // The default texts, and the document's current index.
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &document) override;
    std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) override;
    // The text of an index in the descriptor's layout.
    static platform::MutableAttributedStringPtr
    textOfIndexEntry(const KPLIndexEntry &root, const GenerationDescriptor &descriptor);

    // ---- Index parameters of a field style
    static std::shared_ptr<KPLIndex> indexSource(const KPLGenericStyle &style);
    static void setIndexSource(KPLGenericStyle &style, const std::shared_ptr<KPLIndex> &index);
    static QString separator(const KPLGenericStyle &style);
    static void setSeparator(KPLGenericStyle &style, const QString &text);
    static QString pageNumberSeparator(const KPLGenericStyle &style);
    static void setPageNumberSeparator(KPLGenericStyle &style, const QString &text);
    static QString mainMarkerPrefix(const KPLGenericStyle &style);
    static void setMainMarkerPrefix(KPLGenericStyle &style, const QString &text);
    static QString mainMarkerPostfix(const KPLGenericStyle &style);
    static void setMainMarkerPostfix(KPLGenericStyle &style, const QString &text);
    static KPLGenericStylePtr indexGroupStyle(const KPLGenericStyle &style);
    static void setIndexGroupStyle(KPLGenericStyle &style, const KPLGenericStylePtr &paragraph);
    static KPLGenericStylePtr indexEntryStyle(const KPLGenericStyle &style);
    static void setIndexEntryStyle(KPLGenericStyle &style, const KPLGenericStylePtr &paragraph);
    static KPLGenericStylePtr indexMainPageNumberStyle(const KPLGenericStyle &style);
    static void setIndexMainPageNumberStyle(KPLGenericStyle &style,
                                            const KPLGenericStylePtr &character);
    static KPLGenericStylePtr indexMainPrefixStyle(const KPLGenericStyle &style);
    static void setIndexMainPrefixStyle(KPLGenericStyle &style,
                                        const KPLGenericStylePtr &character);
};
