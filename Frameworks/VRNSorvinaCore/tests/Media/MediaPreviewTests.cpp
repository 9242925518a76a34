// Screen previews of media: decoded off the main thread at the shown size,
// handed over on the main thread, kept within a budget.

#include "MediaSystem/VRNMediaPreviewCache/VRNMediaPreviewCache.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "TestPictures.h"
#include "TestSupport.h"

#include "Foundation/TypeIdentifier.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

VRNMediaProxyPtr widePicture(const QString &name, const QColor &color)
{
    return VRNMediaProxy::proxyWithData(testsupport::pngOfColor(2000, 1000, color), name,
                                        platform::TypePNG, {}, nullptr);
}

// Asks for a preview and waits for it when it is not cached.
QImage previewOf(VRNMediaPreviewCache &cache, const VRNMediaProxyPtr &proxy, int longSide,
                 bool *wasCached = nullptr, bool *onMainThread = nullptr)
{
    QImage delivered;
    bool called = false;
    const QImage cached = cache.previewForMediaProxy(proxy, longSide, [&](const QImage &image) {
        delivered = image;
        called = true;
        if (onMainThread)
            *onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    if (wasCached)
        *wasCached = !cached.isNull();
    if (!cached.isNull())
        return cached;
    EXPECT_TRUE(testsupport::spinUntil([&] { return called; }));
    return delivered;
}

} // namespace

TEST(MediaPreviews, AreMadeAtTheShownSizeAndReused)
{
    VRNMediaPreviewCache cache;
    const auto proxy = widePicture(QStringLiteral("wide.png"), Qt::red);
    bool cached = true;
    bool mainThread = false;
    const QImage first = previewOf(cache, proxy, 200, &cached, &mainThread);
    EXPECT_FALSE(cached);
    EXPECT_TRUE(mainThread);
    EXPECT_EQ(first.size(), QSize(256, 128));
    EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::red));

    // A smaller view reuses it; a larger one gets its own.
    EXPECT_EQ(previewOf(cache, proxy, 150, &cached).size(), QSize(256, 128));
    EXPECT_TRUE(cached);
    EXPECT_EQ(previewOf(cache, proxy, 300, &cached).size(), QSize(512, 256));
    EXPECT_FALSE(cached);

    // New bytes, new previews.
    proxy->setData(testsupport::pngOfColor(400, 400, Qt::blue));
    const QImage renewed = previewOf(cache, proxy, 200, &cached);
    EXPECT_FALSE(cached);
    EXPECT_EQ(renewed.size(), QSize(256, 256));
    EXPECT_EQ(renewed.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(cache.previewForMediaProxy(proxy, 0, nullptr).isNull());
}

TEST(MediaPreviews, StayWithinTheirBudget)
{
    VRNMediaPreviewCache cache(200 * 1024);
    const auto red = widePicture(QStringLiteral("red.png"), Qt::red);
    const auto green = widePicture(QStringLiteral("green.png"), Qt::green);
    previewOf(cache, red, 250);
    EXPECT_EQ(cache.count(), 1);
    previewOf(cache, green, 250); // 128 KiB each: the older one goes
    EXPECT_EQ(cache.count(), 1);
    EXPECT_LE(cache.usedBytes(), cache.budget());
    bool cached = false;
    previewOf(cache, green, 250, &cached);
    EXPECT_TRUE(cached);
    previewOf(cache, red, 250, &cached);
    EXPECT_FALSE(cached);

    // A medium that gives no picture: a null preview, nothing kept.
    const auto broken = VRNMediaProxy::proxyWithData("no picture", QStringLiteral("x.png"),
                                                     platform::TypePNG, {}, nullptr);
    cache.removeAllPreviews();
    EXPECT_TRUE(previewOf(cache, broken, 100).isNull());
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.usedBytes(), 0);
}
