/*
 * Maps editor identifiers to class names and turns them back into classes, new panes and menu
 * items. Registration reads the identifier from the class side and stores the class's name, so a
 * lookup resolves the name again through Class::named and may come back null. Registering a new
 * identifier and unregistering a class both post a notification; editor windows listen for the
 * removal and drop their panes of that class. The default class is kept apart from the table and
 * need not be registered.
 */
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "Runtime/Exception.h"

#include <algorithm>

using namespace platform;

const QString VRNEditorViewControllerRegistry_ClassAdded =
    QStringLiteral("VRNEditorViewControllerRegistry_ClassAdded");
const QString VRNEditorViewControllerRegistry_ClassRemoved =
    QStringLiteral("VRNEditorViewControllerRegistry_ClassRemoved");

PLATFORM_DEFINE_CLASS(VRNEditorViewControllerRegistry, [](Class &c) { c.setVersion(1); })

namespace {

const Class *defaultClass = nullptr;

} // namespace

const std::shared_ptr<VRNEditorViewControllerRegistry> &
VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
{
    // Created on the first call and kept until the process exits.
    static const std::shared_ptr<VRNEditorViewControllerRegistry> shared =
        create<VRNEditorViewControllerRegistry>();
    return shared;
}

const Class *VRNEditorViewControllerRegistry::defaultViewControllerClass()
{
    return defaultClass;
}

void VRNEditorViewControllerRegistry::setDefaultViewControllerClass(const Class *cls)
{
    PLATFORM_ASSERT(cls && cls->isSubclassOf(VRNEditorViewController::staticClass()),
                    "[defaultClass isSubclassOfClass:[VRNEditorViewController class]]");
    defaultClass = cls;
}

void VRNEditorViewControllerRegistry::registerViewControllerClass(const Class &cls)
{
    PLATFORM_ASSERT(cls.isSubclassOf(VRNEditorViewController::staticClass()),
                    "[aClass isSubclassOfClass:[VRNEditorViewController class]]");
    // Class sides are inherited, so a subclass without its own answers with its parent's
    // identifier and counts as a duplicate once the parent is registered.
    const QString identifier = VRNEditorViewController::classSide(cls).identifier();
    if (identifier.isEmpty())
        throw Exception(QStringLiteral("cannot register editor class"),
                        QStringLiteral("VRNEditorViewControllerRegistry: cannot register abstract "
                                       "editor view controller classes."));
    // A duplicate leaves without a post, so ClassAdded is sent only when the table has gained an
    // entry.
    if (m_classDict.contains(identifier))
        return;
    m_classDict.insert(identifier, cls.name());
    NotificationCenter::defaultCenter()->post(VRNEditorViewControllerRegistry_ClassAdded, self());
}

void VRNEditorViewControllerRegistry::unregisterViewControllerClass(const Class &cls)
{
    PLATFORM_ASSERT(cls.isSubclassOf(VRNEditorViewController::staticClass()),
                    "[aClass isSubclassOfClass:[VRNEditorViewController class]]");
    // Only the class's own entry goes: another class registered first under
    // the same identifier keeps it.
    const QString identifier = VRNEditorViewController::classSide(cls).identifier();
    const auto it = m_classDict.find(identifier);
    if (it != m_classDict.end() && *it == cls.name())
        m_classDict.erase(it);
    // Posted after the erase, so the entry can no longer be looked up; the name goes along because
    // editor windows resolve it to find the panes they must remove.
    NotificationCenter::defaultCenter()->post(VRNEditorViewControllerRegistry_ClassRemoved, self(),
                                              {{QStringLiteral("className"), cls.name()}});
}

const Class *VRNEditorViewControllerRegistry::classWithIdentifier(const QString &identifier) const
{
    const auto it = m_classDict.constFind(identifier);
    return it == m_classDict.constEnd() ? nullptr : Class::named(*it);
}

VRNEditorViewControllerPtr
VRNEditorViewControllerRegistry::createViewControllerForIdentifier(const QString &identifier) const
{
    const Class *cls = classWithIdentifier(identifier);
    // Null stands for an unknown identifier as well as for a name that does not resolve;
    // restoreSplitView takes it as the cue to use the default class.
    if (!cls || !cls->isSubclassOf(VRNEditorViewController::staticClass()))
        return nullptr;
    return std::dynamic_pointer_cast<VRNEditorViewController>(cls->createInstance());
}

QStringList VRNEditorViewControllerRegistry::classNamesSortedByDisplayRanking() const
{
    // QHash returns its values in no fixed order, so the sort alone decides. Names that do not
    // resolve rank as NotFound, like classes that set no rank: ranks NotFound, 20 and 5 come out
    // as 5, 20, NotFound.
    QStringList names = m_classDict.values();
    auto rank = [](const QString &name) {
        const Class *cls = Class::named(name);
        return cls ? VRNEditorViewController::classSide(*cls).displayRank()
                   : VRNEditorViewControllerClassSide::NotFound;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&rank](const QString &a, const QString &b) { return rank(a) < rank(b); });
    return names;
}

QList<const Class *> VRNEditorViewControllerRegistry::documentEditorViewControllers() const
{
    QList<const Class *> classes;
    // Filtering the sorted names keeps the rank order, so no second sort is needed.
    for (const QString &name : classNamesSortedByDisplayRanking()) {
        const Class *cls = Class::named(name);
        if (cls && cls->isSubclassOf(VRNDocumentEditorViewController::staticClass()))
            classes.append(cls);
    }
    return classes;
}

std::vector<MenuItemPtr>
VRNEditorViewControllerRegistry::menuItemsWithTarget(const ObjectPtr &target,
                                                     const QString &action) const
{
    std::vector<MenuItemPtr> items;
    for (const QString &name : classNamesSortedByDisplayRanking()) {
        const Class *cls = Class::named(name);
        if (!cls || !cls->isSubclassOf(VRNEditorViewController::staticClass()))
            continue;
        const auto &side = VRNEditorViewController::classSide(*cls);
        auto item = create<MenuItem>(side.title(), action, QString());
        if (target)
            item->setTarget(target);
        // This is the value exchangeViewController reads from the chosen item to name the kind of
        // the new pane.
        item->setRepresentedObject(side.identifier());
        items.push_back(item);
    }
    return items;
}
