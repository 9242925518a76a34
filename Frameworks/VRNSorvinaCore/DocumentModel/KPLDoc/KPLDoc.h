#pragma once

#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManagerDelegate.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Documents/PrintInfo.h"
#include "Geometry/Size.h"

#include <QDateTime>
#include <QMap>

#include <functional>
#include <mutex>

class KPLColorManager;
class KPLContentTypeRegistry;
class KPLPageFormat;
class KPLFillStyleManager;
class KPLFrameStyleManager;
class KPLGenericStyleManager;
class KPLLayerManager;
class KPLDocumentLayerManager;
class KPLLineStyleManager;
class KPLNumberingStyleManager;
class KPLShadowStyleManager;
class KPLStyleManagerRegistry;
class KPLTextParagraphStyleManager;
class KPLTextReplacementStyleManager;
class KPLWordBookManager;
class KPLTextStyleManager;
class VRNSorvinaDocument;

// ---- Named links of the model root
extern const QString KPLDocLinkLayoutPageManager;   // "KPLDocLinkLayoutPageManager"
extern const QString KPLDocLinkMasterPageManager;   // "KPLDocLinkMasterPageManager"
extern const QString KPLDocLinkCoverPageManager;    // "KPLDocLinkCoverPageManager"
extern const QString KPLDocLinkContentTypeRegistry; // "KPLDocLinkContentTypeRegistry"
extern const QString KPLDocLinkLayerManager;        // "KPLDocLinkLayerManager"
extern const QString KPLDocStyleManagerRegistry;    // "KPLDocStyleManagerRegistry"
extern const QString KPLDocLinkCollections;         // "Collections"

// ---- Document attributes (stored keys in the comments)
extern const QString KPLDocPreferredPageWidthAttributeName;  // "KPLPreferredPageWidthAttribute"
extern const QString KPLDocPreferredPageHeightAttributeName; // "KPLPreferredPageHeightAttribute"
extern const QString KPLDoublePageAttributeName;             // "KPLDoublePageAttributeName"
extern const QString KPLRightFirstPageAttributeName;         // "KPLRightFirstPageAttributeName"
extern const QString KPLDocColumnsAttributeName;             // "KPLDocColumns"
extern const QString KPLDocColumnsDistanceAttributeName;     // "KPLDocColumnsDistance"
extern const QString KPLDocTopBorderAttributeName;
extern const QString KPLDocLeftBorderAttributeName;
extern const QString KPLDocRightBorderAttributeName;
extern const QString KPLDocBottomBorderAttributeName;
extern const QString KPLDisplayOverprintAttributeName;
extern const QString KPLGridGUIColorTypeAttributeName; // "KPLDocGridGUIColorTypeAttributeName"
extern const QString KPLGridRectWidthAttributeName;
extern const QString KPLGridRectHeightAttributeName;
extern const QString KPLGridHorSubRectsAttributeName; // "KPLGridHorSubRectAttributeName"
extern const QString KPLGridVerSubRectsAttributeName; // "KPLGridVerSubRectAttributeName"
extern const QString KPLDisplayGridAttributeName;
extern const QString KPLDisplayGridInFrontAttributeName;
extern const QString KPLSnapToGridAttributeName;
extern const QString KPLProtectHelplinesAttributeName;
extern const QString KPLDisplayFrameHelplinesAttributeName;
extern const QString KPLDisplayHelplinesAttributeName;
extern const QString KPLSnapToHelplinesAttributeName;
extern const QString KPLDisplayHelplinesInFrontAttributeName;
extern const QString KPLShowSmartGuidesAttributeName;    // "KPLShowSmartGuidesAttribute"
extern const QString KPLSmartGuidesOptionsAttributeName; // "KPLSmartGuidesOptionsAttribute"
extern const QString KPLHelplineGUIColorTypeAttributeName;
extern const QString KPLPageHelplinesGUIColorTypeAttributeName;
extern const QString KPLColumnHelplinesGUIColorTypeAttributeName;
extern const QString
    KPLSmartGuidesGUIColorTypeAttributeName; // "KPLSmartGuidesGUIColorTypeAttribute"
