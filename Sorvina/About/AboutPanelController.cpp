/*
 * Builds the about box once and then shows and hides that same panel. init() creates the views,
 * fills in the bundle's version texts and the credits, and registers the observers that hide the
 * box. showPanel() rewinds the credits and starts a timer, whose steps read the current scroll
 * position, move it on and remember it to detect the end. Key presses, clicks and both
 * notifications all end in hidePanel(), which drops the timer. The position remembered between
 * steps lives outside the object and is not reset when the box is hidden.
 */
#include "About/AboutPanelController.h"

#include "Runtime/SharedInstance.h"

#include "Shell/SorvinaFlippedView.h"

#include "Foundation/Bundle.h"
#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Text/MutableAttributedString.h"
#include "Text/RTFReader.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QFile>
#include <QPalette>
#include <QTimer>
#include <QWidget>

using namespace platform;

PLATFORM_DEFINE_CLASS(AboutPanelController, [](Class &) {})

namespace {

// Where the previous scrolling step ended; shared by all showings.
double previousScrollPosition = 0;

constexpr double panelWidth = 420;
constexpr double panelHeight = 360;

} // namespace

AboutPanelController::AboutPanelController() = default;

AboutPanelController::~AboutPanelController()
{
    for (const auto &observer : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(observer);
    // The panel can outlive the controller, since panelToDisplay() shares it, and its delegate is
    // a plain pointer to this object. The panel is null if init() never ran.
    if (m_panel)
        m_panel->setEventDelegate(nullptr);
}

std::shared_ptr<AboutPanelController> AboutPanelController::sharedInstance()
{
    return platform::sharedInstance<AboutPanelController>();
}

// Works only on an object already held by a shared_ptr, because shared_from_this() needs one; the
// constructor could not do this. The panel comes first, as the two calls after it fill views that
// it creates.
void AboutPanelController::init()
{
    Object::init();
    createPanelToDisplay();
    displayVersionInfo();
    loadTextToScroll();
    m_panel->center();
    // The observers hold the controller weakly: a strong pointer kept in the callbacks would keep
    // it alive, and the destructor that removes them would not run.
    std::weak_ptr<AboutPanelController> weakSelf =
        std::static_pointer_cast<AboutPanelController>(shared_from_this());
    const auto hide = [weakSelf](const NotificationPtr &) {
        if (const auto self = weakSelf.lock())
            self->hidePanel();
    };
    const auto &center = NotificationCenter::defaultCenter();
    m_observers.push_back(
        center->addObserver(ApplicationWillResignActiveNotification, nullptr, hide));
    // The panel never becomes main: losing key status hides it instead.
    m_observers.push_back(center->addObserver(WindowDidResignKeyNotification, m_panel, hide));
}

void AboutPanelController::createPanelToDisplay()
{
    m_panel = create<AboutPanel>(Rect(0, 0, panelWidth, panelHeight), BorderlessWindowMask);
    m_panel->setReleasedWhenClosed(false);
    m_panel->setEventDelegate(this);
    auto content = create<SorvinaFlippedView>(Rect(0, 0, panelWidth, panelHeight));
    auto name =
        SorvinaFlippedView::label(Rect(20, 18, panelWidth - 40, 30), QStringLiteral("Sorvina"));
    content->addSubview(name);
    m_shortInfoField = SorvinaFlippedView::label(Rect(20, 52, panelWidth - 40, 20), QString());
    m_buildInfoField = SorvinaFlippedView::label(Rect(20, 72, panelWidth - 40, 20), QString());
    content->addSubview(m_shortInfoField);
    content->addSubview(m_buildInfoField);
    m_textScrollView = create<ScrollView>(Rect(20, 100, panelWidth - 40, panelHeight - 150));
    m_textView = create<TextView>(Rect(0, 0, panelWidth - 40, panelHeight - 150));
    m_textView->setEditable(false);
    m_textView->setSelectable(false);
    m_textScrollView->setDocumentView(m_textView);
    content->addSubview(m_textScrollView);
    m_copyrightField =
        SorvinaFlippedView::label(Rect(20, panelHeight - 40, panelWidth - 40, 20), QString());
    content->addSubview(m_copyrightField);
    m_panel->setContentView(content);
    // White, as the box is designed.
    QWidget *widget = m_panel->widget();
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    // Makes Qt fill the widget with the palette's Window colour set above before it paints.
    widget->setAutoFillBackground(true);
}

void AboutPanelController::displayVersionInfo()
{
    const auto bundle = Bundle::mainBundle();
    const QString version =
        bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString build =
        bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    // An empty value leaves just the word and its space, such as "Version ".
    m_shortInfoField->setStringValue(QStringLiteral("Version %1").arg(version));
    m_buildInfoField->setStringValue(QStringLiteral("Build %1").arg(build));
    m_copyrightField->setStringValue(
        bundle->objectForInfoDictionaryKey(QStringLiteral("NSHumanReadableCopyright")).toString());
}

std::shared_ptr<MutableAttributedString> AboutPanelController::textToScroll()
{
    const QString path =
        Bundle::mainBundle()->pathForResource(QStringLiteral("Credits"), QStringLiteral("rtf"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    return RTFReader::read(file.readAll());
}

void AboutPanelController::loadTextToScroll()
{
    // A null text, as when the resource is missing or cannot be opened, leaves the credits empty
    // and the box still usable.
    if (const auto text = textToScroll())
        m_textView->textStorage()->setAttributedString(*text);
    else
        m_textView->setString(QString());
    // Must follow the text change: the fitted height determines how far the credits can scroll.
    m_textView->sizeToFit();
}

void AboutPanelController::showPanel()
{
    // Hiding leaves the credits where they stopped, so each showing has to rewind them.
    setScrollAmount(0);
    startScrollingAnimation();
    m_panel->makeKeyAndOrderFront(nullptr);
}

void AboutPanelController::hidePanel()
{
    stopScrollingAnimation();
    m_panel->orderOut(nullptr);
}

void AboutPanelController::setScrollAmount(double position)
{
    m_textScrollView->contentView()->scrollToPoint(Point(0, position));
    m_textScrollView->reflectScrolledClipView(m_textScrollView->contentView().get());
    m_textScrollView->setNeedsDisplay(true);
}

// Detects the end by a step that had no effect. With the end at 200, a step from 200 asks for 201,
// stays at 200 and remembers 200; the next one finds 200 again, sets y to -1 and so scrolls to 0.
// The test against 0 keeps the first step, where both values are 0, from being taken for the end.
void AboutPanelController::scrollOneUnit()
{
    double y = m_textScrollView->documentVisibleRect().origin.y;
    // The same position as the step before: the end of the text.
    if (y == previousScrollPosition && previousScrollPosition != 0)
        y = -ScrollingStep;
    setScrollAmount(y + ScrollingStep);
    // Stores the position before this step's move, or -1 after a wrap, so the following step at 0
    // counts as progress.
    previousScrollPosition = y;
}

void AboutPanelController::startScrollingAnimation()
{
    // Showing a box that is already scrolling keeps its timer and only rewinds the text.
    if (m_scrollingTimer)
        return;
    m_scrollingTimer = std::make_unique<QTimer>();
    m_scrollingTimer->setInterval(ScrollingIntervalMs);
    // Capturing this is sound because the controller owns the timer, which goes away with it.
    QObject::connect(m_scrollingTimer.get(), &QTimer::timeout, [this] { scrollOneUnit(); });
    m_scrollingTimer->start();
}

void AboutPanelController::stopScrollingAnimation()
{
    // Deletes the timer rather than just stopping it, since startScrollingAnimation() takes a
    // non-null pointer as running. Not to be called from scrollOneUnit(), which runs inside that
    // timer's own signal.
    m_scrollingTimer.reset();
}

bool AboutPanelController::isScrolling() const
{
    return m_scrollingTimer && m_scrollingTimer->isActive();
}

bool AboutPanelController::handlesKeyDown(const Event &, Window &)
{
    hidePanel();
    // Whatever the key, the event is consumed and does not reach Panel::sendEvent.
    return true;
}

bool AboutPanelController::handlesMouseDown(const Event &, Window &)
{
    hidePanel();
    return true;
}
