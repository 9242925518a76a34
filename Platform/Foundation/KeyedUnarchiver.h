#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <vector>

namespace platform {

class KeyedUnarchiver;
struct ValueCoding;

// Sees each object once it is decoded and may put another in its place: the
// replacement is what decodeObject gives from then on. References to the
// object that were resolved while it was being decoded (cycles) keep the
// original.
class KeyedUnarchiverDelegate
{
public:
    virtual ~KeyedUnarchiverDelegate() = default;
    virtual ObjectPtr didDecodeObject(KeyedUnarchiver &unarchiver, const ObjectPtr &object);
};

// Reads a keyed archive written by KeyedArchiver (KeyedArchiveFormat.md).
//
// Archives are outside input. The unarchiver makes objects only of the classes
// the caller allows (setAllowedClasses; a subclass of an allowed class is
// allowed), checks every reference and every value's type, and reports what
// is wrong through an Error (PlatformErrorDomain; CoderReadCorruptError for a
// malformed archive, CoderValueNotFoundError for a class that is unknown or not
// allowed, naming the class). After the first failure every decode call gives
// its empty value, so decoders need not check after each call; the top-level
// call gives null and error() says why.
//
// Each archived object is decoded once: a shared object, and an object reached
// again through a cycle, decode to one instance. The instance is made with
// Class::allocInstance() and registered before its initWithCoder runs.
//
// An unarchiver serves one archive and one thread.
class KeyedUnarchiver
{
public:
    // Objects nested deeper than this (an object decoded while decoding
    // another, and so on) fail the archive rather than the stack. The
    // archiver refuses to write deeper graphs, so what it writes reads back
    // on a thread with room for it (a few kilobytes of stack per level).
    // Nesting that would leave less than a safe reserve of the decoding
    // thread's stack fails the archive too, at any depth.
    static constexpr int MaximumObjectDepth = 2500;

    // Reads the property list at once; a malformed one leaves the unarchiver
    // failed (see error()).
    explicit KeyedUnarchiver(const QByteArray &data);
    virtual ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // Decodes the object under "root" of an archive, allowing the given
    // classes, and finishes decoding. Null and the error when it fails.
    static ObjectPtr unarchivedObject(const QByteArray &data, const QList<const Class *> &allowed,
                                      Error *error = nullptr);

    bool allowsKeyedCoding() const { return true; }

    // Classes whose instances (and whose subclasses' instances) may be made.
    void setAllowedClasses(const QList<const Class *> &classes);
    void addAllowedClass(const Class &cls);
    bool isAllowed(const Class &cls) const;

    // The class made for an archived class name, in place of the class of
    // that name; the allow-list still applies to it.
    void setClass(const Class &cls, const QString &archivedName);
    const Class *classForClassName(const QString &archivedName) const;

    // The class version recorded for an archived class name (the class of an
    // archived object or one of its superclasses), or -1 when the archive
    // holds no class of that name.
    int versionForClassName(const QString &archivedName) const;

    // Not owned; may be null.
    KeyedUnarchiverDelegate *delegate() const { return m_delegate; }
    void setDelegate(KeyedUnarchiverDelegate *delegate) { m_delegate = delegate; }

    // Reading the object being decoded (at the top level: the archive's
    // top-level keys). A missing key gives the empty value without failing;
    // a value of the wrong type fails the archive.
    bool containsValueForKey(const QString &key) const;
    ObjectPtr decodeObject(const QString &key);
    // The object, which must be of the class (or a subclass); anything else
    // fails the archive.
    ObjectPtr decodeObjectOfClass(const Class &cls, const QString &key);
    template <typename T> std::shared_ptr<T> decodeObjectOfClass(const QString &key)
    {
        return std::static_pointer_cast<T>(decodeObjectOfClass(T::staticClass(), key));
    }
    bool decodeBool(const QString &key);
    qint32 decodeInt32(const QString &key);
    qint64 decodeInt64(const QString &key);
    double decodeDouble(const QString &key);
    float decodeFloat(const QString &key);
    QString decodeString(const QString &key);
    QByteArray decodeBytes(const QString &key);
    QDateTime decodeDate(const QString &key);
    QVariantList decodeArray(const QString &key);
    QVariantMap decodeDictionary(const QString &key);
    // Whatever encodeValue wrote: objects as ObjectPtr, lists, maps, values.
    QVariant decodeValue(const QString &key);

    // Fails the archive (decodingFailedWithError): the first error is kept.
    void failWithError(const Error &error);
    // Fails with CoderReadCorruptError and the reason as failure reason.
    void failWithReason(const QString &reason);
    bool hasFailed() const { return !m_error.isNull(); }
    const Error &error() const { return m_error; }

    // Ends decoding. Subclasses run their finishing pass here and call this.
    virtual void finishDecoding();

private:
    struct ClassInfo
    {
        QStringList names; // "$classes"
        QList<int> versions;
        const Class *cls = nullptr;               // resolved on first use
        const ValueCoding *valueCoding = nullptr; // for value entries
        bool resolved = false;
    };
    enum class EntryState : unsigned char { Untouched, Decoding, Decoded };

    bool load(const QByteArray &data);
    const QVariantMap &current() const;
    const QVariant *lookup(const QString &key) const;
    bool typeMismatch(const QString &key, const char *expected);
    // The value under key when it is stored inline with that type; a null
    // reference or a missing key gives an invalid QVariant, any other value a
    // type mismatch.
    QVariant decodeInline(const QString &key, QMetaType::Type type, const char *expected);
    const QVariantMap *entryDictionary(quint64 index, const QString &what);
    ClassInfo *classInfoOf(const QVariantMap &entry, quint64 index);
    // Whether one more entry may be decoded inside the current one; fails
    // the archive when not.
    bool haveRoomForEntry();
    bool resolveClass(ClassInfo &info);
    ObjectPtr objectAt(quint64 index);
    QVariant decodedElement(const QVariant &element, int depth);

    QVariantList m_objects;
    QVariantMap m_top;
    std::vector<const QVariantMap *> m_stack; // dictionaries being read; $top first
    std::vector<ObjectPtr> m_decoded;
    std::vector<EntryState> m_state;
    QHash<quint64, ClassInfo> m_classInfos;
    QHash<QString, const Class *> m_substitutions;
    QSet<const Class *> m_allowed;
    KeyedUnarchiverDelegate *m_delegate = nullptr;
    Error m_error;
    int m_depth = 0;
    bool m_finished = false;
};

} // namespace platform
