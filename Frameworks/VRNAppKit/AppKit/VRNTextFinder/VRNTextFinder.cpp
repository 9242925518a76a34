/*
 * Keeps one find string in step between the panel, the find pasteboard and this object, and uses
 * it to search and replace in strings that callers pass in. Each search or replace first pulls the
 * panel's find field into m_findString through takeFindStringFromPanel, then derives its options
 * from the panel. Results come back as ranges or as a new attributed string; the caller's own text
 * is not changed here. The panel is optional, so code that reads m_panel tests it first and falls
 * back to a default or does nothing.
 */
#include "VRNTextFinder.h"

#include "VRNAppKit.h"

#include "Categories/StringExtensions.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/GuardedApplication.h"
#include "Interface/Pasteboard.h"
#include "Runtime/SharedInstance.h"

#include <QGuiApplication>

const QString VRNTextFinderLastReplaceStringKey = QStringLiteral("FindPanelLastReplaceString");

PLATFORM_DEFINE_CLASS(VRNTextFinder, [](platform::Class &) {})

namespace {

const QString statusTable = QStringLiteral("VRNFindPanelAdditional");

// Looks at the location alone, so a range of length 0 counts as found; the search code tests the
// length separately.
bool found(const platform::Range &range)
{
    return range.location != platform::Range::NotFound;
}

} // namespace

std::shared_ptr<VRNTextFinder> VRNTextFinder::sharedTextFinder()
{
    return platform::sharedInstance<VRNTextFinder>();
}

void VRNTextFinder::init()
{
    platform::Object::init();
    m_panel.reset();
    m_findString = QStringLiteral(""); // empty, not null; the pasteboard is not written
    // The cast gives null when there is no application object or it is not a GUI one; the finder
    // then works without activation updates.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The connection lives as long as the application object, so it holds a weak pointer: a
        // strong one would keep the finder alive until the application goes.
        std::weak_ptr<VRNTextFinder> weak = std::static_pointer_cast<VRNTextFinder>(self());
        QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                         [weak](Qt::ApplicationState state) {
                             // Qt calls this outside an event: behind the
                             // same boundary as every other callback.
                             platform::GuardedApplication::guard(
                                 QStringLiteral("the find panel's activation"), [&] {
                                     if (auto finder = weak.lock();
                                         finder && state == Qt::ApplicationActive)
                                         finder->appDidActivate();
                                 });
                         });
    }
    loadFindStringFromPasteboard();
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        {{VRNTextFinderLastReplaceStringKey, QStringLiteral("")}});
}

void VRNTextFinder::appDidActivate()
{
    loadFindStringFromPasteboard();
}

void VRNTextFinder::loadFindStringFromPasteboard()
{
    auto pasteboard = platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName);
    const QString string = QString::fromUtf8(pasteboard->dataForType(platform::TypePlainText));
    // With no text on the pasteboard the current find string stays. Passing false stops the text
    // just read from being written straight back.
    if (!string.isEmpty())
        setFindString(string, false);
}

void VRNTextFinder::loadFindStringToPasteboard()
{
    auto pasteboard = platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName);
    pasteboard->clearContents();
    pasteboard->setData(m_findString.toUtf8(), platform::TypePlainText);
}

QString VRNTextFinder::findString() const
{
    return m_findString;
}

// Central setter for the find string, reached from the pasteboard, the panel and callers. The
// member is assigned before the pasteboard step because loadFindStringToPasteboard writes
// m_findString, not the argument.
void VRNTextFinder::setFindString(const QString &string, bool writeToPasteboard)
{
    // An unchanged string touches neither panel nor pasteboard. QString treats null and empty as
    // equal, so a null string does not replace an empty one.
    if (string == m_findString)
        return;
    m_findString = string;
    if (m_panel)
        m_panel->setFindFieldText(string);
    if (writeToPasteboard)
        loadFindStringToPasteboard();
}

// Unlike replaceAllInString, this does not fall back to the stored replace string when there is no
// panel.
QString VRNTextFinder::replaceString() const
{
    return m_panel ? m_panel->replaceFieldText() : QString();
}

