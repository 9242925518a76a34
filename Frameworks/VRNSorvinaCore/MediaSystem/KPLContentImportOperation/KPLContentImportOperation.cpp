/*
 * Runs one import, from a file, a pasteboard, raw data or a ready content, and settles its outcome
 * once. A factory stores the source, main() turns it into a KPLContent through the document's
 * content types, setResult() records the content or error, and complete() decides the final error
 * and queues the matching block on the main queue. Cancelling through the progress can also end in
 * complete(), so an operation that never ran still reports. The lock guards the options, results,
 * blocks and flags, and is released before a block or cancellation handler can run.
 */
#include "KPLContentImportOperation.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNSorvinaCore.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Exception.h"
#include "Runtime/FileReadError.h"

// The string values begin with kVRN, not kKPL, so a literal spelled like the constant does not
// match the key.
const QString kKPLImportOptionAdjustRule = QStringLiteral("kVRNImportOptionAdjustRule");
const QString kKPLImportOptionEncoding = QStringLiteral("kVRNImportOptionEncoding");
const QString kKPLImportOptionIgnoreRichText = QStringLiteral("kVRNImportOptionIgnoreRichText");

namespace {

constexpr qint64 CancelledImportError = KPLContentImportOperation::CancelledError;

platform::Error unreadableSourceError()
{
    return platform::corruptFileError(
        QStringLiteral("The content cannot be imported: no content type reads it."));
}

// A content of the type holding the data; null with the handler's reason
// when the handler cannot read it (PDF data is read once here, as placing a
// file reads it).
std::shared_ptr<KPLContent> contentWithData(const std::shared_ptr<KPLContentType> &type,
                                            const QVariant &data, const QString &dataType,
                                            const QUrl &sourceURL, platform::Error *error)
{
    auto content = KPLContent::contentOfContentType(type);
    platform::Error setError;
    // Data that was accepted but leaves the content invalid also counts as a failure. If no reason
    // was given for it, complete() supplies the unreadable-source error.
    if (!content->setContentData(data, dataType, sourceURL, &setError) || !content->isValid()) {
        platform::setError(error, setError);
        return nullptr;
    }
    return content;
}

} // namespace

KPLContentImportOperation::KPLContentImportOperation(const std::shared_ptr<KPLDoc> &documentModel)
    : m_documentModel(documentModel), m_progress(platform::create<QORProgress>(-1))
{
}

QORProgressPtr KPLContentImportOperation::progress()
{
    {
        // The handler is connected on the first request and not in the constructor, where
        // weak_from_this() would still be empty. The flag keeps later requests from connecting it
        // again.
        std::lock_guard guard(m_lock);
        if (m_progressConnected)
            return m_progress;
        m_progressConnected = true;
    }
    // Outside the lock: on a progress cancelled already the handler runs at
    // once.
    const std::weak_ptr<platform::Operation> weakSelf = weak_from_this();
    // The operation owns the progress, so a strong pointer in the handler would form a cycle and
    // keep both alive.
    m_progress->setCancellationHandler([weakSelf] {
        if (const auto self = std::static_pointer_cast<KPLContentImportOperation>(weakSelf.lock()))
            self->cancelImport();
    });
    return m_progress;
}

void KPLContentImportOperation::cancelImport()
{
    // main() does not check for cancellation: an import under way reads to its end, and complete()
    // then reports the cancellation in place of the content.
    cancel();
    // One that never ran finishes without a word from main(): its caller
    // learns of the cancellation here.
    if (!isExecuting() && !isFinished())
        complete();
}

std::shared_ptr<KPLContentImportOperation>
KPLContentImportOperation::withFileURL(const QUrl &url, const std::shared_ptr<KPLDoc> &model)
{
    PLATFORM_ASSERT(!url.isEmpty(),
                    QStringLiteral("Invalid parameter not satisfying: aURL != nil"));
    // The operation must be owned by a shared_ptr, because progress() and complete() take pointers
    // to it from itself.
    auto operation = std::make_shared<KPLContentImportOperation>(model);
    operation->m_importType = FileURL;
    operation->m_url = url;
    return operation;
}

std::shared_ptr<KPLContentImportOperation>
KPLContentImportOperation::withPasteboard(const platform::Pasteboard &pasteboard,
                                          const std::shared_ptr<KPLDoc> &model)
{
    auto operation = std::make_shared<KPLContentImportOperation>(model);
    operation->m_importType = PasteboardItem;
    // The data of every type is fetched at creation, so main() works from this snapshot and not
    // from the pasteboard. The type list is kept beside the map because importFromPasteboard()
    // goes by its order.
    operation->m_pasteboardTypes = pasteboard.types();
    for (const QString &type : operation->m_pasteboardTypes)
        operation->m_pasteboardData.insert(type, pasteboard.dataForType(type));
    return operation;
}

