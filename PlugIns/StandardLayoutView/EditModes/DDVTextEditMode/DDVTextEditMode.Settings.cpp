/*
 * Keeps the text settings in the user defaults, carries them to the edited text view, and answers
 * the mode's actions for editing, spelling and import. One table of settings drives the registered
 * defaults, the toggle actions and their check marks. A toggle writes the defaults and leaves the
 * view alone; the view follows through handleChangeOfUserDefaults, while applyTextSettings sets up
 * a view when its editing starts. Editing commands are passed on to the first text view, with a
 * beep when nothing takes them.
 */
#include "DDVTextEditMode.h"

#include "DDVHunspellTextChecker.h"
#include "DDVSpellChecker.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Menu.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include <mutex>

using namespace platform;

const QString DDVSpellcheckingWhileTypingKey = QStringLiteral("DDVSpellcheckingWhileTyping");
const QString DDVGrammarCheckingKey = QStringLiteral("DDVGrammarChecking");
const QString DDVAutomaticSpellingCorrectionKey = QStringLiteral("DDVAutomaticSpellingCorrection");
const QString DDVAutomaticQuoteSubstitutionKey = QStringLiteral("DDVAutomaticQuoteSubstitution");
const QString DDVAutomaticTextReplacementKey = QStringLiteral("DDVAutomaticTextReplacement");
const QString DDVAutomaticLinkDetectionKey = QStringLiteral("DDVAutomaticLinkDetection");
const QString DDVAutomaticDataDetectionKey = QStringLiteral("DDVAutomaticDataDetection");
const QString DDVAutomaticDashSubstitutionKey = QStringLiteral("DDVAutomaticDashSubstitution");
const QString DDVSmartInsertDeleteKey = QStringLiteral("DDVSmartInsertDelete");
const QString DDVShowInvisibleCharactersKey = QStringLiteral("DDVShowInvisibleCharacters");
const QString DDVShowControlCharactersKey = QStringLiteral("DDVShowControlCharacters");
const QString DDVShowTextRulersKey = QStringLiteral("DDVShowTextRulers");

namespace {

// One row of the settings table. A row with a toggle gets its menu action and check mark from the
// table, and a row with an option is also applied to the text view from it. A row with option 0
// needs its own code in both applyTextSettings and handleChangeOfUserDefaults.
struct TextSetting
{
    // Points at one of the key constants above. addSettingsActions recognizes the invisible
    // characters row by this address, so a row has to use the constant itself and not another
    // string with the same text.
    const QString *key;
    bool defaultValue;
    const char *toggle; // the menu action; null for one set with another
    // The text view's option the setting switches; 0 for the settings of
    // the layout manager and the rulers.
    unsigned option;
};

using Option = VRNTextContainerView::TextCheckingOption;

// In the order they are applied.
const TextSetting TextSettings[] = {
    {&DDVSpellcheckingWhileTypingKey, true,
     "toggleContinuousSpellChecking:", VRNTextContainerView::ContinuousSpellChecking},
    {&DDVGrammarCheckingKey, false,
     "toggleGrammarChecking:", VRNTextContainerView::GrammarChecking},
    {&DDVAutomaticSpellingCorrectionKey, true,
     "toggleAutomaticSpellingCorrection:", VRNTextContainerView::AutomaticSpellingCorrection},
    {&DDVAutomaticQuoteSubstitutionKey, false,
     "toggleAutomaticQuoteSubstitution:", VRNTextContainerView::AutomaticQuoteSubstitution},
    {&DDVAutomaticTextReplacementKey, true,
     "toggleAutomaticTextReplacement:", VRNTextContainerView::AutomaticTextReplacement},
    {&DDVAutomaticLinkDetectionKey, false,
     "toggleAutomaticLinkDetection:", VRNTextContainerView::AutomaticLinkDetection},
    {&DDVAutomaticDataDetectionKey, false,
     "toggleAutomaticDataDetection:", VRNTextContainerView::AutomaticDataDetection},
    {&DDVAutomaticDashSubstitutionKey, false,
     "toggleAutomaticDashSubstitution:", VRNTextContainerView::AutomaticDashSubstitution},
    {&DDVSmartInsertDeleteKey, true,
     "toggleSmartInsertDelete:", VRNTextContainerView::SmartInsertDelete},
    {&DDVShowControlCharactersKey, false, nullptr, 0},
    {&DDVShowInvisibleCharactersKey, false, "toggleShowsInvisibleChars:", 0},
    {&DDVShowTextRulersKey, true, "toggleShowsTextRulers:", 0},
};

// Sets the text view's options from the defaults (only those that differ).
void applyTextViewSettings(VRNTextContainerView &textView, UserDefaults &defaults)
{
    for (const TextSetting &setting : TextSettings) {
        // Option 0 marks the invisible and control characters and the rulers, which belong to the
        // layout manager and the container view; the callers apply those themselves.
        if (!setting.option)
            continue;
        const auto option = Option(setting.option);
        const bool on = defaults.boolForKey(*setting.key);
        // Comparing first keeps the view from being set again for each unrelated change of the
        // defaults, since this runs on every change notification.
        if (textView.isTextCheckingEnabled(option) != on)
            textView.setTextCheckingEnabled(option, on);
    }
}

// 64 MB: larger files are refused by the import.
constexpr qint64 MaximumImportSize = qint64(64) << 20;

// Finds the row whose menu action is the given one, or null for an action that is no toggle. Rows
// without a toggle are skipped, because their null pointer must not be turned into a string.
const TextSetting *settingForToggle(const QString &action)
{
    for (const TextSetting &setting : TextSettings)
        if (setting.toggle && action == QLatin1String(setting.toggle))
            return &setting;
    return nullptr;
}

} // namespace

