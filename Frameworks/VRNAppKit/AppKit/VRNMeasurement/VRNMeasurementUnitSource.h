#pragma once

#include "VRNMeasurementLib.h"

#include <QtGlobal>

#include <memory>

// The four application-wide unit choices.
enum VRNAppUnitType : qint64 {
    VRNAppPageUnit = 0,
    VRNAppFontUnit = 1,
    VRNAppLineUnit = 2,
    VRNAppTextRulerUnit = 3,
};

// Where code that must not reach the interface (the document model, work on
// other threads) reads the user's unit choices. The interface layer installs
// the application's measurement centre as the source when it makes it; until
// then, in a program without an interface, and off the main thread for a
// source that does not answer on any thread, the headless default answers
// points for every choice.
class VRNMeasurementUnitSource
{
public:
    virtual ~VRNMeasurementUnitSource() = default;
    // The unit chosen for an app unit type; points for one outside 0-3.
    virtual VRNUnitType measurementUnitTypeForAppUnitType(qint64 appUnitType) const = 0;
    // Whether the source may be asked on any thread; otherwise it answers on
    // the main thread only, and the headless default on every other.
    virtual bool answersOnAnyThread() const { return false; }

    // The installed source where it may answer, else the headless default.
    // Safe from any thread.
    static std::shared_ptr<const VRNMeasurementUnitSource> current();
    // Installs the source (null: the headless default again) and answers the
    // one it replaces (null for the headless default).
    static std::shared_ptr<const VRNMeasurementUnitSource>
    install(std::shared_ptr<const VRNMeasurementUnitSource> source);
    // current()->measurementUnitTypeForAppUnitType(appUnitType)
    static VRNUnitType unitForAppUnitType(qint64 appUnitType);
};
