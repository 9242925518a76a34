/*
 * Checks how an item image view turns its object value into a picture. A one-page document gets a
 * red shape, and a data source hands the view the document view of an offscreen host made for the
 * same document. The test then walks one view through its cases in order: shape without a source,
 * shape with one, a fill style, a plain image, and the shape again in a window.
 */
#include "Views/Export/VRNOffscreenDocumentView.h"
#include "Views/VRNDocumentItemImageView/VRNDocumentItemImageView.h"

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Window.h"

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<VRNDocument> itemImageDocument()
{
    // One page is enough, but it must exist: filledShape() puts its shape on the first page
    // container.
    return appkittests::untitledDocument(1);
}

class HostSource : public VRNDocumentItemImageViewDataSource
{
public:
    std::shared_ptr<VRNOffscreenDocumentView> host;
    // Gives null until host is set, so a source without a host acts as one with no document view.
    KPLDocViewPtr documentView() override { return host ? host->documentView() : nullptr; }
};

// Builds a shape that paints only its fill. The document needs at least one page container,
// because first() is taken without checking for an empty list.
std::shared_ptr<KPLShapeRepresentation> filledShape(const VRNDocument &document,
                                                    const platform::Rect &rect)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds(rect, nullptr, document.model());
    // On the first page, as the items an editor shows are.
    std::static_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager())
        ->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0)
        ->pageContainerLayer()
        ->addSubRepresentation(shape);
    shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
    // With the outline off, the fill alone decides the colours the test reads.
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    auto fill = KPLObject::createForDocument<KPLFillStyle>(document.model());
    // Red 0.8 is 0.8 * 255 = 204 in eight bits, the value the test expects in the picture.
    fill->setColor(KPLColor::createColorWithNSColor(platform::Color::deviceRGB(0.8, 0.1, 0.1),
                                                    document.model()));
    shape->setFillStyle(fill);
    return shape;
}

} // namespace

TEST(DocumentItemImageView, ARepresentationShowsAsThePictureOfItsViews)
{
    const auto document = itemImageDocument();
    ASSERT_NE(document, nullptr);
    const auto shape = filledShape(*document, {140, 75, 30, 20});
    // At 120 x 80 the view is larger than the 30 x 20 shape, so a picture stretched to the view
    // would fail the size check.
    auto view = platform::create<VRNDocumentItemImageView>(platform::Rect(0, 0, 120, 80));

    // Without a data source: no picture, the item stays the value.
    view->setObjectValue(platform::toVariant(std::static_pointer_cast<platform::Object>(shape)));
    EXPECT_TRUE(view->image().isNull());
    EXPECT_EQ(platform::objectFromVariant<KPLShapeRepresentation>(view->objectValue()), shape);

    auto source = std::make_shared<HostSource>();
    source->host = VRNOffscreenDocumentView::createForDocument(*document);
    view->setDataSource(source);
    view->setObjectValue(platform::toVariant(std::static_pointer_cast<platform::Object>(shape)));
    const QImage picture = view->image();
    // Stops here on a null image, since the pixel read below needs real data.
    ASSERT_FALSE(picture.isNull());
    // 30 x 20 points wherever the shape lies, drawn from the top left.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(30, 20));
    // pixel() counts device pixels while the size above is in points; at a ratio of 2, (2, 2) is
    // point (1, 1), still inside the fill.
    EXPECT_EQ(qRed(picture.pixel(2, 2)), 204);

    // A model object that is no representation shows nothing; an image
    // shows as it is.
    view->setObjectValue(
        platform::toVariant(std::static_pointer_cast<platform::Object>(shape->fillStyle())));
    EXPECT_TRUE(view->image().isNull());
    QImage plain(10, 10, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before being compared.
    plain.fill(Qt::blue);
    view->setObjectValue(plain);
    EXPECT_EQ(view->image(), plain);
    EXPECT_EQ(view->objectValue().value<QImage>(), plain);

    // Seen in a window.
    view->setObjectValue(platform::toVariant(std::static_pointer_cast<platform::Object>(shape)));
    auto window = platform::create<platform::Window>(platform::Rect(100, 100, 120, 80), 1u);
    window->setContentView(view);
    window->makeKeyAndOrderFront();
    // Gives the window time to show and paint before the grab; no expectation reads the saved
    // screenshot.
    testsupport::spinEventLoop(100);
    view->widget()->window()->grab().save(testsupport::screenshotPath("DocumentItemImageView.png"));
    window->close();
}
