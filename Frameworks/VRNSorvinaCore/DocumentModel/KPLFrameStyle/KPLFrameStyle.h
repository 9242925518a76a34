/*
 * Declares a frame's style and the manager that holds a document's frame styles. The style keeps
 * no data members of its own: its getters read attributes or linked substyles from the generic
 * style base, and its setters write them back there. The manager does have members, three shared
 * pointers that pick out special styles from its list. It is a friend of the style so that it can
 * set flags while building the initial styles without causing substyles to be made.
 */
#pragma once

#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLContentFlowMode.h"

#include "Geometry/Rect.h"

extern const QString KPLFrameStyleFillStyleLinkName;   // "FillStyle"
extern const QString KPLFrameStyleLineStyleLinkName;   // "LineStyle"
extern const QString KPLFrameStyleShadowStyleLinkName; // "ShadowStyle"

// Everything a frame takes from a style sheet: fill, line and shadow styles,
// which of them show, whether the outline clips the content, the winding
// rule and how text of other frames flows around it. Distances are stored
// as [left, top, right, bottom].
class KPLFrameStyle : public KPLGenericStyle, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLFrameStyle, KPLGenericStyle)

    KPLFrameStyle() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    // The parent may be null, which is how initForDocument() uses it.
    void initBasedOn(const KPLGenericStylePtr &basedOn, const KPLObjectPtr &document);

    KPLFillStylePtr fillStyle() const;
    void setFillStyle(const KPLFillStylePtr &style);
    // Line and shadow styles are handled through the generic base type, as their classes are
    // looked up by name at run time. Only the fill has a concrete type here.
    KPLGenericStylePtr lineStyle() const { return subStyleForKey(KPLFrameStyleLineStyleLinkName); }
    void setLineStyle(const KPLGenericStylePtr &style);
    KPLGenericStylePtr shadowStyle() const
    {
        return subStyleForKey(KPLFrameStyleShadowStyleLinkName);
    }
    void setShadowStyle(const KPLGenericStylePtr &style);

    quint64 windingRule() const;
    void setWindingRule(quint64 rule);
    bool outlineIsClippingPathState() const;
    void setOutlineIsClippingPathState(bool state);
    bool outlineVisiblyState() const;
    // Passing true may link a new substyle, and the flag falls back to false if none can be had.
    // Read the flag again instead of assuming that it was accepted; the same holds for the shadow.
    void setOutlineVisiblyState(bool state);
    bool interiorVisiblyState() const;
    void setInteriorVisiblyState(bool state);
    bool shadowVisiblyState() const;
    void setShadowVisiblyState(bool state);
    KPLContentFlowMode contentFlowMode() const;
    void setContentFlowMode(KPLContentFlowMode mode);
    bool isFlowAroundActive() const { return contentFlowMode() != KPLContentFlowMode::None; }
    bool isRectangularFlowMode() const
    {
        // Every active mode except Contour counts as rectangular. None gives false for both
        // questions, and Contour gives true for flow around but false here.
        return isFlowAroundActive() && contentFlowMode() != KPLContentFlowMode::Contour;
    }
    platform::Rect contentFlowDistances() const;
    void setContentFlowDistances(const platform::Rect &distances);
    platform::Rect contentInflowDistances() const;
    void setContentInflowDistances(const platform::Rect &distances);
    bool invertedContentFlow() const;
    void setInvertedContentFlow(bool inverted);
    double leftContentFlowDistance() const { return contentFlowDistances().origin.x; }
    double topContentFlowDistance() const { return contentFlowDistances().origin.y; }
    // The rectangle is only a container for four numbers: a size.width of 6 means 6 units of
    // distance on the right side, whatever the left value is.
    double rightContentFlowDistance() const { return contentFlowDistances().size.width; }
    double bottomContentFlowDistance() const { return contentFlowDistances().size.height; }
    void setLeftContentFlowDistance(double v);
    void setTopContentFlowDistance(double v);
    void setRightContentFlowDistance(double v);
    void setBottomContentFlowDistance(double v);

    bool matchesObject(const platform::Object *object) const override;
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override
    {
        // The answer does not depend on the style passed in, only on this style's own setting.
        return allowSilentReplacement();
    }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;
    QSet<QString> observableKeyPaths() const override;
    // The raw key is returned untranslated.
    QString presentablePropertyNameForKey(const QString &key) const override { return key; }
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    // Spec 5 is turned into 3 and all others pass unchanged.
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

    static platform::Rect rectFromAttribute(const QVariant &value);
    static QVariant attributeFromRect(const platform::Rect &rect);

private:
    friend class KPLFrameStyleManager;
    // Expects the visibility flags to be written already, and may clear the outline or shadow flag
    // again.
    void createSubstylesIfNeeded();
    void setBool(const QString &key, bool value);
};
using KPLFrameStylePtr = std::shared_ptr<KPLFrameStyle>;

// The frame styles of a document. A new manager lists the root style
// (protected, no values), the basic graphics style (based on the root,
// current) and the basic text style.
class KPLFrameStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLFrameStyleManager, KPLGenericStyleManager)

    KPLFrameStyleManager() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLFrameStyle"); }
    QString managedStyleTypeName() const override;
    // Both 3 and 5 become 4, a spec for which copyWithZone() leaves the three references as the
    // base class produced them.
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

    KPLFrameStylePtr rootFrameStyle() const;
    // The three setters replace the pointer without announcing it and without adding the style to
    // the list, so the caller has to add it separately.
    void setRootFrameStyle(const KPLFrameStylePtr &style);
    KPLFrameStylePtr defaultTextFrameStyle() const;
    void setDefaultTextFrameStyle(const KPLFrameStylePtr &style);
    KPLFrameStylePtr defaultGraphicsFrameStyle() const;
    void setDefaultGraphicsFrameStyle(const KPLFrameStylePtr &style);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    // Guards the three pointers below, not the styles they point to. It is mutable because the
    // const getters lock it too. It is not recursive, so none of the getters or setters may be
    // called while it is held.
    mutable std::mutex m_referencesLock;
    KPLFrameStylePtr m_root;
    KPLFrameStylePtr m_defaultText;
    KPLFrameStylePtr m_defaultGraphics;
};
