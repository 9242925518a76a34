/*
 * Holds the representations of one picture, reads a referenced file into them on demand and picks
 * one for each drawing. Naming a file only marks a load as pending; the first call that needs the
 * list runs loadIfNeeded() under the mutex, which stores either representations or an error.
 * Drawing then flows from drawInRect() through bestRepresentation() to the chosen representation,
 * working on a copy of the list, so that the mutex is not held while drawing.
 */
#include "Graphics/RepresentedImage.h"

#include "Graphics/BitmapImageRep.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PDFImageRep.h"
#include "Runtime/Log.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(RepresentedImage, [](Class &) {})

RepresentedImage::RepresentedImage() = default;
RepresentedImage::~RepresentedImage() = default;

void RepresentedImage::initByReferencingURL(const QUrl &url)
{
    std::lock_guard guard(m_mutex);
    m_url = url;
    m_reps.clear();
    // An error left by an earlier file must go too, or representations() would report it for the
    // new one.
    m_loadError = Error();
    m_pendingLoad = true;
}

QUrl RepresentedImage::referencedURL() const
{
    std::lock_guard guard(m_mutex);
    return m_url;
}

namespace {

Error unreadableFileError(const QString &path, qint64 code, const QString &reason)
{
    Error error = Error::withDescription(
        PlatformErrorDomain, code,
        QStringLiteral("The image file “%1” cannot be read: %2").arg(path, reason));
    error.userInfo().insert(FilePathErrorKey, path);
    return error;
}

// PDF files may carry up to a kilobyte of other bytes before their header.
bool looksLikePDF(const QByteArray &data)
{
    // The whole marker has to lie in the first 1024 bytes, so it may start at offset 1019 at the
    // latest.
    return data.left(1024).contains("%PDF-");
}

} // namespace

// The mutex is not recursive, so nothing called from here may use a method of this image that
// locks it.
void RepresentedImage::loadIfNeeded() const
{
    if (!m_pendingLoad)
        return;
    // Cleared before the outcome is known: a failed read is not tried again until
    // initByReferencingURL() is called anew.
    m_pendingLoad = false;
    QList<ImageRepPtr> reps;
    if (!m_url.isLocalFile()) {
        m_loadError = Error::withDescription(
            PlatformErrorDomain, FileReadUnsupportedSchemeError,
            QStringLiteral("Only image files on this computer can be read, not “%1”.")
                .arg(m_url.toDisplayString()));
        m_loadError.userInfo().insert(URLErrorKey, m_url.toString());
    } else {
        const QString path = m_url.toLocalFile();
        QFile file(path);
        if (!file.exists())
            m_loadError = unreadableFileError(path, FileNoSuchFileError,
                                              QStringLiteral("there is no such file."));
        else if (!file.open(QIODevice::ReadOnly))
            m_loadError = unreadableFileError(path, FileReadUnknownError, file.errorString());
        else {
            const QByteArray data = file.readAll();
            Error error;
            if (looksLikePDF(data)) {
                if (auto rep = PDFImageRep::fromData(data, 0, &error))
                    reps.append(rep);
            } else {
                const Image bitmap = Image::fromData(data, &error);
                if (auto rep = BitmapImageRep::withImage(bitmap))
                    reps.append(rep);
            }
            // An empty list is the sign of failure for both kinds of file; the reader's own reason
            // is used when it gave one.
            if (reps.isEmpty())
                m_loadError = unreadableFileError(path, FileReadCorruptFileError,
                                                  error.isNull() ? QStringLiteral("unknown format.")
                                                                 : error.localizedDescription());
        }
    }
    if (!m_loadError.isNull())
        log(m_loadError.localizedDescription());
    // Representations added before the file was read come after its own.
    m_reps = reps + m_reps;
}

QList<ImageRepPtr> RepresentedImage::representations(Error *error) const
{
    std::lock_guard guard(m_mutex);
    loadIfNeeded();
    // An error does not mean an empty list: representations added by hand are returned beside it,
    // and isValid() goes by the list alone.
    if (!m_loadError.isNull())
        setError(error, m_loadError);
    return m_reps;
}

