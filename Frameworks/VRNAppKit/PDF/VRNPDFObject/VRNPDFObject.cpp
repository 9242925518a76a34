/*
 * Holds a PDF object as a typed list of children, each a run of raw bytes or another object, so
 * that joining the children in order gives the object's source text. Delimiters and white space
 * are kept as runs of their own, and the dictionary and array editors depend on where they stand:
 * the opening run first, the closing run last. Creators build such lists, readers check the type
 * and turn the bytes into Qt values, and editors change the list in place. A wrong type or a
 * broken structure is logged and raised as an exception through one helper.
 */
#include "VRNPDFObject.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNByteSearch.h"

#include "PDF/PDFObject.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <zlib.h>

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNPDFObject, [](platform::Class &) {})

namespace {

using ObjectPtr = VRNPDFObject::ObjectPtr;

// The checks that call this have no other exit, so it must not return. The log line may say more
// than the exception, such as the key concerned.
[[noreturn]] void fail(const QString &logText, const QString &name, const QString &reason)
{
    platform::log(logText);
    platform::raise(name, reason);
}

const QString notADictionary = QStringLiteral("PDF object is not a dictionary");

ObjectPtr objectFromBytes(VRNPDFObjectType type, const QByteArray &bytes)
{
    return VRNPDFObject::objectWithType(type, bytes);
}

// The split of an opening run at single spaces, as objectNumber reads it.
QStringList openingParts(const VRNPDFObject &object)
{
    // An empty list comes back when there is no opening run; the callers need exactly three parts
    // and report it as broken.
    if (object.subObjects().empty())
        return {};
    const auto *run = std::get_if<QByteArray>(&object.subObjects().front());
    if (!run)
        return {};
    // "12 0 obj" gives three parts. Two spaces in a row would add an empty one, and the callers
    // refuse four.
    return VRNPDFObject::stringWithCStringFromBytes(run->constData(), run->size())
        .split(QLatin1Char(' '));
}

// Integer text as the platform's integer scan reads it: leading digits (and
// sign), anything after them ignored.
long leadingInteger(const QString &text)
{
    qsizetype end = 0;
    const QString trimmed = text.trimmed();
    if (end < trimmed.size() &&
        (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    // "12abc" gives 12; text without leading digits leaves nothing to convert and gives 0, as does
    // a number too large for long.
    return trimmed.left(end).toLong();
}

} // namespace

// --- construction

ObjectPtr VRNPDFObject::objectWithType(VRNPDFObjectType type)
{
    auto object = platform::create<VRNPDFObject>();
    object->initWithType(type);
    return object;
}

ObjectPtr VRNPDFObject::objectWithType(VRNPDFObjectType type, const QByteArray &startData)
{
    auto object = platform::create<VRNPDFObject>();
    object->initWithType(type, startData);
    return object;
}

void VRNPDFObject::initWithType(VRNPDFObjectType type)
{
    m_objectType = type;
    m_subObjects.clear();
    m_tempData.reset();
}

void VRNPDFObject::initWithType(VRNPDFObjectType type, const QByteArray &startData)
{
    initWithType(type);
    // A deep copy: the caller's buffer may be reused for the next piece.
    m_subObjects.emplace_back(QByteArray(startData.constData(), startData.size()));
}

void VRNPDFObject::closeWithData(const QByteArray &data)
{
    // Nothing marks the object as closed: the closing run is known only by being last, and the
    // editors count on that.
    m_subObjects.emplace_back(QByteArray(data.constData(), data.size()));
}

void VRNPDFObject::addSubObject(const SubObject &subObject)
{
    // Appends even behind a closing run, so finished arrays and dictionaries grow through
    // addObjectToArray and setObject.
    m_subObjects.push_back(subObject);
}

void VRNPDFObject::insertSubObject(const SubObject &subObject, qsizetype index)
{
    PLATFORM_PARAMETER_ASSERT(index >= 0 && size_t(index) <= m_subObjects.size());
    m_subObjects.push_back(subObject);
    // The new child is appended and then rotated into place: putting c at 2 in a, b, d goes
    // through a, b, d, c to a, b, c, d.
    std::rotate(m_subObjects.begin() + index, m_subObjects.end() - 1, m_subObjects.end());
}

void VRNPDFObject::removeSubObjectsInRange(qsizetype location, qsizetype length)
{
    PLATFORM_PARAMETER_ASSERT(location >= 0 && length >= 0 &&
                              size_t(location + length) <= m_subObjects.size());
    m_subObjects.erase(m_subObjects.begin() + location, m_subObjects.begin() + location + length);
}

// --- creators

ObjectPtr VRNPDFObject::nullObject()
{
    return objectFromBytes(VRNObjectTypeNull, "null");
}

ObjectPtr VRNPDFObject::booleanObjectWithBool(bool value)
{
    return objectFromBytes(VRNObjectTypeBoolean, value ? "true" : "false");
}

ObjectPtr VRNPDFObject::integerObjectWithInteger(long value)
{
    return objectFromBytes(VRNObjectTypeInteger, QByteArray::number(qlonglong(value)));
}

ObjectPtr VRNPDFObject::integerObjectWithUnsignedLong(unsigned long value)
{
    return objectFromBytes(VRNObjectTypeInteger, QByteArray::number(qulonglong(value)));
}

ObjectPtr VRNPDFObject::realObjectWithFloat(double value)
{
    // Six decimals, always with a point, whatever the process's locale.
    return objectFromBytes(VRNObjectTypeReal, QByteArray::number(value, 'f', 6));
}

ObjectPtr VRNPDFObject::nameObjectWithName(const QString &name)
{
    QByteArray bytes;
    // The escaped form is stored, so name keys compare by their escaped bytes.
    platform::PDFObject::appendEscapedName(bytes, name.toUtf8());
    return objectFromBytes(VRNObjectTypeName, bytes);
}

ObjectPtr VRNPDFObject::dictionaryObject()
{
    auto object = objectWithType(VRNObjectTypeDictionary, "<<");
    // The space makes three runs, and setObject refuses a dictionary with two or fewer.
    object->addSubObject(QByteArray(" "));
    object->closeWithData(">>");
    return object;
}

ObjectPtr VRNPDFObject::arrayObject()
{
    // Two runs and nothing between them is how addObjectToArray knows an empty array.
    auto object = objectWithType(VRNObjectTypeArray, "[");
    object->closeWithData("]");
    return object;
}

ObjectPtr VRNPDFObject::arrayObjectWithRealRect(const platform::Rect &rect)
{
    auto array = arrayObject();
    // Origin and size, not two corners: origin 10, 20 and size 30 by 40 give 10, 20, 30, 40.
    for (double value : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height})
        array->addObjectToArray(realObjectWithFloat(value));
    return array;
}

ObjectPtr VRNPDFObject::streamObjectWithData(const QByteArray &data)
{
    // The order is fixed: streamRepresentation takes the child at index 2 as the content. The
    // length is not recorded here, so the dictionary that goes with the stream must state it.
    auto object = objectWithType(VRNObjectTypeStream, "stream");
    object->addSubObject(QByteArray("\r\n"));
    object->addSubObject(QByteArray(data.constData(), data.size()));
    object->addSubObject(QByteArray("\r\n"));
    object->addSubObject(QByteArray("endstream"));
    object->addSubObject(QByteArray("\r\n"));
    return object;
}

// --- accessors

void VRNPDFObject::setTempObject(const QVariant &value, const QString &key)
{
    // The map exists only once something is stored. Its values are no part of the PDF text, and
    // isEqual and deepCopy pass over them.
    if (!m_tempData)
        m_tempData = std::make_unique<QVariantMap>();
    m_tempData->insert(key, value);
}

QVariant VRNPDFObject::tempObjectForKey(const QString &key) const
{
    return m_tempData ? m_tempData->value(key) : QVariant();
}

void VRNPDFObject::removeTempObjectForKey(const QString &key)
{
    if (m_tempData)
        m_tempData->remove(key);
}

void VRNPDFObject::appendDataTo(QByteArray &out) const
{
    // Nested objects write themselves at their place in the same buffer. An object must not
    // contain itself, directly or further down, or this recursion would not end.
    for (const SubObject &sub : m_subObjects) {
        if (const auto *run = std::get_if<QByteArray>(&sub))
            out.append(*run);
        else
            std::get<ObjectPtr>(sub)->appendDataTo(out);
    }
}

QByteArray VRNPDFObject::data() const
{
    QByteArray out;
    appendDataTo(out);
    return out;
}

QString VRNPDFObject::stringValue() const
{
    // Decodes as UTF-8, unlike the readers below, which go through Latin-1; bytes that are not
    // valid UTF-8 do not survive.
    return QString::fromUtf8(data());
}

QString VRNPDFObject::stringWithCStringFromBytes(const char *bytes, qsizetype length)
{
    // Stops at the first zero byte or at length, whichever comes first, so the bytes need no
    // terminator. Latin-1 then gives one character per byte.
    const qsizetype end = qsizetype(qstrnlen(bytes, size_t(length)));
    return QString::fromLatin1(bytes, end);
}

// --- readers

bool VRNPDFObject::booleanRepresentation() const
{
    if (m_objectType != VRNObjectTypeBoolean)
        fail(QStringLiteral("Cannot create bool representation."),
             QStringLiteral("Cannot create boolean representation."),
             QStringLiteral("PDF object is not a boolean"));
    // Told by length alone: "false" has five bytes and "true" four, and content of another length
    // reads as true.
    return data().size() != 5;
}

double VRNPDFObject::doubleRepresentation() const
{
    if (m_objectType != VRNObjectTypeInteger && m_objectType != VRNObjectTypeReal)
        fail(QStringLiteral("Cannot create number representation."),
             QStringLiteral("Cannot create number representation."),
             QStringLiteral("PDF object is not a real or integer value"));
    const QByteArray bytes = data();
    // Text that is not a number gives 0 rather than an error.
    return stringWithCStringFromBytes(bytes.constData(), bytes.size()).trimmed().toDouble();
}

QString VRNPDFObject::nameRepresentation() const
{
    if (m_objectType != VRNObjectTypeName)
        fail(QStringLiteral("Cannot create name representation."),
             QStringLiteral("Cannot create name representation."),
             QStringLiteral("PDF object is not a name"));
    const QByteArray bytes = data();
    // Drops the leading slash; escapes in the name stay as they are written.
    return stringWithCStringFromBytes(bytes.constData() + 1, bytes.size() - 1);
}

QString VRNPDFObject::stringRepresentation() const
{
    if (m_objectType != VRNObjectTypeString)
        fail(QStringLiteral("Cannot create string representation."),
             QStringLiteral("Cannot create string representation."),
             QStringLiteral("PDF object is not a string"));
    const QByteArray bytes = data();
    // The delimiters take two bytes, and with fewer the length below would be negative. "(abc)"
    // gives abc, with escapes inside left unresolved.
    if (bytes.size() < 2)
        return QString();
    return stringWithCStringFromBytes(bytes.constData() + 1, bytes.size() - 2);
}

QString VRNPDFObject::referenceRepresentation() const
{
    if (m_objectType != VRNObjectTypeReference)
        fail(QStringLiteral("Cannot create reference representation."),
             QStringLiteral("Cannot create reference representation."),
             QStringLiteral("PDF object is not a reference"));
    const QByteArray bytes = data();
    return stringWithCStringFromBytes(bytes.constData(), bytes.size());
}

QVariantList VRNPDFObject::arrayRepresentation() const
{
    if (m_objectType != VRNObjectTypeArray)
        fail(QStringLiteral("Cannot create array representation."),
             QStringLiteral("Cannot create array representation."),
             QStringLiteral("PDF object is not an array"));
    QVariantList list;
    // Byte runs, such as brackets and spaces, are skipped. A null child is a valid variant and
    // keeps its place, while a type without a standard form is dropped.
    for (const SubObject &sub : m_subObjects)
        if (const auto *object = std::get_if<ObjectPtr>(&sub)) {
            QVariant value = (*object)->standardTypeRepresentation();
            if (value.isValid())
                list.append(value);
        }
    return list;
}

QVariantMap VRNPDFObject::dictionaryRepresentation() const
{
    if (m_objectType != VRNObjectTypeDictionary)
        fail(QStringLiteral("Cannot create dictionary representation."),
             QStringLiteral("Cannot create dictionary representation."), notADictionary);
    QVariantMap map;
    // Holds the key that still waits for its value, as nested objects alternate between the two. A
    // key left over at the end is ignored.
    ObjectPtr key;
    for (const SubObject &sub : m_subObjects) {
        const auto *object = std::get_if<ObjectPtr>(&sub);
        if (!object)
            continue;
        if (!key) {
            key = *object;
            continue;
        }
        // A null value counts as no entry, but the key is still used up, so the next object is
        // read as a key.
        if ((*object)->type() != VRNObjectTypeNull) {
            const QVariant keyValue = key->standardTypeRepresentation();
            // A repeated key takes the last value that is not null.
            map.insert(keyValue.toString(), (*object)->standardTypeRepresentation());
        }
        key.reset();
    }
    return map;
}

QByteArray VRNPDFObject::streamRepresentation() const
{
    if (m_objectType != VRNObjectTypeStream)
        fail(QStringLiteral("Cannot create stream representation."),
             QStringLiteral("Cannot create stream representation."),
             QStringLiteral("PDF object is not a stream"));
    // The content is the third child, after the keyword and its line break; a null array tells a
    // missing content from an empty one.
    if (m_subObjects.size() < 3)
        return QByteArray();
    if (const auto *run = std::get_if<QByteArray>(&m_subObjects[2]))
        return *run;
    return std::get<ObjectPtr>(m_subObjects[2])->data();
}

QByteArray VRNPDFObject::uncompressedStreamRepresentation() const
{
    if (m_objectType != VRNObjectTypeStream)
        fail(QStringLiteral("uncompressedStreamRepresentation:Cannot find needle in stream."),
             QStringLiteral("Cannot find needle in stream."),
             QStringLiteral("PDF object is not a stream"));
    const QByteArray content = streamRepresentation();
    if (content.isNull())
        return QByteArray();
    // The streams inflated here are small ICC profiles: start small, double.
    constexpr uLong bound = 20000000;
    // The sizes run 2000, 4000 and so on up to 16384000; the next doubling, 32768000, would pass
    // the bound and ends the attempt.
    uLong capacity = 2000;
    QByteArray out;
    for (;;) {
        out.resize(qsizetype(capacity));
        // uncompress reads the capacity from this variable and writes the size produced back, so
        // it is set anew each round. Each round inflates from the start again.
        uLongf length = capacity;
        const int status =
            uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                       reinterpret_cast<const Bytef *>(content.constData()), uLong(content.size()));
        if (status == Z_OK) {
            out.resize(qsizetype(length));
            return out;
        }
        if (status != Z_BUF_ERROR) {
            platform::log(QStringLiteral("uncompress error. error code:%1").arg(status));
            return QByteArray();
        }
        // A buffer error with room left means the data end early.
        if (length < capacity) {
            platform::log(QStringLiteral("uncompress error. error code:%1").arg(status));
            return QByteArray();
        }
        const uLong next = 2 * length;
        if (next >= bound) {
            platform::log(QStringLiteral("Uncompress error (capacity)."));
            platform::log(QStringLiteral("uncompress error. not enough capacity to unflate"));
            return QByteArray();
        }
        capacity = next;
    }
}