// Reached both from the class definition and from init of each mode, so call_once makes the
// registration and the installation of the checker happen a single time per process. Registered
// values are fallbacks: a value the user has set takes precedence over them.
void DDVTextEditMode::registerTextSettingsDefaults()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QVariantMap defaults;
        for (const TextSetting &setting : TextSettings)
            defaults.insert(*setting.key, setting.defaultValue);
        UserDefaults::standardUserDefaults()->registerDefaults(defaults);
        // What the text views ask while the user types.
        VRNTextChecker::install(std::make_shared<DDVHunspellTextChecker>());
    });
}

void DDVTextEditMode::addSettingsActions(Class &c)
{
    for (const TextSetting &setting : TextSettings) {
        // The invisible characters toggle writes two keys at once, so it gets its own method below
        // instead of the general toggleSetting.
        if (!setting.toggle || setting.key == &DDVShowInvisibleCharactersKey)
            continue;
        // The lambda outlives this loop, so it holds its own copy of the key.
        const QString key = *setting.key;
        c.addAction(QLatin1String(setting.toggle), [key](Object &target, Object *) {
            static_cast<DDVTextEditMode &>(target).toggleSetting(key);
        });
    }
    c.addAction(QStringLiteral("toggleShowsInvisibleChars:"),
                &DDVTextEditMode::toggleShowsInvisibleChars);
    c.addAction(QStringLiteral("cut:"), &DDVTextEditMode::cut);
    c.addAction(QStringLiteral("copy:"), &DDVTextEditMode::copy);
    c.addAction(QStringLiteral("paste:"), &DDVTextEditMode::paste);
    c.addAction(QStringLiteral("pasteAsPlainText:"), &DDVTextEditMode::pasteAsPlainText);
    c.addAction(QStringLiteral("jumpToSelection:"), &DDVTextEditMode::jumpToSelection);
    c.addAction(QStringLiteral("checkSpelling:"), &DDVTextEditMode::checkSpelling);
    c.addAction(QStringLiteral("ignoreSpelling:"), &DDVTextEditMode::ignoreSpelling);
    c.addAction(QStringLiteral("linkBackEditRequest:"), &DDVTextEditMode::linkBackEditRequest);
}

