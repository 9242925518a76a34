#pragma once

#include "Graphics/Color.h"
#include "PDF/PDFContext.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class PDFContextObserver;
}
class VRNSpotColorSpace;
class VRNPDFCreationListener;
class VRNPDFCreationListenerDelegate;

namespace listenertest {

// Saves bytes into the test's temporary folder; gives the path.
inline QString save(const QByteArray &data, const QString &name)
{
    return testsupport::saveTemporary(data, name);
}
// "qpdf --check" without errors or warnings; the report goes to `report`.
using testsupport::qpdfCheck;
// Page 1 rendered by pdftoppm at 72 dpi.
QImage render(const QString &path);
// Ghostscript's tiffsep plates by ink name (0 = full ink in a plate's pixels).
std::map<QString, QImage> separate(const QString &path);
// Ink coverage 0..1 of a plate at a point (points, y up).
double ink(const QImage &plate, double x, double y);
// qpdf's JSON of a file's objects: "obj:N G R" -> value.
QVariantMap qpdfObjects(const QString &path);

// The colour a spot colour space is drawn with when its PDF code travels in
// the carrier profile: an ICC-based grey colour whose component is the tint.
platform::Color carrierColor(const VRNSpotColorSpace &space, double tint);
// A carrier profile for any text after the marker (for codes the colour
// class would never write).
QByteArray carrierProfileWithCode(const QByteArray &code);

// Writes a PDF of one page of 200 x 100 points in deterministic mode, with no
// listener in the way. `draw` draws the page.
QByteArray writePDF(const std::function<void(platform::PDFContext &)> &draw,
                    const platform::Rect &mediaBox = platform::Rect(0, 0, 200, 100));

// While it lives, PDF contexts are made without the registered listener.
class NoObserver
{
public:
    NoObserver();
    ~NoObserver();

private:
    std::shared_ptr<platform::PDFContextObserver> m_saved;
};

// How a PDF is cut into pieces on its way into a listener: sizes of the
// pieces in turn (repeated); empty = in one piece.
using Chunks = std::vector<size_t>;
// Runs a finished PDF through a fresh listener (not the registered one) into
// a byte array; `delegate` is given to it. Answers the output.
QByteArray runThroughListener(const QByteArray &pdf, const Chunks &chunks,
                              std::shared_ptr<VRNPDFCreationListenerDelegate> delegate = {});

} // namespace listenertest
