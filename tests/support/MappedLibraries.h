#pragma once

#include <QString>

namespace testsupport {

// Whether this process has a shared library mapped whose file name begins
// with prefix ("libpoppler-glib").
bool isLibraryMapped(const QString &prefix);

} // namespace testsupport