// Applies the stored settings to the given view, or to the current one when view is null. A caller
// that has just switched to another flow passes the view itself, because that flow may have no
// current view before its first selection is set.
void DDVTextEditMode::applyTextSettings(KPLTextContainerView *view)
{
    if (!view)
        view = firstTextContainerView();
    if (!view)
        return;
    const auto defaults = UserDefaults::standardUserDefaults();
    if (VRNTextContainerView *textView = view->textView().get())
        applyTextViewSettings(*textView, *defaults);
    // The layout manager has one switch for both settings, so either key turns the marks on.
    // handleChangeOfUserDefaults has to combine the keys in the same way, or the display would
    // change with the first notification.
    if (VRNLayoutManager *manager = view->textLayoutManager())
        manager->setShowsInvisibleCharacters(defaults->boolForKey(DDVShowInvisibleCharactersKey) ||
                                             defaults->boolForKey(DDVShowControlCharactersKey));
    view->setShowsTextRulers(defaults->boolForKey(DDVShowTextRulersKey));
}

// Brings the edited view up to date after a change of the defaults. The values come from the
// defaults object that sent the notification, or from the standard ones when there is no such
// object. Everything is compared before it is set, so unrelated changes leave the view as it is.
void DDVTextEditMode::handleChangeOfUserDefaults(const NotificationPtr &notification)
{
    const auto defaults =
        notification ? std::dynamic_pointer_cast<UserDefaults>(notification->object()) : nullptr;
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->textView())
        return;
    const auto source = defaults ? defaults : UserDefaults::standardUserDefaults();
    applyTextViewSettings(*view->textView(), *source);
    if (VRNLayoutManager *manager = view->textLayoutManager()) {
        const bool shows = source->boolForKey(DDVShowInvisibleCharactersKey) ||
                           source->boolForKey(DDVShowControlCharactersKey);
        if (manager->showsInvisibleCharacters() != shows)
            manager->setShowsInvisibleCharacters(shows);
    }
    const bool rulers = source->boolForKey(DDVShowTextRulersKey);
    if (view->showsTextRulers() != rulers)
        view->setShowsTextRulers(rulers);
}

// Flips the stored value and touches no view. The edited view takes up the change through
// handleChangeOfUserDefaults, which the mode observes while it is first responder.
void DDVTextEditMode::toggleSetting(const QString &key)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(!defaults->boolForKey(key), key);
}

void DDVTextEditMode::toggleShowsInvisibleChars(Object *)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    // The new state is derived from the invisible characters key alone and written to both keys.
    // Since the marks show when either key is set, clearing just one of them could leave them
    // visible. Starting from false, the first call sets both to true and the second sets both to
    // false.
    const bool shows = !defaults->boolForKey(DDVShowInvisibleCharactersKey);
    defaults->setBool(shows, DDVShowInvisibleCharactersKey);
    defaults->setBool(shows, DDVShowControlCharactersKey);
}

// Decides whether an action is enabled and updates the menu item on the way: a check mark for
// toggles, a title for the link edit request. Toggles stay enabled without an edited text, because
// they change stored defaults. Actions not named here are left to the container view and are
// disabled without one.
bool DDVTextEditMode::validateOwnItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    auto *menuItem = dynamic_cast<const MenuItem *>(&item);
    if (const TextSetting *setting = settingForToggle(action)) {
        if (menuItem)
            const_cast<MenuItem *>(menuItem)->setState(
                UserDefaults::standardUserDefaults()->boolForKey(*setting->key)
                    ? ControlStateValue::On
                    : ControlStateValue::Off);
        return true;
    }
    if (action == QLatin1String("checkSpelling:"))
        return true;
    if (action == QLatin1String("linkBackEditRequest:"))
        return validateLinkBackEditRequest(item);
    KPLTextContainerView *view = firstTextContainerView();
    if (action == QLatin1String("jumpToSelection:"))
        return view && view->textView() && view->selectedRange().length > 0;
    if (action == QLatin1String("selectAll:") || action == QLatin1String("deselectAll:") ||
        action == QLatin1String("ignoreSpelling:"))
        return view != nullptr;
    // The editing actions: as the text view validates them.
    return view && view->validateUserInterfaceItem(item);
}