extern const QString KPLCatchRadiusAttributeName;
extern const QString KPLDocDomainIdentifierAttributeName;

// ---- Print settings that older archives kept as model attributes (each
// string is its own name); decoding moves them into the print info.
extern const QString KPLPrintMarksAttributeName;
extern const QString KPLMarksOutputMaskAttributeName;
extern const QString KPLMarksLineWidthAttributeName;
extern const QString KPLMarksOffsetAttributeName;
extern const QString KPLMarksLengthOfMarksAttributeName;
extern const QString KPLMarksBleedTopOffsetAttributeName;
extern const QString KPLMarksBleedBottomOffsetAttributeName;
extern const QString KPLMarksBleedLeftOffsetAttributeName;
extern const QString KPLMarksBleedRightOffsetAttributeName;
extern const QString KPLCoverMarksLineWidthAttributeName;
extern const QString KPLCoverMarksOffsetAttributeName;
extern const QString KPLCoverMarksLengthOfMarksAttributeName;
extern const QString KPLCoverMarksBleedTopOffsetAttributeName;
extern const QString KPLCoverMarksBleedBottomOffsetAttributeName;
extern const QString KPLCoverMarksBleedLeftOffsetAttributeName;
extern const QString KPLCoverMarksBleedRightOffsetAttributeName;
extern const QString KPLPrintCenteredAttributeName;

// ---- Document settings keys (the page sizes and the print settings are
// declared with the framework's defaults in VRNSorvinaCore.h)
extern const QString KPLDefaultDocPageNumber;      // "PageNumber"
extern const QString KPLDefaultDocDoublePages;     // "DoublePages"
extern const QString KPLDefaultDocRightFirstPage;  // "RightFirstPage"
extern const QString KPLDefaultDocColumns;         // "KPLDefaultDocColumns"
extern const QString KPLDefaultDocColumnsDistance; // "KPLDefaultDocColumnsDistance"
extern const QString KPLDefaultDocBorderTop;
extern const QString KPLDefaultDocBorderLeft;
extern const QString KPLDefaultDocBorderRight;
extern const QString KPLDefaultDocBorderBottom;
extern const QString KPLDefaultDocOverprintVis;
extern const QString KPLDefaultDocGridGUIColorType;
extern const QString KPLDefaultDocGridSizeWidth;
extern const QString KPLDefaultDocGridSizeHeight;
extern const QString KPLDefaultDocGridHorizontalSubRects;
extern const QString KPLDefaultDocGridVerticalSubRects;
extern const QString KPLDefaultDocGridVis; // "HelplineGridVisible"
extern const QString KPLDefaultDocGridDrawInFront;
extern const QString KPLDefaultDocGridSnap; // "SnapToHelplineGrid"
extern const QString KPLDefaultProtectHelplines;
extern const QString KPLDefaultDocFrameHelplineVis; // "FrameHelplineVisible"
extern const QString KPLDefaultDocHelplineVis;
extern const QString KPLDefaultDocHelplineSnap;
extern const QString KPLDefaultDocHelplineDrawInFront;
extern const QString KPLDefaultDocSmartGuidesVis;     // "SmartGuides"
extern const QString KPLDefaultDocSmartGuidesOptions; // "SmartGuidesOptions"
extern const QString KPLDefaultDocHelplineGUIColorType;
extern const QString KPLDefaultDocPageHelplineGUIColorType;
extern const QString KPLDefaultDocColumnHelplineGUIColorType;
extern const QString KPLDefaultDocSmartGuidesGUIColorType;
extern const QString KPLDefaultDocSnappingCatchRadius;
extern const QString KPLDefaultPrintInfoData; // "KPLDefaultPrintInfo"
extern const QString KPLDefaultDocHasCover;   // "KPLDefaultDocHasCover"
extern const QString KPLDefaultCoverPageNumber;
extern const QString KPLDefaultCoverDoublePages;