// Brings a new panel up to date: its find and replace fields are overwritten, so text already in
// them is lost. Null detaches the panel and leaves the find string as it is.
void VRNTextFinder::setPanel(std::shared_ptr<VRNTextFinderPanel> panel)
{
    m_panel = std::move(panel);
    if (!m_panel)
        return;
    m_panel->setFindFieldText(m_findString);
    m_panel->setReplaceFieldText(platform::UserDefaults::standardUserDefaults()->stringForKey(
        VRNTextFinderLastReplaceStringKey));
}

QString VRNTextFinder::notFoundText()
{
    auto bundle = VRNAppKit::bundle();
    return bundle
               ? bundle->localizedStringForKey(QStringLiteral("NotFound"), QString(), statusTable)
               : QStringLiteral("Not found");
}

// The localized format must contain %1, which arg() fills with the count: 3 gives "3 replaced"
// with the built-in text.
QString VRNTextFinder::replacedText(qint64 count)
{
    auto bundle = VRNAppKit::bundle();
    const QString format =
        bundle ? bundle->localizedStringForKey(QStringLiteral("Replaced"), QString(), statusTable)
               : QStringLiteral("%1 replaced");
    return format.arg(count);
}

// Uses setFindString's default of writing to the pasteboard, so text typed in the panel is shared
// as soon as a search or replace starts, not while typing.
void VRNTextFinder::takeFindStringFromPanel()
{
    if (m_panel)
        setFindString(m_panel->findFieldText());
}

unsigned VRNTextFinder::searchOptions() const
{
    return m_panel && m_panel->ignoresCase() ? unsigned(QORCaseInsensitiveSearch) : 0u;
}

void VRNTextFinder::setStatus(const QString &text)
{
    if (m_panel)
        m_panel->setStatusText(text);
}

// Cleared first and set again only on a hit, m_lastFindWasSuccessful describes the latest call
// even when the find string is empty, which goes straight to the beep. Backward search differs
// from forward by one option bit.
platform::Range VRNTextFinder::findInString(const QString &string,
                                            const platform::Range &selectedRange, bool forward)
{
    takeFindStringFromPanel();
    m_lastFindWasSuccessful = false;
    if (!m_findString.isEmpty()) {
        const unsigned options = searchOptions() | (forward ? 0u : unsigned(QORBackwardsSearch));
        const platform::Range range = QORFoundation::findStringSelectedRange(
            string, m_findString, selectedRange, options, true);
        if (found(range) && range.length > 0) {
            m_lastFindWasSuccessful = true;
            setStatus(QStringLiteral(""));
            return range;
        }
    }
    platform::beep();
    setStatus(notFoundText());
    return platform::Range(platform::Range::NotFound, 0);
}

// Picks the range and stores the replace string, but replaces nothing itself. If the selection
// already equals the find string it is returned without a search, and m_lastFindWasSuccessful then
// keeps its earlier value.
platform::Range VRNTextFinder::replaceInString(const QString &string,
                                               const platform::Range &selectedRange, bool forward)
{
    takeFindStringFromPanel();
    platform::Range range = selectedRange;
    // A selection that does not lie within the string yields a null QString, which cannot equal a
    // non-empty find string, so the code goes on to search.
    const QString selected = selectedRange.location >= 0 && selectedRange.max() <= string.size()
                                 ? string.mid(selectedRange.location, selectedRange.length)
                                 : QString();
    // The comparison must follow the same case rule as the search: with case ignored, a selected
    // "Cat" counts as a match for "cat".
    const Qt::CaseSensitivity sensitivity =
        searchOptions() & QORCaseInsensitiveSearch ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (m_findString.isEmpty() || selected.compare(m_findString, sensitivity) != 0)
        range = findInString(string, selectedRange, forward);
    if (!found(range))
        platform::beep();
    setStatus(QStringLiteral(""));
    // Only a panel has a replace field to read; without one the stored string stays as it was.
    if (m_panel)
        platform::UserDefaults::standardUserDefaults()->setString(
            m_panel->replaceFieldText(), VRNTextFinderLastReplaceStringKey);
    return range;
}