void DDVTextEditMode::beepIfNothingToEdit()
{
    beep();
}

namespace {

// Beeps in two cases: there is no text view, or the view does not take the action. The user thus
// hears that a command had no effect.
void sendToTextView(VRNTextContainerView *textView, const char *action, Object *sender)
{
    if (!textView || !textView->tryToPerform(QLatin1String(action), sender))
        beep();
}

} // namespace

void DDVTextEditMode::cut(Object *sender)
{
    sendToTextView(firstTextView(), "cut:", sender);
}

void DDVTextEditMode::copy(Object *sender)
{
    sendToTextView(firstTextView(), "copy:", sender);
}

void DDVTextEditMode::paste(Object *sender)
{
    sendToTextView(firstTextView(), "paste:", sender);
}

void DDVTextEditMode::pasteAsPlainText(Object *sender)
{
    sendToTextView(firstTextView(), "pasteAsPlainText:", sender);
}

void DDVTextEditMode::jumpToSelection(Object *)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->textView()) {
        beep();
        return;
    }
    view->scrollRangeToVisible(view->selectedRange());
}

// Searches from the end of the selection, so that repeated calls move on past the word found last:
// with a selection at 10 of length 5 the search starts at 15. Without a selection it starts at 0,
// and without a text storage the result is NotFound.
Range DDVTextEditMode::nextMisspelledRange() const
{
    KPLTextContainerView *view = firstTextContainerView();
    VRNLayoutManager *manager = view ? view->textLayoutManager() : nullptr;
    TextStorage *storage = manager ? manager->textStorage() : nullptr;
    if (!storage)
        return Range(Range::NotFound, 0);
    const Range selection = view->selectedRange();
    const qint64 start =
        selection.location == Range::NotFound ? 0 : selection.location + selection.length;
    DDVSpellChecker &checker = DDVSpellChecker::sharedSpellChecker();
    // The language is that of the character at the start of the search, with the index kept inside
    // the text: for 20 characters and a caret at 20, character 19 is asked. An empty text gives
    // index 0.
    if (auto *vrnStorage = dynamic_cast<VRNTextStorage *>(storage))
        checker.setLanguage(vrnStorage->localeIdentifierAtCharIndex(
            std::min<qint64>(start, std::max<qint64>(0, storage->length() - 1))));
    const auto docView = hostedDocView();
    const auto document = docView ? docView->documentModel() : nullptr;
    // ignoreSpelling derives the document tag in the same way, with 0 for no document; the two
    // must agree for an ignored word to be known in this search.
    return checker.checkSpellingOfString(storage->string(), start, true,
                                         document ? document->documentTag() : 0);
}

void DDVTextEditMode::checkSpelling(Object *)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->textView()) {
        beep();
        return;
    }
    const Range found = nextMisspelledRange();
    // With nothing found, the selection shrinks to a caret at its start, so that no word remains
    // selected as if it were a mistake.
    if (found.location == Range::NotFound) {
        const Range old = view->selectedRange();
        view->setSelectedRange(Range(old.location == Range::NotFound ? 0 : old.location, 0));
        return;
    }
    view->setSelectedRange(found, SelectionAffinity::Downstream, false);
    // Asks for the current view again, because the new selection may lie in another column of the
    // flow, and that column is the one to scroll.
    if (KPLTextContainerView *current = firstTextContainerView())
        current->scrollRangeToVisible(found);
}

