#include "Dialogs/VRNKPLNewDocumentParameterViewController/VRNKPLNewDocumentParameterViewController.h"
#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"

#include "AppKitTestDocuments.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"
#include "XServerEvents.h"

#include <QApplication>
#include <QSizeF>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Interface/Menu.h"

#include <QMenuBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;

namespace {

using Parameters = VRNKPLNewDocumentParameterViewController;

// The user's new-document defaults as they were before a test, put back when
// it ends: the parameter view and the assistant write the choices made in
// them there, and every document that a later test of the process makes reads
// them (a landscape page left behind moves what those tests check).
class KeptNewDocumentDefaults
{
public:
    KeptNewDocumentDefaults()
        : m_stored(
              UserDefaults::standardUserDefaults()->persistentDomain().value(VRNSVDocumentDefaults))
    {
    }
    ~KeptNewDocumentDefaults()
    {
        // A null value removes the key, showing the registered defaults again.
        UserDefaults::standardUserDefaults()->setObject(m_stored, VRNSVDocumentDefaults);
    }
    KeptNewDocumentDefaults(const KeptNewDocumentDefaults &) = delete;
    KeptNewDocumentDefaults &operator=(const KeptNewDocumentDefaults &) = delete;

private:
    QVariant m_stored;
};

void setPageSizeDefaults(double width, double height)
{
    Parameters::setDefaultValue(width, KPLDefaultDocPageSizeWidth);
    Parameters::setDefaultValue(height, KPLDefaultDocPageSizeHeight);
}

QSizeF pageSizeDefaults()
{
    return {Parameters::defaultValueForKey(KPLDefaultDocPageSizeWidth).toDouble(),
            Parameters::defaultValueForKey(KPLDefaultDocPageSizeHeight).toDouble()};
}

void clickControl(Control &control, QPoint at = {})
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

void replaceText(TextField &field, const QString &text)
{
    ASSERT_TRUE(field.selectText(nullptr));
    QTest::keyClicks(field.currentEditor()->widget(), text);
}

// The domain's parameter view, prepared from the defaults as they are.
std::shared_ptr<Parameters> preparedParameters()
{
    appkittests::documentController();
    const auto domain = VRNDefaultDocumentDomain::sharedDomain();
    auto controller =
        std::dynamic_pointer_cast<Parameters>(domain->docDomainCreationParameterViewController());
    EXPECT_NE(controller, nullptr);
    domain->docDomainPrepareCreationParameterViewController();
    return controller;
}

int indexOfFormatNamed(PopUpButton &popUp, QSizeF size)
{
    for (int i = 0; i < int(popUp.itemArray().size()); ++i) {
        const QVariant value = popUp.itemAtIndex(i)->representedObject();
        if (value.canConvert<QSizeF>() && qRound(value.toSizeF().width()) == qRound(size.width()) &&
            qRound(value.toSizeF().height()) == qRound(size.height()))
            return i;
    }
    return -1;
}

} // namespace

