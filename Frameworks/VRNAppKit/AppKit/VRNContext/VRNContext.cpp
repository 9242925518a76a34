#include "VRNContext.h"

#include "Foundation/ThreadDictionary.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNContext, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString contextStackKey = QStringLiteral("VRNContextStack");
const QString stateStackKey = QStringLiteral("VRNContextStateStack");

QVariantList contextStack()
{
    return platform::threadDictionaryValue(contextStackKey).toList();
}

QVariantList stateStack()
{
    return platform::threadDictionaryValue(stateStackKey).toList();
}

} // namespace

VRNContext::VRNContext(Attributes attributes) : m_attributes(std::move(attributes)) {}

std::shared_ptr<VRNContext> VRNContext::currentContext()
{
    const QVariantList stack = contextStack();
    if (stack.isEmpty())
        return nullptr;
    return platform::objectFromVariant<VRNContext>(stack.last());
}

void VRNContext::setCurrentContext(const std::shared_ptr<VRNContext> &context)
{
    PLATFORM_PARAMETER_ASSERT(context != nullptr);
    QVariantList stack = contextStack();
    if (stack.isEmpty())
        stack.append(platform::toVariant(context));
    else
        stack.last() = platform::toVariant(context);
    platform::setThreadDictionaryValue(contextStackKey, stack);
    context->saveContextState();
}

void VRNContext::saveContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->saveContextState();
    QVariantList stack = contextStack();
    stack.append(platform::toVariant(contextWithAttributes<VRNContext>(current->attributes())));
    platform::setThreadDictionaryValue(contextStackKey, stack);
}

void VRNContext::restoreContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->restoreContextState();
    QVariantList stack = contextStack();
    if (stack.size() <= 1) {
        platform::removeThreadDictionaryValue(contextStackKey);
    } else {
        stack.removeLast();
        platform::setThreadDictionaryValue(contextStackKey, stack);
    }
}

// Every view of a drawing pass saves and restores a level: one read and one
// write of the thread's dictionary each.
void VRNContext::saveContextState()
{
    const QVariant stored = platform::threadDictionaryValue(stateStackKey);
    if (!stored.isValid()) {
        platform::setThreadDictionaryValue(stateStackKey, QVariantList{QVariantMap()});
        return;
    }
    QVariantList stack = stored.toList();
    stack.append(stack.isEmpty() ? QVariant(QVariantMap()) : stack.last());
    platform::setThreadDictionaryValue(stateStackKey, stack);
}

void VRNContext::restoreContextState()
{
    const QVariant stored = platform::threadDictionaryValue(stateStackKey);
    if (!stored.isValid())
        platform::raise(QStringLiteral("VRNContextException"),
                        QStringLiteral("Cannot restore context state. No context state stack "
                                       "found for thread."));
    QVariantList stack = stored.toList();
    if (stack.size() <= 1) {
        platform::removeThreadDictionaryValue(stateStackKey);
    } else {
        stack.removeLast();
        platform::setThreadDictionaryValue(stateStackKey, stack);
    }
}

QVariant VRNContext::contextState() const
{
    const QVariantList stack = stateStack();
    return stack.isEmpty() ? QVariant() : stack.last();
}

void VRNContext::setObjectToStateForKey(const QVariant &object, const QString &key)
{
    QVariantList stack = stateStack();
    if (stack.isEmpty())
        return;
    QVariantMap state = stack.last().toMap();
    state.insert(key, object);
    stack.last() = state;
    platform::setThreadDictionaryValue(stateStackKey, stack);
}

QVariant VRNContext::stateForKey(const QString &key) const
{
    const QVariantList stack = stateStack();
    return stack.isEmpty() ? QVariant() : stack.last().toMap().value(key);
}

QVariant VRNContext::transformColor(const QVariant &color) const
{
    return color;
}
