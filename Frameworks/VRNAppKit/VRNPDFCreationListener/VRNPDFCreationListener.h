#pragma once

#include "PDF/VRNPDFObject/VRNPDFObject.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class PDFDataConsumer;
}
class VRNPDFCreationListenerDelegate;
class VRNPDFSyntaxReader;

// Stands between the PDF writer and the destination of every PDF the process
// writes. It reads the bytes into a syntax tree of VRNPDFObject nodes, passes
// every byte on unchanged and in order, and when the PDF is finished appends
// an incremental update that replaces chosen objects: an ICC-based colour
// space whose profile carries a spot colour's PDF code (see
// VRNSpotColorSpace::createColorSyncProfile) is replaced by that /Separation
// space, and its profile by null; a delegate may add replacements of its own
// and change each page's media box before the page begins.
//
// One listener per PDF: the shared listener is the one that is registered and
// given the delegate; each PDF context made while it is registered gets a
// fresh listener of the same class (with the delegate of that moment), which
// holds the tree, the byte counter and the scratch values of that PDF alone.
// So several PDFs may be written at once, on one thread or several.
// Registration and the start and end of each PDF are the work of
// VRNPDFCreationListenerRegistrar; this class parses one PDF.
//
// The bytes may arrive in pieces of any size; what the listener reads and
// writes does not depend on where the pieces end. Top-level bytes go on once
// they are complete, indirect objects once their "endobj" has been read, so
// about one top-level object at a time is held in memory.
//
// Objects the listener claims for itself, and for which the delegate's
// dictionary, array and stream callbacks are not made: a dictionary with an
// entry /N inside a container (the container is marked as a possible
// profile), an array holding the name /ICCBased inside a container, and a
// carrier profile stream inside a marked container.
class VRNPDFCreationListener : public platform::Object
{
    PLATFORM_OBJECT(VRNPDFCreationListener, platform::Object)

    using ObjectPtr = VRNPDFObject::ObjectPtr;

    VRNPDFCreationListener();
    ~VRNPDFCreationListener() override;

    // The process's listener, made on first use as an instance of `cls` (a
    // subclass's class; this class when null). Later calls ignore `cls`.
    static std::shared_ptr<VRNPDFCreationListener>
    sharedListener(const platform::Class *cls = nullptr);

    // Puts this listener between every PDF context made from now on and its
    // consumer. True; true at once when a listener is already registered.
    bool registerListener();
    // True and nothing else: the registration lasts as long as the process.
    bool unregisterListener();
    bool hasBeenRegistered() const;
    // Whether a PDF is being written through this listener (for the shared
    // one: through any listener it made).
    bool isListening() const;

    // Thread-safe. Each PDF keeps the delegate it started with; at the end of
    // a PDF the delegate is dropped (here too, when it is still the same).
    void setDelegate(std::shared_ptr<VRNPDFCreationListenerDelegate> delegate);
    std::shared_ptr<VRNPDFCreationListenerDelegate> delegate() const;

    // Starts listening to one PDF written into `destination`: makes the
    // listener for it and answers the consumer the PDF context writes into
    // (the listener, when `pdfListener` is given). The destination is
    // released when the consumer is.
    std::shared_ptr<platform::PDFDataConsumer>
    consumerForPDF(std::shared_ptr<platform::PDFDataConsumer> destination,
                   std::shared_ptr<VRNPDFCreationListener> *pdfListener = nullptr);

    // The destination of this listener's PDF (under a lock).
    std::shared_ptr<platform::PDFDataConsumer> originalDataConsumer() const;
    void setOriginalDataConsumer(std::shared_ptr<platform::PDFDataConsumer> consumer);

    // --- the bytes and the tree of one PDF

    // One piece of the PDF; answers `count`, or 0 once the destination has
    // refused bytes (so the writer reports the file as failed).
    size_t putBytes(const char *bytes, size_t count);
    // The PDF is complete: reads what is left, writes the update when there
    // is anything to replace and the PDF ended in a complete trailer, then
    // forgets the PDF.
    void releaseInfo();
    // Whether the destination refused bytes.
    bool hasFailed() const { return m_failed; }
    quint64 byteCounter() const { return m_byteCounter; }
    ObjectPtr currentTrailer() const { return m_currentTrailer; }

