#pragma once

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class Pasteboard;
}
class VRNKeyedUnarchiver;

// What an object that needs a second pass over a decoded archive
// implements; it registers from its decoder with
// registerForFinishDecodingMessage.
class VRNFinishDecoding
{
public:
    virtual ~VRNFinishDecoding() = default;
    virtual void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) = 0;
};

// What an object implements that may stand for another once decoded (a
// pasted medium stands for the document's own proxy of that medium); the
// unarchiver asks it right after its decoder ran.
class VRNDecodingReplacement
{
public:
    virtual ~VRNDecodingReplacement() = default;
    // The object to use in this one's place, or null to keep this one.
    virtual platform::ObjectPtr replacementAfterDecoding(VRNKeyedUnarchiver &coder) = 0;
};

// The unarchiver of documents, pasteboard data, style lists and the default
// styles. It reads the root under "root", carries the document (and the
// pasteboard) the data is read for, and runs the finish-decoding pass:
// objects registered while they were decoded are called back, in the order
// they registered, when finishDecoding runs.
//
// Archives are outside input: a document archive may make only the
// document model's classes, pasteboard data only those and the pasteboard
// kinds; any other class fails the archive with an error before anything of
// it is made. A failed archive, or a decoder that throws, gives a null root;
// so does an archive without a root object, with an error that says so.
//
// The document is held from the decode call until finishDecoding; the
// registered objects, the decoded model and the pasteboard until the
// unarchiver goes.
class VRNKeyedUnarchiver : public platform::KeyedUnarchiver,
                           private platform::KeyedUnarchiverDelegate
{
public:
    explicit VRNKeyedUnarchiver(const QByteArray &data);
    ~VRNKeyedUnarchiver() override;

    // Each makes an unarchiver, decodes the root, finishes decoding and
    // gives the root (null with the error when decoding failed).
    static platform::ObjectPtr unarchiveDefaultObjectWithData(const QByteArray &data,
                                                              platform::Error *error = nullptr);
    static platform::ObjectPtr unarchiveObjectWithData(const QByteArray &data,
                                                       const platform::ObjectPtr &document,
                                                       platform::Error *error = nullptr);
    static platform::ObjectPtr
    unarchiveObjectWithData(const QByteArray &data, const platform::ObjectPtr &document,
                            const std::shared_ptr<platform::Pasteboard> &pasteboard,
                            platform::Error *error = nullptr);
    // The platform's plain entry points name no document: refused. Each logs
    // and throws InvalidArgumentException.
    static platform::ObjectPtr unarchiveObjectWithData(const QByteArray &data);
    static platform::ObjectPtr unarchiveObjectWithFile(const QString &path);
    static platform::ObjectPtr unarchivedObject(const QByteArray &data,
                                                const QList<const platform::Class *> &allowed,
                                                platform::Error *error = nullptr);

    // Decoding the root. A decoder that throws is logged ("VRNKeyedUnarchiver
    // Exception: ...") and fails the archive with its reason: the root is
    // null. Call finishDecoding afterwards.
    platform::ObjectPtr decodeDefaultRootObject();
    platform::ObjectPtr decodeRootObjectForDocument(const platform::ObjectPtr &document);
    platform::ObjectPtr
    decodeRootObjectForDocument(const platform::ObjectPtr &document,
                                const std::shared_ptr<platform::Pasteboard> &pasteboard);

    // The unarchiver is its own platform delegate (for the replacements
    // above); a delegate set here is asked after that, with the object or
    // its replacement.
    void setDelegate(platform::KeyedUnarchiverDelegate *delegate) { m_outerDelegate = delegate; }

    platform::ObjectPtr document() const;
    std::shared_ptr<platform::Pasteboard> pasteboard() const;
    bool isDecodingFromPasteboard() const { return bool(pasteboard()); }
    // The model root decoded from this archive; the root sets itself at the
    // end of its own decoder.
    platform::ObjectPtr decodedDocumentModel() const;
    void setDecodedDocumentModel(const platform::ObjectPtr &model);

    // The object is called back (VRNFinishDecoding) in finishDecoding; an
    // object registered twice is called twice.
    void registerForFinishDecodingMessage(const platform::ObjectPtr &object);

    // Calls back the registered objects, first registered first, then the
    // decoded document model when it implements VRNFinishDecoding (without
    // registering: it checks the finished model), finishes the platform
    // decoding, then lets go of the document. A callback that throws, or
    // that fails the archive, fails it as a decoder does; hasFailed() and
    // error() say why.
    void finishDecoding() override;

    // The classes a document archive may make (with their subclasses), and
    // the further classes of pasteboard data. Frameworks and plug-ins add
    // theirs when they load.
    static void registerDocumentModelClass(const platform::Class &cls);
    static void registerPasteboardClass(const platform::Class &cls);
    static QList<const platform::Class *> documentModelClasses();
    static QList<const platform::Class *> pasteboardClasses();

private:
    // Asks objects that implement VRNDecodingReplacement for their stand-in.
    platform::ObjectPtr didDecodeObject(platform::KeyedUnarchiver &unarchiver,
                                        const platform::ObjectPtr &object) override;
    platform::ObjectPtr decodeRoot(const char *what);
    // Runs the finish-decoding pass; gives the root, or null with the error.
    platform::ObjectPtr finishDecodingRoot(const platform::ObjectPtr &root, platform::Error *error);
    // Logs an exception of a decoder or callback and fails with its reason.
    void failWithException(const char *what, const std::exception &exception);
    void failWithoutRoot(const platform::ObjectPtr &root);
    // After a failure: frees what the archive made, cycles included.
    void releaseObjectsOfFailedArchive();

    mutable std::mutex m_lock;
    bool m_releasedAfterFailure = false;
    platform::ObjectPtr m_document;
    platform::ObjectPtr m_decodedDocumentModel;
    std::shared_ptr<platform::Pasteboard> m_pasteboard;
    std::vector<platform::ObjectPtr> m_callbackItems;
    platform::KeyedUnarchiverDelegate *m_outerDelegate = nullptr;
    // Every object the archive makes is asked for: kept here, not per thread.
    platform::CastCache<VRNDecodingReplacement, platform::Object> m_replacementCast;
};
