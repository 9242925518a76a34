// Screen previews of 100 placed 24-megapixel JPEG pictures, asked at the
// size a page view shows them (512 pixels on the long side): the previews
// are decoded scaled, off the main thread, so the time is that of the
// scaled decodes and the memory that of the previews, never of the full
// pictures. Counters: "peak_MiB", the process's peak resident memory, and
// "preview_MiB", what the cache keeps.

#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "MediaSystem/VRNMediaPreviewCache/VRNMediaPreviewCache.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "Foundation/TypeIdentifier.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int PictureCount = 100;
constexpr int PreviewSide = 512;

// A 6000 x 4000 photograph stand-in: gradients, so the JPEG has content.
QByteArray largeJPEG()
{
    static const QByteArray bytes = [] {
        QImage picture(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(0.5, QColor(220, 180, 60));
        gradient.setColorAt(1, QColor(40, 140, 70));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 85);
        return jpeg;
    }();
    return bytes;
}

double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void BM_PreviewsOfPlacedPictures(benchmark::State &state)
{
    // The media share one set of bytes, as copies of one file would not;
    // each is still its own medium with previews of its own.
    QList<VRNMediaProxyPtr> media;
    for (int index = 0; index < PictureCount; ++index)
        media.append(VRNMediaProxy::proxyWithData(largeJPEG(),
                                                  QStringLiteral("photo %1.jpg").arg(index),
                                                  platform::TypeJPEG, {}, nullptr));
    for (auto _ : state) {
        VRNMediaPreviewCache cache;
        int delivered = 0;
        for (const VRNMediaProxyPtr &proxy : media)
            if (!cache
                     .previewForMediaProxy(proxy, PreviewSide,
                                           [&delivered](const QImage &) { ++delivered; })
                     .isNull())
                ++delivered;
        while (delivered < PictureCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["preview_MiB"] = double(cache.usedBytes()) / (1024 * 1024);
    }
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_PreviewsOfPlacedPictures)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