// Works in two passes: a forward and a backward search find the first and last occurrence, then a
// loop builds the new text for the stretch between them. replacementRange may be null and
// constraint may be empty. If nothing is found, the output range holds the searched span and the
// result is null.
platform::MutableAttributedStringPtr VRNTextFinder::replaceAllInString(
    const platform::AttributedString &string, const platform::Range &selectedRange,
    const RangeConstraint &constraint, platform::Range *replacementRange)
{
    using platform::Range;
    takeFindStringFromPanel();
    const unsigned options = searchOptions();
    const QString replacement = m_panel
                                    ? m_panel->replaceFieldText()
                                    : platform::UserDefaults::standardUserDefaults()->stringForKey(
                                          VRNTextFinderLastReplaceStringKey);
    const bool wholeText =
        !m_panel || m_panel->replaceAllScopeTag() == VRNTextFinderWholeTextScopeTag;

    const QString text = string.string();
    Range selection = selectedRange;
    if (constraint)
        selection = constraint(selection, selection);
    // A span that does not fit the text becomes empty, which skips the search and ends in the "not
    // found" branch.
    Range span = wholeText ? Range(0, text.size()) : selection;
    if (span.location < 0 || span.max() > text.size())
        span = Range(0, 0);
    if (replacementRange)
        *replacementRange = span;

    Range working(0, 0);
    bool any = false;
    if (!m_findString.isEmpty() && span.length > 0) {
        const Range first = QORFoundation::findStringSearchRange(text, m_findString, span, options,
                                                                 QORWordComparePlain);
        if (found(first)) {
            const Range last = QORFoundation::findStringSearchRange(
                text, m_findString, span, options | QORBackwardsSearch, QORWordComparePlain);
            // Covers first to last occurrence, so text before and after them stays out of the
            // result. In "a cat, a cat." the hits {2,3} and {9,3} give {2,10}.
            const Range all(first.location, last.max() - first.location);
            if (replacementRange)
                *replacementRange = all;
            working = constraint ? constraint(all, selectedRange) : all;
            any = true;
        }
    }
    if (!any || working.length <= 0 || working.location < 0 || working.max() > text.size()) {
        platform::beep();
        setStatus(notFoundText());
        return nullptr;
    }

    auto result = platform::create<platform::MutableAttributedString>();
    result->beginEditing();
    qint64 count = 0;
    // Replacing "cat" with "dog" in "a cat, a cat.": working {2,10} hits {2,3}, appends "c" and
    // turns it into "dog"; working {5,7} hits {9,3}, appends ", a c" and turns its "c" into "dog";
    // working {12,0} ends the loop with "dog, a dog" and a count of 2.
    while (working.length > 0) {
        Range hit = QORFoundation::findStringSearchRange(text, m_findString, working, options,
                                                         QORWordComparePlain);
        if (found(hit) && constraint)
            hit = constraint(hit, selectedRange);
        // A constrained hit that is NotFound, empty or outside the working range ends the loop.
        // The length test also guarantees progress, since an empty hit would not move working
        // forward.
        if (!found(hit) || hit.length <= 0 || hit.location < working.location ||
            hit.max() > working.max())
            break;
        // Up to and including the occurrence's first character, which the
        // replacement then takes the place of (and the attributes of).
        result->appendAttributedString(*string.attributedSubstringFromRange(
            Range(working.location, hit.location - working.location + 1)));
        result->replaceCharactersInRange(Range(result->length() - 1, 1), replacement);
        // The search goes on in the source text behind the hit, not in the result, so replacing
        // "a" with "aa" still ends.
        working = Range(hit.max(), working.max() - hit.max());
        ++count;
    }
    result->endEditing();
    setStatus(replacedText(count));
    if (m_panel)
        platform::UserDefaults::standardUserDefaults()->setString(
            m_panel->replaceFieldText(), VRNTextFinderLastReplaceStringKey);
    return result;
}
