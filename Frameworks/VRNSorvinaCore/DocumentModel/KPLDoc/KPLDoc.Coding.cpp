/*
 * Writes the document root to a keyed archive, reads it back, and carries the print info over to
 * copies. Reading goes in a fixed order: the superclass, the fields stored here, the older print
 * attributes moved into the print info, the spell checker's tag, then defaults for whatever is
 * still absent. Only after the style managers have been checked are the page managers adopted and
 * the finished model handed to the unarchiver. The print info has to be decoded before the older
 * attributes are moved, because both write to the same member.
 */
#include "KPLDoc.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNTextChecker/VRNTextChecker.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <utility>

// Each constant's value is its own name, so KPLPrintCenteredAttributeName holds the text
// "KPLPrintCenteredAttributeName". Renaming a constant therefore changes the attribute that is
// looked up, and values stored under the old name would no longer be found.
#define KPL_OLDER_PRINT_KEY(name) const QString name = QStringLiteral(#name);
KPL_OLDER_PRINT_KEY(KPLPrintMarksAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksOutputMaskAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksLineWidthAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksLengthOfMarksAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksBleedTopOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksBleedBottomOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksBleedLeftOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLMarksBleedRightOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksLineWidthAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksLengthOfMarksAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksBleedTopOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksBleedBottomOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksBleedLeftOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLCoverMarksBleedRightOffsetAttributeName)
KPL_OLDER_PRINT_KEY(KPLPrintCenteredAttributeName)
#undef KPL_OLDER_PRINT_KEY

namespace {

// These three keys are shared by encodeWithCoder and initWithCoder. Changing one makes the
// matching value in existing archives unreachable.
const QString IgnoredWordsKey = QStringLiteral("_ignoredWords");
const QString MetadataKey = QStringLiteral("_documentMetadataAttributes");
const QString PrintInfoKey = QStringLiteral("_printInfo");

// The initialiser runs for its side effect, the two registrations, when the program's static
// objects are set up. The constant itself is not read, hence maybe_unused.
[[maybe_unused]] const bool modelRootRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLDoc::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNArchivedPrintInfo::staticClass());
    return true;
}();

// Older attribute, and the print info key it moved to.
const std::pair<const QString *, const QString *> *olderPrintKeys(std::size_t *count)
{
    // The table keeps addresses, not copies of the strings, so it does not matter whether the
    // constants defined elsewhere are already initialised when it is built; the strings are read
    // during the transfer. KPLPrintCenteredAttributeName has no entry because its one value feeds
    // two setters, which transferAttributesToPrintInfo handles separately.
    static const std::pair<const QString *, const QString *> keys[] = {
        {&KPLPrintMarksAttributeName, &VRNPrintMarksAttributeName},
        {&KPLMarksOutputMaskAttributeName, &VRNPrintMarksMaskAttributeName},
        {&KPLMarksLineWidthAttributeName, &VRNPrintMarksLineWidthAttributeName},
        {&KPLMarksOffsetAttributeName, &VRNPrintMarksOffsetAttributeName},
        {&KPLMarksLengthOfMarksAttributeName, &VRNPrintMarksLengthAttributeName},
        {&KPLMarksBleedTopOffsetAttributeName, &VRNPrintBleedTopOffsetAttributeName},
        {&KPLMarksBleedBottomOffsetAttributeName, &VRNPrintBleedBottomOffsetAttributeName},
        {&KPLMarksBleedLeftOffsetAttributeName, &VRNPrintBleedLeftOffsetAttributeName},
        {&KPLMarksBleedRightOffsetAttributeName, &VRNPrintBleedRightOffsetAttributeName},
        {&KPLCoverMarksLineWidthAttributeName, &VRNPrintCoverMarksLineWidthAttributeName},
        {&KPLCoverMarksOffsetAttributeName, &VRNPrintCoverMarksOffsetAttributeName},
        {&KPLCoverMarksLengthOfMarksAttributeName, &VRNPrintCoverMarksLengthAttributeName},
        {&KPLCoverMarksBleedTopOffsetAttributeName, &VRNPrintCoverBleedTopOffsetAttributeName},
        {&KPLCoverMarksBleedBottomOffsetAttributeName,
         &VRNPrintCoverBleedBottomOffsetAttributeName},
        {&KPLCoverMarksBleedLeftOffsetAttributeName, &VRNPrintCoverBleedLeftOffsetAttributeName},
        {&KPLCoverMarksBleedRightOffsetAttributeName, &VRNPrintCoverBleedRightOffsetAttributeName},
    };
    *count = std::size(keys);
    return keys;
}

