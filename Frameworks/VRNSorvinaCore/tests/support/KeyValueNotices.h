#pragma once

// Records the key-value notices an object sends, with their kind and
// indexes, for tests of what observers are told.

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace coretests {

struct Notice
{
    QString keyPath;
    platform::KeyValueChangeKind kind;
    platform::IndexSet indexes;
};

struct NoticeRecorder : platform::KeyValueObserver
{
    QList<Notice> notices;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        notices.append(
            {keyPath, change.kind, change.indexes ? *change.indexes : platform::IndexSet()});
    }
    int count(const QString &keyPath) const
    {
        return int(std::count_if(notices.cbegin(), notices.cend(),
                                 [&](const Notice &notice) { return notice.keyPath == keyPath; }));
    }
};

} // namespace coretests
