/*
 * Stores four unit choices in the user defaults and turns the general "defaults changed"
 * notification into one notification for each choice that really changed. init() remembers the
 * current values, registers the ruler units and then subscribes. A setter call only writes the
 * defaults; the announcement comes back through handleUserDefaultsDidChange(), which compares with
 * the remembered values. The ruler units are shared by the whole process and have their own mutex.
 */
#include "VRNApplicationMeasurementCenter.h"

#include "Foundation/UserDefaults.h"

#include <mutex>

const QString VRNAPPPageUnitMeasurementTypeKey = QStringLiteral("VRNAPPPageUnitMeasurementType");
const QString VRNAPPFontUnitMeasurementTypeKey = QStringLiteral("VRNAPPFontUnitMeasurementType");
const QString VRNAPPLineUnitMeasurementTypeKey = QStringLiteral("VRNAPPLineUnitMeasurementType");
const QString VRNAPPTextRulerUnitMeasurementTypeKey =
    QStringLiteral("VRNAPPTextRulerUnitMeasurementType");
const QString VRNAppUnitDidChangeNotification = QStringLiteral("VRNAppUnitDidChangeNotification");
const QString VRNAppUnitTypeKey = QStringLiteral("VRNAppUnitType");

PLATFORM_DEFINE_CLASS(VRNApplicationMeasurementCenter, [](platform::Class &) {})

namespace {

// Maps an app unit type to its defaults key: 0 page, 1 font, 2 line, 3 text ruler. Other numbers
// give null, which callers with outside input must check.
const QString *keyFor(qint64 appUnitType)
{
    static const QString *const keys[] = {
        &VRNAPPPageUnitMeasurementTypeKey, &VRNAPPFontUnitMeasurementTypeKey,
        &VRNAPPLineUnitMeasurementTypeKey, &VRNAPPTextRulerUnitMeasurementTypeKey};
    return appUnitType >= 0 && appUnitType < 4 ? keys[appUnitType] : nullptr;
}

std::mutex &rulerMutex()
{
    static std::mutex mutex;
    return mutex;
}

QList<VRNRulerUnit> &rulerUnits()
{
    static QList<VRNRulerUnit> units;
    return units;
}

void registerRulerUnit(const VRNRulerUnit &unit)
{
    std::lock_guard lock(rulerMutex());
    auto &units = rulerUnits();
    for (auto &existing : units)
        if (existing.unitName == unit.unitName) {
            // A unit with a known name is replaced in place, so the init() of a second centre adds
            // no duplicates and the order stays.
            existing = unit;
            return;
        }
    units.append(unit);
}

} // namespace

VRNApplicationMeasurementCenter::VRNApplicationMeasurementCenter() = default;

VRNApplicationMeasurementCenter::~VRNApplicationMeasurementCenter()
{
    // The token is empty if init() never ran.
    if (m_observer)
        platform::NotificationCenter::defaultCenter()->removeObserver(m_observer);
}

void VRNApplicationMeasurementCenter::init()
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // Read before subscribing, so the first notification is compared with real values and not with
    // the initial zeros.
    for (qint64 i = 0; i < 4; ++i)
        m_units[i] = defaults->integerForKey(*keyFor(i));

    // Factors are points per unit, rounded: an inch has 72 points, so a centimetre has 72 / 2.54 =
    // 28.346, entered as 28.35.
    const struct
    {
        VRNUnitType type;
        double factor;
        QList<float> up;
        QList<float> down;
    } table[] = {
        {VRNUnitPointType, 1.0, {10.0f}, {0.5f}},
        {VRNUnitMeterType, 2834.65, {2.0f}, {0.5f, 0.2f}},
        {VRNUnitCentimeterType, 28.35, {2.0f}, {0.5f, 0.2f}},
        {VRNUnitMillimeterType, 2.835, {5.0f}, {0.5f, 0.2f}},
        {VRNUnitInchType, 72.0, {2.0f}, {0.5f}},
    };
    // The values follow the field order of VRNRulerUnit. The name is the fixed identifier, such as
    // "VRNUnitInchType", so rulerUnitNamed() does not depend on the language.
    for (const auto &row : table)
        registerRulerUnit({VRNUnitTypeAsString(row.type), VRNUnitShortcutName(row.type), row.factor,
                           row.up, row.down});

    // The centre lives for the rest of the process; the callback holds it weakly
    // so that an instance made outside the shared one can still go away.
    std::weak_ptr<VRNApplicationMeasurementCenter> weakSelf =
        std::static_pointer_cast<VRNApplicationMeasurementCenter>(shared_from_this());
    m_observer = platform::NotificationCenter::defaultCenter()->addObserver(
        platform::UserDefaultsDidChangeNotification, nullptr,
        [weakSelf](const platform::NotificationPtr &notification) {
            // The strong pointer keeps the centre alive until the handler returns.
            if (auto self = weakSelf.lock())
                self->handleUserDefaultsDidChange(notification);
        });
}

