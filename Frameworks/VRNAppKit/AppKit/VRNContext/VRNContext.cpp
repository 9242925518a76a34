#include "VRNContext.h"

#include "Foundation/ThreadDictionary.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNContext, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString contextStackKey = QStringLiteral("VRNContextStack");
const QString stateStackKey = QStringLiteral("VRNContextStateStack");

// The list held by a thread dictionary value, changed where it lies; null
// when the value holds no list.
QVariantList *listIn(QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantList>()
               ? static_cast<QVariantList *>(value.data())
               : nullptr;
}

// Reads the calling thread's list under the key without copying it out.
template <typename Read> void readList(const QString &key, Read read)
{
    platform::changeThreadDictionaryValue(key, [&](QVariant &value, QVariant &) {
        if (value.metaType() == QMetaType::fromType<QVariantList>())
            read(*static_cast<const QVariantList *>(value.constData()));
        return false;
    });
}

// The drawing passes of a thread keep their stacks as lists in its
// dictionary; each step changes its list where it lies, in one hold of the
// dictionary's lock, rather than copying the list out and storing it back.
QVariant lastOfStack(const QString &key)
{
    QVariant last;
    readList(key, [&](const QVariantList &list) {
        if (!list.isEmpty())
            last = list.last();
    });
    return last;
}

// Removes the last entry of the list under the key, and the key with its
// only entry; false when there is no list.
bool popStack(const QString &key)
{
    bool popped = false;
    platform::changeThreadDictionaryValue(key, [&](QVariant &value, QVariant &dropped) {
        QVariantList *list = listIn(value);
        if (!list)
            return false;
        popped = true;
        if (list->size() <= 1) {
            dropped = std::move(value);
            value = QVariant();
        } else {
            dropped = list->takeLast();
        }
        return true;
    });
    return popped;
}

} // namespace

VRNContext::VRNContext(Attributes attributes) : m_attributes(std::move(attributes)) {}

std::shared_ptr<VRNContext> VRNContext::currentContext()
{
    const QVariant last = lastOfStack(contextStackKey);
    return last.isValid()
               ? platform::cachedPointerCast<VRNContext>(platform::objectFromVariant(last))
               : nullptr;
}

void VRNContext::setCurrentContext(const std::shared_ptr<VRNContext> &context)
{
    PLATFORM_PARAMETER_ASSERT(context != nullptr);
    const QVariant entry = platform::toVariant(context);
    platform::changeThreadDictionaryValue(contextStackKey, [&](QVariant &value, QVariant &dropped) {
        QVariantList *list = listIn(value);
        if (!list || list->isEmpty()) {
            dropped = std::move(value);
            value = QVariantList{entry};
        } else {
            dropped = std::exchange(list->last(), entry);
        }
        return true;
    });
    context->saveContextState();
}

void VRNContext::saveContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->saveContextState();
    const QVariant entry =
        platform::toVariant(contextWithAttributes<VRNContext>(current->attributes()));
    platform::changeThreadDictionaryValue(contextStackKey, [&](QVariant &value, QVariant &) {
        if (QVariantList *list = listIn(value))
            list->append(entry);
        else
            value = QVariantList{entry};
        return true;
    });
}

void VRNContext::restoreContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->restoreContextState();
    popStack(contextStackKey);
}

// Every view of a drawing pass saves and restores a level, each in one hold
// of the thread dictionary's lock.
void VRNContext::saveContextState()
{
    platform::changeThreadDictionaryValue(stateStackKey, [](QVariant &value, QVariant &) {
        QVariantList *list = listIn(value);
        if (!list) {
            value = QVariantList{QVariantMap()};
            return true;
        }
        // The new level shares the level below until it is written to.
        list->append(list->isEmpty() ? QVariant(QVariantMap()) : QVariant(list->last()));
        return true;
    });
}

void VRNContext::restoreContextState()
{
    if (!popStack(stateStackKey))
        platform::raise(QStringLiteral("VRNContextException"),
                        QStringLiteral("Cannot restore context state. No context state stack "
                                       "found for thread."));
}

QVariant VRNContext::contextState() const
{
    return lastOfStack(stateStackKey);
}

void VRNContext::setObjectToStateForKey(const QVariant &object, const QString &key)
{
    platform::changeThreadDictionaryValue(stateStackKey, [&](QVariant &value, QVariant &dropped) {
        QVariantList *list = listIn(value);
        if (!list || list->isEmpty())
            return false;
        QVariant &level = list->last();
        if (level.metaType() == QMetaType::fromType<QVariantMap>()) {
            auto *state = static_cast<QVariantMap *>(level.data());
            // What the key held goes after the lock.
            if (auto it = state->find(key); it != state->end()) {
                dropped = std::exchange(*it, object);
                return true;
            }
            state->insert(key, object);
        } else {
            dropped = std::exchange(level, QVariantMap{{key, object}});
        }
        return true;
    });
}

QVariant VRNContext::stateForKey(const QString &key) const
{
    return currentStateForKey(key);
}

QVariant VRNContext::currentStateForKey(const QString &key)
{
    QVariant found;
    readList(stateStackKey, [&](const QVariantList &list) {
        if (!list.isEmpty() && list.last().metaType() == QMetaType::fromType<QVariantMap>())
            found = static_cast<const QVariantMap *>(list.last().constData())->value(key);
    });
    return found;
}

QVariant VRNContext::transformColor(const QVariant &color) const
{
    return color;
}
