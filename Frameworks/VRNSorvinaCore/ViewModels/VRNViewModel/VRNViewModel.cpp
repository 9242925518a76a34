/*
 * Connects bound controls to model objects: reads go to the model by key, and writes become
 * set-property commands. Subclasses register read-through and child properties while their class
 * is defined; this fills two tables keyed by class and property name, which later lookups search
 * from the object's class up through its superclasses. A write normally goes from the property's
 * setter to setModelValue, which logs a failure and also leaves it in a report for the current
 * thread, because key-value coding setters return nothing. Writes to several objects are joined
 * into one command when their model keys agree.
 */
#include "VRNViewModel.h"

#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include <QHash>

#include <utility>

namespace {

// Read-only keys are stored too, so that a subclass entry can hide a writable one of its
// superclass.
struct ReadThroughKey
{
    QString modelKey;
    bool writable = false;
};

// A key of one view-model class. The tables below are keyed by both, in one
// table each rather than one per class: every view-model class fills them
// while its library loads, and a table per class would cost its first
// storage block to each.
using ClassKey = std::pair<const platform::Class *, QString>;

// Per view-model class, its read-through keys. Filled while classes
// register, read on the main thread afterwards.
QHash<ClassKey, ReadThroughKey> &readThroughKeys()
{
    // A local static is built on first use, so classes can register during library loading
    // regardless of the order in which other statics are initialised.
    static QHash<ClassKey, ReadThroughKey> table;
    return table;
}

// Where a write through key-value coding reports its failure while a
// reporting write is under way on this thread.
struct WriteReport
{
    platform::Error error;
    bool failed = false;
};
// Points to a report on the stack of setValueForKeyReportingError, and is null when no such call
// is running.
thread_local WriteReport *currentWriteReport = nullptr;

struct ChildDefinition
{
    QString linkKey;
    VRNViewModel::ChildMaker make;
};

QHash<ClassKey, ChildDefinition> &childDefinitions()
{
    static QHash<ClassKey, ChildDefinition> table;
    return table;
}

// The nearest class wins, so a subclass can replace an inherited child. The result points into the
// table and must not be kept across a later registration, which may move the entries.
const ChildDefinition *findChildDefinition(const platform::Class &cls, const QString &childKey)
{
    const QHash<ClassKey, ChildDefinition> &table = childDefinitions();
    for (const platform::Class *c = &cls; c; c = c->superclass()) {
        const auto found = table.constFind(ClassKey(c, childKey));
        if (found != table.constEnd())
            return &*found;
    }
    return nullptr;
}

} // namespace

PLATFORM_DEFINE_CLASS(VRNViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("active"), &VRNViewModel::isActive, &VRNViewModel::setActive);
})

void VRNViewModel::init()
{
    platform::Object::init();
    {
        std::lock_guard guard(m_lock);
        m_active = true;
    }
    // Called directly and after the lock is released; going through setActive would also announce
    // a change of "active".
    didBecomeActive();
}

const platform::Class *VRNViewModel::viewModelClassForModelClass(const platform::Class &modelClass)
{
    // A model class named "KPLTextStyle" gives "VRNKPLTextStyleViewModel", so renaming either
    // class breaks the pairing.
    const QString name = QStringLiteral("VRN%1ViewModel").arg(modelClass.name());
    const platform::Class *found = platform::Class::named(name);
    if (!found)
        platform::log(
            QStringLiteral("VRNViewModel: Cannot create view model class %1 for model class %2")
                .arg(name, modelClass.name()));
    return found;
}

bool VRNViewModel::isActive() const
{
    std::lock_guard guard(m_lock);
    return m_active;
}

void VRNViewModel::setActive(bool active)
{
    if (active == m_active)
        return;
    // The order differs so that both hooks run while isActive() is true: the first before the flag
    // falls, the second after it has risen.
    if (!active) {
        willBecomeInactive();
        setValueNotifying(m_active, false, QStringLiteral("active"));
    } else {
        setValueNotifying(m_active, true, QStringLiteral("active"));
        didBecomeActive();
    }
}

void VRNViewModel::logFailedSet(const QString &key, const platform::Object *object,
                                const platform::Error &error)
{
    platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                      .arg(key, object ? object->description() : QStringLiteral("(null)"),
                           error.localizedDescription()));
}

void VRNViewModel::addReadThroughProperty(platform::Class &cls, const QString &key,
                                          const QString &modelGetter, const QString &modelKey,
                                          bool writable)
{
    // Settled here once and copied into both closures, which outlive this call. With key "font",
    // getter "style" and no model key, the property reads "font" and depends on "style.font".
    const QString modelName = modelKey.isEmpty() ? key : modelKey;
    platform::PropertyAccessor accessor;
    accessor.get = [modelName](const platform::Object &object) {
        const platform::ObjectPtr model = static_cast<const VRNViewModel &>(object).modelObject();
        return model ? model->valueForKey(modelName) : QVariant();
    };
    // The result of setModelValue cannot be returned from a setter; a failure reaches the caller
    // through the thread's report instead.
    if (writable)
        accessor.set = [modelName](platform::Object &object, const QVariant &value) {
            static_cast<VRNViewModel &>(object).setModelValue(value, modelName);
        };
    cls.addProperty(key, std::move(accessor));
    cls.addKeyPathsAffecting(key, {modelGetter + QLatin1Char('.') + modelName});
    readThroughKeys().insert(ClassKey(&cls, key), ReadThroughKey{modelName, writable});
}

