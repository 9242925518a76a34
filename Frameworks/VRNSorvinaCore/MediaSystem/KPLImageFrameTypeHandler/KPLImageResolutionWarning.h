#pragma once

#include <memory>

// How the image frame handler tells the user that placed pictures were scaled
// down to the resolution threshold: the document model asks this interface
// and never shows anything itself. The interface layer installs a modal
// warning (VRNImageResolutionAlert); without one, in a program without an
// interface and on every thread other than the main one, the headless
// default logs the warning.
class KPLImageResolutionWarning
{
public:
    virtual ~KPLImageResolutionWarning() = default;
    // Pictures just placed had no more than `threshold` pixels per inch and
    // were scaled down so that they print at it.
    virtual void picturesWereScaledToThreshold(double threshold) = 0;
    // Whether the warning may be given on any thread; one that shows a
    // window answers false and is asked on the main thread only.
    virtual bool answersOnAnyThread() const { return false; }

    // The installed warning where it may answer, else the headless default.
    // Safe from any thread.
    static std::shared_ptr<KPLImageResolutionWarning> current();
    // Installs the warning (null: the headless default again) and answers
    // the one it replaces (null for the headless default).
    static std::shared_ptr<KPLImageResolutionWarning>
    install(std::shared_ptr<KPLImageResolutionWarning> warning);
};
