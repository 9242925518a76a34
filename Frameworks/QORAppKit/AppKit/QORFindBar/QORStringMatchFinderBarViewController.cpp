/*
 * Joins the search field, buttons and menu of a find bar to a string finder. Controls and menu
 * items send named actions, which the methods below turn into finder calls, with showing, hiding
 * and stepping all passing through performFinderAction(). The way back is the finder's
 * statusDidChange callback for the status text and showSearchString() for the string. The controls
 * are built by the first call of view(), so methods that can run earlier either call it or check
 * for null. The controller must be owned by a shared pointer, because it takes shared_from_this()
 * for targets and callbacks.
 */
#include "AppKit/QORFindBar/QORStringMatchFinderBarViewController.h"

#include "AppKit/QORFindBar/QORFindBarViewContainer.h"
#include "AppKit/QORFindBar/QORTextFinderBarContainerView.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

using namespace platform;

namespace {

// The bar's background: a light strip with a line along its lower edge.
class FindBarView : public View
{
    PLATFORM_OBJECT(FindBarView, View)

public:
    FindBarView() = default;
    explicit FindBarView(const Rect &frame) : View(frame) {}
    // Claiming to be opaque obliges drawRect() to cover the whole dirty area, which its first fill
    // does.
    bool isOpaque() const override { return true; }
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override
    {
        // The saved state keeps the two fill colours from leaking into whatever is drawn next with
        // this context.
        context.saveGState();
        context.setFillColor(Color::deviceGray(0.93));
        context.fillRect(dirtyRect);
        context.setFillColor(Color::deviceGray(0.7));
        context.fillRect(Rect(bounds().minX(), bounds().minY(), bounds().width(), 1));
        context.restoreGState();
    }
};

} // namespace

// The class is registered under a name that differs from its C++ name.
PLATFORM_DEFINE_CLASS_NAMED(FindBarView, "QORStringMatchFinderBarView", [](Class &) {})

PLATFORM_DEFINE_CLASS(QORStringMatchFinderBarViewController, [](Class &cls) {
    using C = QORStringMatchFinderBarViewController;
    // These names are the link between controls and methods: each string given to setAction() or
    // to a menu entry below must match one here exactly, including the colon.
    cls.addAction(QStringLiteral("_textDidChange:"), &C::textDidChange);
    cls.addAction(QStringLiteral("_forwardBackwardButton:"), &C::forwardBackwardButton);
    cls.addAction(QStringLiteral("_doneButton:"), &C::doneButtonAction);
    cls.addAction(QStringLiteral("cancelOperation:"), &C::cancelOperation);
    cls.addAction(QStringLiteral("_changeMatchingType:"), &C::changeMatchingType);
    cls.addAction(QStringLiteral("_changeSearchOptions:"), &C::changeSearchOptions);
    cls.addAction(QStringLiteral("_changeWrapAround:"), &C::changeWrapAround);
    cls.addAction(QStringLiteral("_insertPattern:"), &C::insertPattern);
    cls.addAction(QStringLiteral("selectRecentSearch:"), &C::selectRecentSearch);
    cls.addAction(QStringLiteral("clearRecentSearches:"), &C::clearRecentSearches);
    cls.addAction(QStringLiteral("showSearchMenu:"), &C::showSearchMenu);
})

QORStringMatchFinderBarViewController::~QORStringMatchFinderBarViewController()
{
    // The field holds a plain pointer to this controller as its delegate, and searchField() hands
    // out shared ownership, so the field can outlive the controller and must forget it here.
    if (m_searchField)
        m_searchField->setDelegate(nullptr);
    if (m_finder)
        m_finder->statusDidChange = nullptr;
}

void QORStringMatchFinderBarViewController::setStringMatchFinder(
    const std::shared_ptr<QORStringMatchFinder> &finder)
{
    // The old finder may live on with other owners, so it stops reporting to this bar before the
    // new one is taken. A null finder is allowed and leaves the bar without one. The field is not
    // refreshed here; updateUI() does that.
    if (m_finder)
        m_finder->statusDidChange = nullptr;
    m_finder = finder;
    if (m_finder) {
        // The controller owns the finder and the finder keeps this callback, so a strong pointer
        // would form a cycle and neither would be freed. The callback does nothing once the
        // controller is gone.
        std::weak_ptr<QORStringMatchFinderBarViewController> self =
            std::static_pointer_cast<QORStringMatchFinderBarViewController>(shared_from_this());
        m_finder->statusDidChange = [self] {
            if (auto controller = self.lock())
                controller->numberOfMatchesDidChange();
        };
    }
}