bool VRNPDFObject::streamContainsNeedle(const char *needle, size_t needleLength,
                                        bool searchBackwards) const
{
    if (m_objectType != VRNObjectTypeStream)
        fail(QStringLiteral("streamContainsNeedle:Cannot find needle in stream."),
             QStringLiteral("Cannot find needle in stream."),
             QStringLiteral("PDF object is not a stream"));
    // The search runs on the inflated content, so a stream that does not inflate gives false, even
    // for an empty needle; in one that does, an empty needle is found.
    const QByteArray content = uncompressedStreamRepresentation();
    if (content.isNull() || needleLength == 0)
        return needleLength == 0 && !content.isNull();
    const auto *bytes = reinterpret_cast<const unsigned char *>(content.constData());
    const auto *pattern = reinterpret_cast<const unsigned char *>(needle);
    return searchBackwards
               ? VRNAppKit::memrmem(bytes, size_t(content.size()), pattern, needleLength)
               : VRNAppKit::VRNmemmem(bytes, size_t(content.size()), pattern, needleLength);
}

QVariant VRNPDFObject::standardTypeRepresentation() const
{
    switch (m_objectType) {
    case VRNObjectTypeNull:
        // A valid variant holding a null pointer, distinct from the invalid one of the default
        // case; arrayRepresentation keeps the first and drops the second.
        return QVariant::fromValue(nullptr);
    case VRNObjectTypeBoolean:
        return booleanRepresentation() ? QStringLiteral("true") : QStringLiteral("false");
    case VRNObjectTypeInteger:
    case VRNObjectTypeReal:
        return doubleRepresentation();
    case VRNObjectTypeName:
        return nameRepresentation();
    case VRNObjectTypeString:
        return stringRepresentation();
    case VRNObjectTypeArray:
        return arrayRepresentation();
    case VRNObjectTypeDictionary:
        return dictionaryRepresentation();
    case VRNObjectTypeStream:
        return streamRepresentation();
    case VRNObjectTypeReference:
        return referenceRepresentation();
    // Indirect objects, trailers and other structural types have no plain value.
    default:
        return QVariant();
    }
}