TEST(NewDocumentParameters, FormatAndOrientationFollowTheDefaults)
{
    const KeptNewDocumentDefaults keptDefaults;
    setPageSizeDefaults(595.276, 841.89);
    const auto parameters = preparedParameters();
    PopUpButton &popUp = *parameters->formatPopUp();
    const int a4 = indexOfFormatNamed(popUp, {595, 842});
    ASSERT_GE(a4, 0);
    EXPECT_EQ(popUp.indexOfSelectedItem(), a4);
    EXPECT_TRUE(parameters->isDirectionEnabled());
    EXPECT_EQ(parameters->selectedDirection(), 0);

    // Choosing a standard format writes its size.
    const int letter = indexOfFormatNamed(popUp, {612, 792});
    ASSERT_GE(letter, 0);
    popUp.selectItemAtIndex(letter);
    parameters->pageFormatPopUpChanged(&popUp);
    EXPECT_NEAR(pageSizeDefaults().width(), 612, 0.5);
    EXPECT_NEAR(pageSizeDefaults().height(), 792, 0.5);

    // Either orientation cell swaps width and height.
    for (int round = 0; round < 2; ++round) {
        const QSizeF before = pageSizeDefaults();
        parameters->pageFormatDirectionChanged(parameters->portraitButton().get());
        EXPECT_NEAR(pageSizeDefaults().width(), before.height(), 1e-3);
        EXPECT_NEAR(pageSizeDefaults().height(), before.width(), 1e-3);
        EXPECT_EQ(popUp.indexOfSelectedItem(), letter);
        EXPECT_EQ(parameters->selectedDirection(), round == 0 ? 1 : 0);
    }

    // A size of no standard format picks the user-defined item; a square
    // one disables the orientation too.
    for (const QSizeF size : {QSizeF(500, 333), QSizeF(400, 400)}) {
        setPageSizeDefaults(size.width(), size.height());
        parameters->prepareWithDefaults();
        EXPECT_EQ(popUp.indexOfSelectedItem(), int(popUp.itemArray().size()) - 1);
        EXPECT_FALSE(parameters->isDirectionEnabled());
    }
}

// The framework's default page, A4, shows its nominal size in the assistant,
// not the 209.903 x 297.039 mm of a size rounded to whole points.
TEST(NewDocumentParameters, TheDefaultA4ShowsItsNominalSize)
{
    const KeptNewDocumentDefaults keptDefaults;
    const QVariantMap registered =
        VRNSorvinaCore::defaultValues().value(VRNSVDocumentDefaults).toMap();
    setPageSizeDefaults(registered.value(KPLDefaultDocPageSizeWidth).toDouble(),
                        registered.value(KPLDefaultDocPageSizeHeight).toDouble());
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    const VRNUnitType unit = center->measurementUnitTypeForAppUnitType(VRNAppPageUnit);
    center->setMeasurementUnitType(VRNUnitMillimeterType, VRNAppPageUnit);
    const auto parameters = preparedParameters();
    EXPECT_EQ(parameters->widthField()->stringValue(), QStringLiteral("210mm"));
    EXPECT_EQ(parameters->heightField()->stringValue(), QStringLiteral("297mm"));
    PopUpButton &popUp = *parameters->formatPopUp();
    EXPECT_EQ(popUp.indexOfSelectedItem(), indexOfFormatNamed(popUp, {595, 842}));
    EXPECT_EQ(parameters->selectedDirection(), 0);
    center->setMeasurementUnitType(unit, VRNAppPageUnit);
}

TEST(NewDocumentParameters, FacingPagesRelabelTheMarginsAndEnableTheRightFirstPage)
{
    const KeptNewDocumentDefaults keptDefaults;
    Parameters::setDefaultValue(false, KPLDefaultDocDoublePages);
    const auto parameters = preparedParameters();
    EXPECT_FALSE(parameters->firstPageRight()->isEnabled());
    EXPECT_EQ(parameters->innerBorderTextField()->stringValue(), QStringLiteral("Left:"));
    EXPECT_EQ(parameters->outerBorderTextField()->stringValue(), QStringLiteral("Right:"));

    parameters->doublePages()->setState(1);
    parameters->pageFlagsChanged(parameters->doublePages().get());
    EXPECT_TRUE(parameters->firstPageRight()->isEnabled());
    EXPECT_EQ(parameters->innerBorderTextField()->stringValue(), QStringLiteral("Inside:"));
    EXPECT_EQ(parameters->outerBorderTextField()->stringValue(), QStringLiteral("Outside:"));
    EXPECT_TRUE(Parameters::defaultValueForKey(KPLDefaultDocDoublePages).toBool());
}

namespace {

// The editable field in the row of a label, right of it.
std::shared_ptr<TextField> fieldRightOf(const View &content, const TextField &label)
{
    std::shared_ptr<TextField> found;
    for (const ViewPtr &view : content.subviews()) {
        const auto field = std::dynamic_pointer_cast<TextField>(view);
        if (!field || !field->isEditable() ||
            std::abs(field->frame().midY() - label.frame().midY()) > 6 ||
            field->frame().origin.x < label.frame().maxX() - 1)
            continue;
        if (!found || field->frame().origin.x < found->frame().origin.x)
            found = field;
    }
    return found;
}

} // namespace

