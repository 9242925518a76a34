#pragma once

#include "Runtime/Object.h"

#include <QVariant>
#include <QVariantMap>

#include <memory>

// Information that drawing code needs beside the graphics context: what is
// being drawn (document view model, sheet view, representations), the
// accumulated opacity, and a hook that may replace each colour before it is
// set.
//
// Each thread keeps its own stack of current contexts (thread dictionary key
// "VRNContextStack", a list of contexts, the last one current) and its own
// stack of state dictionaries ("VRNContextStateStack", a list of maps, the
// last one current). The state stack belongs to the thread, not to a context
// object: every context on the thread sees the same states. Both keys are
// removed when their last entry goes, so a thread that is not drawing holds
// neither.
//
// A drawing pass: setCurrentContext(c) ... restoreContextStateOfCurrent().
// Nested state inside it: c->saveContextState() ... c->restoreContextState().
class VRNContext : public platform::Object
{
    PLATFORM_OBJECT(VRNContext, platform::Object)

    // The attributes map is shared, not copied: contexts made by the class
    // saveContextState() hold the same map as the context below them.
    using Attributes = std::shared_ptr<QVariantMap>;

    VRNContext() = default;
    explicit VRNContext(Attributes attributes);

    // A new context of class T (VRNContext or a subclass constructible from
    // the attributes) holding the attributes map.
    template <typename T = VRNContext>
    static std::shared_ptr<T> contextWithAttributes(Attributes attributes)
    {
        return platform::create<T>(std::move(attributes));
    }

    // The calling thread's current context, or null.
    static std::shared_ptr<VRNContext> currentContext();
    // Replaces the thread's current context (or starts its stack) and begins a
    // new state level. A null context fails the parameter assertion.
    static void setCurrentContext(const std::shared_ptr<VRNContext> &context);
    // Saves the current context's state and pushes a plain VRNContext sharing
    // its attributes. Nothing without a current context.
    static void saveContextStateOfCurrent();
    // Restores the current context's state level and pops the context stack.
    // Nothing without a current context; throws "VRNContextException" when a
    // context is current but the state levels are exhausted.
    static void restoreContextStateOfCurrent();

    const Attributes &attributes() const { return m_attributes; }
    void setAttributes(Attributes attributes) { m_attributes = std::move(attributes); }

    // Begins a new state level on the calling thread: a copy of the current
    // level (entries of the level below stay visible), or a first empty one.
    void saveContextState();
    // Ends the calling thread's current state level. Throws
    // platform::Exception "VRNContextException" when there is none.
    void restoreContextState();
    // The calling thread's current state level (invalid when there is none).
    QVariant contextState() const;
    // Sets an entry of the current state level; nothing without one.
    void setObjectToStateForKey(const QVariant &object, const QString &key);
    // The entry of the current state level, or an invalid QVariant.
    QVariant stateForKey(const QString &key) const;
    // The entry of the calling thread's current state level, which every
    // context on the thread sees, read without looking up the current
    // context: what currentContext()->stateForKey(key) answers while a
    // drawing pass runs (invalid outside one). For drawing code that asks
    // for a state entry of every object it draws.
    static QVariant currentStateForKey(const QString &key);

    // The colour to draw instead of the given one (a platform::Color or a
    // colour object inside the QVariant). The base answers the colour
    // unchanged; drawing contexts of views override it.
    virtual QVariant transformColor(const QVariant &color) const;

private:
    Attributes m_attributes;
};