long VRNPDFObject::objectNumber() const
{
    if (m_objectType != VRNObjectTypeIndirectObject && m_objectType != VRNObjectTypeReference)
        fail(QStringLiteral("Cannot get object number."),
             QStringLiteral("Cannot get object number."),
             QStringLiteral("PDF object is not an indirect object"));
    // "12 0 obj" and "12 0 R" both put the object number first, and generationNumber takes the
    // second part.
    const QStringList parts = openingParts(*this);
    if (parts.size() != 3)
        fail(QStringLiteral("Cannot get object number. Broken."),
             QStringLiteral("Cannot get object number."),
             QStringLiteral("Start sequence of indirect object is broken"));
    return leadingInteger(parts[0]);
}

long VRNPDFObject::generationNumber() const
{
    if (m_objectType != VRNObjectTypeIndirectObject && m_objectType != VRNObjectTypeReference)
        fail(QStringLiteral("Cannot get generation number."),
             QStringLiteral("Cannot get generation number."),
             QStringLiteral("PDF object is not an indirect object"));
    const QStringList parts = openingParts(*this);
    if (parts.size() != 3)
        fail(QStringLiteral("Cannot get generation number. Broken"),
             QStringLiteral("Cannot get generation number."),
             QStringLiteral("Start sequence of indirect object is broken"));
    return leadingInteger(parts[1]);
}