void RepresentedImage::addRepresentation(const ImageRepPtr &rep)
{
    if (!rep)
        return;
    std::lock_guard guard(m_mutex);
    // Reading first puts the file's representations ahead of the one added, which matters because
    // size() takes the first.
    loadIfNeeded();
    m_reps.append(rep);
}

void RepresentedImage::removeRepresentation(const ImageRepPtr &rep)
{
    std::lock_guard guard(m_mutex);
    loadIfNeeded();
    m_reps.removeAll(rep);
}

bool RepresentedImage::isValid(Error *error) const
{
    return !representations(error).isEmpty();
}

Size RepresentedImage::size() const
{
    {
        std::lock_guard guard(m_mutex);
        // The lock ends with this block, since representations() below takes the same mutex and
        // would otherwise deadlock.
        if (m_sizeSet)
            return m_size;
    }
    const QList<ImageRepPtr> reps = representations();
    return reps.isEmpty() ? Size() : reps.first()->size();
}

void RepresentedImage::setSize(const Size &size)
{
    std::lock_guard guard(m_mutex);
    m_size = size;
    // A flag of its own lets a size of zero count as set.
    m_sizeSet = true;
}

ImageRepPtr RepresentedImage::bestRepresentation(const GraphicsContext &context,
                                                 const Rect &rect) const
{
    const QList<ImageRepPtr> reps = representations();
    ImageRepPtr firstPDF;
    for (const ImageRepPtr &rep : reps)
        if (rep->isKindOf(PDFImageRep::staticClass())) {
            firstPDF = rep;
            break;
        }
    if (firstPDF && context.isPDFContext())
        return firstPDF;

    // The device pixels the rectangle covers.
    const double scale = std::sqrt(std::abs(context.ctm().determinant()));
    // The root of the determinant is the mean scale of both axes, unchanged by rotation, and abs()
    // takes care of flips. A matrix doubling both axes has determinant 4 and scale 2, so a 100 ×
    // 50 rectangle covers 200 × 100 pixels.
    const double wide = std::abs(rect.width()) * scale, high = std::abs(rect.height()) * scale;
    ImageRepPtr smallestFitting, largest;
    auto pixels = [](const ImageRepPtr &rep) {
        // Multiplied as double, because the product of two large int sides could overflow.
        return double(rep->pixelsWide()) * rep->pixelsHigh();
    };
    for (const ImageRepPtr &rep : reps) {
        // A representation without a pixel size cannot be compared, but can still be returned
        // below as the first PDF or the first of the list.
        if (rep->pixelsWide() <= 0 || rep->pixelsHigh() <= 0)
            continue;
        if (!largest || pixels(rep) > pixels(largest))
            largest = rep;
        // Half a pixel of slack for rounding in the transformation.
        if (rep->pixelsWide() + 0.5 >= wide && rep->pixelsHigh() + 0.5 >= high &&
            (!smallestFitting || pixels(rep) < pixels(smallestFitting)))
            smallestFitting = rep;
    }
    // With square bitmaps of 100, 200 and 400 pixels, a 150-pixel square gets the 200 one; a
    // 500-pixel square fits none and falls through to the PDF or, without one, to the 400 one.
    if (smallestFitting)
        return smallestFitting;
    if (firstPDF)
        return firstPDF;
    if (largest)
        return largest;
    return reps.isEmpty() ? nullptr : reps.first();
}

bool RepresentedImage::drawInRect(GraphicsContext &context, const Rect &rect, double fraction) const
{
    // Written as a negation so that a NaN opacity is refused as well.
    if (rect.isEmpty() || !(fraction > 0))
        return false;
    const ImageRepPtr rep = bestRepresentation(context, rect);
    if (!rep)
        return false;
    // Saved and restored so that the opacity does not leak into what the caller draws next.
    context.saveGState();
    if (fraction < 1)
        context.setAlpha(fraction);
    const bool drawn = rep->drawInRect(context, rect);
    context.restoreGState();
    return drawn;
}

} // namespace platform