std::shared_ptr<KPLContentImportOperation>
KPLContentImportOperation::withData(const QByteArray &data, const QString &dataUTI,
                                    const QUrl &sourceURL, const std::shared_ptr<KPLDoc> &model)
{
    auto operation = std::make_shared<KPLContentImportOperation>(model);
    operation->m_importType = Data;
    operation->m_sourceData = data;
    operation->m_sourceDataUTI = dataUTI;
    operation->m_url = sourceURL;
    return operation;
}

std::shared_ptr<KPLContentImportOperation>
KPLContentImportOperation::withContent(const std::shared_ptr<KPLContent> &content,
                                       const std::shared_ptr<KPLDoc> &model)
{
    auto operation = std::make_shared<KPLContentImportOperation>(model);
    operation->m_importType = Content;
    operation->m_sourceContent = content;
    return operation;
}

QVariantMap KPLContentImportOperation::importOptions() const
{
    std::lock_guard guard(m_lock);
    return m_importOptions;
}

void KPLContentImportOperation::setImportOptions(const QVariantMap &options)
{
    std::lock_guard guard(m_lock);
    m_importOptions = options;
}

std::shared_ptr<KPLDoc> KPLContentImportOperation::documentModel() const
{
    // The model is held weakly, so an import does not keep a document open. Once it is gone this
    // is null, registry() is null too, and imports that need a content type fail.
    return m_documentModel.lock();
}

std::shared_ptr<KPLContent> KPLContentImportOperation::importedContent() const
{
    std::lock_guard guard(m_lock);
    return m_importedContent;
}

platform::Error KPLContentImportOperation::importError() const
{
    std::lock_guard guard(m_lock);
    return m_importError;
}

void KPLContentImportOperation::setCompletionBlockWithSuccess(Success success, Failure failure)
{
    // Set the blocks before the operation can complete: complete() copies them once, and blocks
    // set later are not called.
    std::lock_guard guard(m_lock);
    m_success = std::move(success);
    m_failure = std::move(failure);
}

std::shared_ptr<KPLContentTypeRegistry> KPLContentImportOperation::registry() const
{
    const auto model = documentModel();
    return model ? model->contentTypeRegistry() : nullptr;
}

void KPLContentImportOperation::setResult(const std::shared_ptr<KPLContent> &content,
                                          const platform::Error &error)
{
    std::lock_guard guard(m_lock);
    // The first result stands and later ones are ignored. An error is stored only when there is no
    // content, so content that arrives with an error still counts as a success.
    if (m_hasResult)
        return;
    m_hasResult = true;
    m_importedContent = content;
    if (!content)
        m_importError = error;
}

void KPLContentImportOperation::main()
{
    m_progress->setTotalUnitCount(1);
    m_progress->setCompletedUnitCount(0);
    platform::Error error;
    std::shared_ptr<KPLContent> content;
    switch (m_importType) {
    case FileURL:
        content = importFromURL(m_url, &error);
        break;
    case PasteboardItem:
        content = importFromPasteboard(&error);
        break;
    case Data:
        content = importData(m_sourceData, m_sourceDataUTI, m_url, &error);
        break;
    case Content:
        content = m_sourceContent;
        break;
    // Leaves both content and error null, which complete() turns into the unreadable-source error.
    case None:
        break;
    }
    // The result must be stored first, as complete() reads it to choose between success and
    // failure.
    setResult(content, error);
    complete();
}

std::shared_ptr<KPLContent> KPLContentImportOperation::importFromURL(const QUrl &url,
                                                                     platform::Error *error)
{
    const auto types = registry();
    platform::Error typeError;
    const auto type = types ? types->contentTypeForURL(url, &typeError) : nullptr;
    if (!type) {
        *error = unreadableSourceError();
        return nullptr;
    }
    auto content = KPLContent::contentOfContentType(type);
    KPLContentTypeHandler *handler = content->contentTypeHandler();
    if (!handler) {
        *error = unreadableSourceError();
        return nullptr;
    }
    bool success = false;
    // The handler has to call back before it returns: the lambda refers to locals of this call,
    // and success is read straight afterwards. Without a callback success stays false and the
    // import fails.
    handler->contentReadDataAtURL(content.get(), url, importOptions(),
                                  [&](bool done, const platform::Error &failure) {
                                      success = done;
                                      if (!done)
                                          *error = failure;
                                  });
    return success ? content : nullptr;
}