void QORStringMatchFinderBarViewController::setContainer(const std::shared_ptr<View> &containerView)
{
    // Held weakly, so the bar does not keep its container alive. If the container is gone, showing
    // the bar skips the hand-over of the view.
    m_container = containerView;
}

ViewPtr QORStringMatchFinderBarViewController::view()
{
    if (!m_view)
        buildView();
    return m_view;
}

void QORStringMatchFinderBarViewController::buildView()
{
    // The width is just a starting size for the layout: the field takes 8 to 306, the arrows 314
    // to 370, the menu button 376 to 406 and Done 412 to 472, leaving 8 at the right. When the bar
    // is resized the field stretches and the others keep their distance from the right edge.
    const double w = 480, h = kBarHeight;
    m_view = create<FindBarView>(Rect(0, 0, w, h));
    m_view->setAutoresizingMask(ViewWidthSizable);
    auto self = shared_from_this();

    m_searchField = create<QORStringMatchFinderSearchField>(Rect(8, 4, w - 182, 22));
    m_searchField->setPlaceholderString(QStringLiteral("Find"));
    m_searchField->setAutoresizingMask(ViewWidthSizable);
    m_searchField->setTarget(self);
    m_searchField->setAction(QStringLiteral("_textDidChange:"));
    m_searchField->setDelegate(this);
    m_view->addSubview(m_searchField);

    // Segment 0 is previous and segment 1 is next; forwardBackwardButton() relies on these
    // indexes.
    m_forwardBack = create<SegmentedControl>(Rect(w - 166, 4, 56, 22));
    m_forwardBack->setSegmentCount(2);
    m_forwardBack->setLabel(QStringLiteral("\u25C0"), 0);
    m_forwardBack->setLabel(QStringLiteral("\u25B6"), 1);
    m_forwardBack->setAutoresizingMask(ViewMinXMargin);
    m_forwardBack->setTarget(self);
    m_forwardBack->setAction(QStringLiteral("_forwardBackwardButton:"));
    m_view->addSubview(m_forwardBack);

    m_menuButton = create<Button>(Rect(w - 104, 3, 30, 24), QStringLiteral("\u2026"));
    m_menuButton->setAutoresizingMask(ViewMinXMargin);
    m_menuButton->setTarget(self);
    m_menuButton->setAction(QStringLiteral("showSearchMenu:"));
    m_view->addSubview(m_menuButton);

    m_done = create<Button>(Rect(w - 68, 3, 60, 24), QStringLiteral("Done"));
    m_done->setAutoresizingMask(ViewMinXMargin);
    m_done->setTarget(self);
    m_done->setAction(QStringLiteral("_doneButton:"));
    m_view->addSubview(m_done);
    // Comes last because it writes to the search field. It fills a new bar with the string the
    // finder already has, and does nothing without a finder.
    updateUI();
}

std::shared_ptr<QORStringMatchFinderSearchField>
QORStringMatchFinderBarViewController::searchField()
{
    // Called for its side effect: it builds the controls, so the field exists even before the bar
    // is first shown. The three accessors below do the same.
    view();
    return m_searchField;
}

std::shared_ptr<SegmentedControl> QORStringMatchFinderBarViewController::forwardBackButton()
{
    view();
    return m_forwardBack;
}

std::shared_ptr<Button> QORStringMatchFinderBarViewController::searchMenuButton()
{
    view();
    return m_menuButton;
}

std::shared_ptr<Button> QORStringMatchFinderBarViewController::doneButton()
{
    view();
    return m_done;
}

