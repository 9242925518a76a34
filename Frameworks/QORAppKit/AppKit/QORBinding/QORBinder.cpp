/*
 * Ties controls to key paths of model objects in both directions. bind() records an Entry per
 * control and observes the key path, and show() puts each reported value into the control. For a
 * writing binding the binder also takes over the control's target and action, so a user's edit
 * arrives at takeBoundValue, is written by commit(), and is then passed on to the action the
 * control had before. Entries refer to control and object weakly, so either may go away first;
 * unbinding restores the target and action.
 */
#include "QORBinder.h"

#include "QORReportingValueSetter.h"
#include "QORSelectionMarker.h"

#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Runtime/Log.h"

namespace {

// A transformer given directly wins over a named one. A name is looked up again at each use, and
// null means the value passes unchanged.
platform::ValueTransformerPtr qorBinderTransformer(const QORBinder::Options &options)
{
    if (options.valueTransformer)
        return options.valueTransformer;
    if (!options.valueTransformerName.isEmpty())
        return platform::ValueTransformer::valueTransformerForName(options.valueTransformerName);
    return nullptr;
}
} // namespace

PLATFORM_DEFINE_CLASS(QORBinder, [](platform::Class &c) {
    c.addAction(QStringLiteral("takeBoundValue:"), &QORBinder::takeBoundValue);
})

QORBinder::~QORBinder()
{
    unbindAll();
}

QString QORBinder::bindingName(const platform::Control &control)
{
    // The address in hexadecimal, so 255 gives "ff"; it is unique among live controls, and bind
    // and unbind must derive the same name.
    return QString::number(quintptr(&control), 16);
}