qsizetype VRNPDFObject::startXRefKeywordIndex(const char *logPrefix, const QString &name) const
{
    qsizetype found = -1;
    int count = 0;
    // The scan goes through all children instead of stopping at the first match, because a second
    // keyword would leave it open which offset counts.
    for (size_t i = 0; i < m_subObjects.size(); ++i)
        if (const auto *object = std::get_if<ObjectPtr>(&m_subObjects[i]))
            if ((*object)->type() == VRNObjectTypeStartXRef) {
                ++count;
                found = qsizetype(i);
            }
    if (count != 1)
        fail(QString::fromLatin1(logPrefix) +
                 QStringLiteral("Cannot get value for startxref. Missing or multiple") +
                 (*logPrefix ? QStringLiteral(".") : QStringLiteral("..")),
             name, QStringLiteral("startxref object is missing or multiple"));
    return found;
}

unsigned long VRNPDFObject::startXRef() const
{
    if (m_objectType != VRNObjectTypeTrailer)
        fail(QStringLiteral("Cannot get value for startxref."),
             QStringLiteral("Cannot get value for startxref."),
             QStringLiteral("PDF object is not a trailer"));
    const qsizetype keyword =
        startXRefKeywordIndex("", QStringLiteral("Cannot get value for startxref."));
    // Searching from the keyword on keeps integers before it out, and the byte runs between
    // keyword and value are passed over.
    ObjectPtr value = findNextObjectOfType(VRNObjectTypeInteger, keyword);
    if (!value)
        fail(QStringLiteral("Cannot get value for startxref. Missing."),
             QStringLiteral("Cannot get value for startxref."),
             QStringLiteral("startxref value is missing"));
    const double number = value->doubleRepresentation();
    // Zero stands for a zero or negative offset, as a negative double cannot be converted to
    // unsigned.
    return number > 0 ? static_cast<unsigned long>(number) : 0;
}