// ---- Search metadata keys
extern const QString KPLMetadataTitleKey;            // "kMDItemTitle"
extern const QString KPLMetadataAuthorsKey;          // "kMDItemAuthors"
extern const QString KPLMetadataCommentKey;          // "kMDItemComment"
extern const QString KPLMetadataCreationDateKey;     // "kMDItemContentCreationDate"
extern const QString KPLMetadataModificationDateKey; // "kMDItemContentModificationDate"
extern const QString KPLMetadataCreatorKey;          // "kMDItemCreator"

// Raised by creation without a known domain.
extern const QString KPLDocCannotCreateDocumentException; // "Cannot create document."
extern const QString KPLDocUnknownDomainException;        // "Unknown document domain"

// Errors of creation (in VRNSorvinaCoreErrorDomain): a document setting
// that cannot be used; the description names the setting and its value.
inline constexpr qint64 KPLDocInvalidDocumentSettingError = 1100;
// The domain gave a page count that is no page count.
inline constexpr qint64 KPLDocInvalidPageCountError = 1101;

// The limits of a new document: a page count of 1 to this.
inline constexpr quint64 KPLDocMaximumPageCount = 9999;

// What the model root tells its owners, controller owners and delegates (the
// document controller) about its page sequences.
class KPLDocChangeReceiver
{
public:
    virtual ~KPLDocChangeReceiver() = default;
    virtual void documentModelWillStartPageTransaction(KPLObject * /*model*/,
                                                       KPLObject * /*pageLayoutManager*/)
    {
    }
    virtual void documentModelNeedsReimposing(KPLObject * /*model*/,
                                              KPLObject * /*pageLayoutManager*/)
    {
    }
};

