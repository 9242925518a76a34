/*
 * Keeps registrations under a mutex and hands posted notifications to those that match by name and
 * sender. A post copies the matching tokens under the lock and calls them after releasing it, so a
 * callback may itself post, add or remove observers. Removal takes a token out of its list and
 * also marks it, which a delivery already under way checks before each call.
 */
#include "NotificationCenter.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::Registration
{
    // Empty for an observer of every name; this also decides which list holds the token.
    QString name;
    const Object *sender = nullptr; // identity of the filter
    std::weak_ptr<Object> senderAlive;
    Callback callback;
    // Only compared as an address, so that one owner's registrations can be removed together.
    const void *owner = nullptr;
    quint64 sequence = 0;
    // Atomic because deliver reads it after letting go of the mutex.
    std::atomic<bool> removed{false};

    bool matchesSender(const Object *object) const
    {
        // The address alone could match a new object placed where a dead sender was, so the filter
        // stops matching once its sender has expired.
        return !sender || (object == sender && !senderAlive.expired());
    }
};

struct NotificationCenter::Private
{
    std::mutex mutex;
    // Named registrations by name; the others (every name) apart.
    QHash<QString, std::vector<ObserverToken>> byName;
    std::vector<ObserverToken> anyName;
    quint64 nextSequence = 1;
    // Goes up with each addition and removal, so a caller can tell that the observers may have
    // changed by comparing two readings.
    std::atomic<quint64> generation{0};

    void erase(const ObserverToken &token)
    {
        token->removed = true;
        generation.fetch_add(1, std::memory_order_release);
        // For a token already taken out, the look-up may create an empty list; the check below
        // removes it again, so removing twice is harmless.
        std::vector<ObserverToken> &list = token->name.isEmpty() ? anyName : byName[token->name];
        list.erase(std::remove(list.begin(), list.end(), token), list.end());
        if (!token->name.isEmpty() && list.empty())
            byName.remove(token->name);
    }

    // Calls the matching observers; notification is made from the other
    // arguments when it is null and someone listens.
    void deliver(NotificationPtr notification, const QString &name, const ObjectPtr &sender,
                 const QVariantMap *userInfo)
    {
        // Most notices reach a few observers: their tokens stay on the stack.
        QVarLengthArray<ObserverToken, 8> targets;
        qsizetype fromAnyName = 0;
        {
            std::lock_guard lock(mutex);
            for (const auto &token : anyName)
                if (token->matchesSender(sender.get()))
                    targets.push_back(token);
            fromAnyName = targets.size();
            // A centre whose observers all hear every name (a document's
            // model-change centre) hashes no name.
            if (!byName.isEmpty()) {
                // An empty name is never a key here, so a notification without a name reaches only
                // the observers of every name.
                auto it = byName.constFind(name);
                if (it != byName.constEnd())
                    for (const auto &token : *it)
                        if (token->matchesSender(sender.get()))
                            targets.push_back(token);
            }
        }
        if (targets.isEmpty())
            return;
        // userInfo is null only when the notification was passed in, so it is not dereferenced
        // then.
        if (!notification)
            notification = Notification::notificationWithName(name, sender, *userInfo);
        // Each list is in the order of registration already: only the two
        // runs are merged.
        if (fromAnyName > 0 && fromAnyName < targets.size())
            std::inplace_merge(targets.begin(), targets.begin() + fromAnyName, targets.end(),
                               [](const ObserverToken &a, const ObserverToken &b) {
                                   // Sequences 1 and 4 from the first run and 2 and 3 from the
                                   // second are called as 1, 2, 3, 4.
                                   return a->sequence < b->sequence;
                               });
        // The copied tokens keep their registrations alive here. An observer removed by an earlier
        // callback is skipped; one added meanwhile waits for the next post.
        for (const auto &token : targets)
            if (!token->removed && token->callback)
                token->callback(notification);
    }

    template <typename Predicate> void eraseIf(Predicate predicate)
    {
        // Matches are collected first because erase changes the lists, and may drop a name from
        // the hash, while they would still be iterated.
        std::vector<ObserverToken> doomed;
        for (const auto &token : anyName)
            if (predicate(*token))
                doomed.push_back(token);
        for (const auto &list : std::as_const(byName))
            for (const auto &token : list)
                if (predicate(*token))
                    doomed.push_back(token);
        for (const auto &token : doomed)
            erase(token);
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Private>()) {}

NotificationCenter::~NotificationCenter() = default;

const std::shared_ptr<NotificationCenter> &NotificationCenter::defaultCenter()
{
    // Never destroyed: notifications may be posted while the program exits.
    static auto *center =
        new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const QString &name,
                                                                  const ObjectPtr &sender,
                                                                  Callback callback,
                                                                  const void *owner)
{
    auto token = std::make_shared<Registration>();
    token->name = name;
    token->sender = sender.get();
    // A weak reference, so observing a sender does not keep it alive.
    token->senderAlive = sender;
    token->callback = std::move(callback);
    token->owner = owner;
    std::lock_guard lock(d->mutex);
    // Numbered and appended under one lock, which keeps each list sorted by sequence, as the merge
    // in deliver requires.
    token->sequence = d->nextSequence++;
    d->generation.fetch_add(1, std::memory_order_release);
    if (name.isEmpty())
        d->anyName.push_back(token);
    else
        d->byName[name].push_back(token);
    return token;
}

void NotificationCenter::removeObserver(const ObserverToken &token)
{
    if (!token)
        return;
    std::lock_guard lock(d->mutex);
    d->erase(token);
}

void NotificationCenter::removeObserver(const void *owner)
{
    // Registrations made without an owner store null, so a null owner would match all of them.
    if (!owner)
        return;
    std::lock_guard lock(d->mutex);
    d->eraseIf([owner](const Registration &registration) { return registration.owner == owner; });
}

void NotificationCenter::removeObserver(const void *owner, const QString &name,
                                        const ObjectPtr &sender)
{
    if (!owner)
        return;
    std::lock_guard lock(d->mutex);
    const Object *object = sender.get();
    d->eraseIf([&](const Registration &registration) {
        // An empty name or null sender leaves that condition out. Given a name, only registrations
        // for exactly that name go; the owner's observers of every name stay.
        return registration.owner == owner && (name.isEmpty() || registration.name == name) &&
               (!object || registration.sender == object);
    });
}

bool NotificationCenter::hasObserver(const QString &name, const Object *sender) const
{
    // With a null sender, only registrations without a sender filter count.
    std::lock_guard lock(d->mutex);
    for (const auto &token : d->anyName)
        if (token->matchesSender(sender))
            return true;
    auto it = d->byName.constFind(name);
    if (it != d->byName.constEnd())
        for (const auto &token : *it)
            if (token->matchesSender(sender))
                return true;
    return false;
}

quint64 NotificationCenter::observersGeneration() const
{
    // Needs no lock; the acquire pairs with the release of each increment.
    return d->generation.load(std::memory_order_acquire);
}

void NotificationCenter::post(const NotificationPtr &notification)
{
    if (notification)
        d->deliver(notification, notification->name(), notification->object(), nullptr);
}

void NotificationCenter::post(const QString &name, const ObjectPtr &sender,
                              const QVariantMap &userInfo)
{
    // Most notices have no observer at all (the undo manager posts about a
    // dozen for each step): the notification is made only for a listener.
    d->deliver(nullptr, name, sender, &userInfo);
}

} // namespace platform
