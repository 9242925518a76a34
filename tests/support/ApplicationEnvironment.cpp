/*
 * Registers a GoogleTest environment whose set-up creates the shared application and only then
 * runs the optional callback, so the callback can rely on the application.
 */
#include "ApplicationEnvironment.h"

#include "Interface/Application.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

class ApplicationEnvironment : public ::testing::Environment
{
public:
    explicit ApplicationEnvironment(std::function<void()> afterwards)
        : m_afterwards(std::move(afterwards))
    {
    }
    void SetUp() override
    {
        platform::Application::sharedApplication();
        if (m_afterwards)
            m_afterwards();
    }

private:
    std::function<void()> m_afterwards;
};

} // namespace

::testing::Environment *addApplicationEnvironment(std::function<void()> afterwards)
{
    // GoogleTest takes ownership of the environment and deletes it; callers must not.
    return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(std::move(afterwards)));
}

} // namespace testsupport
