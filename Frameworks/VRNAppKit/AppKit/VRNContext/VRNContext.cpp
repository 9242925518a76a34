#include "VRNContext.h"

#include "Foundation/ThreadDictionary.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNContext, [](platform::Class &c) { c.setVersion(1); })

namespace vrncontext_detail {
// One of a thread's drawing stacks (its contexts or its state levels). The
// thread dictionary holds it by reference, so the thread that draws changes
// it where it lies without taking the dictionaries' lock for every view; the
// dictionary reads it as the list of its entries.
struct Stack
{
    QVariantList entries;
};
using StackPtr = std::shared_ptr<Stack>;

// A state level: the entries set on it and on the levels below, newest
// first, each node immutable and shared by every level that sees it. A
// saved level is a copy of the pointer, a set entry one new node on top, so
// a view's level costs no copy of the entries below it. Null is a level
// without entries. `depth` is the index in the stack of the level that set
// the entry: the nodes of the current level are the top ones of its depth.
struct StateNode;
using StateLevel = std::shared_ptr<const StateNode>;
struct StateNode
{
    StateLevel below;
    QString key;
    QVariant value;
    qsizetype depth;
};
} // namespace vrncontext_detail

Q_DECLARE_METATYPE(vrncontext_detail::StackPtr)
Q_DECLARE_METATYPE(vrncontext_detail::StateLevel)

namespace {

using vrncontext_detail::Stack;
using vrncontext_detail::StackPtr;
using vrncontext_detail::StateLevel;
using vrncontext_detail::StateNode;

const QString contextStackKey = QStringLiteral("VRNContextStack");
const QString stateStackKey = QStringLiteral("VRNContextStateStack");

// Whoever reads the dictionary (tests, a debugger) sees the stack as a list.
[[maybe_unused]] const bool stackReadsAsList = QMetaType::registerConverter<StackPtr, QVariantList>(
    [](const StackPtr &stack) { return stack ? stack->entries : QVariantList(); });

// The entries of a level as a map, the newest of each key.
QVariantMap mapOfLevel(const StateLevel &level)
{
    QVariantMap map;
    for (const StateNode *node = level.get(); node; node = node->below.get())
        if (!map.contains(node->key))
            map.insert(node->key, node->value);
    return map;
}

[[maybe_unused]] const bool levelReadsAsMap = QMetaType::registerConverter<StateLevel, QVariantMap>(
    [](const StateLevel &level) { return mapOfLevel(level); });

// The level with the key set to the value at the given depth. A key the
// level already set is replaced in a copy of the level's own nodes, so a
// level holds each of its keys once however often it is set.
StateLevel levelSetting(const StateLevel &level, const QString &key, const QVariant &value,
                        qsizetype depth)
{
    std::vector<const StateNode *> own;
    const StateNode *node = level.get();
    for (; node && node->depth == depth; node = node->below.get()) {
        if (node->key != key) {
            own.push_back(node);
            continue;
        }
        // Rebuilt from the replaced node upwards.
        StateLevel rebuilt =
            std::make_shared<const StateNode>(StateNode{node->below, key, value, depth});
        for (auto it = own.rbegin(); it != own.rend(); ++it)
            rebuilt = std::make_shared<const StateNode>(
                StateNode{std::move(rebuilt), (*it)->key, (*it)->value, depth});
        return rebuilt;
    }
    return std::make_shared<const StateNode>(StateNode{level, key, value, depth});
}

// The calling thread's two stacks as last found in its dictionary, held
// here too. While the dictionary holds a stack, this is not its only share;
// once the key is removed or replaced (the last entry went, a test cleared
// the thread, the thread ended) it is, and the dictionary is asked again.
// Reading a share count takes no share, so drawing code that asks for a
// stack for every view pays no reference counting.
struct ThreadStacks
{
    StackPtr contexts;
    StackPtr states;
};
thread_local ThreadStacks threadStacks;

// The stack kept under the key: the one found before while the dictionary
// still holds it, else the dictionary's (a plain list found there becomes a
// stack in its place), else a new empty one when `create` is set, else null.
// It lives while the thread's hold on it does, at least until the next call.
Stack *stackFor(const QString &key, StackPtr &known, bool create)
{
    if (known && known.use_count() > 1)
        return known.get();
    known.reset();
    StackPtr found;
    platform::changeThreadDictionaryValue(key, [&](QVariant &value, QVariant &dropped) {
        if (value.metaType() == QMetaType::fromType<StackPtr>()) {
            found = value.value<StackPtr>();
            return false;
        }
        const bool isList = value.metaType() == QMetaType::fromType<QVariantList>();
        if (!isList && !create)
            return false;
        found = std::make_shared<Stack>();
        if (isList)
            found->entries = *static_cast<const QVariantList *>(value.constData());
        dropped = std::exchange(value, QVariant::fromValue(found));
        return true;
    });
    known = found;
    return found.get();
}

Stack *contextStack(bool create = false)
{
    return stackFor(contextStackKey, threadStacks.contexts, create);
}

Stack *stateStack(bool create = false)
{
    return stackFor(stateStackKey, threadStacks.states, create);
}

// Removes the key of a stack that lost its last entry (if the dictionary
// still holds that stack there).
void removeEmptiedStack(const QString &key, const Stack *stack)
{
    platform::changeThreadDictionaryValue(key, [&](QVariant &value, QVariant &dropped) {
        if (value.metaType() != QMetaType::fromType<StackPtr>() ||
            static_cast<const StackPtr *>(value.constData())->get() != stack ||
            !stack->entries.isEmpty())
            return false;
        dropped = std::exchange(value, QVariant());
        return true;
    });
}

// Removes the last entry of a stack, and the stack with its only entry;
// false when there is no stack. What is removed is released last, when
// the stack is whole again; the thread lets go of a stack it removed, so
// that a thread that is not drawing holds none.
bool popStack(const QString &key, StackPtr &known)
{
    Stack *const stack = stackFor(key, known, false);
    if (!stack)
        return false;
    QVariant dropped;
    StackPtr removed;
    if (!stack->entries.isEmpty())
        dropped = stack->entries.takeLast();
    if (stack->entries.isEmpty()) {
        removeEmptiedStack(key, stack);
        removed = std::move(known);
    }
    return true;
}

} // namespace

