/*
 * Reads the values of a drawing pass from the context's attributes and state, and packs frame
 * geometry into binary cache keys. The document view model and the image path come from the
 * attribute map and are invalid variants when it has no entry. The frame behind a cache key comes
 * from the state instead, so it must be there before a key is built.
 */
#include "VRNKPLViewDrawingContext.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <cstring>

PLATFORM_DEFINE_CLASS(VRNKPLViewDrawingContext, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNKPLViewDrawingContext>
VRNKPLViewDrawingContext::contextWithDocumentViewModel(const QVariant &model)
{
    auto attributes = std::make_shared<QVariantMap>();
    if (model.isValid())
        attributes->insert(QStringLiteral("DocumentViewModel"), model);
    return contextWithAttributes<VRNKPLViewDrawingContext>(attributes);
}

QVariant VRNKPLViewDrawingContext::documentViewModel() const
{
    return attributes() ? attributes()->value(QStringLiteral("DocumentViewModel")) : QVariant();
}

QVariant VRNKPLViewDrawingContext::imagePath() const
{
    return attributes() ? attributes()->value(QStringLiteral("ImagePath")) : QVariant();
}

QVariant VRNKPLViewDrawingContext::transformColor(const QVariant &color) const
{
    return m_colorTransformer ? m_colorTransformer->transformedValue(color) : color;
}

QByteArray VRNKPLViewDrawingContext::createCacheKeyForCriteria(const QByteArray &criteria) const
{
    const QString error = QStringLiteral("createCacheKeyForCriteria error");
    if (criteria.size() < 8)
        platform::raise(error, QStringLiteral("Invalid cache criteria descriptor."));
    const auto frame = platform::objectFromVariant<KPLRepresentation>(
        stateForKey(QStringLiteral("FrameRepresentation")));
    // The key holds raw doubles without markers, in the order of the criteria: 3 followed by 2
    // gives x, y, width, height, or 32 bytes.
    QByteArray key;
    auto append = [&key](double value) {
        key.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    // Only whole 8-byte values are read, in host byte order; 20 bytes give two criteria and the
    // last 4 bytes are ignored.
    for (qsizetype at = 0; at + 8 <= criteria.size(); at += 8) {
        quint64 criterion = 0;
        std::memcpy(&criterion, criteria.constData() + at, 8);
        if (criterion == quint64(platform::Range::NotFound))
            platform::raise(error, QStringLiteral("Unknown cache criteria."));
        // Skips rather than leaves the loop, so that a not-found criterion further on still throws
        // when there is no frame.
        if (!frame)
            continue;
        const platform::Rect bounds = frame->pathBounds();
        if (criterion == 3) {
            append(bounds.minX());
            append(bounds.minY());
        } else if (criterion == 2) {
            append(bounds.width());
            append(bounds.height());
        }
    }
    return key;
}