void QORStringMatchFinderBarViewController::updateUI()
{
    if (!m_view || !m_finder)
        return;
    // The field's continuous mode follows the finder's incremental setting, so this has to run
    // again after that setting changes. In that mode the status is fetched here too; otherwise it
    // waits for the finder's callback.
    m_searchField->setContinuous(m_finder->incrementalSearchingEnabled());
    showSearchString(m_finder->searchString());
    if (m_finder->incrementalSearchingEnabled())
        numberOfMatchesDidChange();
}

void QORStringMatchFinderBarViewController::numberOfMatchesDidChange()
{
    // The field shows the status only beside a search string.
    if (m_searchField && m_finder)
        m_searchField->setStatusString(m_finder->displayedStatusString());
}

void QORStringMatchFinderBarViewController::showSearchString(const QString &string)
{
    // Leaving equal text alone also leaves the user's selection in the editor alone.
    if (!m_searchField || m_searchField->currentText() == string)
        return;
    m_searchField->setStringValue(string);
    // An editing field shows it in its editor.
    if (TextView *editor = m_searchField->currentEditor()) {
        editor->setString(string);
        // An empty selection after the last character, for example (3, 0) for "abc", lets typing
        // go on at the end.
        editor->setSelectedRange(Range(string.size(), 0));
    }
    // The status is drawn only beside non-empty text, so a change to or from the empty string also
    // changes the room the text has.
    m_searchField->cellLayoutDidChange();
}

QString QORStringMatchFinderBarViewController::searchString()
{
    return searchField()->currentText();
}

void QORStringMatchFinderBarViewController::setSearchString(const QString &string)
{
    // Builds the field if needed, so a string can be set before the bar is first shown. Without a
    // finder only the field changes.
    view();
    showSearchString(string);
    if (m_finder)
        m_finder->setSearchString(string, false);
}

void QORStringMatchFinderBarViewController::performFinderAction(qint64 action)
{
    if (!m_finder)
        return;
    // Holds the controller until the action is done, in case a call below drops its last other
    // owner.
    auto keep = shared_from_this();
    switch (action) {
    case QORStringMatchFinder::ShowFindInterface: {
        // The order matters: the view must exist to be handed to the container, and the container
        // must have it before the finder is asked to show the bar. Focus moves last, and only if
        // the bar is in a window by then.
        view();
        if (auto container = std::dynamic_pointer_cast<QORFindBarViewContainer>(m_container.lock()))
            container->setFindBarView(m_view);
        updateUI();
        m_finder->performAction(action);
        if (auto window = m_view->window()) {
            // Remember who had the keyboard, unless it is the bar itself.
            auto current = window->firstResponder();
            // Showing the bar again while the user types in it finds its own editor as first
            // responder. Storing that would make hiding return the focus to the bar, so the
            // earlier responder is kept. A responder that is not a view is remembered as well.
            auto currentView = std::dynamic_pointer_cast<View>(current);
            if (!currentView || !currentView->isDescendantOf(*m_view))
                m_originalResponder = current;
            // Typing goes to the search field's own editor.
            m_searchField->selectText(nullptr);
        }
        break;
    }
    case QORStringMatchFinder::HideFindInterface: {
        // Fetched before the finder acts, since hiding can take the bar out of its window and the
        // focus could then not be given back. If the bar was never built there is no window, and
        // the finder alone gets the action.
        auto window = m_view ? m_view->window() : nullptr;
        // The search field stops editing, keeping its text and starting no
        // search, before the matches are cleared.
        if (m_searchField && m_searchField->currentEditor()) {
            // The text is taken over while the editor still exists; aborting first would lose what
            // was typed.
            m_searchField->validateEditing();
            m_searchField->abortEditing();
        }
        m_finder->performAction(action);
        // The remembered responder is held weakly, so it may have gone while the bar was open; the
        // window is then passed null.
        if (window)
            window->makeFirstResponder(m_originalResponder.lock());
        break;
    }
    default:
        m_finder->performAction(action);
        // Next, previous and use-selection leave their string in the field.
        showSearchString(m_finder->searchString());
        break;
    }
}

void QORStringMatchFinderBarViewController::textDidChange(Object *)
{
    if (!m_finder || !m_searchField)
        return;
    // Editing also ends when the field merely loses the focus: the same text
    // does not start the same search again.
    const QString text = m_searchField->stringValue();
    // With "cat" already searched and matches present, leaving the field does nothing. The same
    // text is sent again if it has no matches, and an empty string is always passed on.
    if (text == m_searchedText && !text.isEmpty() && !m_finder->matches().isEmpty())
        return;
    m_searchedText = text;
    m_finder->searchFieldTextDidChange(text);
}