void DDVTextEditMode::ignoreSpelling(Object *sender)
{
    // The word is the sender's string, else the selected text.
    QString word;
    if (auto *item = dynamic_cast<MenuItem *>(sender))
        word = item->representedObject().toString();
    if (word.isEmpty()) {
        KPLTextContainerView *view = firstTextContainerView();
        VRNLayoutManager *manager = view ? view->textLayoutManager() : nullptr;
        // A sender without a word, such as a plain menu command, leaves the selected text as the
        // word. With no selection either, the word stays empty and is still passed to the checker.
        if (manager && manager->textStorage() && view->selectedRange().length > 0)
            word = manager->textStorage()->string().mid(view->selectedRange().location,
                                                        view->selectedRange().length);
    }
    const auto docView = hostedDocView();
    const auto document = docView ? docView->documentModel() : nullptr;
    DDVSpellChecker::sharedSpellChecker().ignoreWord(word, document ? document->documentTag() : 0);
    // The word's marks go.
    if (VRNTextContainerView *textView = firstTextView())
        textView->invalidateTextCheckingMarks();
}

std::shared_ptr<Menu> DDVTextEditMode::contextMenuForEvent(const Event &event)
{
    VRNTextContainerView *textView = firstTextView();
    return textView ? textView->menuForEvent(event)
                    : VRNGenericEditMode::contextMenuForEvent(event);
}

// ---- Import

QStringList DDVTextEditMode::fileTypesForImport()
{
    // Images are added to the types of the text handler because the import inserts them into the
    // text as attachments.
    QStringList types = KPLTextFrameTypeHandler::sharedHandler()->supportedUTIsForImport();
    types.append(QStringLiteral("public.image"));
    return types;
}

QString DDVTextEditMode::titleForOpenPanel()
{
    return ddvLocalizedString(QStringLiteral("DDVTextEditToolImportTitle"), QStringLiteral("Tool"),
                              QStringLiteral("Insert File"));
}

// Checks the whole list of files before the text view inserts the first one, so a refused file
// leaves the text unchanged. Without files or an edited text view it returns false and sets no
// error.
bool DDVTextEditMode::importContentWithURLs(const QList<QUrl> &urls, const QVariantMap &options,
                                            Error *error)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (urls.isEmpty() || !view || !view->textView())
        return false;
    // A file far larger than any text a frame can show is refused before
    // it is read.
    for (const QUrl &url : urls) {
        const QFileInfo info(url.toLocalFile());
        // A file of exactly 64 MB, which is 67,108,864 bytes, still passes. URLs that are not
        // local files skip both this check and the image check.
        if (url.isLocalFile() && info.isFile() && info.size() > MaximumImportSize) {
            setError(error, Error::withDescription(
                                QStringLiteral("DDVTextEditModeErrorDomain"), 1,
                                ddvLocalizedString(QStringLiteral("DDVTextImportTooLarge"),
                                                   QStringLiteral("Tool"),
                                                   QStringLiteral("The file \"%1\" is too large "
                                                                  "to be inserted into the text."))
                                    .arg(info.fileName())));
            return false;
        }
        // An image goes in as an attachment: one that cannot be decoded
        // is refused rather than shown as a broken attachment.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        // canRead makes a quick test of the data and does not decode the full picture, so the
        // check stays cheap for large images.
        if (url.isLocalFile() && info.isFile() && type.name().startsWith(QLatin1String("image/")) &&
            !QImageReader(info.filePath()).canRead()) {
            setError(error, Error::withDescription(
                                QStringLiteral("DDVTextEditModeErrorDomain"), 2,
                                ddvLocalizedString(QStringLiteral("DDVTextImportUnreadableImage"),
                                                   QStringLiteral("Tool"),
                                                   QStringLiteral("The image file \"%1\" cannot "
                                                                  "be read."))
                                    .arg(info.fileName())));
            return false;
        }
    }
    // Without the option, a value with all bits set is passed on, which keeps a missing encoding
    // apart from an explicit 0.
    const quint64 encoding = options.contains(kKPLImportOptionEncoding)
                                 ? options.value(kKPLImportOptionEncoding).toULongLong()
                                 : ~quint64(0);
    const bool ignoreRichText = options.value(kKPLImportOptionIgnoreRichText, false).toBool();
    return view->textView()->insertTextFromURLs(urls, encoding, ignoreRichText, error);
}
