/*
 * Holds the separator, front and end strings shared by number formatters, and leaves the actual
 * formatting to subclasses, since both string methods here answer a null string. The three setters
 * pass through one helper that refuses null, while copying and decoding write the members
 * directly.
 */
#include "VRNGenericNumberFormatter.h"

#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(VRNGenericNumberFormatter, [](platform::Class &c) { c.setVersion(1); })

namespace {

void setRefusingNull(QString &member, const QString &value)
{
    // Null and empty differ in Qt: QString() is refused, while QStringLiteral("") is accepted and
    // means no text. The check stands before the assignment so that a refused value is not stored.
    if (value.isNull())
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    member = value;
}

} // namespace

void VRNGenericNumberFormatter::setSeparator(const QString &separator)
{
    setRefusingNull(m_separator, separator);
}

void VRNGenericNumberFormatter::setFrontText(const QString &front)
{
    setRefusingNull(m_front, front);
}

void VRNGenericNumberFormatter::setEndText(const QString &end)
{
    setRefusingNull(m_end, end);
}

QString VRNGenericNumberFormatter::stringForNumber(qint64) const
{
    return {};
}

QString VRNGenericNumberFormatter::stringForNumberArray(const QList<qint64> &) const
{
    return {};
}

VRNGenericNumberFormatterPtr VRNGenericNumberFormatter::copyFormatter() const
{
    // Made from the runtime class, so a subclass copies to its own type; fields that a subclass
    // adds are not carried over.
    auto copy = std::static_pointer_cast<VRNGenericNumberFormatter>(objectClass().createInstance());
    copy->m_separator = m_separator;
    copy->m_front = m_front;
    copy->m_end = m_end;
    return copy;
}

bool VRNGenericNumberFormatter::isEqualTo(const VRNGenericNumberFormatter &other) const
{
    // The classes must be the very same object, so a subclass with equal strings still compares
    // unequal to its base.
    return &other.objectClass() == &objectClass() && other.m_separator == m_separator &&
           other.m_front == m_front && other.m_end == m_end;
}

void VRNGenericNumberFormatter::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_separator, QStringLiteral("separatorString"));
    coder.encodeString(m_front, QStringLiteral("frontString"));
    coder.encodeString(m_end, QStringLiteral("endString"));
}

bool VRNGenericNumberFormatter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_separator = coder.decodeString(QStringLiteral("separatorString"));
    m_front = coder.decodeString(QStringLiteral("frontString"));
    m_end = coder.decodeString(QStringLiteral("endString"));
    return !coder.hasFailed();
}
