#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"

#include <functional>
#include <limits>

// The link of a stroke or shadow-fill style's rasterizer group.
extern const QString KPLLineStrokeStyleRasterizerGroup; // "RasterizerGroup"

// What prepared styles share: the class that created the style (and can edit
// or re-create it) and the style's identifier within that creator. A style
// without a creator name (or with an empty one) is not managed by a creator.
struct KPLStyleCreatorInfo
{
    QString creatorClassName;
    quint64 styleIdentifier = quint64(std::numeric_limits<qint64>::max());
    bool isManagedByCreator() const { return !creatorClassName.isEmpty(); }
};

// The shared part of the styles whose content is a rasterizer group (line
// strokes, shadow fills): the group link, the creator, their coding and
// copying, and observing the group. It registers no class of its own: each
// such style registers directly under KPLGenericStyle.
//
// The creator is archived under "creatorClassName" and "styleIdentifier"
// after the style's keys; the group travels as the named link
// "RasterizerGroup".
class KPLRasterizerGroupStyle : public KPLGenericStyle
{
public:
    // The group is observed as a sub-object: the generic style ends that
    // observation with the others when it goes.

    KPLRasterizerGroupPtr rasterizerGroup() const;
    void setRasterizerGroup(const KPLRasterizerGroupPtr &group);
    QString creatorClassName() const;
    void setCreatorClassName(const QString &name);
    quint64 styleIdentifier() const { return m_creator.styleIdentifier; }
    void setStyleIdentifier(quint64 identifier) { m_creator.styleIdentifier = identifier; }
    bool isManagedByCreator() const { return m_creator.isManagedByCreator(); }

    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit);
    // The style's oversize for a representation whose flags hold `shownFlag`
    // (the outline or shadow of a frame); the proposal unchanged otherwise,
    // or without a style.
    static platform::Rect boundsOversizeWhenShown(KPLRasterizerGroupStyle *style, quint64 shownFlag,
                                                  KPLRepresentation *representation,
                                                  const platform::Rect &proposal,
                                                  bool ignoringMitreLimit);

    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

    static void encodeCreator(const KPLStyleCreatorInfo &info, platform::KeyedArchiver &coder);
    static KPLStyleCreatorInfo decodeCreator(platform::KeyedUnarchiver &coder);

protected:
    KPLRasterizerGroupStyle() = default;

    // For initForDocument: no creator, and the given group linked.
    void resetCreatorAndLinkGroup(const KPLRasterizerGroupPtr &group);

    // The group's last rasterizer of the type (null without).
    template <typename R> std::shared_ptr<R> lastRasterizer() const
    {
        KPLRasterizerGroupPtr group = rasterizerGroup();
        if (!group)
            return nullptr;
        const QList<KPLRasterizerPtr> list = group->rasterizerList();
        for (auto it = list.crbegin(); it != list.crend(); ++it)
            if (auto r = std::dynamic_pointer_cast<R>(*it))
                return r;
        return nullptr;
    }
    // Runs the change on that rasterizer unless the style is protected or
    // has none.
    template <typename R> void changeLastRasterizer(const std::function<void(R &)> &change)
    {
        std::shared_ptr<R> r = lastRasterizer<R>();
        if (isProtected() || !r)
            return;
        change(*r);
    }

private:
    KPLStyleCreatorInfo m_creator;
};
