#include "Runtime/KeptUntilExit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct KeptUntilExitProbe
{
    explicit KeptUntilExitProbe(bool *destroyed) : destroyed(destroyed) {}
    ~KeptUntilExitProbe() { *destroyed = true; }
    bool *destroyed;
};

} // namespace

// The caller's last reference goes: an ordinary build never runs the
// object's destructor and still holds the object, a leak-checking build
// frees it at once so its leak check sees nothing left over.
TEST(KeptUntilExit, LastReferenceLeavesTheObjectAliveUnlessLeaksAreChecked)
{
    static bool destroyed = false; // read after the test only in a checking build
    destroyed = false;
    auto object = std::make_shared<KeptUntilExitProbe>(&destroyed);
    const KeptUntilExitProbe *address = object.get();
    const auto keptBefore = platform::objectsKeptUntilExit().size();
    platform::keepUntilExit(std::move(object));
    EXPECT_EQ(object, nullptr);
    if (platform::freesEverythingAtExit) {
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(platform::objectsKeptUntilExit().size(), keptBefore);
    } else {
        EXPECT_FALSE(destroyed);
        ASSERT_EQ(platform::objectsKeptUntilExit().size(), keptBefore + 1);
        EXPECT_EQ(platform::objectsKeptUntilExit().back().get(), address);
    }
    // An empty pointer is nothing to keep.
    platform::keepUntilExit(std::shared_ptr<KeptUntilExitProbe>());
    EXPECT_EQ(platform::objectsKeptUntilExit().size(),
              keptBefore + (platform::freesEverythingAtExit ? 0 : 1));
}
