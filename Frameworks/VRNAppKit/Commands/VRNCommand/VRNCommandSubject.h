#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class VRNCommand;

// What an object that commands change provides: it is told of each change a
// command made to it and announces it (as a model-change notification).
class VRNCommandSubject
{
public:
    virtual ~VRNCommandSubject() = default;

    // command made a change to the receiver affecting the key paths.
    virtual void change(const std::shared_ptr<VRNCommand> &command,
                        const QStringList &affectedKeyPaths) = 0;
    // The name of the notifications the receiver's class posts.
    virtual QString defaultModelChangeNotificationName() const = 0;
};
