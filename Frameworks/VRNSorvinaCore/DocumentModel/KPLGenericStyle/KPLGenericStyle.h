#pragma once

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

// The link key of the style a style is based on.
extern const QString KPLGenericStyleBasedOnLinkName; // "KPLGenericStyleBasedOn"

// The base of every style of a document. Values live in the attribute
// dictionary; parts (a colour, a drawing style ...) are other styles linked
// under fixed keys. Styles are matched by value, never by name.
//
// A style is either listed by the manager of its kind (style type 1) or free
// (0), linked into one object. Edit flags of this class: 1 attribute values or
// the colour label changed, 2 a sub-style link or the data of a sub-object
// changed. While flag 1 is recorded, oldAttributes() holds the attributes
// from before the first attribute change and keysOfEditedAttributes() the
// changed keys in order.
class KPLGenericStyle : public KPLData, public KPLSubobjectObserver
{
    PLATFORM_OBJECT(KPLGenericStyle, KPLData)

    KPLGenericStyle() = default;
    ~KPLGenericStyle() override;
    // Ends the observations that observableWasAdded began and that are
    // still open (a destroyed owner does not hear its sub-objects leave).
    static void tearDownSubObjectObservation(KPLObject &owner, platform::KeyValueObserver *observer,
                                             QSet<const KPLObject *> &observed);

    // Styles are made with initForDocument (createForDocument<T>); the
    // document only helps subclasses find its managers and is not stored.
    // A plain init is refused.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;
    // A new style of a style class named by the caller (a manager's managed
    // class, a class read from a list); null for a name that is no style
    // class that can be made.
    static KPLGenericStylePtr createStyleOfClassNamed(const QString &className,
                                                      const KPLObjectPtr &document);

    // The attributed-string attribute that carries styles of the class
    // (null here; text and paragraph styles answer theirs).
    virtual QString attributeName() const { return {}; }

    // ---- Attributes (each change is an edit of the style)
    void setStyleAttribute(const QString &key, const QVariant &value);
    void addStyleAttributesFromDictionary(const QVariantMap &attributes);
    void removeStyleAttribute(const QString &key);
    void removeAllStyleAttributes();
    QStringList allStyleAttributeNames() const { return allAttributeNames(); }
    QVariant styleAttributeForName(const QString &key) const { return attribute(key); }
    QVariantMap styleAttributesAsDictionary() const { return attributes(); }
    bool attributeIsEqualToAttributeOfStyle(const QString &key, const KPLGenericStyle &other) const;
    QVariantMap oldAttributes() const;
    QStringList keysOfEditedAttributes() const;

    // ---- Identity and presentation
    virtual QString name() const;
    virtual void setName(const QString &name);
    quint64 colorLabelType() const { return m_colorLabelType; }
    void setColorLabelType(quint64 type);
    quint64 styleType() const { return m_styleType; }
    void setStyleType(quint64 type) { m_styleType = type; }
    bool isProtected() const { return m_protected; }
    void setProtected(bool isProtected) { m_protected = isProtected; }
    QVariantMap shortcutDescriptor() const;
    void setShortcutDescriptor(const QVariantMap &descriptor);
    QString description() const override;
    // Looks the key up in the string table named after the class, then in
    // the tables of its superclasses; "" when none has it.
    QString presentablePropertyNameForKey(const QString &key) const override;
    // The string table of a class level (null for a level without one).
    virtual QString stringTableForClass(const platform::Class &cls) const;

    // ---- Relations
    // The manager that lists the style, null for a free style.
    KPLObjectPtr styleManager() const;
    KPLObjectList styleRepresentations() const;

    // ---- Sub-styles
    KPLGenericStylePtr subStyleForKey(const QString &key) const;
    void setSubStyle(const KPLGenericStylePtr &style, const QString &key);
    KPLGenericStylePtr basedOn() const { return subStyleForKey(KPLGenericStyleBasedOnLinkName); }
    void setBasedOn(const KPLGenericStylePtr &style)
    {
        setSubStyle(style, KPLGenericStyleBasedOnLinkName);
    }
    QList<KPLGenericStylePtr> allSubstyles() const;

    // ---- Matching and ordering
    // Whether the object is of exactly this class with the same values
    // (names, labels, protection and type are not compared).
    virtual bool matchesObject(const platform::Object *object) const;
    bool containsSubstyleMatching(const KPLGenericStyle &style) const;
    int nameCompareWith(const KPLGenericStyle *style) const;
    virtual int valueCompareWith(const KPLGenericStyle *style) const;

    // ---- Replacement consent
    bool allowSilentReplacement() const;

    // ---- Change propagation
    void kplDataDidChange(KPLObject *data) override;
    void performLiveUpdate() override;
    bool needsDisplay() const { return true; }
    // Tells observers that whatever is drawn with the style must be redrawn.
    void postNeedsDisplay();
    QSet<QString> observableKeyPaths() const override;
    void observableWasAdded(KPLObject *observable) override;
    void observableWillBeRemoved(KPLObject *observable) override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    // ---- Editing
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void processEditing() override;
    // Processes the edit when no bracket is open.
    void processEditingIfAllowed();

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    // The common part of matching: exact class, attributes and sub-styles.
    bool matchesAttributesAndSubstyles(const KPLGenericStyle &other) const;
    // Whether a copy specification shares rather than copies.
    static bool isReferenceSpec(QORCopySpec spec) { return spec == 1 || spec == 4; }
    // A localized text of the framework's string table.
    static QString localized(const QString &key, const QString &table);
    // Stores the label without recording an edit (copies, decoders).

    // ---- A sub-style held under one link, made by class name and observed
    // Makes a style of the named class and links it under the key (nothing
    // when no such style class can be made).
    void linkNewSubStyleOfClassNamed(const QString &className, const QString &linkKey,
                                     const KPLObjectPtr &document);
    // Replaces (or with null removes) the linked sub-style as one change of
    // the property named propertyKey.
    void replaceHeldSubStyle(const KPLGenericStylePtr &style, const QString &linkKey,
                             const QString &propertyKey);
    // A change of an observed sub-style: records an edit of the class and
    // tells that whatever is drawn with the style must be redrawn. False for
    // a change that is not of this style's own observations.
    bool heldSubStyleDidChange(const platform::KeyValueChange &change, void *context,
                               const platform::Class &cls);
    void assignColorLabelType(quint64 type) { m_colorLabelType = type; }

    // ---- Styles that draw with linked colours and styles (fill, frame)
    // A linked object changed: observers of "needsDisplay" see the change
    // around it, and the edit is processed once it is done.
    void linkedObjectChangeNeedsDisplay(const platform::KeyValueChange &change);
    // Links the copy to the objects this style links under the keys (the
    // copy shares them rather than holding copies of them).
    void shareLinkedObjectsWithCopy(KPLGenericStyle &copy, const QStringList &keys) const;

private:
    void changeAttributes(const QStringList &keys, const std::function<void()> &change);

    QString m_name;
    quint64 m_colorLabelType = 0;
    bool m_protected = false;
    quint64 m_styleType = 0;
    std::optional<QVariantMap> m_shortcutDescriptor;
    std::optional<QVariantMap> m_oldAttributes;
    std::optional<QStringList> m_changedAttributeKeys;
    QSet<const KPLObject *> m_observed; // sub-objects this style observes
};