QORBinder::Entry *QORBinder::entryFor(const platform::Control &control)
{
    auto it = m_entries.find(&control);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void QORBinder::bind(const std::shared_ptr<platform::Control> &control,
                     const platform::ObjectPtr &object, const QString &keyPath,
                     const Options &options)
{
    if (!control)
        return;
    // An earlier binding is undone first. Otherwise the target and action saved below would be the
    // binder's own, and the originals would be lost.
    unbind(*control);
    if (!object)
        return;
    auto entry = std::make_unique<Entry>();
    entry->control = control;
    entry->object = object;
    entry->keyPath = keyPath;
    entry->options = options;
    if (auto *field = dynamic_cast<platform::TextField *>(control.get()))
        entry->originalPlaceholder = field->placeholderString();
    if (options.writes) {
        entry->previousTarget = control->target();
        entry->previousAction = control->action();
        control->setTarget(self());
        control->setAction(QStringLiteral("takeBoundValue:"));
    }
    // The pointer stays good after the move, because moving the unique_ptr leaves the Entry where
    // it is on the heap.
    Entry *raw = entry.get();
    m_entries[control.get()] = std::move(entry);
    // The binding holds the entry; the entry is removed before the binding.
    m_bindings.bind(bindingName(*control), object, keyPath,
                    [this, raw](const QVariant &value) { show(*raw, value); });
}

void QORBinder::unbind(platform::Control &control)
{
    auto it = m_entries.find(&control);
    if (it == m_entries.end())
        return;
    // This must come before the erase below, since the observer's callback holds a raw pointer to
    // the entry.
    m_bindings.unbind(bindingName(control));
    Entry &entry = *it->second;
    // If the control has been given another action since, that action and its target are kept.
    if (entry.options.writes && control.action() == QStringLiteral("takeBoundValue:")) {
        control.setTarget(entry.previousTarget);
        control.setAction(entry.previousAction);
    }
    if (entry.disabledByBinder)
        control.setEnabled(true);
    m_entries.erase(it);
}

void QORBinder::unbindAll()
{
    // Both branches erase the front entry, so the loop starts from begin() each time and ends when
    // the map is empty.
    while (!m_entries.empty()) {
        auto it = m_entries.begin();
        if (auto control = it->second->control.lock()) {
            unbind(*control);
        } else {
            m_bindings.unbind(bindingName(*it->first));
            m_entries.erase(it);
        }
    }
}

bool QORBinder::isBound(const platform::Control &control) const
{
    auto it = m_entries.find(&control);
    // An entry stays in the map after its object has gone, so finding one is not enough.
    return it != m_entries.end() && !it->second->object.expired();
}

void QORBinder::show(Entry &entry, const QVariant &value)
{
    const auto control = entry.control.lock();
    if (!control)
        return;
    auto *field = dynamic_cast<platform::TextField *>(control.get());
    auto *button = dynamic_cast<platform::Button *>(control.get());
    const bool noSelection = qor::isNoSelection(value);
    // The flag is set just when the binder itself disables the control, so a control that was
    // disabled for another reason is not enabled by a later value.
    if (noSelection && control->isEnabled()) {
        control->setEnabled(false);
        entry.disabledByBinder = true;
    } else if (!noSelection && entry.disabledByBinder) {
        control->setEnabled(true);
        entry.disabledByBinder = false;
    }
    const Placeholders &texts = entry.options.placeholders;
    QString placeholder = entry.originalPlaceholder;
    QVariant shown;
    if (noSelection) {
        placeholder = texts.noSelection;
    } else if (qor::isMultipleValues(value)) {
        placeholder = texts.multipleValues;
        if (button)
            shown = qlonglong(-1); // the mixed state
    } else if (!value.isValid()) {
        placeholder = texts.null;
    } else {
        shown = value;
        if (const platform::ValueTransformerPtr transformer = qorBinderTransformer(entry.options))
            shown = transformer->transformedValue(value);
    }
    // A text field gets an empty string for an invalid value, which lets the placeholder show. A
    // button takes a number instead of a bool: true becomes 1, false 0, and differing values have
    // already become -1.
    if (field) {
        field->setPlaceholderString(placeholder);
        field->setObjectValue(shown.isValid() ? shown : QVariant(QString()));
    } else if (button && shown.metaType() == QMetaType::fromType<bool>()) {
        button->setObjectValue(qlonglong(shown.toBool() ? 1 : 0));
    } else {
        control->setObjectValue(shown);
    }
}

bool QORBinder::commit(platform::Control &control, platform::Error *error)
{
    // True also means there was nothing to write: the control is unbound, its binding is
    // read-only, or the object has gone.
    Entry *entry = entryFor(control);
    if (!entry || !entry->options.writes)
        return true;
    const platform::ObjectPtr object = entry->object.lock();
    if (!object)
        return true;
    QVariant value = control.objectValue();
    if (const platform::ValueTransformerPtr transformer = qorBinderTransformer(entry->options)) {
        if (!transformer->allowsReverseTransformation())
            return true; // the control shows the value in another kind
        value = transformer->reverseTransformedValue(value);
    }
    platform::Error failure;
    if (qor::setValueForKeyPath(*object, value, entry->keyPath, &failure))
        return true;
    // A setter may fail without giving a reason; callers and the handler still need an error that
    // is not null.
    if (failure.isNull())
        failure = platform::Error::withDescription(
            QStringLiteral("QORBinderErrorDomain"), 1,
            QStringLiteral("The value for \"%1\" could not be set.").arg(entry->keyPath));
    m_lastError = failure;
    if (error)
        *error = failure;
    // Show what the model holds, not the edit it refused.
    show(*entry, object->valueForKeyPath(entry->keyPath));
    if (m_errorHandler)
        m_errorHandler(failure, control);
    else
        platform::log(QStringLiteral("Could not set %1: %2")
                          .arg(entry->keyPath, failure.localizedDescription()));
    return false;
}

bool QORBinder::commitAll(platform::Error *error)
{
    // The controls are gathered first because a commit can run handlers and observers that bind or
    // unbind, which would upset a loop over the map. The strong references also keep them alive
    // meanwhile.
    std::vector<std::shared_ptr<platform::Control>> controls;
    for (auto &[raw, entry] : m_entries)
        if (auto control = entry->control.lock())
            controls.push_back(control);
    for (const auto &control : controls)
        if (!commit(*control, error))
            return false;
    return true;
}

void QORBinder::takeBoundValue(platform::Object *sender)
{
    auto *control = dynamic_cast<platform::Control *>(sender);
    if (!control)
        return;
    Entry *entry = entryFor(*control);
    if (!entry)
        return;
    // Copied before the commit, which may lead to an unbind that destroys the entry. A refused
    // value returns below, so the earlier action does not run for it.
    const platform::ObjectPtr previousTarget = entry->previousTarget;
    const QString previousAction = entry->previousAction;
    if (!commit(*control))
        return;
    if (!previousAction.isEmpty())
        control->sendAction(previousAction, previousTarget.get());
}
