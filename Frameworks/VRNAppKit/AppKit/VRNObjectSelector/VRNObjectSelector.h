#pragma once

#include "Interface/Button.h"
#include "Interface/ControlTextEditingDelegate.h"
#include "Interface/TextField.h"
#include "Interface/View.h"

#include <QVariant>

#include <memory>

class VRNObjectSelector;

// Every method is optional.
class VRNObjectSelectorDelegate
{
public:
    virtual ~VRNObjectSelectorDelegate() = default;
    virtual bool objectSelectorShouldChangeToIndex(VRNObjectSelector &, long) { return true; }
    // Null: the selector keeps its display object.
    virtual std::optional<QVariant> objectSelectorDisplayObjectForIndex(VRNObjectSelector &, long)
    {
        return std::nullopt;
    }
    // Null: the typed value is a position counted from 1.
    virtual std::optional<long> objectSelectorIndexForDisplayObject(VRNObjectSelector &,
                                                                    const QVariant &)
    {
        return std::nullopt;
    }
};

// A compact navigator through objects 0 ... maximum: first, previous, next
// and last buttons and a field that shows the position (or the object's
// name) and takes a typed one. A change made through it goes to the target
// as the action. Flipped.
class VRNObjectSelector : public platform::View, public platform::ControlTextEditingDelegate
{
    PLATFORM_OBJECT(VRNObjectSelector, platform::View)

public:
    enum class ControlSize { Regular = 0, Small = 1, Mini = 2 };

    VRNObjectSelector() = default;
    explicit VRNObjectSelector(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    ControlSize controlSize() const { return m_controlSize; }
    void setControlSize(ControlSize size);
    long maxObjectIndex() const { return m_maxObjectIndex; }
    void setMaxObjectIndex(long index);
    long objectIndex() const { return m_objectIndex; }
    // Changes the index (at most the maximum) without asking or telling.
    void setObjectIndex(long index);
    bool useDisplayObject() const { return m_useDisplayObject; }
    void setUseDisplayObject(bool on);
    // Numbers and strings; anything else is taken as none.
    QVariant displayObject() const { return m_displayObject; }
    void setDisplayObject(const QVariant &object);
    platform::ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const platform::ObjectPtr &target) { m_target = target; }
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    VRNObjectSelectorDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNObjectSelectorDelegate *delegate) { m_delegate = delegate; }

    // Button actions.
    void setToFirstObject(platform::Object *sender);
    void setToPrevObject(platform::Object *sender);
    void setToNextObject(platform::Object *sender);
    void setToLastObject(platform::Object *sender);
    // The field's action: the typed position or name.
    void fieldAction(platform::Object *sender);

    std::shared_ptr<platform::TextField> textField() const { return m_field; }
    std::shared_ptr<platform::Button> button(int index) const; // first, prev, next, last

    bool isFlipped() const override { return true; }
    void setFrame(const platform::Rect &frame) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    void changeIndexThroughControl(long index);
    void refresh();
    void layout();

    std::shared_ptr<platform::TextField> m_field;
    std::shared_ptr<platform::Button> m_buttons[4];
    ControlSize m_controlSize = ControlSize::Regular;
    long m_maxObjectIndex = 9999;
    long m_objectIndex = 0;
    bool m_useDisplayObject = false;
    QVariant m_displayObject;
    std::weak_ptr<platform::Object> m_target;
    QString m_action;
    VRNObjectSelectorDelegate *m_delegate = nullptr;
};
