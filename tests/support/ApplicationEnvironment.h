#pragma once

#include <functional>

namespace testing {
class Environment;
}

namespace testsupport {

// Makes the shared platform application before the first test of the program
// (controls send their actions through it), then runs `afterwards` when given
// (what the program must set up once the application exists). A test program
// registers it once, at namespace scope:
//   [[maybe_unused]] const auto *const application =
//       testsupport::addApplicationEnvironment();
::testing::Environment *addApplicationEnvironment(std::function<void()> afterwards = {});

} // namespace testsupport
