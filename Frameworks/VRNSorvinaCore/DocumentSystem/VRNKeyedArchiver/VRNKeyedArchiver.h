#pragma once

#include "Foundation/KeyedArchiver.h"

#include <memory>
#include <mutex>

namespace platform {
class Pasteboard;
}

// The archiver of documents, pasteboard data, style lists and the default
// styles: the platform's keyed archive with the root under "root", carrying
// the document (and the pasteboard) the data is written for, so that coded
// objects can ask for them while they encode.
//
// The document and the pasteboard are held from the encode call until
// finishEncoding.
class VRNKeyedArchiver : public platform::KeyedArchiver
{
public:
    VRNKeyedArchiver() = default;
    ~VRNKeyedArchiver() override;

    // Each makes an archiver, encodes the root and gives the finished data.
    // Null arguments are assertion failures.
    static QByteArray archivedDefaultDataWithRootObject(const platform::ObjectPtr &rootObject);
    static QByteArray archivedDataWithRootObject(const platform::ObjectPtr &rootObject,
                                                 const platform::ObjectPtr &document);
    static QByteArray
    archivedDataWithRootObject(const platform::ObjectPtr &rootObject,
                               const platform::ObjectPtr &document,
                               const std::shared_ptr<platform::Pasteboard> &pasteboard);
    // The plain entry point of the platform names no document: refused
    // (throws InvalidArgumentException).
    static QByteArray archivedData(const platform::ObjectPtr &rootObject);

    // For data without document (the default styles only).
    void encodeDefaultRootObject(const platform::ObjectPtr &rootObject);
    void encodeRootObject(const platform::ObjectPtr &rootObject,
                          const platform::ObjectPtr &document);
    void encodeRootObject(const platform::ObjectPtr &rootObject,
                          const platform::ObjectPtr &document,
                          const std::shared_ptr<platform::Pasteboard> &pasteboard);
    // Refused: throws InvalidArgumentException.
    void encodeRootObject(const platform::ObjectPtr &rootObject);

    platform::ObjectPtr document() const;
    std::shared_ptr<platform::Pasteboard> pasteboard() const;
    bool isEncodingForPasteboard() const { return bool(pasteboard()); }

    // Finishes the archive, then lets go of the document and pasteboard.
    void finishEncoding() override;

private:
    mutable std::mutex m_lock;
    platform::ObjectPtr m_document;
    std::shared_ptr<platform::Pasteboard> m_pasteboard;
};
