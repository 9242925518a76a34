#pragma once

#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"

#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"

#include "Runtime/IndexSet.h"
#include "Text/AttributedString.h"
#include "Text/TextAttributes.h"

class KPLFrameRepresentation;
class VRNLayoutManager;
class VRNTextStorage;

// The attributes in which the handler keeps its state.
extern const QString KPLTextFrameTextAttribute;                // "TH:Text" (content)
extern const QString KPLTextFrameFractionAttribute;            // "TH:Fraction" (content)
extern const QString KPLTextFrameBlendModeAttribute;           // "TH:BlendMode" (content)
extern const QString KPLTextFrameHyphenationFactorAttribute;   // "TH:hyphenationFactor" (pipe)
extern const QString KPLTextFrameTextCellRectAttribute;        // "TH:textCellRect" (table)
extern const QString KPLTextFrameBarWidthAttribute;            // "TH:barWidth" (table)
extern const QString KPLTextFrameFlagsAttribute;               // "TH:flags" (table)
extern const QString KPLTextFrameLegacyLayoutManagerAttribute; // "TH:layoutManager" (pipe)

// Bits of "TH:flags".
enum : quint64 {
    // Resizing adds or removes columns, which keep their width.
    KPLTextFrameFixedColumnWidth = 1,
    // The text ignores the text wrap of other frames.
    KPLTextFrameDoNotFlowAround = 2,
};

// Cell types of a text frame's table.
enum : quint64 {
    KPLTextFrameBarCell = 1,
    KPLTextFrameTextCell = 2,
};

// Import option keys read by the handler.
// The import options (defined with the content import operation).
extern const QString kKPLImportOptionEncoding;       // "kVRNImportOptionEncoding"
extern const QString kKPLImportOptionIgnoreRichText; // "kVRNImportOptionIgnoreRichText"

