/*
 * Counts pixel luminance on a one-thread pool and returns each result to the main thread through a
 * queued call. A request either starts at once or is parked in m_waiting; finished publishes a
 * result, then starts the parked request or clears m_scheduled. m_scheduled therefore stays true
 * through a whole chain of requests.
 */
#include "Dialogs/VRNImageEditorWindowController/VRNHistogramWorker.h"

#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <vector>

VRNHistogramWorker::VRNHistogramWorker()
    : m_mainThreadContext(std::make_unique<QObject>()), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
}

VRNHistogramWorker::~VRNHistogramWorker()
{
    // The running task posts to m_mainThreadContext, so the context must outlive it.
    m_pool->waitForDone();
    // Queued publications die with their context.
    m_mainThreadContext.reset();
}

bool VRNHistogramWorker::schedule(const QImage &snapshot, int buckets, int height, Publish publish)
{
    // The worker's own copy: the caller may change its picture at once.
    Request request{snapshot.copy(), buckets, height, std::move(publish)};
    // exchange sets the flag and reports its earlier value in one step.
    if (m_scheduled.exchange(true)) {
        m_waiting = std::make_unique<Request>(std::move(request));
        return false;
    }
    start(std::move(request));
    return true;
}

void VRNHistogramWorker::start(Request request)
{
    QObject *context = m_mainThreadContext.get();
    m_pool->start([this, context, request = std::move(request)] {
        const QImage histogram = histogramImage(request.snapshot, request.buckets, request.height);
        const Publish publish = request.publish;
        QMetaObject::invokeMethod(
            context, [this, histogram, publish] { finished(histogram, publish); },
            Qt::QueuedConnection);
    });
}

void VRNHistogramWorker::finished(const QImage &histogram, const Publish &publish)
{
    // Publishing comes first, while m_scheduled is still true: a schedule call made inside publish
    // is parked and picked up just below.
    if (publish)
        publish(histogram);
    if (m_waiting) {
        auto next = std::move(m_waiting);
        start(std::move(*next));
        return;
    }
    m_scheduled.store(false);
}

QImage VRNHistogramWorker::histogramImage(const QImage &picture, int buckets, int height)
{
    if (buckets <= 0 || height <= 0 || picture.isNull())
        return {};
    // This format is not premultiplied, so alpha weighs a pixel once, in the count, and does not
    // also darken its colour.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<double> counts(size_t(buckets), 0.0);
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = line[x];
            const double alpha = qAlpha(pixel) / 255.0;
            if (alpha <= 0)
                continue;
            const double luminance =
                (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255.0;
            // White has luminance 1, which with 256 buckets gives index 256; the clamp puts it in
            // the last one, 255.
            const int bucket = std::clamp(int(luminance * buckets), 0, buckets - 1);
            counts[size_t(bucket)] += alpha;
        }
    }
    const double fullest = *std::max_element(counts.begin(), counts.end());
    QImage histogram(buckets, height, QImage::Format_ARGB32);
    histogram.fill(Qt::transparent);
    // A fully transparent picture counts nothing, and the division below would be by zero.
    if (fullest <= 0)
        return histogram;
    QPainter painter(&histogram);
    for (int bucket = 0; bucket < buckets; ++bucket) {
        // With a fullest bucket of 200 and a height of 110, a count of 50 gives 27.5, rounded to
        // 28 pixels.
        const int bar = int(std::lround(counts[size_t(bucket)] / fullest * height));
        if (bar > 0)
            painter.fillRect(bucket, height - bar, 1, bar, QColor(210, 210, 210));
    }
    return histogram;
}