std::shared_ptr<KPLContent> KPLContentImportOperation::importFromPasteboard(platform::Error *error)
{
    if (m_pasteboardData.contains(KPLFileURLPasteboardType)) {
        const QUrl url(
            QString::fromUtf8(m_pasteboardData.value(KPLFileURLPasteboardType)).trimmed());
        // A local file is imported as a file and its result is final. Any other URL falls through
        // to the pasteboard's data.
        if (url.isLocalFile())
            return importFromURL(url, error);
    }
    const auto types = registry();
    if (!types) {
        *error = unreadableSourceError();
        return nullptr;
    }
    QList<std::shared_ptr<KPLContentType>> candidates = types->registeredContentTypes();
    if (m_pasteboardData.contains(platform::TypePDF))
        if (const auto pdf = types->contentTypeForUTI(platform::TypePDF)) {
            // Moves PDF to the front and keeps the rest in order: image, PDF, text becomes PDF,
            // image, text.
            candidates.removeAll(pdf);
            candidates.prepend(pdf);
        }
    // The order of content types outranks the order of pasteboard types. If the pasteboard offers
    // x then y, and the first candidate reads only y while the second reads x, the first candidate
    // wins with y.
    for (const auto &candidate : candidates) {
        const QStringList readable = candidate->supportedUTIsForImport();
        for (const QString &type : m_pasteboardTypes) {
            if (!readable.contains(type))
                continue;
            auto content =
                contentWithData(candidate, m_pasteboardData.value(type), type, {}, error);
            // The first match decides: when its data cannot be read the import fails with that
            // reason, and no further type or candidate is tried.
            if (!content)
                return nullptr;
            // Content from a partner application that can edit it again.
            const QVariant linkBackData = platform::LiveLink::linkBackDataFromPropertyList(
                m_pasteboardData.value(platform::LiveLinkPboardType));
            if (linkBackData.isValid())
                content->setLinkBackData(linkBackData);
            return content;
        }
    }
    *error = unreadableSourceError();
    return nullptr;
}

std::shared_ptr<KPLContent> KPLContentImportOperation::importData(const QByteArray &data,
                                                                  const QString &uti,
                                                                  const QUrl &sourceURL,
                                                                  platform::Error *error)
{
    const auto types = registry();
    const auto type = types ? types->contentTypeForUTI(uti) : nullptr;
    // The error is left null here; complete() fills in the unreadable-source error.
    if (!type)
        return nullptr;
    return contentWithData(type, data, uti, sourceURL, error);
}

void KPLContentImportOperation::complete()
{
    platform::Error error;
    std::shared_ptr<KPLContent> content;
    Success success;
    Failure failure;
    {
        std::lock_guard guard(m_lock);
        // Both main() and cancelImport() can get here; only the first caller sets the final error
        // and queues a block.
        if (m_completed)
            return;
        m_completed = true;
        // A cancellation wins over content that was already read, but an error recorded by the
        // import itself is kept.
        if (isCancelled() && m_importError.isNull())
            m_importError =
                platform::Error::withDescription(VRNSorvinaCoreErrorDomain, CancelledImportError,
                                                 QStringLiteral("The import was cancelled."));
        // Comes after the cancellation check, so a cancelled import without content is reported as
        // cancelled and not as unreadable.
        if (m_importError.isNull() && !m_importedContent)
            m_importError = unreadableSourceError();
        error = m_importError;
        content = error.isNull() ? m_importedContent : nullptr;
        success = m_success;
        failure = m_failure;
    }
    // A total that is still negative means main() never ran; setting it to 1 lets the progress end
    // at 1 of 1 here too.
    if (m_progress->totalUnitCount() < 0)
        m_progress->setTotalUnitCount(1);
    m_progress->setCompletedUnitCount(1);
    // Without blocks nothing is queued; the outcome can still be read through importedContent()
    // and importError().
    if (!success && !failure)
        return;
    // The model is touched on the main thread only.
    const auto self = std::static_pointer_cast<KPLContentImportOperation>(shared_from_this());
    // The block holds copies of the outcome and a strong pointer, so the operation lives until its
    // caller has been told. It runs without the lock, so a success or failure block may call the
    // operation's accessors.
    platform::OperationQueue::mainQueue().addOperation(
        platform::Operation::withBlock([self, error, content, success, failure] {
            if (!error.isNull()) {
                if (failure)
                    failure(*self, error);
            } else if (success) {
                success(*self, content);
            }
        }));
}
