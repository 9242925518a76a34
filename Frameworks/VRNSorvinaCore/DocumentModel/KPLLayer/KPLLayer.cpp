/*
 * Holds a layer's name, color label, blend mode and flag bits, and reports changes to them. A
 * setter returns early if nothing changes; otherwise it stores the value with key-value
 * notification and then sends the old and new values to the layer receivers through announce.
 * Single flags are bits of one integer, switched by changeLayerFlag. Unarchiving and copying write
 * the members directly, without these reports.
 */
#include "KPLLayer.h"

#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLRepresentation/KPLBlendModeNumbers.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

namespace {

void setUpKPLLayerClass(platform::Class &c)
{
    c.setVersion(1);
    c.addProperty(QStringLiteral("name"), &KPLLayer::name, &KPLLayer::setName);
    c.addProperty(QStringLiteral("colorLabel"), &KPLLayer::colorLabel, &KPLLayer::setColorLabel);
    // Has no setter, since the color is derived from the color label.
    c.addProperty(QStringLiteral("color"), &KPLLayer::color);
    // The enumeration travels as a plain integer through the property interface, so it needs
    // accessors of its own that convert both ways.
    platform::PropertyAccessor blendMode;
    blendMode.get = [](const platform::Object &object) {
        return QVariant(qint64(static_cast<const KPLLayer &>(object).blendMode()));
    };
    blendMode.set = [](platform::Object &object, const QVariant &value) {
        static_cast<KPLLayer &>(object).setBlendMode(KPLBlendModeFromNumber(value.toLongLong()));
    };
    c.addProperty(QStringLiteral("blendMode"), std::move(blendMode));
    c.addProperty(QStringLiteral("layerFlags"), &KPLLayer::layerFlags, &KPLLayer::setLayerFlags);
    c.addProperty(QStringLiteral("editable"), &KPLLayer::isEditable, &KPLLayer::setEditable);
    c.addProperty(QStringLiteral("visible"), &KPLLayer::isVisible, &KPLLayer::setVisible);
    c.addProperty(QStringLiteral("protected"), &KPLLayer::isProtected, &KPLLayer::setProtected);
    c.addProperty(QStringLiteral("nonprinting"), &KPLLayer::nonprinting, &KPLLayer::setNonprinting);
    // changeLayerFlag notifies for "layerFlags" alone. This dependency is how observers of
    // "visible", for instance, learn of the change.
    for (const char *key : {"editable", "visible", "protected", "nonprinting"})
        c.addKeyPathsAffecting(QLatin1String(key), {QStringLiteral("layerFlags")});
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLLayer, setUpKPLLayerClass)

namespace {

// These strings are part of the archive format, the leading underscore included.
const QString FlagsKey = QStringLiteral("Flags");
const QString ColorKey = QStringLiteral("Color");
const QString NameKey = QStringLiteral("Name");
const QString BlendModeKey = QStringLiteral("_blendMode");

} // namespace

void KPLLayer::announce(const std::function<void(KPLLayerChangeReceiver &)> &send)
{
    // Receivers that do not handle layer changes are passed over.
    propagate([&](KPLObjectChangePropagation &receiver) {
        if (auto *layerReceiver = platform::cachedCast<KPLLayerChangeReceiver>(&receiver))
            send(*layerReceiver);
    });
}

// Expects a mask with one bit; with two, a single one already set would be enough for the early
// return when setting. Flags 0101 with mask 0010 and state true become 0111, and the receivers get
// false as the old state and true as the new one. Clearing 0010 from 0101 returns at once.
void KPLLayer::changeLayerFlag(quint64 mask, bool state)
{
    const quint64 old = m_layerFlags;
    if (state) {
        if (old & mask)
            return;
        // Must come before the assignment, so that observers can still read the old value.
        willChangeValueForKey(QStringLiteral("layerFlags"));
        m_layerFlags = old | mask;
    } else {
        if (!(old & mask))
            return;
        willChangeValueForKey(QStringLiteral("layerFlags"));
        m_layerFlags = old & ~mask;
    }
    didChangeValueForKey(QStringLiteral("layerFlags"));
    announce([&](KPLLayerChangeReceiver &receiver) {
        receiver.kplLayerFlagChanged(this, mask, (old & mask) != 0, state);
    });
}

void KPLLayer::setColorLabel(quint64 label)
{
    if (label == m_colorLabel)
        return;
    // Saved first, because the next call overwrites the member.
    const quint64 old = m_colorLabel;
    setValueNotifying(m_colorLabel, label, QStringLiteral("colorLabel"));
    announce([&](KPLLayerChangeReceiver &receiver) {
        receiver.kplLayerColorLabelChanged(this, old, label);
    });
}

// QString treats null and empty as equal, hence the second test: going from no name to an empty
// name counts as a change, and the archive keeps the two apart as well.
void KPLLayer::setName(QString name)
{
    // Compared by value: a QString has no identity of its own.
    if (name == m_name && name.isNull() == m_name.isNull())
        return;
    const QString old = m_name;
    setValueNotifying(m_name, name, QStringLiteral("name"));
    announce(
        [&](KPLLayerChangeReceiver &receiver) { receiver.kplLayerNameChanged(this, old, m_name); });
}

void KPLLayer::setBlendMode(platform::BlendMode mode)
{
    if (mode == m_blendMode)
        return;
    const platform::BlendMode old = m_blendMode;
    setValueNotifying(m_blendMode, mode, QStringLiteral("blendMode"));
    announce([&](KPLLayerChangeReceiver &receiver) {
        receiver.kplLayerBlendModeChanged(this, old, mode);
    });
}

platform::Color KPLLayer::color() const
{
    // Label 0 stands for no label and takes the layer manager's color for that case.
    if (m_colorLabel == 0)
        return KPLLayerManager::nonLabeledColor();
    return VRNColorLabelColors::getLabelColorForLabelType(qint64(m_colorLabel));
}

std::shared_ptr<KPLLayerManager> KPLLayer::layerManager() const
{
    // The cast needs no check of its own, as the lookup already asks for this class.
    return std::static_pointer_cast<KPLLayerManager>(
        singleOwnerOfClass(KPLLayerManager::staticClass()));
}

QString KPLLayer::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLLayerDidChangeNotification");
}

