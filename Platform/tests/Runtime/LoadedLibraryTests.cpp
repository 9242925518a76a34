/*
 * Checks that a set of C functions looked up in a shared library is handed out only when every
 * lookup succeeded. Each struct names its library in the base constructor and resolves its
 * pointers by symbol name in its own constructor. The tests ask loadedOnce for a struct type and
 * get a pointer to the filled set, or null with a reason text. The sets tried are a complete one,
 * one with gaps and one whose library does not exist.
 */
#include "Runtime/LoadedLibrary.h"

#include <gtest/gtest.h>

namespace {

using MathFunction = double (*)(double);

struct MathFunctions : platform::LoadedFunctions
{
    // Null until resolve fills it, so it may be called only through a set that loadedOnce
    // accepted.
    MathFunction cosine = nullptr;
    MathFunction squareRoot = nullptr;

    MathFunctions() : LoadedFunctions("libm.so.6")
    {
        resolve(cosine, "cos");
        resolve(squareRoot, "sqrt");
    }
};

// The first function is missing: the second is still looked up, the
// failure names the first.
struct MathFunctionsWithAGap : platform::LoadedFunctions
{
    MathFunction missing = nullptr;
    MathFunction squareRoot = nullptr;
    MathFunction alsoMissing = nullptr;

    MathFunctionsWithAGap() : LoadedFunctions("libm.so.6")
    {
        resolve(missing, "sorvina_no_such_function");
        resolve(squareRoot, "sqrt");
        resolve(alsoMissing, "sorvina_nor_this_one");
    }
};

struct AbsentLibraryFunctions : platform::LoadedFunctions
{
    MathFunction cosine = nullptr;

    AbsentLibraryFunctions() : LoadedFunctions("libsorvina-no-such-library.so.0")
    {
        resolve(cosine, "cos");
    }
};

} // namespace

TEST(LoadedFunctions, EveryFunctionFoundMakesAUsableSet)
{
    // The preset text shows that a successful load does not write to the caller's reason.
    QString reason = QStringLiteral("untouched");
    const MathFunctions *math = platform::loadedOnce<MathFunctions>(&reason);
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(reason, QStringLiteral("untouched"));
    EXPECT_TRUE(math->failure().isEmpty());
    EXPECT_DOUBLE_EQ(math->cosine(0), 1.0);
    EXPECT_DOUBLE_EQ(math->squareRoot(9), 3.0);
    // Resolved once for the process.
    EXPECT_EQ(platform::loadedOnce<MathFunctions>(), math);
}

TEST(LoadedFunctions, AMissingFunctionOrLibraryIsRefusedWithTheFirstReason)
{
    QString gap;
    EXPECT_EQ(platform::loadedOnce<MathFunctionsWithAGap>(&gap), nullptr);
    EXPECT_TRUE(gap.contains(QStringLiteral("sorvina_no_such_function"))) << gap.toStdString();
    EXPECT_FALSE(gap.contains(QStringLiteral("sorvina_nor_this_one"))) << gap.toStdString();

    QString absent;
    EXPECT_EQ(platform::loadedOnce<AbsentLibraryFunctions>(&absent), nullptr);
    EXPECT_TRUE(absent.contains(QStringLiteral("libsorvina-no-such-library.so.0")))
        << absent.toStdString();
    // Asked again without a reason: still refused.
    EXPECT_EQ(platform::loadedOnce<AbsentLibraryFunctions>(), nullptr);
}