// Tab from the page count goes through the assistant's controls in reading
// order, row by row and left to right, and never stops on a label: from the
// outer margin ("Outside:", facing pages) it goes to the columns, then the
// gutter, then the buttons. Real Tab presses of the X server. (It runs
// before the other runs of the panel: in this test program the panel shown
// a second time does not get the keyboard of the X server back, as it does
// in the program.)
TEST(NewBlankDocumentAssistant, TabGoesThroughTheControlsInReadingOrder)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool presses the keys";
    const KeptNewDocumentDefaults keptDefaults;
    appkittests::selectBuiltInDomain();
    Parameters::setDefaultValue(true, KPLDefaultDocDoublePages);
    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    struct Stop
    {
        const View *control;
        Rect frame; // in the panel's content
    };
    std::vector<Stop> stops;
    const View *outside = nullptr, *columns = nullptr, *gutter = nullptr;
    QString firstFocus; // for a failure message: where the first Tab went
    bool pressed = true;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        const auto panel = assistant->panel();
        // The keys of the X server go to the window that has the keyboard:
        // the panel, shown again after earlier tests, is given it.
        (void)QTest::qWaitForWindowExposed(panel->widget());
        panel->widget()->raise();
        panel->widget()->activateWindow();
        (void)testsupport::xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                QString::number(panel->widget()->winId())});
        (void)QTest::qWaitForWindowActive(panel->widget());
        testsupport::spinEventLoop(300);
        const auto parameters =
            std::dynamic_pointer_cast<Parameters>(assistant->accessoryViewController());
        if (!parameters) {
            assistant->cancel(nullptr);
            return;
        }
        const View &content = *parameters->view();
        outside = fieldRightOf(content, *parameters->outerBorderTextField()).get();
        for (const ViewPtr &view : content.subviews())
            if (const auto label = std::dynamic_pointer_cast<TextField>(view);
                label && !label->isEditable()) {
                if (label->stringValue() == QStringLiteral("Columns:"))
                    columns = fieldRightOf(content, *label).get();
                if (label->stringValue() == QStringLiteral("Gutter:"))
                    gutter = fieldRightOf(content, *label).get();
            }
        parameters->pageCountField()->selectText(nullptr);
        testsupport::spinEventLoop(50);
        // Every control the loop holds, once round and back to the count.
        std::vector<ViewPtr> controls;
        std::function<void(const ViewPtr &)> collect = [&](const ViewPtr &view) {
            controls.push_back(view);
            for (const ViewPtr &sub : view->subviews())
                collect(sub);
        };
        collect(panel->contentView());
        for (int i = 0; i < 24; ++i) {
            pressed = testsupport::xdo({QStringLiteral("key"), QStringLiteral("Tab")}) && pressed;
            testsupport::spinEventLoop(60);
            const QWidget *focus = QApplication::focusWidget();
            const View *at = nullptr;
            // The innermost view holding the focus widget.
            for (const ViewPtr &view : controls)
                if (focus && view->widget() &&
                    (view->widget() == focus || view->widget()->isAncestorOf(focus)))
                    at = view.get();
            // A field being edited holds its field editor.
            if (!at && i == 0)
                firstFocus =
                    QStringLiteral("%1 in %2, active %3")
                        .arg(focus ? focus->metaObject()->className() : "nothing",
                             focus && focus->window() ? focus->window()->windowTitle() : QString(),
                             QApplication::activeWindow()
                                 ? QApplication::activeWindow()->windowTitle()
                                 : QStringLiteral("none"));
            if (dynamic_cast<const TextView *>(at) && at->superview())
                at = at->superview().get();
            if (at == parameters->pageCountField().get())
                break;
            stops.push_back(
                {at,
                 at ? at->convertRectToView(at->bounds(), panel->contentView().get()) : Rect()});
        }
        panel->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("new-document-assistant-tab.png")));
        assistant->cancel(nullptr);
    });
    assistant->runModal();
    EXPECT_TRUE(pressed);
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(columns, nullptr);
    ASSERT_NE(gutter, nullptr);
    ASSERT_GE(stops.size(), 10u);
    const auto indexOf = [&](const View *control) {
        for (size_t i = 0; i < stops.size(); ++i)
            if (stops[i].control == control)
                return long(i);
        return -1L;
    };
    std::string visited; // for a failure message: where each Tab went
    for (const Stop &stop : stops)
        visited += (stop.control ? stop.control->className().toStdString() : std::string("none")) +
                   " at " + std::to_string(int(stop.frame.origin.x)) + "," +
                   std::to_string(int(stop.frame.origin.y)) + "; ";
    const long outsideAt = indexOf(outside);
    ASSERT_GE(outsideAt, 0) << "Tab reaches the outer margin: " << visited << " first "
                            << firstFocus.toStdString();
    EXPECT_EQ(indexOf(columns), outsideAt + 1) << "Outside goes on to Columns";
    EXPECT_EQ(indexOf(gutter), outsideAt + 2);
    const long createAt = indexOf(assistant->createButton().get());
    EXPECT_EQ(indexOf(assistant->cancelButton().get()), outsideAt + 3);
    EXPECT_EQ(createAt, outsideAt + 4);
    ASSERT_GE(createAt, 1);
    for (size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(stops[i].control, nullptr);
        const auto *field = dynamic_cast<const TextField *>(stops[i].control);
        EXPECT_TRUE(!field || field->isEditable()) << "a label took the keyboard";
        if (i == 0)
            continue;
        const Rect before = stops[i - 1].frame, now = stops[i].frame;
        // After Create the loop starts again at the top: the list of kinds,
        // above the fields, then the page count, where the walk ended.
        if (long(i) > createAt) {
            EXPECT_GT(now.midY(), stops[0].frame.maxY());
            EXPECT_EQ(size_t(i), stops.size() - 1) << "one stop above the fields";
            continue;
        }
        // Down the panel (content coordinates grow upwards), or right in a
        // row.
        const bool sameRow = std::abs(now.midY() - before.midY()) < before.size.height / 2;
        EXPECT_TRUE(sameRow ? now.origin.x > before.origin.x : now.midY() < before.midY());
    }
}