// --- queries

std::vector<ObjectPtr> VRNPDFObject::subObjectsOfType(std::optional<VRNPDFObjectType> type) const
{
    std::vector<ObjectPtr> result;
    for (const SubObject &sub : m_subObjects)
        if (const auto *object = std::get_if<ObjectPtr>(&sub))
            if (!type || (*object)->type() == *type)
                result.push_back(*object);
    return result;
}

ObjectPtr VRNPDFObject::findNextObjectOfType(std::optional<VRNPDFObjectType> type,
                                             qsizetype startIndex) const
{
    // The start index itself is left out, so passing the index of a match finds what follows it,
    // and -1 starts at the first child.
    for (size_t i = size_t(std::max<qsizetype>(startIndex + 1, 0)); i < m_subObjects.size(); ++i)
        if (const auto *object = std::get_if<ObjectPtr>(&m_subObjects[i]))
            if (!type || (*object)->type() == *type)
                return *object;
    return nullptr;
}

ObjectPtr VRNPDFObject::firstDictionaryObject() const
{
    return findNextObjectOfType(VRNObjectTypeDictionary, -1);
}

ObjectPtr VRNPDFObject::firstArrayObject() const
{
    return findNextObjectOfType(VRNObjectTypeArray, -1);
}

ObjectPtr VRNPDFObject::firstStreamObject() const
{
    return findNextObjectOfType(VRNObjectTypeStream, -1);
}

