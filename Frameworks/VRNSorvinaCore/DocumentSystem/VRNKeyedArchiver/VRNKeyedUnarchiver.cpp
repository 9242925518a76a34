#include "VRNKeyedUnarchiver.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLIndexConverter/KPLIndexConverter.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"

#include "AppKit/GeometryContainers/VRNTranslationTable.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/KeyedArchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

namespace {

// The process-wide class lists. They hold pointers to class objects without owning them, and both
// are read and changed under the one lock.
struct AllowedClasses
{
    std::mutex lock;
    QList<const platform::Class *> documentModel;
    QList<const platform::Class *> pasteboard;
};

AllowedClasses &allowedClasses()
{
    // Built once, on first use, so registrations made during static initialisation find it ready.
    // It is never deleted, which keeps the reference valid while other statics are destroyed at
    // exit.
    static AllowedClasses *classes = [] {
        auto *made = new AllowedClasses;
        // The model classes of the object tree; the classes below them
        // derive from these or register themselves.
        made->documentModel = {&KPLData::staticClass(),
                               &KPLList::staticClass(),
                               &KPLObjectType::staticClass(),
                               &KPLSimpleRepresentation::staticClass(),
                               &KPLIndexConverter::staticClass(),
                               &KPLCacheRepository::staticClass(),
                               &VRNTransformPrefix::staticClass(),
                               &VRNTranslationTable::staticClass()};
        return made;
    }();
    return *classes;
}

} // namespace

VRNKeyedUnarchiver::VRNKeyedUnarchiver(const QByteArray &data) : platform::KeyedUnarchiver(data)
{
    setAllowedClasses(documentModelClasses());
    // The base version is named on purpose: this class's own setDelegate only stores
    // m_outerDelegate. With that one, the unarchiver would become its own outer delegate and
    // didDecodeObject would call itself without end.
    platform::KeyedUnarchiver::setDelegate(this);
}

platform::ObjectPtr VRNKeyedUnarchiver::didDecodeObject(platform::KeyedUnarchiver &unarchiver,
                                                        const platform::ObjectPtr &object)
{
    platform::ObjectPtr result = object;
    // Objects that do not implement VRNDecodingReplacement, or that answer null, go on unchanged.
    // The outer delegate comes last, so what it returns is what the archive uses.
    if (auto *replaceable = m_replacementCast(object.get()))
        if (platform::ObjectPtr replacement = replaceable->replacementAfterDecoding(*this))
            result = replacement;
    return m_outerDelegate ? m_outerDelegate->didDecodeObject(unarchiver, result) : result;
}

VRNKeyedUnarchiver::~VRNKeyedUnarchiver()
{
    // Covers a caller that drops the unarchiver after a failed decode without calling
    // finishDecoding.
    releaseObjectsOfFailedArchive();
}

void VRNKeyedUnarchiver::releaseObjectsOfFailedArchive()
{
    if (!hasFailed() || m_releasedAfterFailure)
        return;
    // Set before the walk, so the links are released at most once although both finishDecoding and
    // the destructor come here.
    m_releasedAfterFailure = true;
    forEachObjectMade([](const platform::ObjectPtr &object) {
        if (auto *node = platform::cachedCast<KPLObject>(object.get()))
            node->releaseLinksOfFailedDecoding();
    });
}

void VRNKeyedUnarchiver::registerDocumentModelClass(const platform::Class &cls)
{
    AllowedClasses &classes = allowedClasses();
    std::lock_guard guard(classes.lock);
    // Registering a class twice leaves one entry. An unarchiver works on a copy of the list, so a
    // class added later counts from its next decode call.
    if (!classes.documentModel.contains(&cls))
        classes.documentModel.append(&cls);
}

void VRNKeyedUnarchiver::registerPasteboardClass(const platform::Class &cls)
{
    AllowedClasses &classes = allowedClasses();
    std::lock_guard guard(classes.lock);
    if (!classes.pasteboard.contains(&cls))
        classes.pasteboard.append(&cls);
}

QList<const platform::Class *> VRNKeyedUnarchiver::documentModelClasses()
{
    AllowedClasses &classes = allowedClasses();
    std::lock_guard guard(classes.lock);
    // Returns a copy made under the lock, so callers can go through it while other threads
    // register classes.
    return classes.documentModel;
}