void QORStringMatchFinderBarViewController::forwardBackwardButton(Object *sender)
{
    auto *control = dynamic_cast<SegmentedControl *>(sender);
    PLATFORM_PARAMETER_ASSERT(control != nullptr);
    // Read before the selection is cleared, because afterwards it would be -1.
    const qint64 tag = control->selectedSegment();
    control->setSelectedSegment(-1); // the segments act as buttons
    if (!m_finder)
        return;
    // The field's text is the search string, typed or not yet sent.
    if (m_searchField)
        m_finder->setSearchString(m_searchField->currentText(), false);
    // Both steps go through performFinderAction(), which also puts the finder's string back into
    // the field. Any other value, such as -1 for no selected segment, goes straight to the finder.
    if (tag == 1)
        performFinderAction(QORStringMatchFinder::NextMatch);
    else if (tag == 0)
        performFinderAction(QORStringMatchFinder::PreviousMatch);
    else
        m_finder->forwardBackward(tag);
}

void QORStringMatchFinderBarViewController::doneButtonAction(Object *)
{
    if (m_finder)
        performFinderAction(QORStringMatchFinder::HideFindInterface);
}

void QORStringMatchFinderBarViewController::cancelOperation(Object *)
{
    // Does the same as Done. Escape typed in the search field arrives through
    // controlTextViewDoCommandBySelector() instead.
    if (m_finder)
        performFinderAction(QORStringMatchFinder::HideFindInterface);
}

void QORStringMatchFinderBarViewController::changeMatchingType(Object *sender)
{
    // The tag carries the matching type set in searchMenu(), 0 for "Contains" up to 3 for "Ends
    // With". A sender that is not a menu item is ignored.
    if (auto *item = dynamic_cast<MenuItem *>(sender); item && m_finder)
        m_finder->changeMatchingType(item->tag());
}

void QORStringMatchFinderBarViewController::changeSearchOptions(Object *sender)
{
    if (auto *item = dynamic_cast<MenuItem *>(sender); item && m_finder)
        m_finder->changeSearchOptions(item->tag());
}

void QORStringMatchFinderBarViewController::changeWrapAround(Object *sender)
{
    if (auto *item = dynamic_cast<MenuItem *>(sender); item && m_finder)
        m_finder->changeWrapAround(item->state() == ControlStateValue::On);
}

void QORStringMatchFinderBarViewController::insertPattern(Object *) {}

void QORStringMatchFinderBarViewController::selectRecentSearch(Object *sender)
{
    auto *item = dynamic_cast<MenuItem *>(sender);
    if (!item || !m_finder)
        return;
    // The search comes from the represented object, not from the title, in which each "&" has been
    // doubled.
    const QString search = item->representedObject().toString();
    view();
    m_searchField->addRecentSearch(search);
    showSearchString(search);
    m_finder->setSearchString(search, false);
    // Forgetting the last searched text gets past the check in textDidChange(), which would
    // otherwise ignore a choice equal to the current search while it has matches.
    m_searchedText.clear();
    textDidChange(m_searchField.get());
}

void QORStringMatchFinderBarViewController::clearRecentSearches(Object *)
{
    view();
    // The field owns the list and searchMenu() reads it anew each time, so the next menu shows no
    // recent searches.
    m_searchField->setRecentSearches({});
}