QStringList stringsOf(const QVariantList &list)
{
    QStringList strings;
    // The type must be exactly a string: other values are dropped, not converted, so a list of
    // "abc" and the number 3 gives just "abc".
    for (const QVariant &value : list)
        if (value.typeId() == QMetaType::QString)
            strings.append(value.toString());
    return strings;
}

} // namespace

void KPLDoc::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(), QStringLiteral("[coder allowsKeyedCoding] == YES"));
    Super::encodeWithCoder(coder);
    // The words the user told the spell checker to ignore in this document:
    // those read or set, and those the spell checker has for it now.
    QStringList ignored = m_ignoredWords;
    // A tag of 0 means there is no spell document to ask. Otherwise the checker's new words follow
    // the stored ones: stored a, b and checker b, c are written as a, b, c. The member itself
    // stays unchanged.
    if (m_documentTag != 0)
        for (const QString &word :
             VRNTextChecker::ignoredWordsInSpellDocumentWithTag(m_documentTag))
            if (!ignored.contains(word))
                ignored.append(word);
    QVariantList words;
    for (const QString &word : ignored)
        words.append(word);
    coder.encodeArray(words, IgnoredWordsKey);
    coder.encodeDictionary(documentMetadataAttributes(), MetadataKey);
    // The print info is archived inside a wrapper object, the same class that initWithCoder asks
    // for under this key.
    auto printInfo = platform::create<VRNArchivedPrintInfo>();
    printInfo->setPrintInfo(m_printInfo);
    coder.encodeObject(printInfo, PrintInfoKey);
}