VRNContext::VRNContext(Attributes attributes) : m_attributes(std::move(attributes)) {}

std::shared_ptr<VRNContext> VRNContext::currentContext()
{
    Stack *const stack = contextStack();
    if (!stack || stack->entries.isEmpty())
        return nullptr;
    return platform::cachedPointerCast<VRNContext>(
        platform::objectFromVariant(stack->entries.last()));
}

void VRNContext::setCurrentContext(const std::shared_ptr<VRNContext> &context)
{
    PLATFORM_PARAMETER_ASSERT(context != nullptr);
    Stack *const stack = contextStack(true);
    QVariant dropped;
    if (stack->entries.isEmpty())
        stack->entries.append(platform::toVariant(context));
    else
        dropped = std::exchange(stack->entries.last(), platform::toVariant(context));
    context->saveContextState();
}

void VRNContext::saveContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->saveContextState();
    contextStack(true)->entries.append(
        platform::toVariant(contextWithAttributes<VRNContext>(current->attributes())));
}

void VRNContext::restoreContextStateOfCurrent()
{
    const std::shared_ptr<VRNContext> current = currentContext();
    if (!current)
        return;
    current->restoreContextState();
    popStack(contextStackKey, threadStacks.contexts);
}

// Every view of a drawing pass saves and restores a level.
void VRNContext::saveContextState()
{
    QVariantList &levels = stateStack(true)->entries;
    // The new level shares the level below until it is written to.
    levels.append(levels.isEmpty() ? QVariant::fromValue(StateLevel()) : QVariant(levels.last()));
}

void VRNContext::restoreContextState()
{
    if (!popStack(stateStackKey, threadStacks.states))
        platform::raise(QStringLiteral("VRNContextException"),
                        QStringLiteral("Cannot restore context state. No context state stack "
                                       "found for thread."));
}

QVariant VRNContext::contextState() const
{
    Stack *const stack = stateStack();
    if (!stack || stack->entries.isEmpty())
        return {};
    const QVariant &level = stack->entries.last();
    if (level.metaType() == QMetaType::fromType<StateLevel>())
        return mapOfLevel(*static_cast<const StateLevel *>(level.constData()));
    return level;
}

void VRNContext::setObjectToStateForKey(const QVariant &object, const QString &key)
{
    Stack *const stack = stateStack();
    if (!stack || stack->entries.isEmpty())
        return;
    const qsizetype depth = stack->entries.size() - 1;
    QVariant &level = stack->entries.last();
    // What the level held is released when the level is whole again.
    QVariant dropped;
    if (level.metaType() == QMetaType::fromType<StateLevel>()) {
        auto *state = static_cast<StateLevel *>(level.data());
        StateLevel changed = levelSetting(*state, key, object, depth);
        std::swap(*state, changed);
        return;
    }
    if (level.metaType() == QMetaType::fromType<QVariantMap>()) {
        // A level put into the dictionary as a map by someone else.
        auto *state = static_cast<QVariantMap *>(level.data());
        if (auto it = state->find(key); it != state->end())
            dropped = std::exchange(*it, object);
        else
            state->insert(key, object);
        return;
    }
    dropped = std::exchange(level, QVariant::fromValue(levelSetting({}, key, object, depth)));
}

QVariant VRNContext::stateForKey(const QString &key) const
{
    return currentStateForKey(key);
}

QVariant VRNContext::currentStateForKey(const QString &key)
{
    Stack *const stack = stateStack();
    if (!stack || stack->entries.isEmpty())
        return {};
    const QVariant &level = stack->entries.last();
    if (level.metaType() == QMetaType::fromType<StateLevel>()) {
        for (const StateNode *node = static_cast<const StateLevel *>(level.constData())->get();
             node; node = node->below.get())
            if (node->key == key)
                return node->value;
        return {};
    }
    if (level.metaType() != QMetaType::fromType<QVariantMap>())
        return {};
    return static_cast<const QVariantMap *>(level.constData())->value(key);
}

QVariant VRNContext::transformColor(const QVariant &color) const
{
    return color;
}
