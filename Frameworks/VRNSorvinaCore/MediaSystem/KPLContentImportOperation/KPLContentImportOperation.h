#pragma once

#include "AppKit/QORProcessingWindow/QORProgress.h"

#include "Foundation/Operation.h"
#include "Runtime/Error.h"

#include <QHash>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

class KPLContent;
class KPLDoc;
class KPLContentTypeRegistry;

namespace platform {
class Pasteboard;
}

// Import options (passed unchanged to the content type handler that reads
// a file; the caller applies the adjust rule afterwards).
extern const QString kKPLImportOptionAdjustRule;     // "kVRNImportOptionAdjustRule"
extern const QString kKPLImportOptionEncoding;       // "kVRNImportOptionEncoding"
extern const QString kKPLImportOptionIgnoreRichText; // "kVRNImportOptionIgnoreRichText"

// Turns one source (a file, a pasteboard's contents, data with its type,
// or a content that exists) into a new content of the document's matching
// content type, on an operation queue off the main thread. The result goes
// to the success or failure block on the main queue; the content belongs to
// no frame and no document until the caller places it.
//
// Failures: no content type for the source, or a handler that makes no
// content, give NSCocoaErrorDomain 259; a cancelled operation fails with
// VRNSorvinaCoreErrorDomain 1000 even when it had read its content.
//
// The pasteboard's contents are taken when the operation is made (on the
// main thread, where pasteboards live); the document model is only read
// (its content type registry) while the operation runs.
class KPLContentImportOperation : public platform::Operation
{
public:
    enum ImportType : unsigned { None = 0, FileURL = 1, PasteboardItem = 2, Data = 3, Content = 4 };
    using Success =
        std::function<void(KPLContentImportOperation &, const std::shared_ptr<KPLContent> &)>;
    using Failure = std::function<void(KPLContentImportOperation &, const platform::Error &)>;

    explicit KPLContentImportOperation(const std::shared_ptr<KPLDoc> &documentModel);
    static std::shared_ptr<KPLContentImportOperation>
    withFileURL(const QUrl &url, const std::shared_ptr<KPLDoc> &documentModel);
    static std::shared_ptr<KPLContentImportOperation>
    withPasteboard(const platform::Pasteboard &pasteboard,
                   const std::shared_ptr<KPLDoc> &documentModel);
    static std::shared_ptr<KPLContentImportOperation>
    withData(const QByteArray &data, const QString &dataUTI, const QUrl &sourceURL,
             const std::shared_ptr<KPLDoc> &documentModel);
    static std::shared_ptr<KPLContentImportOperation>
    withContent(const std::shared_ptr<KPLContent> &content,
                const std::shared_ptr<KPLDoc> &documentModel);

    ImportType importType() const { return m_importType; }
    QVariantMap importOptions() const;
    void setImportOptions(const QVariantMap &options);
    std::shared_ptr<KPLDoc> documentModel() const;
    std::shared_ptr<KPLContent> importedContent() const;
    platform::Error importError() const;
    // Replaces any earlier pair; either may be empty.
    void setCompletionBlockWithSuccess(Success success, Failure failure);

    // The import's progress, for a processing window: of unknown length
    // until the import runs, then of one unit, completed with the import.
    // Cancelling it cancels the import (see cancelImport).
    QORProgressPtr progress();
    // Cancels the import: it fails with VRNSorvinaCoreErrorDomain 1000, at
    // once when it had not started (its completion still comes, on the
    // main queue), else when its reading ends; its content is given to no
    // one.
    void cancelImport();
    // The error code of a cancelled import.
    static constexpr qint64 CancelledError = 1000;

    void main() override;

private:
    // Stores the result (content, or the error when there is none) once.
    void setResult(const std::shared_ptr<KPLContent> &content, const platform::Error &error);
    void complete();
    std::shared_ptr<KPLContent> importFromURL(const QUrl &url, platform::Error *error);
    std::shared_ptr<KPLContent> importFromPasteboard(platform::Error *error);
    std::shared_ptr<KPLContent> importData(const QByteArray &data, const QString &uti,
                                           const QUrl &sourceURL, platform::Error *error);
    std::shared_ptr<KPLContentTypeRegistry> registry() const;

    mutable std::mutex m_lock;
    ImportType m_importType = None;
    QUrl m_url;
    QByteArray m_sourceData;
    QString m_sourceDataUTI;
    QStringList m_pasteboardTypes; // in the pasteboard's order
    QHash<QString, QByteArray> m_pasteboardData;
    std::shared_ptr<KPLContent> m_sourceContent;
    QVariantMap m_importOptions;
    std::weak_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<KPLContent> m_importedContent;
    platform::Error m_importError;
    bool m_hasResult = false;
    bool m_completed = false; // the completion was handed on
    QORProgressPtr m_progress;
    bool m_progressConnected = false;
    Success m_success;
    Failure m_failure;
};
