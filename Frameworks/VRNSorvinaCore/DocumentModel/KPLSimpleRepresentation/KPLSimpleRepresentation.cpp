/*
 * Adds a name to a data link and carries it through change notices, archiving and copying. Only
 * the setter announces a change; decoding and copying write the field directly, so they notify
 * nobody of the name.
 */
#include "KPLSimpleRepresentation.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(KPLSimpleRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("name"), &KPLSimpleRepresentation::name,
                  &KPLSimpleRepresentation::setName);
})

void KPLSimpleRepresentation::initWithData(const platform::ObjectPtr &data)
{
    init();
    setData(data);
}

void KPLSimpleRepresentation::setName(const QString &name)
{
    // Stricter than comparing text: a null and an empty string compare equal in Qt, hence the null
    // test, and the buffer must be the same too. Passing back the stored string returns early, but
    // a separately built "Box" replacing "Box" is stored and announced.
    if (name.isNull() == m_name.isNull() && name == m_name &&
        name.constData() == m_name.constData())
        return;
    // Kept because the receivers get the old name after the field has already been overwritten.
    const QString old = m_name;
    willChangeValueForKey(QStringLiteral("name"));
    m_name = name;
    didChangeValueForKey(QStringLiteral("name"));
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplSimpleRepresentationNameChanged(this, old, name);
    });
}

void KPLSimpleRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeString(m_name, QStringLiteral("name"));
}

bool KPLSimpleRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // A value that is not a string is dropped.
    const QVariant name = coder.decodeValue(QStringLiteral("name"));
    m_name = name.userType() == QMetaType::QString ? name.toString() : QString();
    // Asked last, so that a failure while reading the name is reported as well.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLSimpleRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                          QORCopySpec copySpec,
                                                          QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The superclass may answer this very object instead of a new one, and then there is nothing
    // to carry over. The cast relies on a new object being of this class.
    if (result.get() != this)
        static_cast<KPLSimpleRepresentation *>(result.get())->m_name = m_name;
    return result;
}
