/*
 * Builds a resizable window around a scrolling, read-only text view and fills it from the bundled
 * License.rtf. The work is split in two: loadWindow makes the window and the view, then
 * windowDidLoad reads the file, marks the links and sets the title, so it relies on m_textView
 * having been made before. When the file is missing or cannot be read, the text is left empty and
 * the window still gets its title.
 */
#include "About/LicenseWindowController.h"

#include "About/LicenseTextView.h"

#include "Runtime/SharedInstance.h"

#include "Foundation/Bundle.h"
#include "Graphics/Color.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Text/RTFReader.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QFile>

using namespace platform;

PLATFORM_DEFINE_CLASS(LicenseWindowController, [](Class &) {})

std::shared_ptr<LicenseWindowController> LicenseWindowController::sharedLicenseWindowController()
{
    return platform::sharedInstance<LicenseWindowController>();
}

void LicenseWindowController::loadWindow()
{
    auto window =
        create<Window>(Rect(0, 0, 560, 480), TitledWindowMask | ClosableWindowMask |
                                                 MiniaturizableWindowMask | ResizableWindowMask);
    // The shared controller shows the same window again later, so closing it must not release it.
    window->setReleasedWhenClosed(false);
    auto scrollView = create<ScrollView>(Rect(0, 0, 560, 480));
    scrollView->setHasVerticalScroller(true);
    m_textView = create<LicenseTextView>(Rect(0, 0, 545, 480));
    m_textView->setEditable(false);
    m_textView->setSelectable(true);
    m_textView->setTextContainerInset(Size(12, 12));
    scrollView->setDocumentView(m_textView);
    window->setContentView(scrollView);
    window->setFrameAutosaveName(QStringLiteral("SorvinaLicenseWindow"));
    setWindow(window);
}

void LicenseWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    const auto bundle = Bundle::mainBundle();
    const QString path = bundle->pathForResource(QStringLiteral("License"), QStringLiteral("rtf"));
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (const auto text = RTFReader::read(file.readAll())) {
            TextStorage *storage = m_textView->textStorage();
            storage->setAttributedString(*text);
            // Links read as links: blue and underlined.
            const qint64 length = storage->length();
            // Goes from run to run: a run at 10 with length 5 takes i on to 15. Colour and
            // underline do not change the number of characters, so the length read before the loop
            // stays right.
            for (qint64 i = 0; i < length;) {
                Range range;
                const QVariant link = storage->attribute(LinkAttributeName, i, &range);
                if (range.length <= 0)
                    break;
                if (link.isValid() && !link.isNull()) {
                    storage->addAttribute(ForegroundColorAttributeName,
                                          QVariant::fromValue(Color::deviceRGB(0, 0, 1)), range);
                    storage->addAttribute(UnderlineStyleAttributeName, 1, range);
                }
                i = range.location + range.length;
            }
        }
    }
    // The pointing-hand rectangles depend on the links, which came in with the text just now, so
    // rectangles worked out earlier no longer fit.
    window()->invalidateCursorRectsForView(m_textView.get());
    window()->setTitle(bundle->localizedStringForKey(QStringLiteral("LicenseWindowTitle"),
                                                     QStringLiteral("Credits"),
                                                     QStringLiteral("Localizable")));
}
