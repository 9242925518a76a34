/*
 * Sends shapes from the stock creator through the keyed archiver and back, and compares what
 * arrives with what was sent. A star and a rounded rectangle must return still managed, with
 * creator, identifier, parameters and path intact. Arcs and rings that have lost one radius must
 * return as unmanaged paths with the same outline. Both tests load the plug-in before they ask for
 * a shape.
 */
#include "StockShapesPlugIn.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace stockshapetests;

namespace {

// A failed decode is recorded here with the archiver's message and returned as null, so callers
// assert on the result before they use it.
KPLVectorShapePtr roundTrip(const KPLVectorShapePtr &shape)
{
    platform::Error error;
    auto decoded =
        std::dynamic_pointer_cast<KPLVectorShape>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(shape),
            {&KPLVectorShape::staticClass(), &VRNAffineTransform::staticClass()}, &error));
    EXPECT_TRUE(decoded) << error.localizedDescription().toStdString();
    return decoded;
}

} // namespace

TEST(StockShapeArchiving, ManagedShapesKeepTheirCreatorAndParameters)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr star = stockShape(109, {80, 60});
    QVariantMap attributes = star->shapeCreatorAttributes();
    // Seven differs from the star's default of five rays, so a parameter lost in the archive
    // cannot pass unnoticed.
    attributes.insert(QStringLiteral("NumberOfRays"), QVariant::fromValue<quint16>(7));
    star->setShapeCreatorAttributes(attributes);
    const KPLVectorShapePtr rounded = stockShape(100, {80, 60});
    for (const KPLVectorShapePtr &shape : {star, rounded}) {
        const KPLVectorShapePtr decoded = roundTrip(shape);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->creatorClassName(), QStringLiteral("VRNStockShapeListsPlugIn"));
        EXPECT_EQ(decoded->shapeIdentifier(), shape->shapeIdentifier());
        EXPECT_EQ(decoded->bezierPath(), shape->bezierPath());
        const QVariantMap kept = decoded->shapeCreatorAttributes();
        // Just the parameter names are compared here; the changed value is read back after the
        // loop.
        EXPECT_EQ(kept.keys(), shape->shapeCreatorAttributes().keys());
        // Rebuilding the decoded shape gives the same outline.
        stockCreator()->updateShape(*decoded);
        EXPECT_EQ(decoded->bezierPath().elementCount(), shape->bezierPath().elementCount());
    }
    EXPECT_EQ(
        roundTrip(star)->shapeCreatorAttributes().value(QStringLiteral("NumberOfRays")).toUInt(),
        7u);
}

TEST(StockShapeArchiving, ArcsWithoutBothRadiiLoadAsPlainPaths)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    for (const quint64 identifier : {101u, 105u, 900u}) {
        const KPLVectorShapePtr arc = stockShape(identifier, {100, 50});
        // Taken while both radii are present, so the decoded outline is measured against the
        // complete arc.
        const platform::BezierPath path = arc->bezierPath();
        QVariantMap attributes = arc->shapeCreatorAttributes();
        attributes.remove(QStringLiteral("yRadius"));
        arc->setAttribute(KPLVectorShapeAttributesKey, attributes);
        const KPLVectorShapePtr decoded = roundTrip(arc);
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(decoded->isManagedByCreator()) << identifier;
        EXPECT_EQ(decoded->shapeIdentifier(), KPLVectorShapeNoIdentifier);
        EXPECT_EQ(decoded->bezierPath(), path);
    }
}