// The handler of text contents (KPLTextContentType): a text frame's content
// representation is a table of one row in which text cells (one
// KPLTextContainerRepresentation each, a column of the text) and bar cells
// (the gutters, of fixed width) alternate. The text of the content is one
// VRNTextStorage under "TH:Text"; all frames of a pipe show it, the text
// flowing through their columns in pipe order.
//
// The handler has no state: everything lives in the attributes above (of
// the content, the table or the pipe). It is also the pipeable protocol of
// text (cut, split and merge move characters between the pipes' storages)
// and the flowable protocol (each column rebuilds its flow-around areas).
class KPLTextFrameTypeHandler : public KPLCoreTableFrameTypeHandler,
                                public KPLPipeableContentTypeProtocol,
                                public KPLFlowableContentTypeProtocol
{
    PLATFORM_OBJECT(KPLTextFrameTypeHandler, KPLCoreTableFrameTypeHandler)

    KPLTextFrameTypeHandler() = default;

    static KPLTextFrameTypeHandler *sharedHandler();

    // ---- The content and its text
    std::shared_ptr<VRNTextStorage> textStorageOfContent(const KPLContent *content) const;
    // Nothing for the current storage; the old one loses its owner, the new
    // one (null removes it) gets the content as owner, and the content's
    // owners are told.
    void setTextStorage(const std::shared_ptr<VRNTextStorage> &storage, KPLContent *content);
    // The old storage's layout managers move to the new one.
    void replaceStorageOfContent(KPLContent *content,
                                 const std::shared_ptr<VRNTextStorage> &storage);
    QString localeIdentifierOfContent(const KPLContent *content) const;
    void setLocaleIdentifier(const QString &identifier, KPLContent *content);
    float hyphenationFactorOfContentPipe(const KPLContentPipe &pipe) const;
    void setHyphenationFactor(float factor, KPLContentPipe &pipe);
    QVariant textFractionOfContent(const KPLContent *content) const;
    void setTextFraction(const QVariant &fraction, KPLContent *content);
    // Absent: stores and answers -1 (no blend mode).
    QVariant blendModeOfContent(KPLContent *content) const;
    void setBlendMode(const QVariant &mode, KPLContent *content);
    void initContent(KPLContent *content);

    // ---- The table
    platform::Rect textCellRectOfContentRepresentation(const KPLRepresentation &table) const;
    void setTextCellRect(const platform::Rect &rect, KPLRepresentation &table);
    double barWidthOfContentRepresentation(const KPLRepresentation &table) const;
    void setBarWidth(double width, KPLContentRepresentation &table);
    quint64 flagsOfTextContentRepresentation(const KPLRepresentation &table) const;
    void setFlags(quint64 flags, KPLRepresentation &table);
    platform::Rect insetOfContentRepresentation(const KPLRepresentation &table) const
    {
        return insetOfTableRepresentation(table);
    }
    void setInsetOfContentRepresentation(const platform::Rect &inset, KPLRepresentation &table);
    qint64 tableColumnsPerTextColumnOfContentRepresentation(const KPLRepresentation &) const
    {
        return 2;
    }
    // The text cells in the first row of the text cell rectangle.
    quint64 textColumnNumberOfContentRepresentation(const KPLRepresentation &table) const;
    // Appends or removes columns; a frame keeps at least one (0 counts as 1).
    void setTextColumnNumber(KPLContentRepresentation &table, quint64 count);

    // ---- Text containers
    static KPLTextContainerRepresentationPtr
    textContainerRepresentationOfCell(const KPLRepresentationPtr &cell);
    KPLTextContainerRepresentationPtr
    textContainerRepresentationAtRowIndex(const KPLRepresentation &table, qint64 row,
                                          qint64 column) const;
    KPLCoreTableFrameTypeHandler_CellEnumerator
    textCellEnumeratorForContentRepresentation(const KPLRepresentationPtr &table, quint64 cellType);
    // In text flow order: row by row, left to right.
    static QList<KPLTextContainerRepresentationPtr>
    textContainerRepresentationsOfContentRepresentation(const KPLRepresentation &table);
    static QList<KPLTextContainerRepresentationPtr>
    textContainerRepresentationsOfContentRepresentations(
        const QList<KPLContentRepresentationPtr> &tables);
    static QList<KPLTextContainerRepresentationPtr>
    textContainerRepresentationsOfContentPipe(const KPLContentPipe &pipe);
    static platform::IndexSet
    indexesOfTextContainerRepresentations(const QList<KPLTextContainerRepresentationPtr> &list,
                                          const KPLContentPipe &pipe);

    // ---- Cells and column widths
    // Whether every text cell has the size of the last one (given out).
    bool contentRepresentationHasIdenticalTextCellSizes(const KPLRepresentation &table,
                                                        platform::Size *size) const;
    void setTextCellSizes(KPLContentRepresentation &table, const platform::Size &size);
    // Every text cell without a container gets one of its size.
    void fixTextCellContent(KPLContentRepresentation &table);
    double textColAppendWidth(const KPLRepresentation &table) const;
    void appendTextColumnsToFitInWidth(KPLContentRepresentation &table, double width);
    void appendTextColumns(qint64 count, KPLContentRepresentation &table, double textCellWidth);
    void removeTextColumns(qint64 count, KPLContentRepresentation &table);
    void adjustTextColumnCountForNewTableSize(KPLContentRepresentation &table,
                                              const platform::Size &size);
    void willRemoveTableCellRepresentation(KPLTableCellRepresentation *,
                                           KPLTableRowRepresentation *, qint64,
                                           KPLRepresentation *) override
    {
    }

    // ---- Content type handler
    void initTableContentRepresentation(KPLContentRepresentation &table,
                                        const std::shared_ptr<KPLContent> &content,
                                        const platform::Rect &bounds, qint64 rows,
                                        qint64 columns) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;
    void setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                            KPLContentRepresentation *representation) override;
    void processEditingForContentRepresentation(KPLContentRepresentation *table) override;
    void processEditingOfSuperRepresentation(KPLRepresentation *shape,
                                             KPLContentRepresentation *table) override;
    void displayWillBegin(quint64 flags, int phase, KPXAbstractView *view,
                          KPLContentRepresentation *table) override;
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view, KPLContentRepresentation *table) override;
    void hasBeenAddedToObject(KPLObject *object) override;
    bool isContentValid(KPLContent *) override { return true; }
    bool isContentEmpty(KPLContent *content) override;
    bool allowsEditingOfContentRepresentation(KPLContentRepresentation *) override { return false; }
    void kplContentHasBeenAddedToDocumentModel(KPLContent *content, KPLObject *model) override;
    void kplContentWillBeRemovedFromDocumentModel(KPLContent *content, KPLObject *model) override;
    void contentHasBeenInitedWithCoder(KPLContent *content,
                                       platform::KeyedUnarchiver &coder) override;
    void contentHasBeenCopied(KPLContent *original, QORCopySpec copySpec,
                              KPLContent *copy) override;
    QString pasteActionName() const override;
    QString importActionName() const override;
    // The names of the text settings of a frame's content representation
    // (columns, gutter, hyphenation, language), as the undo step of a change
    // shows them.
    QString presentableContentRepresentationPropertyNameForKey(const QString &key) const override;

    // ---- Document-wide lists
    static QList<std::shared_ptr<VRNTextStorage>> textStoragesOfDocument(const KPLObject &model);
    static QList<std::shared_ptr<VRNLayoutManager>>
    layoutManagersOfDocument(const KPLObject &model);

    // ---- Layout of a pipe's text without a document view (output, tools):
    // a layout manager attached to the pipe's storage whose containers are
    // those of the pipe's text container representations, in pipe order,
    // with the pipe's hyphenation factor. Null without a storage.
    static std::shared_ptr<VRNLayoutManager> makeLayoutManagerForContentPipe(KPLContentPipe &pipe);
    // The same with a layout manager of the caller's (one without
    // containers); false without a storage.
    static bool attachLayoutManagerToContentPipe(const std::shared_ptr<VRNLayoutManager> &manager,
                                                 KPLContentPipe &pipe);

    // ---- Exchange
    QStringList supportedUTIsForImport() const override;
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent, KPLContent *content,
                                    platform::Error *error) override;
    void contentReadDataAtURL(KPLContent *content, const QUrl &url,
                              const QVariantMap &importOptions,
                              const ReadCompletion &completion) override;
    // Rich: the user's font and 12 tab stops; plain: the fixed-pitch font.
    static platform::AttributeDictionary defaultTextAttributes(bool rich);
    QStringList readableTypesForPasteboard(const platform::Pasteboard &) const override;
    QStringList writableTypesForPasteboard(const platform::Pasteboard &,
                                           KPLContent *content) const override;
    QVariant pasteboardPropertyListForType(const QString &type, KPLContent *content) const override;
    bool undoableMergeOfContent(KPLContent *content, KPLObject *targetDocumentModel,
                                QSet<const platform::Object *> &processed,
                                platform::Error *error) override;

    // ---- Piping
    KPLContentFlowState
    flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) override;
    unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) override;
    void setTypeDependentValuesToContentPipe(KPLContentPipe *) override {}
    std::shared_ptr<KPLContentPipe> mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                                     const std::shared_ptr<KPLContentPipe> &second,
                                                     qint64 *contentCutIndex,
                                                     platform::Error *error) override;
    bool splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe, qint64 contentIndex,
                          std::shared_ptr<KPLContentPipe> *leftPipe,
                          std::shared_ptr<KPLContentPipe> *rightPipe, unsigned preferredContentPart,
                          platform::Error *error) override;
    qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                       unsigned cutMode) override;
    // The character index at which the frame's text begins (cut mode 1) or
    // ends (0) in the layout manager.
    static qint64 contentCutIndexForContentRepresentation(const KPLRepresentation &table,
                                                          VRNLayoutManager &layoutManager,
                                                          unsigned cutMode);
    void contentPipeHasBeenInitedWithCoder(KPLContentPipe *pipe,
                                           platform::KeyedUnarchiver &coder) override;
    void willRemovePipedContentRepresentations(KPLContentPipe *pipe,
                                               const QList<qint64> &indexes) override;
    void didInsertPipedContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
        KPLContentPipe *pipe, const QList<qint64> &indexes) override;

    // ---- Text flow
    bool hasFlowableContent(KPLShapeRepresentation *shape) override;
    void updateContentFlowOfShapeRepresentation(
        KPLShapeRepresentation *shape, const QList<KPLShapeRepresentation *> &flowAround,
        const QList<KPLShapeRepresentation *> &invalidFlowAround) override;

private:
    void announceColumnChange(KPLContentRepresentation &table, const QStringList &keys, bool did);
};
