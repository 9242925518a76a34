// Text frames turned into glyph outlines: the grouped single shapes stand
// where the glyphs were drawn, and one undo brings the text frame back.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"
#include "Interface/Menu.h"
#include "TestSupport.h"
#include "Text/AttributedString.h"
#include "Text/Font.h"
#include "Text/LayoutManager.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace selecttooltests;

namespace {

QList<KPLRepresentationPtr> convertTextLayerFrames(ToolWindow &window, const Point &point)
{
    const auto position = window.docView()->createPosDescriptorForPoint(point, 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    QList<KPLRepresentationPtr> frames;
    if (layer)
        for (const auto &sub : layer->subRepresentations())
            if (auto frame = std::dynamic_pointer_cast<KPLRepresentation>(sub))
                frames.append(frame);
    return frames;
}

QPainterPath convertTextPainterPath(const BezierPath &path)
{
    QPainterPath painted;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        switch (path.elementAt(i, p)) {
        case PathElement::MoveTo:
            painted.moveTo(p[0].x, p[0].y);
            break;
        case PathElement::LineTo:
            painted.lineTo(p[0].x, p[0].y);
            break;
        case PathElement::CurveTo:
            painted.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case PathElement::ClosePath:
            painted.closeSubpath();
            break;
        }
    }
    return painted;
}

// The inked pixels of the image (alpha at least half), cropped to their
// bounding box.
QImage convertTextInk(const QImage &image)
{
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    return maxX < 0 ? QImage() : image.copy(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

double convertTextIoU(const QImage &a, const QImage &b)
{
    qint64 both = 0, either = 0;
    const int w = std::max(a.width(), b.width()), h = std::max(a.height(), b.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inA = x < a.width() && y < a.height() && qAlpha(a.pixel(x, y)) >= 128;
            const bool inB = x < b.width() && y < b.height() && qAlpha(b.pixel(x, y)) >= 128;
            both += inA && inB;
            either += inA || inB;
        }
    return either ? double(both) / double(either) : 0;
}

// The text column inside the frame's view tree.
std::shared_ptr<KPLTextContainerView> convertTextColumnOf(const KPXAbstractViewPtr &view)
{
    if (!view)
        return nullptr;
    if (auto column = std::dynamic_pointer_cast<KPLTextContainerView>(view))
        return column;
    for (const auto &sub : view->subviews())
        if (auto column = convertTextColumnOf(sub))
            return column;
    return nullptr;
}

// Pixels of a document area at `scale` pixels per point, top row first.
struct ConvertTextRaster
{
    platform::Point origin; // the document point at the image's top left
    double scale = 16;
    int width = 0, height = 0;
    QImage blank() const
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
};

// The column's text drawn by the text layout itself (its shaping and
// kerning) into the raster's document area.
QImage convertTextRenderedLine(KPLTextContainerView &column, const ConvertTextRaster &raster)
{
    QImage image = raster.blank();
    LayoutManager *manager = column.textLayoutManager();
    if (!manager || manager->textContainers().empty())
        return image;
    TextContainer *container = manager->textContainers().front().get();
    // Container coordinates to the document: by the column's origin, then
    // the column's placement (a plain translation for an upright frame).
    AffineTransform toDoc =
        AffineTransform::translation(column.pathBounds().origin.x, column.pathBounds().origin.y);
    toDoc.append(column.toDocTransform());
    const Point corner = toDoc.transformPoint(Point(0, 0));
    const Point xAxis = toDoc.transformPoint(Point(1, 0)) - corner;
    const Point yAxis = toDoc.transformPoint(Point(0, 1)) - corner;
    if (std::abs(xAxis.x - 1) > 1e-9 || std::abs(xAxis.y) > 1e-9 || std::abs(yAxis.x) > 1e-9 ||
        std::abs(yAxis.y - 1) > 1e-9)
        return image; // the comparison then fails: only upright frames are drawn here
    // The context has y up from the bottom row; the container's top left
    // goes where its document point falls.
    CairoContext context(image, raster.scale, false);
    GraphicsContextScope scope(context);
    const Point origin(corner.x - raster.origin.x,
                       raster.height / raster.scale - (corner.y - raster.origin.y));
    manager->drawGlyphsForGlyphRange(manager->glyphRangeForTextContainer(container), origin,
                                     context);
    return image;
}

// Clicks the dialog's button of the title once the modal dialog shows.
void convertTextClickWhenShown(const QString &title, bool *clicked)
{
    // The pending timer keeps the poll alive; the poll holds itself weakly.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [title, clicked, self = std::weak_ptr(poll)] {
        if (QWidget *modal = QApplication::activeModalWidget())
            for (QPushButton *button : modal->findChildren<QPushButton *>())
                if (button->text() == title) {
                    const QString path =
                        testsupport::screenshotPath(QStringLiteral("convert-text-dialog.png"));
                    modal->grab().save(path);
                    std::printf("screenshot: %s\n", qPrintable(path));
                    QTest::mouseClick(button, Qt::LeftButton);
                    *clicked = true;
                    return;
                }
        QTimer::singleShot(50, [again = self.lock()] { (*again)(); });
    };
    QTimer::singleShot(100, [poll] { (*poll)(); });
}

} // namespace

// "HELLO WORLD" in 24 pt Nimbus Sans to grouped single shapes: ten glyph
// frames (the space makes none) in one group in place of the text frame,
// each matching its letter rendered by the font rasteriser; undo restores
// the text frame.
TEST(ConvertTextToOutlines, GroupedGlyphsMatchTheRenderedText)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    const Point c = window->centre();
    const auto text = addFrame(*window, Rect(c + Point(-150, -40), Size(300, 80)), FrameKind::Text);
    const auto textFrame = std::dynamic_pointer_cast<KPLShapeRepresentation>(text);
    ASSERT_TRUE(textFrame && textFrame->contentRepresentation());
    const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        textFrame->contentRepresentation()->content().get());
    ASSERT_TRUE(storage);
    const auto font = Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 24);
    ASSERT_TRUE(font);
    storage->replaceCharactersInRange(
        Range(0, storage->length()),
        AttributedString(QStringLiteral("HELLO WORLD"),
                         {{FontAttributeName, QVariant::fromValue(*font)}}));
    testsupport::spinEventLoop(100);
    click(*window, c + Point(0, 250));
    click(*window, c);
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({text}));
    const auto before = convertTextLayerFrames(*window, c);
    // The line as the text layout draws it (its shaping, its kerning), over
    // the text frame's area with some margin.
    const auto column = convertTextColumnOf(viewOfFrame(*window, text));
    ASSERT_TRUE(column);
    ConvertTextRaster raster;
    raster.origin = c + Point(-154, -44);
    raster.width = int(308 * raster.scale);
    raster.height = int(88 * raster.scale);
    const QImage line = convertTextRenderedLine(*column, raster);
    ASSERT_FALSE(convertTextInk(line).isNull()) << "the line draws";
    auto probe =
        create<MenuItem>(QStringLiteral("probe"),
                         QStringLiteral("convertSelectedTextFramesToGroupedSingleVectorShapes:"));
    EXPECT_TRUE(window->canvas->validateUserInterfaceItem(*probe));
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();

    bool clicked = false;
    convertTextClickWhenShown(QStringLiteral("Convert"), &clicked);
    ASSERT_TRUE(window->canvas->tryToPerform(
        QStringLiteral("convertSelectedTextFramesToGroupedSingleVectorShapes:"), nullptr));
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(clicked);

    const auto after = convertTextLayerFrames(*window, c);
    EXPECT_FALSE(after.contains(text)) << "the text frame is replaced";
    QList<KPLRepresentationPtr> added;
    for (const auto &frame : after)
        if (!before.contains(frame))
            added.append(frame);
    ASSERT_EQ(added.size(), 1) << "one group";
    const auto group = std::dynamic_pointer_cast<KPLShapeRepresentation>(added.first());
    ASSERT_TRUE(group && group->contentRepresentation());
    const VRNRepresentationContainer members(group->contentRepresentation()->content());
    ASSERT_EQ(members.count(), 10);

    // Each glyph shape, left to right, against its letter drawn alone by
    // the font rasteriser, both at 8 pixels per point and compared over
    // their inked boxes (the layout's kerning moves whole glyphs only).
    constexpr double scale = 8;
    QList<std::pair<double, QPainterPath>> outlines;
    for (qint64 i = 0; i < members.count(); ++i) {
        const auto member = std::dynamic_pointer_cast<KPLShapeRepresentation>(members.at(i));
        ASSERT_TRUE(member && member->shape());
        const auto view = viewOfFrame(*window, member);
        ASSERT_TRUE(view);
        const QPainterPath path = convertTextPainterPath(
            member->shape()->bezierPath().transformed(view->toDocTransform()));
        outlines.append({path.boundingRect().left(), path});
    }
    std::sort(outlines.begin(), outlines.end(),
              [](const auto &l, const auto &r) { return l.first < r.first; });
    QFont qfont(QStringLiteral("Nimbus Sans"));
    qfont.setPixelSize(int(24 * scale));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    const QString letters = QStringLiteral("HELLOWORLD");
    for (int i = 0; i < letters.size(); ++i) {
        const QPainterPath &outline = outlines[i].second;
        QImage shape(int(40 * scale), int(40 * scale), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter painter(&shape);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.translate(-outline.boundingRect().topLeft() + QPointF(4, 4));
            painter.fillPath(outline, Qt::black);
        }
        QImage letter(shape.size(), QImage::Format_ARGB32_Premultiplied);
        letter.fill(Qt::transparent);
        {
            QPainter painter(&letter);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(qfont);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(4 * scale, 34 * scale), letters.mid(i, 1));
        }
        EXPECT_GT(convertTextIoU(convertTextInk(shape), convertTextInk(letter)), 0.96)
            << qPrintable(letters.mid(i, 1)) << " at " << i;
    }
    window->screenshot(QStringLiteral("convert-text-grouped.png"));

    // All glyph shapes together, in place, against the whole line as the
    // text layout drew it.
    QImage united = raster.blank();
    {
        QPainter painter(&united);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(raster.scale, raster.scale);
        painter.translate(-raster.origin.x, -raster.origin.y);
        for (const auto &outline : outlines)
            painter.fillPath(outline.second, Qt::black);
    }
    united.save(testsupport::screenshotPath(QStringLiteral("convert-text-union.png")));
    line.save(testsupport::screenshotPath(QStringLiteral("convert-text-line.png")));
    const double lineIoU = convertTextIoU(united, line);
    std::printf("union of the outlines against the rendered line: IoU %.4f\n", lineIoU);
    EXPECT_GT(lineIoU, 0.98);

    // One undo step takes all of it back: no glyph frame, no group stays.
    EXPECT_EQ(undo->undoCount(), 1);
    undo->undo();
    testsupport::spinEventLoop(100);
    const auto undone = convertTextLayerFrames(*window, c);
    EXPECT_TRUE(undone == before) << "undo restores the text frame: " << undone.size()
                                  << " frames for " << before.size();
    // Redo and undo again go the same way.
    undo->redo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(convertTextLayerFrames(*window, c).size(), before.size());
    EXPECT_FALSE(convertTextLayerFrames(*window, c).contains(text));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(convertTextLayerFrames(*window, c) == before);
}
