#pragma once

#include <memory>

// How the style managers learn what to do when a style with the same values
// as a listed one comes in: the document model asks this interface and never
// shows anything itself. The interface layer installs a resolver that asks
// the user (VRNDuplicateStyleAlert); without one, and in a program without an
// interface or on another thread, the headless default keeps the new style's
// values apart from the listed one (as the user's OK would) and logs the
// duplicate.
class KPLDuplicateStyleResolver
{
public:
    virtual ~KPLDuplicateStyleResolver() = default;
    // A style with the same values is listed already. With offerExisting the
    // user may take the listed style instead: true when that was chosen.
    virtual bool chooseExistingStyle(bool offerExisting) = 0;
    // Whether the resolver may be asked on any thread; one that asks the
    // user answers false and is asked on the main thread only.
    virtual bool answersOnAnyThread() const { return false; }

    // The installed resolver on the main thread; the headless default before
    // one is installed and on every other thread. Safe from any thread.
    static std::shared_ptr<KPLDuplicateStyleResolver> current();
    // Installs the resolver (null: the headless default again) and answers
    // the one it replaces (null for the headless default).
    static std::shared_ptr<KPLDuplicateStyleResolver>
    install(std::shared_ptr<KPLDuplicateStyleResolver> resolver);
};
