#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"

#include "AppKitTestDocuments.h"

#include "Foundation/PropertyList.h"
#include "Interface/Button.h"
#include "Interface/CollectionView.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString gridFolder()
{
    return QDir::cleanPath(VRNDocumentTemplateManager::sharedInstance()
                               ->customTemplateDirectoryURL(nullptr)
                               .toLocalFile());
}

// A template package; with a colour, its saved first-page picture is a page
// of that colour (400 x 566 px, larger than the grid shows).
void makeGridTemplate(const QString &path, const QColor &thumbnail = {})
{
    QDir().mkpath(path + "/Contents/Resources");
    testsupport::writeFile(path + "/Contents/Resources/content.qdk", "archive");
    if (!thumbnail.isValid())
        return;
    QDir().mkpath(path + "/Contents/QuickLook");
    QImage picture(400, 566, QImage::Format_RGB32);
    picture.fill(thumbnail);
    ASSERT_TRUE(picture.save(path + "/Contents/QuickLook/Thumbnail.jpg", "JPEG", 95));
}

void emptyGridFolder()
{
    const QString folder = gridFolder();
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFile::remove(folder + "/" + name);
        QDir(folder + "/" + name).removeRecursively();
    }
}

bool nearColor(QRgb pixel, const QColor &color)
{
    return std::abs(qRed(pixel) - color.red()) < 12 &&
           std::abs(qGreen(pixel) - color.green()) < 12 &&
           std::abs(qBlue(pixel) - color.blue()) < 12;
}

} // namespace

// The templates show as a grid of their thumbnails: items side by side,
// wrapping to the next line, each with the picture saved in its package (a
// blank page when it has none); a click selects, a double click opens.
TEST(TemplateGrid, ShowsTemplatesAsThumbnailsSideBySide)
{
    appkittests::documentController();
    appkittests::selectBuiltInDomain();
    emptyGridFolder();
    const QString folder = gridFolder();
    const QColor red(200, 30, 30), blue(30, 60, 200);
    makeGridTemplate(folder + "/Brochure.sorvinatemplate", red);
    makeGridTemplate(folder + "/Card.sorvinatemplate", blue);
    makeGridTemplate(folder + "/Plain.sorvinatemplate");
    for (int i = 0; i < 6; ++i)
        makeGridTemplate(folder + QStringLiteral("/Sheet %1.sorvinatemplate").arg(i), blue);

    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    bool checked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser->window()->widget()));
        auto grid = std::dynamic_pointer_cast<CollectionView>(chooser->templateList());
        ASSERT_TRUE(grid);
        auto *view = qobject_cast<QAbstractItemView *>(grid->controlWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(chooser->shownTemplatePaths().size(), 9);
        testsupport::spinEventLoop(20);

        // Side by side on the first line, the later ones wrapped below.
        auto rectOf = [&](int item) { return view->visualRect(view->model()->index(item, 0)); };
        EXPECT_EQ(rectOf(0).top(), rectOf(1).top());
        EXPECT_GT(rectOf(1).left(), rectOf(0).right());
        EXPECT_GT(rectOf(8).top(), rectOf(0).bottom());

        // The thumbnails: the saved pictures scaled into the item, a blank
        // page for the template without one.
        const QImage brochure = chooser->imageForTableColumn(*grid, nullptr, 0);
        ASSERT_FALSE(brochure.isNull());
        EXPECT_LE(brochure.width(), 112);
        EXPECT_EQ(brochure.height(), 112);
        EXPECT_TRUE(nearColor(brochure.pixel(brochure.width() / 2, 56), red));
        const QImage plain = chooser->imageForTableColumn(*grid, nullptr, 2);
        ASSERT_FALSE(plain.isNull());
        EXPECT_TRUE(nearColor(plain.pixel(plain.width() / 2, 56), Qt::white));

        // On screen: the first item's picture is red, the second's blue.
        const QImage shot = view->viewport()->grab().toImage();
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(1, 0));
        auto hasColor = [&](const QRect &rect, const QColor &color) {
            for (int y = rect.top(); y <= rect.bottom(); y += 3)
                for (int x = rect.left(); x <= rect.right(); x += 3)
                    if (nearColor(shot.pixel(x * shot.width() / view->viewport()->width(),
                                             y * shot.height() / view->viewport()->height()),
                                  color))
                        return true;
            return false;
        };
        EXPECT_TRUE(hasColor(first, red));
        EXPECT_FALSE(hasColor(first, blue));
        EXPECT_TRUE(hasColor(second, blue));

        // A click on the second item selects it alone.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(grid->selectedRow(), 1);
        chooser->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("template-chooser-grid.png")));
        checked = true;
        QTest::mouseClick(chooser->cancelButton()->controlWidget(), Qt::LeftButton);
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
    EXPECT_TRUE(checked);
}
