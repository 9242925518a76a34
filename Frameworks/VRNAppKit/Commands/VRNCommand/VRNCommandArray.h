/*
 * Lets code add commands, prepend them and read them back without knowing the container; the
 * forward declaration is enough for shared pointers.
 */
#pragma once

#include <QList>

#include <memory>

class VRNCommand;

// An ordered collection of commands.
class VRNCommandArray
{
public:
    virtual ~VRNCommandArray() = default;

    virtual void addCommand(const std::shared_ptr<VRNCommand> &command) = 0;
    virtual void prependCommand(const std::shared_ptr<VRNCommand> &command) = 0;
    virtual QList<std::shared_ptr<VRNCommand>> commands() const = 0;
    virtual quint64 count() const = 0;
};