QString VRNViewModel::writableModelKey(const platform::Class &cls, const QString &key)
{
    const QHash<ClassKey, ReadThroughKey> &table = readThroughKeys();
    for (const platform::Class *c = &cls; c; c = c->superclass()) {
        const auto found = table.constFind(ClassKey(c, key));
        // The search stops at the first entry even when it is read only, so an inherited writable
        // entry does not show through.
        if (found != table.constEnd())
            return found->writable ? found->modelKey : QString();
    }
    return {};
}

void VRNViewModel::addChildViewModelProperty(platform::Class &cls, const QString &childKey,
                                             const QString &linkKey, ChildMaker make)
{
    // The definition is stored under the registering class, while the accessor captures just the
    // key and looks the definition up again at each read. An entry of a subclass therefore also
    // applies when the property is read through the superclass accessor.
    childDefinitions().insert(ClassKey(&cls, childKey), ChildDefinition{linkKey, std::move(make)});
    platform::PropertyAccessor accessor;
    accessor.get = [childKey](const platform::Object &object) {
        return platform::toVariant(
            static_cast<const VRNViewModel &>(object).childViewModel(childKey));
    };
    cls.addProperty(childKey, std::move(accessor));
    cls.addKeyPathsAffecting(childKey, {linkKey});
}

std::shared_ptr<VRNViewModel> VRNViewModel::childViewModel(const QString &childKey) const
{
    const ChildDefinition *definition = findChildDefinition(objectClass(), childKey);
    if (!definition)
        return nullptr;
    // Copied out of the table, so that a registration made while the child is being built cannot
    // leave them dangling.
    const QString linkKey = definition->linkKey;
    const ChildMaker make = definition->make;
    // The first read creates the map entry, which is why the map is mutable. A std::map keeps
    // references to its entries valid on insertion, so building one child may lead to reading
    // another.
    return m_children[childKey].get(
        *this, childKey,
        [this, linkKey] { return platform::objectFromVariant(valueForKey(linkKey)); }, make);
}

bool VRNViewModel::isChildViewModelRebuildScheduled(const QString &childKey) const
{
    // Uses find rather than the index operator, so that asking does not create an entry.
    const auto found = m_children.find(childKey);
    return found != m_children.end() && found->second.isRebuildScheduled();
}

bool VRNViewModel::setModelValue(const QVariant &value, const QString &modelKey,
                                 platform::Error *error)
{
    const platform::ObjectPtr model = modelObject();
    if (!model)
        return true;
    platform::Error failure;
    if (VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, modelKey, model, &failure))
        return true;
    logFailedSet(modelKey, model.get(), failure);
    if (error)
        *error = failure;
    // Keeps the first failure when one key-value write leads to several commands, since later ones
    // are often consequences of it.
    if (currentWriteReport && !currentWriteReport->failed) {
        currentWriteReport->failed = true;
        currentWriteReport->error = failure;
    }
    return false;
}

bool VRNViewModel::setValueForKeyReportingError(const QVariant &value, const QString &key,
                                                platform::Error *error)
{
    WriteReport report;
    // Reports nest: if a setter starts another reporting write, the inner call collects its own
    // failures and then puts the outer report back.
    WriteReport *const outer = std::exchange(currentWriteReport, &report);
    try {
        setValueForKey(value, key);
    } catch (...) {
        // The report is about to leave the stack, so the pointer has to be restored before the
        // exception travels on.
        currentWriteReport = outer;
        throw;
    }
    currentWriteReport = outer;
    if (!report.failed)
        return true;
    if (error)
        *error = report.error;
    // Hands an inner failure outwards, unless the outer write already has one. If A calls B and B
    // fails, both return false with B's error.
    if (outer && !outer->failed) {
        outer->failed = true;
        outer->error = report.error;
    }
    return false;
}

bool VRNViewModel::setValueForKeyOfObjects(const QList<platform::ObjectPtr> &objects,
                                           const QVariant &value, const QString &key,
                                           platform::Error *error)
{
    // One command for all model objects when every view model reads the key
    // through to the same model key.
    QString modelKey;
    QList<platform::ObjectPtr> models;
    models.reserve(objects.size());
    bool oneCommand = !objects.isEmpty();
    for (const platform::ObjectPtr &object : objects) {
        const auto *viewModel = dynamic_cast<const VRNViewModel *>(object.get());
        const QString objectKey =
            viewModel ? writableModelKey(viewModel->objectClass(), key) : QString();
        // An empty key means that the object is no view model or that its property is not a
        // writable read-through. One such object, or one differing model key, rules out the shared
        // command: "font", "font", "kerning" stops at the third.
        if (objectKey.isEmpty() || (!modelKey.isEmpty() && objectKey != modelKey)) {
            oneCommand = false;
            break;
        }
        modelKey = objectKey;
        // A view model without a model still counts towards the key comparison but adds nothing to
        // write.
        if (platform::ObjectPtr model = viewModel->modelObject())
            models.append(std::move(model));
    }
    // Nothing has been written yet, so the base can start again with the full list.
    if (!oneCommand)
        return QORReportingValueSetter::setValueForKeyOfObjects(objects, value, key, error);
    if (models.isEmpty())
        return true;
    platform::Error failure;
    if (VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, modelKey, models, &failure))
        return true;
    // The log line names just the first model, although the command covered the whole list.
    logFailedSet(modelKey, models.first().get(), failure);
    if (error)
        *error = failure;
    return false;
}
