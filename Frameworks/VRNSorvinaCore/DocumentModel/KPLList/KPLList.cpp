/*
 * Turns insertions, removals and changes of a list into its own messages, passing each to the
 * receivers that propagate visits, and describes the list as text.
 */
#include "KPLList.h"

PLATFORM_DEFINE_CLASS(KPLList, [](platform::Class &c) { c.setVersion(1); })

void KPLList::didInsertSubObject(KPLObject *object, qint64 index)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplListInsertedSubObject(this, object, index);
    });
}

void KPLList::didRemoveSubObject(KPLObject *object)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplListRemovedSubObject(this, object);
    });
}

void KPLList::informOwnersAboutChange()
{
    propagate([this](KPLObjectChangePropagation &receiver) { receiver.kplListDidChange(this); });
}

QString KPLList::description() const
{
    QStringList listed;
    for (const KPLObjectPtr &object : objects())
        listed.append(object->description());
    // Both joined texts go into one arg call, so a percent sign followed by a digit in an entry's
    // description is not taken for a placeholder.
    return QStringLiteral("0x%1 downlinks: (%2)\nnamedLinks: (%3)")
        .arg(quintptr(this), 0, 16)
        .arg(listed.join(QStringLiteral(", ")), namedLinksKeys().join(QStringLiteral(", ")));
}
