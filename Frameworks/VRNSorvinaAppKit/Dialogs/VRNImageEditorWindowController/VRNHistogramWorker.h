#pragma once

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

// Computes histogram pictures of image snapshots on a worker thread of its
// own, one computation at a time. The snapshot is taken on the main thread
// (the caller hands a picture it owns; the worker reads only its copy), the
// scheduled flag is atomic, and the finished picture is published on the
// main thread. A burst of requests coalesces: while one computation is
// scheduled or running the newest request waits and runs after it, so the
// last change always shows. Destroying the worker waits for a running
// computation and drops what it would have published.
class VRNHistogramWorker
{
public:
    using Publish = std::function<void(const QImage &histogram)>;

    VRNHistogramWorker();
    ~VRNHistogramWorker();

    // Main thread. True when the computation starts now; false when it
    // waits for the one scheduled (replacing any request waiting before).
    bool schedule(const QImage &snapshot, int buckets, int height, Publish publish);
    bool isScheduled() const { return m_scheduled.load(); }

    // Luminance histogram of the picture (alpha-weighted): one column per
    // bucket, bars scaled to the fullest bucket, light grey bars on a clear
    // ground, height pixels high. Null for no buckets or no picture.
    static QImage histogramImage(const QImage &picture, int buckets, int height);

private:
    struct Request
    {
        QImage snapshot;
        int buckets = 0;
        int height = 0;
        Publish publish;
    };
    void start(Request request);
    void finished(const QImage &histogram, const Publish &publish);

    std::atomic_bool m_scheduled{false};
    std::unique_ptr<Request> m_waiting; // main thread only
    std::unique_ptr<QObject> m_mainThreadContext;
    std::unique_ptr<QThreadPool> m_pool;
};
