#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include "Runtime/IndexSet.h"
#include "Runtime/Range.h"

#include <functional>
#include <limits>

// The link key of a manager's current style when it is not listed.
extern const QString KPLGenericStyleManagerLinkedCurrentFreeStyle;
// "KPLGenericStyleManagerLinkedCurrentFreeStyle"

// The index of no style (the tree's own not-found index).
inline constexpr qint64 KPLStyleNotFound = platform::Range::NotFound;

// The ordered list of the styles of one kind that a document offers (its
// listed sub-objects), with the current style that new objects receive.
// One subclass per kind answers the managed class and the application-wide
// default manager of that kind.
//
// Rules: a manager that does not allow doublettes silently drops a style
// that matches a listed one; a protected style is never removed; a style is
// replaced in every user (KPLGenericStyleUsageProtocol) before it goes.
// The current index is KPLStyleNotFound or less than the number of styles.
class KPLGenericStyleManager : public KPLObject
{
    PLATFORM_OBJECT(KPLGenericStyleManager, KPLObject)

    KPLGenericStyleManager() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;

    // ---- What each kind answers
    virtual QString managedStyleClassName() const;
    virtual QString managedStyleTypeName() const;
    virtual bool allowsDoublettes() const { return false; }
    // "<managed class>_MovedRows"; a managed class that is no style class
    // throws "invalid class".
    QString movedRowsPboardType() const;
    // Asks the installed duplicate-style resolver (KPLDuplicateStyleResolver)
    // what to do with a style whose values match a listed one; with the
    // choose button the user may take that style instead. True when the
    // listed style was chosen. The model itself shows nothing.
    static bool showDoubletteAlertWithChooseButton(bool chooseButton);

    // ---- The list
    QList<KPLGenericStylePtr> styles() const;
    QList<KPLGenericStylePtr> styleArray() const { return styles(); }
    qint64 countOfStyles() const { return count(); }
    QStringList arrayOfStyleNames() const;
    void addStyle(const KPLGenericStylePtr &style);
    // A non-style throws KPLOBJInvalArgException; a doublette is dropped.
    void insertObjectInStylesAtIndex(const KPLObjectPtr &object, qint64 index);
    // Without the doublette rule.
    void insertStyles(const QList<KPLGenericStylePtr> &styles, const platform::IndexSet &indexes);
    // A protected style stays.
    void removeObjectFromStylesAtIndex(qint64 index);
    void removeStyleIdenticalTo(const KPLGenericStyle *style);
    // Without the protection rule.
    void removeStylesAtIndexes(const platform::IndexSet &indexes);
    void exchangeStyleAtIndex(qint64 index, qint64 otherIndex);
    void moveStyleFromIndex(qint64 from, qint64 to);
    void moveStylesFromIndexes(const platform::IndexSet &from, qint64 to);
    void moveStylesFromIndexes(const platform::IndexSet &from, const platform::IndexSet &to);
    KPLGenericStylePtr findStyleMatchingObject(const KPLGenericStyle *style) const;

    // ---- The current style
    virtual qint64 indexOfCurrentStyle() const { return m_currentIndex; }
    virtual void setIndexOfCurrentStyle(qint64 index);
    virtual KPLGenericStylePtr currentStyle() const;
    void setCurrentStyle(const KPLGenericStylePtr &style);
    void setCurrentStyleIdenticalTo(const KPLGenericStyle *style);
    // A copy (specification 3) of the current style: what new objects link.
    KPLGenericStylePtr currentStyleForLinkOperation() const;
    virtual void currentStyleDidChange() {}

    // ---- Replacement before removal
    bool shouldReplaceBeforeRemoveStyle(const KPLGenericStyle *style) const;
    QList<KPLGenericStylePtr>
    stylesThatNeedReplacementBeforeRemovingStyles(const QList<KPLGenericStylePtr> &styles) const;
    bool canReplaceStyle(const KPLGenericStylePtr &style, const KPLGenericStylePtr &replacement,
                         const KPLObjectList &owners) const;
    bool replaceStyle(const KPLGenericStylePtr &style, const KPLGenericStylePtr &replacement,
                      const KPLObjectList &owners, KPLObjectList *affectedOwners);

    // ---- Ordering
    using StyleComparator = std::function<int(const KPLGenericStyle *, const KPLGenericStyle *)>;
    static StyleComparator styleNameComparator();
    static StyleComparator styleValueComparator();
    // A bubble sort through exchangeStyleAtIndex; true when the order changed.
    bool sortStylesUsingComparator(const StyleComparator &comparator);

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override;

    // The document this manager makes styles for (its model, or the one
    // given to initForDocument while it has none).
    KPLObjectPtr styleDocument() const;

    // ---- Application-wide defaults, one per manager class
    // The default of the class: made on first use with initForDocument(null)
    // and registered in the default registry under the managed class name.
    static KPLGenericStyleManagerPtr defaultStyleManagerOfClass(const platform::Class &cls);
    // The default of the class when one was made or set, else null.
    static KPLGenericStyleManagerPtr existingDefaultStyleManagerOfClass(const platform::Class &cls);
    // Replaces the default (the previous one is unregistered first).
    static void setDefaultStyleManagerOfClass(const platform::Class &cls,
                                              const KPLGenericStyleManagerPtr &manager);
    // Called by a default manager when it is registered: the colour manager
    // registers itself for more than one class name.
    virtual void registerAsDefaultInRegistry(KPLStyleManagerRegistry &registry);
    virtual void unregisterAsDefaultInRegistry(KPLStyleManagerRegistry &registry);

protected:
    static QString localized(const QString &key, const QString &table);

private:
    qint64 m_currentIndex = KPLStyleNotFound;
    std::weak_ptr<KPLObject> m_initDocument;
};

// The concrete managers' class side: typed access to the default manager.
template <typename T> std::shared_ptr<T> KPLDefaultStyleManager()
{
    return std::static_pointer_cast<T>(
        KPLGenericStyleManager::defaultStyleManagerOfClass(T::staticClass()));
}
