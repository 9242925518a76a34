#pragma once

#include "DocumentModel/KPLList/KPLList.h"

#include "Graphics/Color.h"

class KPLLayerManager;
namespace platform {
enum class BlendMode;
}

// Layer flag bits.
enum KPLLayerFlag : quint64 {
    KPLLayerEditable = 1,
    KPLLayerVisible = 2,
    KPLLayerProtected = 4,
    KPLLayerNonPrinting = 8,
};

// What a layer announces to its owners, controller owners and delegates
// (those that implement this interface).
class KPLLayerChangeReceiver
{
public:
    virtual ~KPLLayerChangeReceiver() = default;
    // A flag changed through changeLayerFlag: the mask, whether a bit of it
    // was set before, and the state asked for.
    virtual void kplLayerFlagChanged(KPLObject * /*layer*/, quint64 /*mask*/, bool /*oldState*/,
                                     bool /*newState*/)
    {
    }
    virtual void kplLayerColorLabelChanged(KPLObject *, quint64 /*from*/, quint64 /*to*/) {}
    virtual void kplLayerNameChanged(KPLObject *, const QString & /*from*/, const QString & /*to*/)
    {
    }
    virtual void kplLayerBlendModeChanged(KPLObject *, platform::BlendMode /*from*/,
                                          platform::BlendMode /*to*/)
    {
    }
};

// One document layer: its name, colour label, blend mode and four switches
// (editable, visible, protected, non-printing). The layer manager of the
// model root lists the layers; the run-time document layers and the
// per-spread layer containers listen to its announcements.
//
// A decoded layer is always editable, whatever was stored.
class KPLLayer : public KPLList
{
    PLATFORM_OBJECT(KPLLayer, KPLList)

    KPLLayer() = default;

    quint64 layerFlags() const { return m_layerFlags; }
    // Plain: announces nothing.
    void setLayerFlags(quint64 flags) { m_layerFlags = flags; }
    bool checkLayerFlag(quint64 mask) const { return (m_layerFlags & mask) != 0; }
    // Sets or clears the bits of the mask; announces only a change.
    void changeLayerFlag(quint64 mask, bool state);

    bool isEditable() const { return checkLayerFlag(KPLLayerEditable); }
    void setEditable(bool editable) { changeLayerFlag(KPLLayerEditable, editable); }
    bool isVisible() const { return checkLayerFlag(KPLLayerVisible); }
    void setVisible(bool visible) { changeLayerFlag(KPLLayerVisible, visible); }
    bool isProtected() const { return checkLayerFlag(KPLLayerProtected); }
    void setProtected(bool isProtected) { changeLayerFlag(KPLLayerProtected, isProtected); }
    bool nonprinting() const { return checkLayerFlag(KPLLayerNonPrinting); }
    void setNonprinting(bool nonprinting) { changeLayerFlag(KPLLayerNonPrinting, nonprinting); }

    // The setters store and announce only a changed value.
    quint64 colorLabel() const { return m_colorLabel; }
    void setColorLabel(quint64 label);
    QString name() const { return m_name; }
    void setName(QString name);
    // By key ("blendMode") the mode is its stored number.
    platform::BlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(platform::BlendMode mode);

    // The label colour, or the layer manager's colour for no label.
    platform::Color color() const;
    // The single owner that is a layer manager, or null.
    std::shared_ptr<KPLLayerManager> layerManager() const;

    QString defaultModelChangeNotificationName() const override;
    QString presentablePropertyNameForKey(const QString &key) const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    void announce(const std::function<void(KPLLayerChangeReceiver &)> &send);

    quint64 m_layerFlags = KPLLayerEditable | KPLLayerVisible;
    quint64 m_colorLabel = 0;
    QString m_name;
    platform::BlendMode m_blendMode{};
};

using KPLLayerPtr = std::shared_ptr<KPLLayer>;
