#pragma once

#include <QString>

#include <memory>

namespace platform {

class DocumentController;

// Tells the user when the program stopped a failure at one of its
// boundaries (a drawing, a click, scheduled work that threw): an alert with
// the reason, once for each kind of failure. With edited documents open it
// offers to save them ("Save All" saves each, asking for a place for a new
// one; "Continue" goes on), since the program may no longer work as it
// should.
//
// Installs itself as the failure handler (Runtime/FailureReport.h) for the
// documents of the controller (the shared one when none is given).
void installFailureAlert(const std::shared_ptr<DocumentController> &controller = nullptr);

// The alert for one failure, as the installed handler shows it.
void presentFailureAlert(const QString &reason, DocumentController &controller);

} // namespace platform