// The root of a document's model and the only root object of the document
// archive. It holds, as named links, the page sequences (layout, master and
// optional cover pages), the content-type registry, the layer manager, the
// style-manager registry and a collections list; as attributes the document
// settings and the domain identifier; and as plain fields the print
// settings, the search metadata, the spell checker's ignored words and tag,
// and a weak link to its document.
//
// Created for a document domain (createForDocumentDomain) with a page count
// and a page format, from explicit attributes or from a settings dictionary.
// The page sequences are built by the page layout managers; until those are
// present the model keeps the page counts the domain allowed and the page
// format (initialLayoutPageCount, initialMasterPageCount,
// initialCoverPageCount, initialPageFormat) for them, and its page-sequence
// links stay empty.
//
// Ownership: owned by its document (VRNDocument); the link back is weak. The
// metadata dictionary is read and written under its own lock (it is read
// while the document saves); everything else runs on the main thread.
class KPLDoc : public KPLData,
               public KPLDocumentModelRoot,
               public KPLPageLayoutManagerDelegate,
               public VRNFinishDecoding
{
    PLATFORM_OBJECT(KPLDoc, KPLData)

    KPLDoc();
    ~KPLDoc() override;

    // ---- Creation
    // Throws KPLDocCannotCreateDocumentException without a domain or for an
    // unregistered one. Null with the error when the style managers cannot
    // be set up, the domain gives no usable page count or refuses the model
    // (the domain's error is presented first).
    static std::shared_ptr<KPLDoc>
    createForDocumentDomain(const QString &domainIdentifier, quint64 pageCount,
                            const std::shared_ptr<KPLPageFormat> &pageFormat,
                            const QVariantMap &attributes, platform::Error *error);
    // From a settings dictionary. A setting of the wrong type, a page count
    // outside 1..KPLDocMaximumPageCount, a page size that is not positive
    // and finite, or print settings that cannot be read fail with
    // KPLDocInvalidDocumentSettingError naming the setting and its value;
    // nothing is made then.
    static std::shared_ptr<KPLDoc> createForDocumentDomain(const QString &domainIdentifier,
                                                           const QVariantMap &settings,
                                                           platform::Error *error);
    // The attributes a settings dictionary gives (after checking it), the
    // page count and the page size; false with the error naming a bad value.
    static bool attributesFromDocumentSettings(const QVariantMap &settings, QVariantMap *attributes,
                                               quint64 *pageCount, platform::Size *pageSize,
                                               platform::Error *error);

    // ---- Document
    platform::ObjectPtr baseDocument() const override { return m_baseDocument.lock(); }
    VRNSorvinaDocument *sorvinaDocument() const;
    // Detaches the model's archived objects from the old document and
    // attaches them to the new one (not owned).
    void setBaseDocument(const platform::ObjectPtr &document);
    // While the model's objects leave its document together (the document
    // closes or reads its file again), not one by one.
    bool isLeavingItsDocument() const { return m_leavingDocument; }
    // This model root while it is attached, else null.
    std::shared_ptr<KPLDoc> document() const;

    // The domain identifier attribute; without it the default domain's.
    QString documentDomainIdentifier() const;
    // An unregistered identifier throws KPLDocUnknownDomainException.
    void setDocumentDomainIdentifier(const QString &identifier);

    // ---- Attributes, observable under "attributes"
    QVariantMap documentAttributes() const { return attributes(); }
    void setDocumentAttributes(const QVariantMap &attributes);
    // {top, left, bottom, right} from the border attributes.
    struct BorderInsets
    {
        double top = 0, left = 0, bottom = 0, right = 0;
    };
    BorderInsets borderInsets() const;

    // ---- Print settings
    platform::PrintInfo printInfo() const { return m_printInfo; }
    void setPrintInfo(const platform::PrintInfo &printInfo);
    VRNPrintMarksInfo printMarks() const { return VRNPrintMarksInfo(m_printInfo); }

    // ---- Search metadata (under the dictionary's lock)
    QVariantMap documentMetadataAttributes() const;
    void setDocumentMetadataAttributes(const QVariantMap &attributes);
    QString metadataTitle() const;
    void setMetadataTitle(const QString &title);
    QString metadataAuthor() const;
    void setMetadataAuthor(const QString &author);
    QString metadataComment() const;
    void setMetadataComment(const QString &comment);
    QDateTime metadataCreationDate() const;
    QDateTime metadataModificationDate() const;

    // ---- Spell checking
    QStringList ignoredWords() const { return m_ignoredWords; }
    void setIgnoredWords(const QStringList &words) { m_ignoredWords = words; }
    qint64 documentTag() const { return m_documentTag; }

    // ---- Named links
    KPLObjectPtr layoutPageManager() const;
    void setLayoutPageManager(const KPLObjectPtr &manager);
    KPLObjectPtr masterPageManager() const;
    void setMasterPageManager(const KPLObjectPtr &manager);
    KPLObjectPtr coverPageManager() const;
    // Null unlinks the cover.
    void setCoverPageManager(const KPLObjectPtr &manager);
    bool hasCover() const { return coverPageManager() != nullptr; }
    std::shared_ptr<KPLLayerManager> layerManager() const;
    void setLayerManager(const std::shared_ptr<KPLLayerManager> &manager);
    std::shared_ptr<KPLContentTypeRegistry> contentTypeRegistry() const;
    void setContentTypeRegistry(const std::shared_ptr<KPLContentTypeRegistry> &registry);
    // The content type registered under the identifier, or null.
    KPLContentTypePtr contentTypeForKey(const QString &typeIdentifier) const;
    // The registered types whose handler implements the interface.
    template <typename Protocol> QList<KPLContentTypePtr> contentTypesConformingTo() const
    {
        QList<KPLContentTypePtr> types;
        for (const KPLContentTypePtr &type : registeredContentTypes())
            if (dynamic_cast<Protocol *>(type->contentTypeHandler()))
                types.append(type);
        return types;
    }
    QList<KPLContentTypePtr> registeredContentTypes() const;
    std::shared_ptr<KPLStyleManagerRegistry> styleManagerRegistry() const;
    // Null throws KPLOBJInvalArgException.
    void setStyleManagerRegistry(const std::shared_ptr<KPLStyleManagerRegistry> &registry);
    KPLObjectPtr collections() const;
    // The run-time keeper of the document's layers across the page
    // sequences (never archived; made on first use).
    std::shared_ptr<KPLDocumentLayerManager> documentLayerManager() const;

    // The page counts the domain allowed when the model was created, for the
    // page sequences.
    quint64 initialLayoutPageCount() const { return m_initialLayoutPageCount; }
    quint64 initialMasterPageCount() const { return m_initialMasterPageCount; }
    quint64 initialCoverPageCount() const { return m_initialCoverPageCount; }
    std::shared_ptr<KPLPageFormat> initialPageFormat() const { return m_initialPageFormat; }

    // ---- Style managers
    void registerStyleManager(const std::shared_ptr<KPLGenericStyleManager> &manager,
                              const QString &className);
    void unregisterStyleManagerForUsedClass(const QString &className);
    std::shared_ptr<KPLGenericStyleManager>
    styleManagerForUsedClass(const QString &className) const;
    std::shared_ptr<KPLColorManager> colorManager() const;
    std::shared_ptr<KPLTextStyleManager> textStyleManager() const;
    std::shared_ptr<KPLTextParagraphStyleManager> textParagraphStyleManager() const;
    std::shared_ptr<KPLShadowStyleManager> shadowStyleManager() const;
    std::shared_ptr<KPLFillStyleManager> fillStyleManager() const;
    std::shared_ptr<KPLLineStyleManager> lineStyleManager() const;
    std::shared_ptr<KPLFrameStyleManager> frameStyleManager() const;
    std::shared_ptr<KPLTextReplacementStyleManager> textReplacementStyleManager() const;
    std::shared_ptr<KPLWordBookManager> wordBookManager() const;
    std::shared_ptr<KPLNumberingStyleManager> numberingStyleManager() const;

    // ---- Default styles and print defaults (KPLDoc.DefaultStyles.cpp)
    // The file "DefaultStyles.data" in the user's "Sorvina" support folder.
    static QString defaultStylesPath(platform::Error *error);
    // Reads the file into the application-wide default managers. A missing
    // file changes nothing and succeeds; a damaged one fails with the error
    // and changes nothing.
    static bool loadDefaultStyles(platform::Error *error);
    // Writes the application-wide default managers to the file (atomically);
    // nothing to write succeeds without writing.
    static bool saveDefaultStyles(platform::Error *error);
    // Gives this model its style managers: fresh copies of the defaults,
    // made by an archive round trip in memory (no file is touched).
    bool setupStyleManagers(platform::Error *error);
    static void applyDefaultsToPrintInfo(platform::PrintInfo &printInfo);
    static QVariantList defaultPrintInfoLineTokenArray();

    // ---- Page sequences (the model root is their delegate)
    void pageLayoutManagerWillStartPageTransaction(KPLObject *manager) override;
    // Reads the manager's page-structure edit flags: 1 a page transaction
    // took place, 2 page formats changed; each asks for reimposing.
    void pageLayoutManagerDidChange(KPLObject *manager) override;
    void pageLayoutManagerDidAbortPageTransaction(KPLObject *) override {}
    void pageLayoutManagerDidEndPageTransaction(KPLObject *) override {}

    // ---- Archiving and copying (KPLDoc.Coding.cpp)
    // After the object's keys: "_ignoredWords", "_documentMetadataAttributes"
    // and "_printInfo" (its dictionary). Keyed coders only.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    // Reads those keys, brings older archives up to date (print settings
    // kept as attributes, missing preferred page size, smart-guide settings,
    // print info line, frame style manager), makes the model root the
    // delegate of its page sequences again and tells a document unarchiver
    // that it is the decoded model.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Copies every older print attribute the model holds into the print
    // info under its present key; the centring keys always (NO without the
    // attribute). The attributes stay.
    void transferAttributesToPrintInfo();
    // The generic copy; the copy also takes the print info unless the
    // specification shares objects (1 and 4).
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

    // ---- Checks of a decoded model (KPLDoc.Validation.cpp)
    // Run by the document unarchiver once the whole archive is decoded
    // (checks made while decoding could not see the finished model): fails
    // the archive with what validatePageStructure finds.
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override;
    // What is wrong with the page structure, in a sentence that names it,
    // or an empty string: a spread whose layer containers do not match the
    // document's layers one by one (an item on a layer index the document
    // does not have), or a master page that names a master of its own (a
    // master of a master, or a page based on its own spread). Such master
    // links are cut, because the model is to be rejected: that way it holds
    // no cycle of owning links and is freed. Linear in the number of
    // spreads, pages and layer containers.
    QString validatePageStructure();

    // ---- Merging objects of another document, not undoable (KPLDoc.Merge.cpp)
    // The managed styles found below the object (and in the texts it holds)
    // become the document's: a matching style of the document replaces each
    // in its owners, or it is added to its manager.
    void mergeStylesFromObject(const platform::ObjectPtr &object);
    void mergeStylesFromTextObject(const platform::ObjectPtr &text);
    // What merges the styles a text uses (installed by the text system); a
    // text holds no managed styles until then.
    using TextStyleCollector =
        std::function<QList<platform::ObjectPtr>(const platform::ObjectPtr &text)>;
    static void setTextStyleCollector(TextStyleCollector collector);
    static QList<platform::ObjectPtr> stylesUsedByText(const platform::ObjectPtr &text,
                                                       bool *isText);

    QString defaultModelChangeNotificationName() const override;
    QSet<QString> observableKeyPaths() const override;
    QString presentablePropertyNameForKey(const QString &key) const override;

private:
    bool initForDocumentDomain(const QString &domainIdentifier, quint64 pageCount,
                               const std::shared_ptr<KPLPageFormat> &pageFormat,
                               const QVariantMap &attributes, platform::Error *error);
    void registerContentTypes();
    // The master and layout page sequences of a new model.
    void createPageSequences(quint64 layoutPageCount);
    void createCoverSequence(quint64 pageCount, bool doublePages);
    void adoptPageSequence(const KPLObjectPtr &manager);
    void announceToReceivers(const std::function<void(KPLDocChangeReceiver &)> &send);
    QVariant metadataValue(const QString &key) const;
    void setMetadataValue(const QString &key, const QVariant &value);
    void mergeStyleWithOwner(const platform::ObjectPtr &style, const KPLObjectPtr &owner);
    static qint64 takeDocumentTag();

    std::weak_ptr<platform::Object> m_baseDocument;
    // Attached to a document (also while that document is being destroyed).
    bool m_attached = false;
    bool m_leavingDocument = false;
    QStringList m_ignoredWords;
    platform::PrintInfo m_printInfo;
    bool m_hasPrintInfo = false;
    qint64 m_documentTag = 0;
    mutable std::mutex m_metadataLock;
    QVariantMap m_metadata;
    quint64 m_initialLayoutPageCount = 0;
    quint64 m_initialMasterPageCount = 0;
    quint64 m_initialCoverPageCount = 0;
    std::shared_ptr<KPLPageFormat> m_initialPageFormat;
    mutable std::shared_ptr<KPLDocumentLayerManager> m_documentLayerManager;
};

using KPLDocPtr = std::shared_ptr<KPLDoc>;
