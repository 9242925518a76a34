#include "ControlTestSupport.h"

PLATFORM_DEFINE_CLASS_NAMED(controltest::ActionRecorder, "ControlTestActionRecorder", [](platform::Class &cls) {
    cls.addAction(QStringLiteral("act:"), &controltest::ActionRecorder::act);
})
PLATFORM_DEFINE_CLASS_NAMED(controltest::NumberModel, "ControlTestNumberModel", [](platform::Class &cls) {
    cls.addProperty(QStringLiteral("number"), &controltest::NumberModel::number,
                    &controltest::NumberModel::setNumber);
})