    ObjectPtr currentObject() const;
    // Throws when there is no current object.
    VRNPDFObjectType currentObjectType() const;
    void setTempObject(const QVariant &value, const QString &key);
    QVariant tempObjectForKey(const QString &key) const;
    void removeTempObjectForKey(const QString &key);

    // Makes the object a sub-object of the current object (if any) and the
    // new current object.
    void addObjectToStack(const ObjectPtr &object);
    void removeCurrentObjectFromStack();
    // Classifies the bytes (name, boolean, null, real, reference, startxref,
    // else integer) and appends the atomic object to `object`.
    void addAtomicPDFObjectFromBytes(const char *bytes, qsizetype length, const ObjectPtr &object);

    void beginDictionary(const QByteArray &bytes);
    void beginArray(const QByteArray &bytes);
    void beginObject(const QByteArray &bytes);
    void beginStream(const QByteArray &bytes);
    void beginTrailer(const QByteArray &bytes);
    // Close the current object with the bytes and pop it; a completed
    // top-level object is written at once; then the hooks below run.
    void endDictionary(const QByteArray &bytes);
    void endArray(const QByteArray &bytes);
    void endObject(const QByteArray &bytes);
    void endStream(const QByteArray &bytes);
    void endTrailer(const QByteArray &bytes);
    bool beginString(const QByteArray &bytes);
    bool endString(const QByteArray &bytes);

    // Queues a replacement for the update; it must be of the replaced
    // object's type (else an exception "Cannot override object").
    void addReplacementObject(const ObjectPtr &replacement, const ObjectPtr &object);
    void renderObject(const VRNPDFObject &object);
    void renderString(const char *text);
    void increaseByteCounterBy(quint64 count);
    // Appends the replacements, a cross-reference section with one
    // subsection per replacement, and a trailer with /Prev.
    void renderAdditionalTrailer();

    // --- hooks (defaults: the listener's own work, then the delegate)

    virtual void dictionary(const ObjectPtr &dictionary, const ObjectPtr &container);
    virtual void array(const ObjectPtr &array, const ObjectPtr &container);
    virtual void stream(const ObjectPtr &stream, const ObjectPtr &container);
    virtual ObjectPtr renderedObject(const ObjectPtr &object);
    virtual void willRenderReplacements(std::vector<ObjectPtr> &replacements);
    virtual void willBeginPageWithMediaBox(platform::Rect *mediaBox);

    // The /Separation colour space a spot colour's PDF code describes,
    // written anew by the PDF writer's own rules (names escaped, numbers
    // rewritten); empty when the code is not exactly such a space (a name
    // that breaks out of its token, another structure, extra keys).
    static QByteArray separationArrayFromPDFCode(const QString &code);

private:
    struct ReaderHandler;
    friend struct ReaderHandler;
    friend class VRNPDFCreationListenerRegistrar;

    // This listener starts parsing one PDF for the listener that made it.
    void beginPDF(const std::shared_ptr<VRNPDFCreationListener> &maker,
                  std::shared_ptr<platform::PDFDataConsumer> destination);
    // The PDF was released: the reader goes.
    void endPDF();
    // Of the listener that makes the listeners of single PDFs.
    void pdfBegan() { ++m_activePDFs; }
    void pdfEnded() { --m_activePDFs; }

    void renderBytes(const QByteArray &bytes);
    void readerFailed(const QByteArray &unread);
    void endCurrentObject(const QByteArray &bytes);
    void guarded(const std::function<void()> &hook);
    QByteArray separationCodeForSpace(const ObjectPtr &space, const ObjectPtr &profile) const;

    mutable std::mutex m_lock; // the destination and the delegate
    std::shared_ptr<platform::PDFDataConsumer> m_originalDataConsumer;
    std::vector<ObjectPtr> m_objectStack;
    std::vector<ObjectPtr> m_overridingObjects;
    ObjectPtr m_currentTrailer;
    quint64 m_byteCounter = 0;
    std::shared_ptr<VRNPDFCreationListenerDelegate> m_delegate;
    QVariantMap m_tempData;

    std::unique_ptr<ReaderHandler> m_readerHandler;
    std::unique_ptr<VRNPDFSyntaxReader> m_reader;
    std::weak_ptr<VRNPDFCreationListener> m_parent; // the listener that made this one
    std::atomic<int> m_activePDFs{0};
    bool m_failed = false;
    bool m_readerGaveUp = false;
    char m_lastByte = '\n';
};
