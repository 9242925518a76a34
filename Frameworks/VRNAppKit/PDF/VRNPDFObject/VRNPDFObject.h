#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The kinds of node of a PDF syntax tree. The values are fixed (no kind has
// the value 11).
enum VRNPDFObjectType : int {
    VRNObjectTypeNull = 1,
    VRNObjectTypeBoolean = 2,
    VRNObjectTypeInteger = 3,
    VRNObjectTypeReal = 4,
    VRNObjectTypeName = 5,
    VRNObjectTypeString = 6,
    VRNObjectTypeArray = 7,
    VRNObjectTypeDictionary = 8,
    VRNObjectTypeStream = 9,
    VRNObjectTypeIndirectObject = 10,
    VRNObjectTypeReference = 12,
    VRNObjectTypeTrailer = 13,
    VRNObjectTypeStartXRef = 14,
};

// One node of a lossless syntax tree of a PDF file. A node keeps, in file
// order, every byte that belongs to it, either as byte runs (opening keywords
// and brackets, white space, closing keywords and brackets) or as child
// nodes; data() concatenates them, so a tree written out reproduces its input
// exactly. Readers interpret the bytes on demand, editors insert and remove
// sub-objects, creators make new nodes of the same shape.
//
// Shapes (sub-objects in order):
//   atomic objects (null, boolean, integer, real, name, reference, startxref):
//     one byte run, never with the white space that ended them;
//   string: the opening run ("(" or "<" and the content), the closing run;
//   array: "[", each member followed by one white-space run (possibly
//     empty), "]";
//   dictionary: "<<", then key, white-space run, value, white-space run for
//     each entry, ">>";
//   stream: "stream", its line end, the content, the line end before the
//     closing keyword (possibly empty), "endstream";
//   indirect object: the opening run ("4 0 obj" and what follows it in the
//     file up to the content), the contents each followed by a white-space
//     run, "endobj";
//   trailer: "trailer", the dictionary, the startxref keyword, the offset,
//     their white-space runs, "%%EOF".
//
// Readers and editors called on the wrong type log a line and throw
// platform::Exception.
class VRNPDFObject : public platform::Object
{
    PLATFORM_OBJECT(VRNPDFObject, platform::Object)

    using ObjectPtr = std::shared_ptr<VRNPDFObject>;
    // A sub-object: a byte run or a child node.
    using SubObject = std::variant<QByteArray, ObjectPtr>;

    VRNPDFObject() = default;

    // Construction.
    static ObjectPtr objectWithType(VRNPDFObjectType type);
    static ObjectPtr objectWithType(VRNPDFObjectType type, const QByteArray &startData);
    void initWithType(VRNPDFObjectType type);
    void initWithType(VRNPDFObjectType type, const QByteArray &startData);
    void closeWithData(const QByteArray &data);
    void addSubObject(const SubObject &subObject);
    void insertSubObject(const SubObject &subObject, qsizetype index);
    void removeSubObjectsInRange(qsizetype location, qsizetype length);

    // Creators.
    static ObjectPtr nullObject();
    static ObjectPtr booleanObjectWithBool(bool value);
    static ObjectPtr integerObjectWithInteger(long value);
    static ObjectPtr integerObjectWithUnsignedLong(unsigned long value);
    static ObjectPtr realObjectWithFloat(double value);
    // "/" and the name's bytes as escaped by the PDF writer's name rules, so
    // any text makes one valid name.
    static ObjectPtr nameObjectWithName(const QString &name);
    static ObjectPtr dictionaryObject();
    static ObjectPtr arrayObject();
    // Origin x, origin y, width, height.
    static ObjectPtr arrayObjectWithRealRect(const platform::Rect &rect);
    static ObjectPtr streamObjectWithData(const QByteArray &data);

    // Accessors.
    VRNPDFObjectType type() const { return m_objectType; }
    const std::vector<SubObject> &subObjects() const { return m_subObjects; }
    quint64 byteOffset() const { return m_byteOffset; }
    void setByteOffset(quint64 offset) { m_byteOffset = offset; }
    void setTempObject(const QVariant &value, const QString &key);
    // Invalid when nothing was set under the key.
    QVariant tempObjectForKey(const QString &key) const;
    void removeTempObjectForKey(const QString &key);
    QByteArray data() const;
    void appendDataTo(QByteArray &out) const;
    QString stringValue() const;

    // Readers.
    bool booleanRepresentation() const;
    double doubleRepresentation() const;
    QString nameRepresentation() const;
    QString stringRepresentation() const;
    QString referenceRepresentation() const;
    QVariantList arrayRepresentation() const;
    QVariantMap dictionaryRepresentation() const;
    QByteArray streamRepresentation() const;
    // The content inflated with zlib; null (with a log line) when it does not
    // inflate or inflates past 16,384,000 bytes.
    QByteArray uncompressedStreamRepresentation() const;
    bool streamContainsNeedle(const char *needle, size_t needleLength, bool searchBackwards) const;
    // Null: a QVariant holding nullptr. Types without one: an invalid QVariant.
    QVariant standardTypeRepresentation() const;
    long objectNumber() const;
    long generationNumber() const;
    unsigned long startXRef() const;

    // Queries. A type of std::nullopt matches every object.
    std::vector<ObjectPtr> subObjectsOfType(std::optional<VRNPDFObjectType> type) const;
    // The first object of the type after the sub-object index.
    ObjectPtr findNextObjectOfType(std::optional<VRNPDFObjectType> type,
                                   qsizetype startIndex) const;
    ObjectPtr firstDictionaryObject() const;
    ObjectPtr firstArrayObject() const;
    ObjectPtr firstStreamObject() const;

    // Dictionary editors. objectForKey finds the first sub-object equal to
    // the key (keys and values alike) and answers the object after it.
    ObjectPtr objectForKey(const VRNPDFObject &key) const;
    ObjectPtr objectForNameKey(const QString &name) const;
    bool removeObjectForKey(const VRNPDFObject &key);
    // Moves the entry to the end; a null value removes it.
    void setObject(const ObjectPtr &value, const ObjectPtr &key);
    // Array editor.
    void addObjectToArray(const ObjectPtr &object);
    // Trailer editor.
    void setStartXRef(unsigned long offset);

    // Same type and equal sub-objects (byte runs by content, objects
    // recursively).
    bool isEqual(const VRNPDFObject &other) const;
    // Scratch values and byte offset are not copied.
    ObjectPtr deepCopy() const;
    // An object with more than two sub-objects keeps its first and last with
    // "null\r\n" between them; any other becomes "null".
    ObjectPtr nullCopy() const;

    // Text of bytes read as ASCII up to the first zero byte.
    static QString stringWithCStringFromBytes(const char *bytes, qsizetype length);

private:
    std::optional<qsizetype> indexOfSubObjectEqualTo(const VRNPDFObject &object) const;
    qsizetype startXRefKeywordIndex(const char *logText, const QString &name) const;

    VRNPDFObjectType m_objectType = VRNObjectTypeNull;
    std::vector<SubObject> m_subObjects;
    quint64 m_byteOffset = 0;
    std::unique_ptr<QVariantMap> m_tempData;
};
