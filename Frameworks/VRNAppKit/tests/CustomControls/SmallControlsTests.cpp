#include "ControlTestSupport.h"

#include "AppKit/VRNOverlayWindow/VRNOverlayWindow.h"
#include "AppKit/VRNURLClickField/VRNURLClickField.h"
#include "AppKit/VRNZoomComboBox/VRNZoomComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

// A click opens the field's URL, not its text; only web and mail links open.
TEST(URLClickField, AClickOpensTheURLNotTheLabel)
{
    QList<QUrl> opened;
    const auto previous = VRNURLClickField::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto window = shownWindow(300, 60);
    auto field = create<VRNURLClickField>(Rect(10, 20, 200, 22));
    window->contentView()->addSubview(field);
    field->setStringValue(QStringLiteral("Our help pages"));
    field->setURLString(QStringLiteral("https://example.org/help?page=1"));
    QCoreApplication::processEvents();
    QTest::mouseClick(field->controlWidget(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/help?page=1")));
    EXPECT_EQ(field->stringValue(), QStringLiteral("Our help pages"));
    const auto *edit = qobject_cast<QLineEdit *>(field->controlWidget());
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);

    for (const char *url : {"file:///bin/sh", "javascript:alert(1)", "not a url at all", ""}) {
        field->setURLString(QString::fromLatin1(url));
        QTest::mouseClick(field->controlWidget(), Qt::LeftButton);
    }
    EXPECT_EQ(opened.size(), 1);
    field->setURLString(QStringLiteral("mailto:support@example.org"));
    EXPECT_TRUE(field->openURL());
    EXPECT_EQ(opened.size(), 2);
    VRNURLClickField::setOpener(previous);
    window->close();
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

TEST(ZoomComboBox, ListsPercentagesAndReadsTypedOnes)
{
    auto window = shownWindow(300, 60);
    auto zoom = create<VRNZoomComboBox>(Rect(10, 20, 140, 26));
    window->contentView()->addSubview(zoom);
    auto *box = qobject_cast<QComboBox *>(zoom->controlWidget());
    ASSERT_TRUE(box);
    ASSERT_EQ(box->count(), 9);
    EXPECT_EQ(digitsOf(box->itemText(0)), QStringLiteral("2500"));
    EXPECT_EQ(digitsOf(box->itemText(8)), QStringLiteral("160000"));
    EXPECT_TRUE(box->itemText(0).contains(QLatin1Char('%')));

    // Typed by the user, confirmed with Return.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("150 %"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 1.5);
    // Beyond 10,000 % is refused: the value stays and the box shows it.
    EXPECT_FALSE(zoom->takeText(QStringLiteral("20000 %")));
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 1.5);
    EXPECT_EQ(digitsOf(box->currentText()), QStringLiteral("15000"));
    // Picking an item sets its factor.
    box->setCurrentIndex(6);
    Q_EMIT box->activated(6);
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 4);
    window->close();
}

TEST(OverlayWindow, IsNotShownUntilOrderedInAndNeverTakesTheKeyboard)
{
    Application::sharedApplication();
    auto view = create<View>(Rect(0, 0, 100, 80));
    auto overlay = VRNOverlayWindow::overlayWindowWithContentRect(Rect(50, 60, 100, 80), view, false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->contentView(), view);
    EXPECT_FALSE(overlay->canBecomeKeyWindow());
    EXPECT_FALSE(overlay->hasShadow());
    overlay->orderFront(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->isKeyWindow());
    overlay->close();
}

} // namespace