// The panel run as the user runs it: the domain list preselects the
// built-in domain and shows its parameters; the user types a page count and
// a width, turns the page to landscape with the mouse, and creates.
TEST(NewBlankDocumentAssistant, CreateWritesTheDefaultsAndMakesTheDocument)
{
    const KeptNewDocumentDefaults keptDefaults;
    const auto controller = appkittests::documentController();
    appkittests::selectBuiltInDomain();
    setPageSizeDefaults(595.276, 841.89);
    Parameters::setDefaultValue(qlonglong(1), KPLDefaultDocPageNumber);
    Parameters::setDefaultValue(false, KPLDefaultDocDoublePages);

    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    const size_t documentsBefore = controller->documents().size();
    // A main menu, as the program has: windows that become main carry it.
    const auto app = platform::Application::sharedApplication();
    const auto mainMenu = platform::create<platform::Menu>(QStringLiteral("Main"));
    const auto fileMenu = platform::create<platform::Menu>(QStringLiteral("File"));
    fileMenu->addItemWithTitle(QStringLiteral("Close"), QStringLiteral("performClose:"));
    mainMenu->addItemWithTitle(QStringLiteral("File"), QString())->setSubmenu(fileMenu);
    app->setMainMenu(mainMenu);
    bool checked = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        const auto panel = assistant->panel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel->widget()));
        const auto parameters =
            std::dynamic_pointer_cast<Parameters>(assistant->accessoryViewController());
        EXPECT_NE(parameters, nullptr);
        EXPECT_EQ(assistant->domainList()->selectedRow(), 0);
        if (!parameters) {
            assistant->cancel(nullptr);
            return;
        }
        // The accessory area fits the view; the panel grew to hold it.
        EXPECT_EQ(assistant->accessoryView()->frame().size.height,
                  parameters->view()->frame().size.height);
        // The list of document kinds stays above the parameters (content
        // coordinates grow upwards), and the panel carries no menu bar.
        const Rect list = assistant->domainList()->frame();
        const Rect area = assistant->accessoryView()->frame();
        EXPECT_LE(area.origin.y + area.size.height, list.origin.y + 0.5);
        EXPECT_LE(list.origin.y + list.size.height, panel->contentView()->frame().size.height);
        EXPECT_EQ(panel->widget()->findChild<QMenuBar *>(), nullptr);
        replaceText(*parameters->pageCountField(), QStringLiteral("3"));
        QTest::keyClick(parameters->pageCountField()->currentEditor()->widget(), Qt::Key_Tab);
        clickControl(*parameters->landscapeButton(), QPoint(8, 11));
        clickControl(*parameters->doublePages(), QPoint(8, 11));
        testsupport::spinEventLoop(30);
        EXPECT_EQ(parameters->selectedDirection(), 1);
        panel->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("new-blank-document-assistant.png")));
        checked = true;
        // Return creates, also while a field is being edited.
        replaceText(*parameters->widthField(), QStringLiteral("842"));
        QTest::keyClick(parameters->widthField()->currentEditor()->widget(), Qt::Key_Return);
    });
    const long response = assistant->runModal();
    app->setMainMenu(nullptr);
    ASSERT_TRUE(checked);
    EXPECT_EQ(response, VRNNewBlankDocumentAssistant::CreateResponse);
    EXPECT_FALSE(assistant->panel()->isVisible());

    EXPECT_EQ(Parameters::defaultValueForKey(KPLDefaultDocPageNumber).toLongLong(), 3);
    EXPECT_NEAR(pageSizeDefaults().width(), 842, 1e-3);
    EXPECT_NEAR(pageSizeDefaults().height(), 595.276, 0.01);
    EXPECT_TRUE(Parameters::defaultValueForKey(KPLDefaultDocDoublePages).toBool());

    ASSERT_EQ(controller->documents().size(), documentsBefore + 1);
    const auto document = std::dynamic_pointer_cast<VRNDocument>(controller->documents().back());
    ASSERT_NE(document, nullptr);
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->countOfPageRepresentations(), 3);
    EXPECT_TRUE(layout->doublePages());
    const Size size = layout->pageRepresentations().first()->pageFormat()->pageFormatSize();
    EXPECT_NEAR(size.width, 842, 1e-3);
    EXPECT_NEAR(size.height, 595.276, 0.01);
    document->close();
}

// Cancel closes the panel without a document; what the view already wrote
// into the defaults stays.
TEST(NewBlankDocumentAssistant, CancelMakesNoDocumentAndKeepsWrittenValues)
{
    const KeptNewDocumentDefaults keptDefaults;
    const auto controller = appkittests::documentController();
    appkittests::selectBuiltInDomain();
    setPageSizeDefaults(595.276, 841.89);
    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    const size_t documentsBefore = controller->documents().size();
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        (void)QTest::qWaitForWindowExposed(assistant->panel()->widget());
        const auto parameters =
            std::dynamic_pointer_cast<Parameters>(assistant->accessoryViewController());
        if (parameters)
            clickControl(*parameters->landscapeButton(), QPoint(8, 11));
        clickControl(*assistant->cancelButton());
    });
    EXPECT_EQ(assistant->runModal(), VRNNewBlankDocumentAssistant::CancelResponse);
    EXPECT_EQ(controller->documents().size(), documentsBefore);
    EXPECT_NEAR(pageSizeDefaults().width(), 841.89, 0.01);
}