std::shared_ptr<VRNApplicationMeasurementCenter>
VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()
{
    static std::shared_ptr<VRNApplicationMeasurementCenter> shared;
    static std::once_flag once;
    std::call_once(once, [] {
        shared = platform::create<VRNApplicationMeasurementCenter>();
        // Installed inside the once-block, so no caller gets the centre before it is the unit
        // source.
        VRNMeasurementUnitSource::install(shared);
    });
    return shared;
}

QList<VRNRulerUnit> VRNApplicationMeasurementCenter::registeredRulerUnits()
{
    std::lock_guard lock(rulerMutex());
    // Returns a copy made under the lock, which callers can walk without holding it.
    return rulerUnits();
}

std::optional<VRNRulerUnit> VRNApplicationMeasurementCenter::rulerUnitNamed(const QString &unitName)
{
    std::lock_guard lock(rulerMutex());
    for (const auto &unit : rulerUnits())
        if (unit.unitName == unitName)
            return unit;
    return std::nullopt;
}

VRNUnitType
VRNApplicationMeasurementCenter::measurementUnitTypeForAppUnitType(qint64 appUnitType) const
{
    const QString *key = keyFor(appUnitType);
    if (!key)
        return VRNUnitPointType;
    // Reads the defaults and not m_units, so it needs no lock and does not wait for the change
    // notification to be handled.
    return VRNUnitType(platform::UserDefaults::standardUserDefaults()->integerForKey(*key));
}

void VRNApplicationMeasurementCenter::setMeasurementUnitType(VRNUnitType unitType,
                                                             qint64 appUnitType)
{
    if (const QString *key = keyFor(appUnitType))
        platform::UserDefaults::standardUserDefaults()->setInteger(qint64(unitType), *key);
}

void VRNApplicationMeasurementCenter::handleUserDefaultsDidChange(
    const platform::NotificationPtr &notification)
{
    auto defaults = notification
                        ? std::dynamic_pointer_cast<platform::UserDefaults>(notification->object())
                        : nullptr;
    // Used when the notification is null or its sender is not a defaults object.
    if (!defaults)
        defaults = platform::UserDefaults::standardUserDefaults();
    qint64 values[4];
    for (qint64 i = 0; i < 4; ++i)
        values[i] = defaults->integerForKey(*keyFor(i));
    bool changed[4] = {false, false, false, false};
    {
        // The lock covers just the comparison and update. If the line choice goes from 2 to 4,
        // only m_units[2] differs, so only changed[2] is set and one notification with type 2
        // follows.
        std::lock_guard lock(m_mutex);
        for (qint64 i = 0; i < 4; ++i)
            if (values[i] != m_units[i]) {
                m_units[i] = values[i];
                changed[i] = true;
            }
    }
    // Posted after the lock is released: an observer that changes a unit may lead back into this
    // method, and the mutex is not recursive.
    for (qint64 i = 0; i < 4; ++i)
        if (changed[i])
            postAppUnitDidChange(i);
}

void VRNApplicationMeasurementCenter::postAppUnitDidChange(qint64 appUnitType)
{
    platform::NotificationCenter::defaultCenter()->post(
        VRNAppUnitDidChangeNotification, shared_from_this(), {{VRNAppUnitTypeKey, appUnitType}});
}