// --- editors

std::optional<qsizetype> VRNPDFObject::indexOfSubObjectEqualTo(const VRNPDFObject &object) const
{
    // Compares by content, so a freshly made key object finds an equal one in the list.
    for (size_t i = 0; i < m_subObjects.size(); ++i)
        if (const auto *sub = std::get_if<ObjectPtr>(&m_subObjects[i]))
            if ((*sub)->isEqual(object))
                return qsizetype(i);
    return std::nullopt;
}

ObjectPtr VRNPDFObject::objectForKey(const VRNPDFObject &key) const
{
    if (m_objectType != VRNObjectTypeDictionary)
        fail(QStringLiteral("Canot get object for key:%1").arg(key.stringValue()),
             QStringLiteral("Cannot get object for key."), notADictionary);
    const auto index = indexOfSubObjectEqualTo(key);
    // The value is the next nested object after the match, whatever its type; with nothing after
    // it the result is null, as for a missing key.
    return index ? findNextObjectOfType(std::nullopt, *index) : nullptr;
}

ObjectPtr VRNPDFObject::objectForNameKey(const QString &name) const
{
    if (m_objectType != VRNObjectTypeDictionary)
        fail(QStringLiteral("Cannot get object for name key %1.").arg(name),
             QStringLiteral("Cannot get object for name key."), notADictionary);
    return objectForKey(*nameObjectWithName(name));
}

bool VRNPDFObject::removeObjectForKey(const VRNPDFObject &key)
{
    if (m_objectType != VRNObjectTypeDictionary)
        fail(QStringLiteral("Cannot remove object for key %1.").arg(key.stringValue()),
             QStringLiteral("Cannot remove value for key."), notADictionary);
    const auto index = indexOfSubObjectEqualTo(key);
    if (!index)
        return false;
    // The key, its white space, the value, its white space; never the closing run.
    const qsizetype last = qsizetype(m_subObjects.size()) - 1;
    // In << /A 1 >> the key is child 2 of 7 and the closing run child 6, so four go and the
    // opening, the space and the closing run stay. This counts on the layout that setObject
    // writes, with a run after key and value.
    removeSubObjectsInRange(*index, std::min<qsizetype>(4, last - *index));
    return true;
}

void VRNPDFObject::setObject(const ObjectPtr &value, const ObjectPtr &key)
{
    PLATFORM_PARAMETER_ASSERT(value != nullptr);
    PLATFORM_PARAMETER_ASSERT(key != nullptr);
    if (m_objectType != VRNObjectTypeDictionary)
        fail(QStringLiteral("Cannot add value for key:%1.").arg(key->stringValue()),
             QStringLiteral("Cannot add value for key."), notADictionary);
    if (m_subObjects.size() <= 2)
        fail(QStringLiteral("Canot add value for key:%1").arg(key->stringValue()),
             QStringLiteral("Canot add value for key."),
             QStringLiteral("Dictionary object is broken!"));
    // The old entry goes first, so a replaced key moves to the end instead of standing twice. A
    // null value stops after this step, which makes it a way to delete.
    removeObjectForKey(*key);
    if (value->type() == VRNObjectTypeNull)
        return;
    // Taken after the removal, which changes the count. Each insert pushes the closing run back by
    // one, and the index follows it, so the entry lands as key, space, value, space.
    qsizetype closing = qsizetype(m_subObjects.size()) - 1;
    insertSubObject(key, closing++);
    insertSubObject(QByteArray(" "), closing++);
    insertSubObject(value, closing++);
    insertSubObject(QByteArray(" "), closing);
}

