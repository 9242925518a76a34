#pragma once

// Services of this framework as a whole: the defaults it registers, the keys a
// reset to defaults restores, its public images and the process-wide lock of
// rectangle clipping.

#include "Foundation/Bundle.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace VRNAppKit {

// The framework bundle's identifier.
QString bundleIdentifier(); // "org.vrn.VRNAppKit"
platform::BundlePtr bundle();

// While locked, rectangle clipping of every graphics context is ignored, so a
// view that clips to its own bounds draws within the clip its caller set.
// Locking does not nest: the first unlock ends it. Meant for the main thread.
void lockDefaultClipping(bool lock);
bool isDefaultClippingLocked();

// The file names of the public images, in registration order.
QStringList publicImageNames();

// Registers the public images found in this framework's bundle under their
// names (file name without extension); an image of the listed file name, or
// else an SVG file of the same base name, is taken. A missing or unreadable
// image is logged and left out. Runs once per process: later calls do nothing.
void loadNamedImages();
// Registers the public images found in that bundle, with the same logging;
// a name already registered is left alone. Answers how many were added.
int registerNamedImagesFromBundle(const platform::BundlePtr &bundle);

// The process's named images: the file behind a name (a file name with its
// extension finds the image of its base name), or an empty string.
// Registering a name that is already known changes nothing and answers false.
bool registerImageNamed(const QString &name, const QString &path);
QString pathForImageNamed(const QString &name);

// The framework's registration defaults: its "UserDefaults.plist" resource
// plus the default colour profiles. A missing resource is an assertion
// failure ("VRNAppKit cannot find its user defaults!").
QVariantMap defaultValues();
// The keys whose registered values a reset to defaults restores.
QSet<QString> resetableUserDefaultsKeys();

} // namespace VRNAppKit
