#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include <atomic>
#include <optional>

class KPXAbstractView;
class KPLDocumentViewRoot;

// Sits between a model object (its controlled object, held as its data) and
// the view that shows it (held weakly: the view owns the controller). It
// follows the controlled object's edit brackets: the notice before
// "processingObjectChanges" opens a bracket of its own, the notice after
// closes it.
class KPLController : public KPLObject
{
    PLATFORM_OBJECT(KPLController, KPLObject)

    KPLController() = default;
    ~KPLController() override;

    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }
    bool isControllerClass() const override { return true; }
    // The registered name of the view class this controller's views are.
    virtual QString viewClassName() const;

    void initWithControlledObject(const KPLObjectPtr &object);
    KPLObjectPtr controlledObject() const;
    void setControlledObject(const KPLObjectPtr &object);
    // The controlled object's object type, or null.
    std::shared_ptr<KPLObjectType> typeOfControlledObject() const;

    std::shared_ptr<KPXAbstractView> view() const { return m_view.lock(); }
    void setView(const std::shared_ptr<KPXAbstractView> &view) { m_view = view; }

    // Readable from any thread (view models ask it off the main thread).
    bool isActive() const { return m_active.load(); }
    void setActive(bool active);
    virtual void willBecomeInactive() {}
    virtual void didBecomeActive() {}
    virtual bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    bool shouldTransferValuesToView() const { return !m_locked; }
    virtual void transferValuesToView() {}

    // What the view tells its controller about flag changes made on it (the
    // first before the change, the second after the flags were replaced).
    virtual void viewFlagChangedToState(KPXAbstractView *, quint64 /*viewFlag*/, bool /*state*/) {}
    virtual void viewFlagsSetTo(KPXAbstractView *, quint64 /*viewFlags*/) {}
    // The view's work area was set; the view moved into another document
    // view's tree (null: out of every tree).
    virtual void viewWorkAreaChangedTo(KPXAbstractView *, const platform::Rect & /*workArea*/) {}
    virtual void viewDocumentViewChangedTo(KPXAbstractView *, KPLDocumentViewRoot *) {}
    // The view's drawing, its drawn extent and its clip, passed to the model.
    virtual void drawRect(const platform::Rect &, quint64 /*flags*/, int /*phase*/,
                          KPXAbstractView *)
    {
    }
    virtual std::optional<platform::Rect> recalcBoundsOversize() const { return std::nullopt; }

    // Shallow copies only: a controller is never deep-copied with its object.
    QORCopySpec copySpec(QORCopySpec) override { return 2; }

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    void stopObserving();

    std::weak_ptr<KPXAbstractView> m_view;
    platform::Object *m_observed = nullptr;
    std::atomic<bool> m_active{true};
    bool m_selectable = false;
    bool m_locked = false;
};
