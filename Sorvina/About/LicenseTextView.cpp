/*
 * Finds the link under a point of the text and uses it in two ways: a click on a link opens it and
 * never reaches the base text view, and the cursor rectangles lay a pointing hand over the links.
 * Both read the link attribute from the text storage and take rectangles from the layout manager,
 * which are shifted by the text container's origin to get view coordinates.
 */
#include "About/LicenseTextView.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"

#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(LicenseTextView, [](Class &) {})

QUrl LicenseTextView::linkAtPoint(const Point &pointInView)
{
    TextStorage *storage = textStorage();
    LayoutManager *manager = layoutManager();
    if (!storage || !manager)
        return {};
    // An insertion index falls between two characters: a click on the right half of character 4
    // can give 5, so 5 and then 4 are tried, and the rectangle test decides which one was hit.
    const qint64 index = characterIndexForInsertionAtPoint(pointInView);
    const Point origin = textContainerOrigin();
    // The insertion point lies before or after the character that was hit.
    for (const qint64 candidate : {index, index - 1}) {
        if (candidate < 0 || candidate >= storage->length())
            continue;
        for (const Rect &rect :
             manager->selectionRectsForCharacterRange(Range(candidate, 1), textContainer())) {
            if (!rect.offsetBy(origin.x, origin.y).containsPoint(pointInView))
                continue;
            const QVariant link = storage->attribute(LinkAttributeName, candidate);
            // The attribute may hold a URL or text. An invalid variant gives an empty string and
            // so an empty URL, which mouseDown takes as no link.
            return link.canConvert<QUrl>() ? link.toUrl() : QUrl(link.toString());
        }
    }
    return {};
}

void LicenseTextView::mouseDown(const Event &event)
{
    const QUrl url = linkAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (url.isValid() && !url.isEmpty()) {
        if (urlOpener)
            urlOpener(url);
        else
            qor::openURL(url);
        return;
    }
    TextView::mouseDown(event);
}

void LicenseTextView::resetCursorRects()
{
    // The first rectangle that holds the pointer decides: links go first.
    TextStorage *storage = textStorage();
    LayoutManager *manager = layoutManager();
    if (storage && manager) {
        const Point origin = textContainerOrigin();
        for (qint64 i = 0; i < storage->length();) {
            Range run;
            const QVariant link = storage->attribute(LinkAttributeName, i, &run);
            // An empty run would leave i where it is, and the loop would never end.
            if (run.length <= 0)
                break;
            if (link.isValid() && !link.isNull())
                for (const Rect &rect :
                     manager->selectionRectsForCharacterRange(run, textContainer()))
                    addCursorRect(rect.offsetBy(origin.x, origin.y), Cursor::pointingHandCursor());
            i = run.location + run.length;
        }
    }
    TextView::resetCursorRects();
}