bool KPLDoc::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(), QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // A superclass failure returns before any field of this class has been touched.
    if (!Super::initWithCoder(coder))
        return false;
    m_ignoredWords = stringsOf(coder.decodeArray(IgnoredWordsKey));
    setDocumentMetadataAttributes(coder.decodeDictionary(MetadataKey));
    // When the archive has no such object, m_printInfo and m_hasPrintInfo keep the values they
    // had.
    if (const auto printInfo = platform::cachedPointerCast<VRNArchivedPrintInfo>(
            coder.decodeObjectOfClass(VRNArchivedPrintInfo::staticClass(), PrintInfoKey))) {
        m_printInfo = printInfo->printInfo();
        m_hasPrintInfo = true;
    }
    // This one attribute decides whether the transfer runs; the other older ones are looked at
    // only then. It has to follow the decoding above, whose assignment would otherwise overwrite
    // the transferred values.
    if (attribute(KPLPrintMarksAttributeName).isValid())
        transferAttributesToPrintInfo();
    // A tag held from before is closed while its number is still known, since the next step
    // replaces it. The ignored words are set last because they belong to the new tag.
    if (m_documentTag != 0)
        VRNTextChecker::closeSpellDocumentWithTag(m_documentTag);
    m_documentTag = takeDocumentTag();
    VRNTextChecker::setIgnoredWordsInSpellDocumentWithTag(m_ignoredWords, m_documentTag);

    // What older documents lack.
    if (!attribute(KPLDisplayOverprintAttributeName).isValid())
        setAttribute(KPLDisplayOverprintAttributeName, true);
    // Width and height are treated as a pair: if either is missing, both are taken from the first
    // page's format, replacing the one that was there. Without a layout manager, a page or a page
    // format, they are left as they are.
    if (!attribute(KPLDocPreferredPageWidthAttributeName).isValid() ||
        !attribute(KPLDocPreferredPageHeightAttributeName).isValid()) {
        const auto layout = platform::cachedPointerCast<KPLPageLayoutManager>(layoutPageManager());
        const QList<KPLPageRepresentationPtr> pages =
            layout ? layout->pageRepresentations() : QList<KPLPageRepresentationPtr>();
        if (const auto format = pages.isEmpty() ? nullptr : pages.first()->pageFormat()) {
            const platform::Size size = format->pageFormatSize();
            setAttribute(KPLDocPreferredPageWidthAttributeName, size.width);
            setAttribute(KPLDocPreferredPageHeightAttributeName, size.height);
        }
    }
    if (!attribute(KPLShowSmartGuidesAttributeName).isValid())
        setAttribute(KPLShowSmartGuidesAttributeName, true);
    if (!attribute(KPLSmartGuidesGUIColorTypeAttributeName).isValid())
        setAttribute(KPLSmartGuidesGUIColorTypeAttributeName, qint64(10));
    if (!attribute(KPLSmartGuidesOptionsAttributeName).isValid())
        setAttribute(KPLSmartGuidesOptionsAttributeName, quint64(3));
    // Checked after decoding and transfer, so a line descriptor that came with the document is
    // kept and the default is used only when there is none.
    if (!m_printInfo.dictionary().contains(VRNPrintInfoLineDescriptorData))
        VRNPrintInfoAttributes::setPrintInfoLineTokenArray(m_printInfo,
                                                           defaultPrintInfoLineTokenArray());
    // Every document keeps its style managers in a registry: an archive
    // without one is damaged.
    if (!styleManagerRegistry()) {
        coder.failWithReason(QStringLiteral("The document has no registry of style managers."));
        return false;
    }
    // Unlike a missing registry, a missing frame style manager does not fail the decoding: a new
    // one is created for this document and registered.
    if (!frameStyleManager())
        registerStyleManager(KPLObject::createForDocument<KPLFrameStyleManager>(selfObject()),
                             QStringLiteral("KPLFrameStyle"));

    adoptPageSequence(layoutPageManager());
    adoptPageSequence(masterPageManager());
    adoptPageSequence(coverPageManager());
    // The document layer manager is made anew on first use.
    m_documentLayerManager.reset();
    // Other kinds of unarchiver skip this step. It comes last so that the failing returns above
    // never hand over a half-read model.
    if (auto *documentCoder = platform::cachedCast<VRNKeyedUnarchiver>(&coder))
        documentCoder->setDecodedDocumentModel(selfObject());
    return true;
}

void KPLDoc::transferAttributesToPrintInfo()
{
    std::size_t count = 0;
    const auto *keys = olderPrintKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const QVariant value = attribute(*keys[i].first);
        // An older attribute that is absent leaves the print info's value for that key alone; one
        // that is present replaces it.
        if (value.isValid())
            m_printInfo.setValue(value, *keys[i].second);
    }
    // One older flag sets both directions. Without the attribute, toBool on the invalid variant
    // gives false, so centring is switched off both ways.
    const bool centred = attribute(KPLPrintCenteredAttributeName).toBool();
    m_printInfo.setHorizontallyCentered(centred);
    m_printInfo.setVerticallyCentered(centred);
    m_hasPrintInfo = true;
}

platform::ObjectPtr KPLDoc::copyWithZone(void *zone, QORReferenceTable &refTable,
                                         QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr copied = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    auto *model = platform::cachedCast<KPLDoc>(copied.get());
    // The print info is not assigned for copy specs 1 and 4, nor when the superclass returns this
    // same object. The ignored words and the spell tag are not assigned here in any case, so a new
    // member that copies need must be added to this block unless the superclass carries it.
    if (model && model != this && copySpec != 1 && copySpec != 4) {
        model->m_printInfo = m_printInfo;
        model->m_hasPrintInfo = m_hasPrintInfo;
    }
    return copied;
}
