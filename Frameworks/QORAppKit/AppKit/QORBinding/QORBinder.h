#pragma once

#include "AppKit/QORAppKitExtensions/QORBindings.h"

#include "Foundation/ValueTransformer.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <functional>
#include <map>
#include <memory>

namespace platform {
class Control;
}

// The texts a bound control shows where the key path has no single value.
struct QORBindingPlaceholders
{
    QString noSelection = QStringLiteral("No Selection");
    QString multipleValues = QStringLiteral("Multiple Values");
    QString null;
};

// How a control is bound.
struct QORBinderOptions
{
    platform::ValueTransformerPtr valueTransformer;
    QString valueTransformerName;
    QORBindingPlaceholders placeholders;
    // False for a control that only shows the value.
    bool writes = true;
};

// Ties the values of controls to key paths of model objects (view models,
// an array controller's "selection"): a control shows the live value at its
// key path, and what the user enters in it is written back when the control
// sends its action. Observation runs through QORBindings.
//
// Where the key path has no single value the control shows a placeholder:
// without a selection the control is disabled and shows the no-selection
// text; for multiple values a text field shows the multiple-values text
// and a switch the mixed state; a missing value shows the null text.
//
// A write that fails (a command the document refused) is reported: commit
// answers false with the error, the error handler hears it, and the control
// shows the model's value again, so no control shows an edit that the model
// did not take.
//
// The binder becomes the target of the controls it binds (it must live as
// long as they are bound); an action the control had before is sent after
// the write. Controls are not held. Main thread only.
class QORBinder : public platform::Object
{
    PLATFORM_OBJECT(QORBinder, platform::Object)

    using Placeholders = QORBindingPlaceholders;
    using Options = QORBinderOptions;
    using ErrorHandler = std::function<void(const platform::Error &error, platform::Control &)>;

    QORBinder() = default;
    ~QORBinder() override;

    // Binds the control's value to the key path of the object and shows the
    // current value at once. A previous binding of the control is undone.
    void bind(const std::shared_ptr<platform::Control> &control, const platform::ObjectPtr &object,
              const QString &keyPath, const Options &options = Options());
    void unbind(platform::Control &control);
    void unbindAll();
    bool isBound(const platform::Control &control) const;

    // Writes the control's value to its key path now. False with the error
    // when the write failed; true for a control that is not bound or does not
    // write.
    bool commit(platform::Control &control, platform::Error *error = nullptr);
    // Commits every bound control; false at the first that fails.
    bool commitAll(platform::Error *error = nullptr);

    // Hears every failed write (with the control); without one, failures
    // are logged.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    const platform::Error &lastError() const { return m_lastError; }

    // The action bound controls send to the binder.
    void takeBoundValue(platform::Object *sender);

private:
    struct Entry
    {
        std::weak_ptr<platform::Control> control;
        platform::WeakObjectPtr object;
        QString keyPath;
        Options options;
        platform::ObjectPtr previousTarget;
        QString previousAction;
        QString originalPlaceholder;
        bool disabledByBinder = false;
    };
    void show(Entry &entry, const QVariant &value);
    Entry *entryFor(const platform::Control &control);
    static QString bindingName(const platform::Control &control);
    QORBindings m_bindings;
    std::map<const platform::Control *, std::unique_ptr<Entry>> m_entries;
    ErrorHandler m_errorHandler;
    platform::Error m_lastError;
};
