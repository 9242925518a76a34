#pragma once

#include "VRNMeasurementLib.h"
#include "VRNMeasurementUnitSource.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>

extern const QString VRNAPPPageUnitMeasurementTypeKey;      // "VRNAPPPageUnitMeasurementType"
extern const QString VRNAPPFontUnitMeasurementTypeKey;      // "VRNAPPFontUnitMeasurementType"
extern const QString VRNAPPLineUnitMeasurementTypeKey;      // "VRNAPPLineUnitMeasurementType"
extern const QString VRNAPPTextRulerUnitMeasurementTypeKey; // "VRNAPPTextRulerUnitMeasurementType"

// Posted by the centre (as sender) when one choice changes; the user info
// holds the app unit type under VRNAppUnitTypeKey.
extern const QString VRNAppUnitDidChangeNotification; // "VRNAppUnitDidChangeNotification"
extern const QString VRNAppUnitTypeKey;               // "VRNAppUnitType"

// A unit that rulers can show: its factor is rounded (rulers measure with it,
// not with the exact conversion factors).
struct VRNRulerUnit
{
    QString unitName;
    QString abbreviation;
    double pointsPerUnit = 1.0;
    QList<float> stepUpCycle;
    QList<float> stepDownCycle;
};

// Keeps the user's four unit choices in the standard user defaults, announces
// their changes and registers the length units for rulers. Queries always
// read the user defaults; the fields only detect changes. The shared centre
// is the process's unit source (VRNMeasurementUnitSource) from when it is
// made: the interface makes it, the document model only reads the source.
class VRNApplicationMeasurementCenter : public platform::Object, public VRNMeasurementUnitSource
{
    PLATFORM_OBJECT(VRNApplicationMeasurementCenter, platform::Object)

    VRNApplicationMeasurementCenter();
    ~VRNApplicationMeasurementCenter() override;
    void init() override;

    // Made once, thread-safely, on first use, and installed as the unit source.
    static std::shared_ptr<VRNApplicationMeasurementCenter> sharedApplicationMeasurementCenter();

    // The ruler units registered so far (by name), in registration order.
    static QList<VRNRulerUnit> registeredRulerUnits();
    static std::optional<VRNRulerUnit> rulerUnitNamed(const QString &unitName);

    // 0 (points) for an app unit type outside 0-3.
    VRNUnitType measurementUnitTypeForAppUnitType(qint64 appUnitType) const override;
    // It only reads the user defaults, which any thread may read: drawing on
    // a worker thread (an export) shows the user's units too.
    bool answersOnAnyThread() const override { return true; }
    // Does nothing for an app unit type outside 0-3; the change notification
    // follows from the user defaults' change notification.
    void setMeasurementUnitType(VRNUnitType unitType, qint64 appUnitType);

    void handleUserDefaultsDidChange(const platform::NotificationPtr &notification);

private:
    void postAppUnitDidChange(qint64 appUnitType);

    // Change announcements may come from any thread.
    std::mutex m_mutex;
    qint64 m_units[4] = {0, 0, 0, 0};
    platform::NotificationCenter::ObserverToken m_observer;
};
