/*
 * Registers the two helper classes with the runtime, so that tests can reach the recorder's action
 * and the model's number by name.
 */
#include "ControlTestSupport.h"

namespace controltest {

PLATFORM_DEFINE_CLASS_NAMED(ActionRecorder, "ControlTestActionRecorder", [](platform::Class &cls) {
    cls.addAction(QStringLiteral("act:"), &ActionRecorder::act);
})
PLATFORM_DEFINE_CLASS_NAMED(NumberModel, "ControlTestNumberModel", [](platform::Class &cls) {
    cls.addProperty(QStringLiteral("number"), &NumberModel::number, &NumberModel::setNumber);
})

} // namespace controltest