std::shared_ptr<Menu> QORStringMatchFinderBarViewController::searchMenu()
{
    view();
    auto menu = create<Menu>(QString());
    auto self = shared_from_this();
    using Item = QORStringMatchFinder::SearchMenuItem;
    // One row of the menu before validation. Rows are plain data, so the finder can judge them all
    // before any menu item is made.
    struct Entry
    {
        QString title; // empty: a separator
        QString action;
        Item::Action kind;
        qint64 tag;
        QString recent; // the search a recent search item stands for
    };
    auto entry = [](const char *title, const char *action, Item::Action kind, qint64 tag) {
        return Entry{QString::fromLatin1(title), QString::fromLatin1(action), kind, tag, {}};
    };
    // The order here is the order in the menu. The tags reach both the finder's validation and the
    // finished items, so changing one also changes what the action methods pass to the finder.
    std::vector<Entry> entries = {
        entry("Ignore Case", "_changeSearchOptions:", Item::ChangeSearchOptions, 1),
        entry("Wrap Around", "_changeWrapAround:", Item::ChangeWrapAround, 0),
        entry("", "", Item::Other, 0),
        entry("Contains", "_changeMatchingType:", Item::ChangeMatchingType, 0),
        entry("Starts With", "_changeMatchingType:", Item::ChangeMatchingType, 1),
        entry("Full Word", "_changeMatchingType:", Item::ChangeMatchingType, 2),
        entry("Ends With", "_changeMatchingType:", Item::ChangeMatchingType, 3),
        entry("", "", Item::Other, -1),
        entry("Insert Pattern", "_insertPattern:", Item::InsertPattern, 0),
        entry("", "", Item::Other, -2),
        entry("Recent Searches", "", Item::Other, -2),
    };
    const QStringList recents = m_searchField->recentSearches();
    for (const QString &search : recents) {
        // The title is filled in just below: a search for "R&D" gets the title "R&&D" and keeps
        // "R&D" as its search.
        entries.push_back(entry("", "selectRecentSearch:", Item::Other, 0));
        // The search shows as typed: "&" would otherwise mark a mnemonic.
        entries.back().title = QString(search).replace(QLatin1Char('&'), QLatin1String("&&"));
        entries.back().recent = search;
    }
    entries.push_back(entry("Clear Recent Searches", "clearRecentSearches:", Item::Other, -3));

    // Built in the order of the entries, so states[i] belongs to entries[i]; the loop that makes
    // the items depends on that pairing.
    std::vector<Item> states;
    for (const Entry &entry : entries) {
        Item item;
        item.action = entry.kind;
        item.tag = entry.tag;
        states.push_back(item);
    }
    // Without a finder the states keep their default values and the menu is still built.
    if (m_finder)
        m_finder->validateSearchMenu(states, !recents.isEmpty());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        MenuItemPtr item;
        if (entry.title.isEmpty()) {
            item = MenuItem::separatorItem();
        } else {
            item = create<MenuItem>(entry.title, entry.action);
            item->setTarget(self);
            item->setState(states[i].on ? ControlStateValue::On : ControlStateValue::Off);
            if (!entry.recent.isEmpty())
                item->setRepresentedObject(entry.recent);
        }
        // The recent searches' title only heads the section.
        if (entry.action.isEmpty())
            item->setEnabled(false);
        item->setTag(long(entry.tag));
        item->setHidden(states[i].hidden);
        menu->addItem(item);
    }
    return menu;
}

void QORStringMatchFinderBarViewController::showSearchMenu(Object *)
{
    if (!m_menuButton)
        return;
    // The window is needed for both the position and the event, so a button outside a window shows
    // no menu.
    auto window = m_menuButton->window();
    if (!window)
        return;
    // The pop-up stays open after this returns: the menu is kept until the
    // next one replaces it.
    auto menu = searchMenu();
    m_shownSearchMenu = menu;
    // The left end of the button's maxY edge, (0, 24) at the size built above, converted to window
    // coordinates because the target view is null.
    const Point at =
        m_menuButton->convertPointToView(Point(0, m_menuButton->bounds().maxY()), nullptr);
    // The pop-up call takes its position from a mouse event, so one is made up at that point.
    View::popUpContextMenu(
        menu,
        Event::mouseEvent(EventType::RightMouseDown, at, 0, Event::currentTimestamp(), window),
        m_menuButton.get());
}

bool QORStringMatchFinderBarViewController::controlTextViewDoCommandBySelector(
    Control &, TextView &, const QString &command)
{
    if (command != QLatin1String("complete:") && command != QLatin1String("cancelOperation:"))
        return false;
    if (m_finder)
        performFinderAction(QORStringMatchFinder::HideFindInterface);
    // The command counts as handled even without a finder, so the editor does not act on it as
    // well.
    return true;
}