QString KPLLayer::presentablePropertyNameForKey(const QString &key) const
{
    // An empty result or the key itself counts as having no translation, and the base class is
    // asked next. A null answer from there becomes an empty string, so callers do not receive
    // null.
    const QString name = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLLayer"));
    if (!name.isEmpty() && name != key)
        return name;
    const QString inherited = Super::presentablePropertyNameForKey(key);
    return inherited.isNull() ? QString(QLatin1String("")) : inherited;
}

void KPLLayer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeInt64(qint64(m_layerFlags), FlagsKey);
    coder.encodeInt64(qint64(m_colorLabel), ColorKey);
    // A null name is left out, so that reading can tell it from an empty one by the missing key.
    if (!m_name.isNull())
        coder.encodeString(m_name, NameKey);
    coder.encodeInt64(qint64(m_blendMode), BlendModeKey);
}

// Values are brought into range while reading. Of stored flags 0x12 only 0x2 passes the mask, and
// then the editable bit is added. A stored label of -3 becomes 0, while 4 stays 4.
bool KPLLayer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Only the four known bits; a layer read back is always editable.
    m_layerFlags = (quint64(coder.decodeInt64(FlagsKey)) & 0xF) | KPLLayerEditable;
    const qint64 label = coder.decodeInt64(ColorKey);
    m_colorLabel = label > 0 ? quint64(label) : 0;
    m_name = coder.containsValueForKey(NameKey) ? coder.decodeString(NameKey) : QString();
    m_blendMode = KPLBlendModeFromNumber(coder.decodeInt64(BlendModeKey));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLLayer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                           QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // Nothing is transferred if the base class returned this same object, or for specifications 1
    // and 4.
    if (result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLLayer *>(result.get());
        copied->m_layerFlags = m_layerFlags;
        copied->m_colorLabel = m_colorLabel;
        copied->m_name = m_name;
        // The blend mode is not taken over: a copy of a layer with another mode starts as Normal.
        copied->m_blendMode = platform::BlendMode::Normal;
    }
    return result;
}
