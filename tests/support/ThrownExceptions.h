#pragma once

#include <QStringList>

namespace testsupport {

// Counts the C++ exceptions thrown anywhere in the process (on any thread)
// while one lives, caught or not: a test of a path that must not use
// exceptions for its normal outcome sees the ones swallowed on the way.
// Programs that use it link SorvinaThrownExceptions.
class ThrownExceptions
{
public:
    ThrownExceptions();
    ~ThrownExceptions();
    ThrownExceptions(const ThrownExceptions &) = delete;
    ThrownExceptions &operator=(const ThrownExceptions &) = delete;

    int count() const;
    // One line an exception: "name: reason" for a platform::Exception, the
    // type for any other.
    QStringList descriptions() const;
};

} // namespace testsupport
