#pragma once

// Content type handlers for the tests of the document model: a pipeable and
// flowable handler of plain strings (standing in for text) and a handler of
// bitmap images that is neither (standing in for placed images). Both are
// real handlers: they import data, report validity, draw and survive
// archiving and copying.

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"

#include "Graphics/Color.h"

#include <QImage>
#include <QSet>

#include <functional>

class KPLContentTypeRegistry;

namespace coretests {

extern const QString TestStringContentType; // "org.vrn.test.string-content"
extern const QString TestImageContentType;  // "org.vrn.test.image-content"
// The attributes in which the contents keep their data.
extern const QString TestStringAttribute; // "TS:String"
extern const QString TestImageAttribute;  // "TI:PNG"

// Strings: imports plain text (a QString); valid with a string, empty with
// an empty one. Content operations: "stringValue" and "setStringValue:".
// Laid out as lines of 12 pt: the content's bounds are 7 pt per character
// wide and 12 pt per line high. The flow records the frames given.
class TestStringContentTypeHandler : public KPLContentTypeHandler,
                                     public KPLPipeableContentTypeProtocol,
                                     public KPLFlowableContentTypeProtocol
{
    PLATFORM_OBJECT(TestStringContentTypeHandler, KPLContentTypeHandler)

    TestStringContentTypeHandler() = default;
    void init() override;

    static QString stringOfContent(const KPLContent *content);
    static void setStringOfContent(KPLContent *content, const QString &string);

    QStringList supportedUTIsForImport() const override;
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent, KPLContent *content,
                                    platform::Error *error) override;
    bool isContentValid(KPLContent *content) override;
    bool isContentEmpty(KPLContent *content) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;

    KPLContentFlowState
    flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) override;
    unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) override;
    qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                       unsigned cutMode) override;
    void setTypeDependentValuesToContentPipe(KPLContentPipe *) override {}
    // Appends the second string to the first and keeps the first pipe.
    std::shared_ptr<KPLContentPipe> mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                                     const std::shared_ptr<KPLContentPipe> &second,
                                                     qint64 *contentCutIndex,
                                                     platform::Error *error) override;
    // A character index beyond the string fails.
    bool splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe, qint64 contentIndex,
                          std::shared_ptr<KPLContentPipe> *leftPipe,
                          std::shared_ptr<KPLContentPipe> *rightPipe, unsigned preferredContentPart,
                          platform::Error *error) override;
    void contentPipeHasBeenInitedWithCoder(KPLContentPipe *, platform::KeyedUnarchiver &) override
    {
    }
    void willRemovePipedContentRepresentations(KPLContentPipe *pipe,
                                               const QList<qint64> &indexes) override;
    void didInsertPipedContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
        KPLContentPipe *pipe, const QList<qint64> &indexes) override;

    bool hasFlowableContent(KPLShapeRepresentation *shape) override;
    void updateContentFlowOfShapeRepresentation(
        KPLShapeRepresentation *shape, const QList<KPLShapeRepresentation *> &flowAround,
        const QList<KPLShapeRepresentation *> &invalidFlowAround) override;
    // The number of flow-around frames of the last flow update of a shape.
    QHash<const void *, qsizetype> lastFlowAroundCounts;
    // Every flow update in order: the shape, the frames it flowed around and
    // the changed flow-around frames it was given.
    struct FlowUpdate
    {
        const void *shape;
        QList<const void *> flowAround;
        QList<const void *> changed;
    };
    QList<FlowUpdate> flowUpdates;
    // Shapes whose string is set not to flow around others.
    QSet<const void *> notFlowingAround;
    // Runs after each flow update has been recorded.
    std::function<void(KPLShapeRepresentation *)> afterFlowUpdate;

    // What the content told the handler, one line a message.
    QStringList messages;
    void kplContentDidChange(KPLContent *content) override;
    void kplContentDidInsertSubRepresentation(KPLContent *, KPLRepresentation *,
                                              qint64 index) override;
};

// Bitmap images: imports PNG and JPEG data (a QByteArray); the content's
// bounds are the image's size in points at its resolution, its original
// size the same. Draws the image into the content's bounds.
class TestImageContentTypeHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(TestImageContentTypeHandler, KPLContentTypeHandler)

    TestImageContentTypeHandler() = default;

    QStringList supportedUTIsForImport() const override;
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool isContentValid(KPLContent *content) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;
    bool isOriginalContentSizeAvailable(KPLContent *content) override;
    platform::Size originalSizeForContentRepresentation(KPLContentRepresentation *) override;
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view, KPLContentRepresentation *representation) override;
};

// The two types, registered with a registry.
void registerTestContentTypes(KPLContentTypeRegistry &registry);
std::shared_ptr<KPLContentType> testStringType();
std::shared_ptr<KPLContentType> testImageType();
// New contents of the two types.
KPLContentPtr stringContent(const QString &string);
KPLContentPtr imageContent(const QImage &image);
// A PNG of one colour.
QByteArray solidPNG(int width, int height, const QColor &color);

} // namespace coretests
