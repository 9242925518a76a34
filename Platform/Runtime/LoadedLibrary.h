#pragma once

#include <QString>

#include <type_traits>

namespace platform {

// A shared library loaded when first needed rather than linked, for large
// libraries that only some features use: a system library by its soname, a
// module of our own by its path. It is never unloaded (what it makes may
// outlive any one caller). Functions are resolved by name; the first
// failure is kept.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char *sonameOrPath);

    // Sets function to the library's function of this name (null when it
    // lacks one, which is a failure).
    template <typename Function> void resolve(Function &function, const char *name)
    {
        static_assert(std::is_pointer_v<Function>);
        function = reinterpret_cast<Function>(symbol(name));
    }

    // The path of the module fileName in the folder of the library (or
    // program) that holds address: the build tree and an installation
    // alike keep our modules beside our libraries. Empty when address lies
    // in no loaded file.
    static QString besideLibraryOf(const void *address, const QString &fileName);

    // The function name of the module fileName beside the library (or
    // program) that holds address, loading the module; null, with the reason
    // in failure, when it cannot be had.
    template <typename Function>
    static Function moduleFunction(const void *address, const QString &fileName, const char *name,
                                   QString *failure)
    {
        static_assert(std::is_pointer_v<Function>);
        return reinterpret_cast<Function>(moduleSymbol(address, fileName, name, failure));
    }

    bool isLoaded() const { return m_failure.isEmpty(); }
    // Why the library or one of its functions could not be had.
    const QString &failure() const { return m_failure; }

private:
    void *symbol(const char *name);
    static void *moduleSymbol(const void *address, const QString &fileName, const char *name,
                              QString *failure);

    QString m_soname;
    void *m_handle = nullptr;
    QString m_failure;
};

// The base of a set of functions of one library for loadedOnce: the
// derived constructor names the library here and resolves each of its
// function pointers with resolve(); failure() is the library's first
// failure, empty when every function was found.
class LoadedFunctions
{
public:
    const QString &failure() const { return m_library.failure(); }

protected:
    explicit LoadedFunctions(const char *sonameOrPath) : m_library(sonameOrPath) {}
    ~LoadedFunctions() = default;

    bool isLoaded() const { return m_library.isLoaded(); }
    template <typename Function> void resolve(Function &function, const char *name)
    {
        m_library.resolve(function, name);
    }

private:
    LoadedLibrary m_library;
};

// The functions of a loaded library, resolved once for the process by the
// constructor of Functions (a LoadedFunctions, or any type with the same
// `failure()`; the constructor may be private if it befriends this): null,
// with the reason when asked, when they cannot be had.
template <typename Functions> const Functions *loadedOnce(QString *reason = nullptr)
{
    static const Functions functions;
    if (!functions.failure().isEmpty()) {
        if (reason)
            *reason = functions.failure();
        return nullptr;
    }
    return &functions;
}

} // namespace platform