void VRNPDFObject::addObjectToArray(const ObjectPtr &object)
{
    PLATFORM_PARAMETER_ASSERT(object != nullptr);
    if (m_objectType != VRNObjectTypeArray)
        fail(QStringLiteral("Cannot add object to array."),
             QStringLiteral("Cannot add object to array."),
             QStringLiteral("PDF object is not an array"));
    if (m_subObjects.size() < 2)
        fail(QStringLiteral("Canot add object."), QStringLiteral("Canot add object."),
             QStringLiteral("Array object is broken!"));
    const qsizetype closing = qsizetype(m_subObjects.size()) - 1;
    // The first element needs no space before it.
    if (m_subObjects.size() == 2) {
        insertSubObject(object, closing);
        return;
    }
    // Adding 2 to [1] puts the space at 2 and the element at 3, which gives [1 2].
    insertSubObject(QByteArray(" "), closing);
    insertSubObject(object, closing + 1);
}

void VRNPDFObject::setStartXRef(unsigned long offset)
{
    if (m_objectType != VRNObjectTypeTrailer)
        fail(QStringLiteral("setStartXRef:Cannot get value for startxref. No trailer."),
             QStringLiteral("Cannot get value for startxref."),
             QStringLiteral("PDF object is not a trailer"));
    const qsizetype keyword =
        startXRefKeywordIndex("setStartXRef:", QStringLiteral("Cannot get value for startxref."));
    for (size_t i = size_t(keyword) + 1; i < m_subObjects.size(); ++i)
        if (const auto *object = std::get_if<ObjectPtr>(&m_subObjects[i]))
            if ((*object)->type() == VRNObjectTypeInteger) {
                // Puts a new integer object in place of the old one, so anyone still holding the
                // old one sees no change.
                m_subObjects[i] = integerObjectWithUnsignedLong(offset);
                return;
            }
    fail(QStringLiteral("setStartXRef:Cannot get value for startxref. Missing."),
         QStringLiteral("setStartXRefCannot get value for startxref."),
         QStringLiteral("startxref value is missing"));
}

// --- copies

bool VRNPDFObject::isEqual(const VRNPDFObject &other) const
{
    if (&other == this)
        return true;
    // Objects of different classes are unequal even with the same content.
    if (other.objectClass().name() != objectClass().name() || other.m_objectType != m_objectType ||
        other.m_subObjects.size() != m_subObjects.size())
        return false;
    for (size_t i = 0; i < m_subObjects.size(); ++i) {
        const SubObject &a = m_subObjects[i];
        const SubObject &b = other.m_subObjects[i];
        // A byte run and a nested object do not match, even if they write the same bytes. White
        // space counts as well, so the comparison is of source text and structure, not of meaning.
        if (a.index() != b.index())
            return false;
        if (const auto *run = std::get_if<QByteArray>(&a)) {
            if (*run != std::get<QByteArray>(b))
                return false;
        } else if (!std::get<ObjectPtr>(a)->isEqual(*std::get<ObjectPtr>(b))) {
            return false;
        }
    }
    return true;
}

ObjectPtr VRNPDFObject::deepCopy() const
{
    // The copy is a plain VRNPDFObject without the temporary values, and its nested objects are
    // copied too, so editing it leaves this object alone.
    auto copy = objectWithType(m_objectType);
    copy->m_subObjects.reserve(m_subObjects.size());
    for (const SubObject &sub : m_subObjects) {
        if (const auto *run = std::get_if<QByteArray>(&sub))
            copy->m_subObjects.emplace_back(*run);
        else
            copy->m_subObjects.emplace_back(std::get<ObjectPtr>(sub)->deepCopy());
    }
    return copy;
}

ObjectPtr VRNPDFObject::nullCopy() const
{
    // With two children or fewer there is nothing between opening and closing run to replace.
    if (m_subObjects.size() <= 2)
        return nullObject();
    auto copy = deepCopy();
    // Keeps the first and last child: of five, the three in the middle go and one null run takes
    // their place, which leaves three.
    copy->removeSubObjectsInRange(1, qsizetype(m_subObjects.size()) - 2);
    copy->insertSubObject(QByteArray("null\r\n"), 1);
    return copy;
}
