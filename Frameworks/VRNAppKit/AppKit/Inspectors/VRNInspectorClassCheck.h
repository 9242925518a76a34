#pragma once

#include <QStringList>

namespace platform {
class Error;
}

// Error domain and code of an inspector provider whose table names a class
// that is not a registered inspector class.
extern const QString VRNInspectorProviderErrorDomain; // "VRNInspectorProviderErrorDomain"
enum VRNInspectorProviderErrorCode : qint64 {
    VRNInspectorProviderMissingInspectorClassError = 1,
};

// False, with an error whose description names every one of them, when a
// class of the list is not registered or is no inspector controller class;
// true otherwise. Inspector providers check their tables with it when they
// load, so that a missing inspector never passes unnoticed.
bool VRNCheckInspectorClasses(const QStringList &classNames, platform::Error *error);
