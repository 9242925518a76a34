#pragma once

#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "Interface/Menu.h"

#include <QHash>
#include <QStringList>

// Posted (object: the registry) after a class was registered, and after a
// class was unregistered, with {"className": its name}.
extern const QString VRNEditorViewControllerRegistry_ClassAdded;
extern const QString VRNEditorViewControllerRegistry_ClassRemoved;

// The process-wide registry of editor kinds, by identifier. It keeps class
// names and looks the class up each time, so a class that is not loaded is
// treated as absent. Main thread only.
class VRNEditorViewControllerRegistry : public platform::Object
{
    PLATFORM_OBJECT(VRNEditorViewControllerRegistry, platform::Object)

    static const std::shared_ptr<VRNEditorViewControllerRegistry> &
    sharedEditorViewControllerRegistry();

    // The kind new document windows show, or null. Setting a class that is not
    // an editor class fails an assertion.
    static const platform::Class *defaultViewControllerClass();
    static void setDefaultViewControllerClass(const platform::Class *cls);

    // The first class registered under an identifier stays. A class without
    // identifier throws "cannot register editor class"; a class that is not
    // an editor class fails an assertion.
    void registerViewControllerClass(const platform::Class &cls);
    // Removes the entry of the class's identifier (whatever class it holds)
    // and always posts the removal.
    void unregisterViewControllerClass(const platform::Class &cls);

    VRNEditorViewControllerPtr createViewControllerForIdentifier(const QString &identifier) const;
    const platform::Class *classWithIdentifier(const QString &identifier) const;
    qsizetype numberOfClasses() const { return m_classDict.size(); }
    QStringList classNames() const { return m_classDict.values(); }
    // By display rank, ascending; ties in no required order.
    QStringList classNamesSortedByDisplayRanking() const;
    // The loaded document-editor classes, by display rank.
    QList<const platform::Class *> documentEditorViewControllers() const;
    // One item per loaded editor class, by display rank: its title, the
    // action, the target when given, and the identifier as represented object.
    std::vector<platform::MenuItemPtr> menuItemsWithTarget(const platform::ObjectPtr &target,
                                                           const QString &action) const;

private:
    QHash<QString, QString> m_classDict;
};
