/*
 * Writes an object tree into a keyed archive while keeping the document, and for pasteboard data
 * the pasteboard, within reach of the objects being encoded. The static functions run the whole
 * sequence on a local archiver: encode the root, finish, then take the data. The encode calls
 * store this context under m_lock before encoding starts, the accessors read it under the same
 * lock, and finishEncoding lets it go.
 */
#include "VRNKeyedArchiver.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

VRNKeyedArchiver::~VRNKeyedArchiver() = default;

QByteArray
VRNKeyedArchiver::archivedDefaultDataWithRootObject(const platform::ObjectPtr &rootObject)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    VRNKeyedArchiver archiver;
    archiver.encodeDefaultRootObject(rootObject);
    archiver.finishEncoding();
    return archiver.encodedData();
}

QByteArray VRNKeyedArchiver::archivedDataWithRootObject(const platform::ObjectPtr &rootObject,
                                                        const platform::ObjectPtr &document)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    VRNKeyedArchiver archiver;
    archiver.encodeRootObject(rootObject, document);
    // Must come between encoding and taking the data: it completes the archive and releases the
    // document.
    archiver.finishEncoding();
    return archiver.encodedData();
}

QByteArray VRNKeyedArchiver::archivedDataWithRootObject(
    const platform::ObjectPtr &rootObject, const platform::ObjectPtr &document,
    const std::shared_ptr<platform::Pasteboard> &pasteboard)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    PLATFORM_PARAMETER_ASSERT(pasteboard != nullptr);
    VRNKeyedArchiver archiver;
    archiver.encodeRootObject(rootObject, document, pasteboard);
    archiver.finishEncoding();
    return archiver.encodedData();
}

QByteArray VRNKeyedArchiver::archivedData(const platform::ObjectPtr &)
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("+[VRNKeyedArchiver archivedDataWithRootObject:]: unrecognized "
                                   "selector sent to class"));
}

void VRNKeyedArchiver::encodeDefaultRootObject(const platform::ObjectPtr &rootObject)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    {
        // The guard ends with this block, before encoding starts. Coded objects may call
        // document(), which takes the same non-recursive mutex, so holding it across encodeObject
        // would deadlock.
        std::lock_guard guard(m_lock);
        // Clears a document left from an earlier encode call, so document() answers null while
        // this root is encoded.
        m_document.reset();
    }
    encodeObject(rootObject, platform::KeyedArchiveRootObjectKey);
}

void VRNKeyedArchiver::encodeRootObject(const platform::ObjectPtr &rootObject,
                                        const platform::ObjectPtr &document)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    {
        std::lock_guard guard(m_lock);
        m_document = document;
    }
    encodeObject(rootObject, platform::KeyedArchiveRootObjectKey);
}

void VRNKeyedArchiver::encodeRootObject(const platform::ObjectPtr &rootObject,
                                        const platform::ObjectPtr &document,
                                        const std::shared_ptr<platform::Pasteboard> &pasteboard)
{
    PLATFORM_PARAMETER_ASSERT(rootObject != nullptr);
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    PLATFORM_PARAMETER_ASSERT(pasteboard != nullptr);
    {
        std::lock_guard guard(m_lock);
        // Stored before the two-argument overload runs, as that one sets the document and starts
        // encoding at once; objects then see both.
        m_pasteboard = pasteboard;
    }
    encodeRootObject(rootObject, document);
}

void VRNKeyedArchiver::encodeRootObject(const platform::ObjectPtr &)
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[VRNKeyedArchiver encodeRootObject:]: unrecognized selector "
                                   "sent to instance"));
}

platform::ObjectPtr VRNKeyedArchiver::document() const
{
    std::lock_guard guard(m_lock);
    return m_document;
}

std::shared_ptr<platform::Pasteboard> VRNKeyedArchiver::pasteboard() const
{
    std::lock_guard guard(m_lock);
    return m_pasteboard;
}

void VRNKeyedArchiver::finishEncoding()
{
    // Runs before the lock is taken and before the context is dropped, so code reached from it can
    // still ask for the document.
    platform::KeyedArchiver::finishEncoding();
    std::lock_guard guard(m_lock);
    m_document.reset();
    m_pasteboard.reset();
}
