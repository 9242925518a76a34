#pragma once

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

class KPLRasterizerGroup;
using KPLRasterizerGroupPtr = std::shared_ptr<KPLRasterizerGroup>;

// An ordered list of rasterizers (its listed sub-objects, which it owns); a
// member may itself be a group. It draws its enabled members first to last in
// one saved graphics state, and reaches as far as the farthest member.
class KPLRasterizerGroup : public KPLRasterizer
{
    PLATFORM_OBJECT(KPLRasterizerGroup, KPLRasterizer)

    KPLRasterizerGroup() = default;

    // A group of one plain stroke of width 2 / of one shadow.
    static KPLRasterizerGroupPtr defaultStrokeGroupForDocument(const KPLObjectPtr &document);
    static KPLRasterizerGroupPtr defaultShadowGroupForDocument(const KPLObjectPtr &document);

    QList<KPLRasterizerPtr> rasterizerList() const;
    void setRasterizerList(const QList<KPLRasterizerPtr> &list);
    qint64 countOfRasterizerList() const { return count(); }
    KPLRasterizerPtr objectInRasterizerListAtIndex(qint64 index) const;
    void insertObjectInRasterizerListAtIndex(const KPLRasterizerPtr &rasterizer, qint64 index);
    void removeObjectFromRasterizerListAtIndex(qint64 index);

    KPLRasterizerPtr firstRasterizer() const;
    KPLRasterizerPtr lastRasterizer() const;
    KPLRasterizerPtr rasterizerAtIndex(qint64 index) const
    {
        return objectInRasterizerListAtIndex(index);
    }
    // -1 when absent.
    qint64 indexOfRasterizer(const KPLRasterizer *rasterizer) const;
    KPLRasterizerPtr rasterizerWithName(const QString &name) const;

    // Appending or inserting a member again does nothing.
    void addRasterizer(const KPLRasterizerPtr &rasterizer);
    void insertRasterizer(const KPLRasterizerPtr &rasterizer, qint64 index);
    void removeRasterizer(const KPLRasterizer *rasterizer);
    void removeRasterizerAtIndex(qint64 index);
    // A source at or beyond the count is the last member; the target shrinks
    // by one when the source lay before it.
    void moveRasterizerAtIndex(qint64 from, qint64 to);

    // Members of the class or a subclass, also inside sub-groups.
    bool containsRasterizerOfClass(const platform::Class &cls) const;
    // In list order, each sub-group's matches at the sub-group's place;
    // empty when there is none.
    QList<KPLRasterizerPtr> rasterizersOfClass(const platform::Class &cls) const;
    // Removes every member that is not a group.
    void removeAllRasterizers();
    // Removes the members of exactly that class (and in sub-groups when asked).
    void removeRasterizersOfClass(const platform::Class &cls, bool inSubgroups);

    bool isValid() const override;
    QString styleScript() const override;
    unsigned type() const override { return KPLRasterizerTypeGroup; }

    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;
    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;

    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    // Observers of "rasterizerList" hear each member come and go at its
    // index; a new order of the whole list (an exchange, a sort) as a
    // setting of the list, and of its first and last member.
    void listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                        qint64 index) override;
    void listDidChange(platform::KeyValueChangeKind kind, KPLObject *object, qint64 index) override;
};