QList<const platform::Class *> VRNKeyedUnarchiver::pasteboardClasses()
{
    AllowedClasses &classes = allowedClasses();
    std::lock_guard guard(classes.lock);
    return classes.pasteboard;
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(const QByteArray &data,
                                                                       platform::Error *error)
{
    VRNKeyedUnarchiver unarchiver(data);
    // The root is fully decoded as an argument before finishDecodingRoot starts, so the objects
    // have registered themselves by the time the callbacks run. The same holds for the document
    // versions below.
    return unarchiver.finishDecodingRoot(unarchiver.decodeDefaultRootObject(), error);
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data,
                                                                const platform::ObjectPtr &document,
                                                                platform::Error *error)
{
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    VRNKeyedUnarchiver unarchiver(data);
    return unarchiver.finishDecodingRoot(unarchiver.decodeRootObjectForDocument(document), error);
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchiveObjectWithData(
    const QByteArray &data, const platform::ObjectPtr &document,
    const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *error)
{
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    PLATFORM_PARAMETER_ASSERT(pasteboard != nullptr);
    VRNKeyedUnarchiver unarchiver(data);
    return unarchiver.finishDecodingRoot(
        unarchiver.decodeRootObjectForDocument(document, pasteboard), error);
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchiveObjectWithData(const QByteArray &)
{
    platform::log(QStringLiteral("VRNKeyedArchiver does not support +unarchiveObjectWithData:. "
                                 "Use +unarchiveObjectWithData:forDocument: instead."));
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("+[VRNKeyedUnarchiver unarchiveObjectWithData:]: unrecognized "
                                   "selector sent to class"));
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchiveObjectWithFile(const QString &)
{
    platform::log(QStringLiteral("VRNKeyedArchiver does not support +unarchiveObjectWithFile:. "
                                 "Use +unarchiveObjectWithData:forDocument: instead."));
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("+[VRNKeyedUnarchiver unarchiveObjectWithFile:]: unrecognized "
                                   "selector sent to class"));
}

platform::ObjectPtr VRNKeyedUnarchiver::unarchivedObject(const QByteArray &data,
                                                         const QList<const platform::Class *> &,
                                                         platform::Error *)
{
    // The class list and the error are ignored; the call ends in the exception of the refused
    // entry point.
    return unarchiveObjectWithData(data);
}

platform::ObjectPtr VRNKeyedUnarchiver::decodeDefaultRootObject()
{
    {
        std::lock_guard guard(m_lock);
        m_document.reset();
    }
    // Taken again although the constructor set it: classes may have been registered since, and an
    // earlier pasteboard decode would have left the wider list.
    setAllowedClasses(documentModelClasses());
    // The default styles are read from a file as any document is: outside
    // input, so a decoder that throws fails the archive as in a document.
    return decodeRoot("decodeDefaultRootObject");
}

// An error already recorded is kept, as it is the cause of the missing root. Otherwise the key
// decides the reason: present means a null root, absent means no root at all.
void VRNKeyedUnarchiver::failWithoutRoot(const platform::ObjectPtr &root)
{
    // An archive without a root (or with a null one) opens nothing: that is
    // a failure with its reason, never a quiet null.
    if (!root && !hasFailed())
        failWithError(platform::Error::withDescription(
            platform::PlatformErrorDomain, platform::CoderValueNotFoundError,
            containsValueForKey(platform::KeyedArchiveRootObjectKey)
                ? QStringLiteral("The archive\u2019s root object is null.")
                : QStringLiteral("The archive holds no root object.")));
}

// The what argument names the calling method for the log only.
platform::ObjectPtr VRNKeyedUnarchiver::decodeRoot(const char *what)
{
    try {
        platform::ObjectPtr root = decodeObject(platform::KeyedArchiveRootObjectKey);
        failWithoutRoot(root);
        // Decoding can yield an object and still have failed the archive on the way; such a
        // partial root is withheld.
        return hasFailed() ? nullptr : root;
    } catch (const std::exception &e) {
        // Only exceptions derived from std::exception become an archive failure; anything else
        // passes on to the caller.
        failWithException(what, e);
    }
    return nullptr;
}

void VRNKeyedUnarchiver::failWithException(const char *what, const std::exception &exception)
{
    platform::log(QStringLiteral("VRNKeyedUnarchiver Exception: -%1 %2")
                      .arg(QString::fromLatin1(what), QString::fromUtf8(exception.what())));
    // The first failure wins. If a decoder fails the archive with error A and then throws B, the
    // log shows B while error() still gives A.
    if (hasFailed())
        return;
    const auto *platformException = platform::cachedCast<const platform::Exception>(&exception);
    failWithReason(platformException ? platformException->reason()
                                     : QString::fromUtf8(exception.what()));
}

platform::ObjectPtr VRNKeyedUnarchiver::finishDecodingRoot(const platform::ObjectPtr &root,
                                                           platform::Error *error)
{
    // Runs even for a null root, because it also closes the platform decoding and frees the
    // objects of a failed archive. Failure is tested only afterwards, so a callback that fails the
    // archive turns a good root into null.
    finishDecoding();
    if (hasFailed()) {
        if (error)
            *error = this->error();
        return nullptr;
    }
    return root;
}

platform::ObjectPtr
VRNKeyedUnarchiver::decodeRootObjectForDocument(const platform::ObjectPtr &document)
{
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    {
        std::lock_guard guard(m_lock);
        m_document = document;
    }
    // Set back to the document classes alone, so nothing from an earlier pasteboard decode stays
    // allowed.
    setAllowedClasses(documentModelClasses());
    return decodeRoot("decodeRootObjectForDocument:");
}

platform::ObjectPtr VRNKeyedUnarchiver::decodeRootObjectForDocument(
    const platform::ObjectPtr &document, const std::shared_ptr<platform::Pasteboard> &pasteboard)
{
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    PLATFORM_PARAMETER_ASSERT(pasteboard != nullptr);
    {
        std::lock_guard guard(m_lock);
        m_document = document;
        m_pasteboard = pasteboard;
    }
    // Pasteboard data may hold both kinds, so the two lists are joined for this decode only.
    setAllowedClasses(documentModelClasses() + pasteboardClasses());
    return decodeRoot("decodeRootObjectForDocument:fromPasteboard:");
}

platform::ObjectPtr VRNKeyedUnarchiver::document() const
{
    std::lock_guard guard(m_lock);
    return m_document;
}

std::shared_ptr<platform::Pasteboard> VRNKeyedUnarchiver::pasteboard() const
{
    std::lock_guard guard(m_lock);
    return m_pasteboard;
}

platform::ObjectPtr VRNKeyedUnarchiver::decodedDocumentModel() const
{
    std::lock_guard guard(m_lock);
    return m_decodedDocumentModel;
}

// Takes m_lock itself, as do the other accessors, so decoders can call them freely while a decode
// is running: no lock is held across decodeObject.
void VRNKeyedUnarchiver::setDecodedDocumentModel(const platform::ObjectPtr &model)
{
    std::lock_guard guard(m_lock);
    m_decodedDocumentModel = model;
}

void VRNKeyedUnarchiver::registerForFinishDecodingMessage(const platform::ObjectPtr &object)
{
    // Null is dropped here, and the list keeps a strong reference, so a registered object lives
    // until the unarchiver goes even if nothing else in the archive holds it.
    if (object)
        m_callbackItems.push_back(object);
}

void VRNKeyedUnarchiver::finishDecoding()
{
    // The callbacks work on what the archive held: outside input, like the
    // decoders.
    try {
        // Objects may register further objects while they are called back.
        for (size_t i = 0; i < m_callbackItems.size(); ++i) {
            // A copy, not a reference: a callback that registers an object may make the vector
            // reallocate. The size is read afresh each turn, so with two items, if the first
            // registers a third, the loop goes on to index 2 in the same pass.
            const platform::ObjectPtr item = m_callbackItems[i];
            if (auto *receiver = platform::cachedCast<VRNFinishDecoding>(item.get()))
                receiver->finishDecodingWithCoder(*this);
        }
        // The model root checks the finished model last.
        const platform::ObjectPtr model = decodedDocumentModel();
        // A model that also registered itself is called twice, once in the loop and once here. An
        // exception in the loop skips this check along with the remaining callbacks.
        if (auto *receiver = platform::cachedCast<VRNFinishDecoding>(model.get()))
            receiver->finishDecodingWithCoder(*this);
    } catch (const std::exception &e) {
        failWithException("finishDecoding", e);
    }
    // Outside the try block, so the platform decoding is finished even after a callback threw. The
    // document is dropped only after this and the release of failed objects, so the callbacks
    // above can still reach it.
    platform::KeyedUnarchiver::finishDecoding();
    releaseObjectsOfFailedArchive();
    std::lock_guard guard(m_lock);
    m_document.reset();
}
