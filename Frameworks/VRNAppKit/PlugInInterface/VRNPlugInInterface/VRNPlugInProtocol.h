#pragma once

#include "Runtime/Object.h"

#include <memory>
#include <mutex>

namespace platform {
class Bundle;
}

// Flags a plug-in class answers.
enum VRNPlugInFlags : quint64 {
    VRNPlugInHidden = 1,       // left out of lists that hide hidden plug-ins
    VRNPlugInAlwaysLoaded = 2, // loaded whatever the user's enabled list says
};

// What a plug-in's principal class answers as a class. The class registers an
// implementation as its class side (platform::Class::setClassSide); a class
// that has one conforms to the plug-in protocol.
class VRNPlugInClassProtocol
{
public:
    virtual ~VRNPlugInClassProtocol() = default;
    // Called once when the class is registered; false rejects the plug-in.
    virtual bool initializePlugIn(const std::shared_ptr<platform::Bundle> &bundle) = 0;
    // Makes the single instance on first call and gives it; null when the
    // plug-in cannot be loaded.
    virtual platform::ObjectPtr sharedPlugInInstance() = 0;
    // Releases the single instance.
    virtual void deallocSharedPlugInInstance() = 0;
    virtual quint64 flags() const = 0;
    // The information button of the plug-in list window; only classes that
    // answer respondsToInfo() get it.
    virtual bool respondsToInfo() const { return false; }
    virtual void info() {}
};

// What a loaded plug-in instance answers.
class VRNPlugInProtocol
{
public:
    virtual ~VRNPlugInProtocol() = default;
    // Sent once after every plug-in of a scan has been loaded.
    virtual void applicationDidFinishLoadingPlugIns() {}
};

// The base of every plug-in's principal class. Its class side answers the
// defaults: initializePlugIn false, flags 0, and the shared-instance calls are
// not recognised (logged; no instance).
class VRNAbstractPlugIn : public platform::Object, public VRNPlugInProtocol
{
    PLATFORM_OBJECT(VRNAbstractPlugIn, platform::Object)

    quint64 flags() const { return m_flags; }

protected:
    quint64 m_flags = 0;
};

// The usual class side of a plug-in class T: one shared instance made with
// platform::create<T>(), the given flags, and initializePlugIn accepting the
// bundle.
template <typename T> class VRNPlugInSingletonClassSide : public VRNPlugInClassProtocol
{
public:
    explicit VRNPlugInSingletonClassSide(quint64 flags) : m_flags(flags) {}

    bool initializePlugIn(const std::shared_ptr<platform::Bundle> &bundle) override
    {
        m_bundle = bundle;
        return true;
    }
    platform::ObjectPtr sharedPlugInInstance() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_instance)
            m_instance = platform::create<T>();
        return m_instance;
    }
    void deallocSharedPlugInInstance() override
    {
        std::lock_guard lock(m_mutex);
        m_instance.reset();
    }
    quint64 flags() const override { return m_flags; }
    const std::shared_ptr<platform::Bundle> &bundle() const { return m_bundle; }

private:
    quint64 m_flags;
    std::mutex m_mutex;
    std::shared_ptr<T> m_instance;
    std::shared_ptr<platform::Bundle> m_bundle;
};
