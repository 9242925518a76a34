#pragma once

#include "AppKit/QORFindBar/QORStringMatchFinderSearchField.h"
#include "AppKit/QORStringMatchFinder/QORStringMatchFinder.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/ControlTextEditingDelegate.h"
#include "Interface/Responder.h"
#include "Interface/SegmentedControl.h"
#include "Interface/View.h"

#include <memory>

namespace platform {
class Menu;
}

// The find bar: a search field showing the finder's status inside it,
// previous and next buttons, a search menu (ignore case, wrap around,
// matching types, the field's recent searches) and a Done button. It shows the finder's state and
// hands the user's commands to it; showing the bar starts editing in the search field and hiding it
// (Done, Escape) gives the focus back to the view that had it. The controller is the search field's
// delegate.
class QORStringMatchFinderBarViewController : public platform::Responder,
                                              public platform::ControlTextEditingDelegate
{
    PLATFORM_OBJECT(QORStringMatchFinderBarViewController, platform::Responder)

public:
    static constexpr double kBarHeight = 30;

    ~QORStringMatchFinderBarViewController() override;

    std::shared_ptr<QORStringMatchFinder> stringMatchFinder() const { return m_finder; }
    void setStringMatchFinder(const std::shared_ptr<QORStringMatchFinder> &finder);
    // The container the bar shows in (it must also be the finder's).
    void setContainer(const std::shared_ptr<platform::View> &containerView);

    // The bar (made on first use).
    platform::ViewPtr view();
    std::shared_ptr<QORStringMatchFinderSearchField> searchField();
    std::shared_ptr<platform::SegmentedControl> forwardBackButton();
    std::shared_ptr<platform::Button> doneButton();
    // The button that pops the search menu up.
    std::shared_ptr<platform::Button> searchMenuButton();
    // The search menu, validated for the finder's client.
    std::shared_ptr<platform::Menu> searchMenu();

    // Runs a finder action (show 1, next 2, previous 3, use selection 7,
    // hide 11) with the bar's part of it.
    void performFinderAction(qint64 action);
    void updateUI();
    void numberOfMatchesDidChange();
    QString searchString();
    void setSearchString(const QString &string);

    // Actions of the bar's controls and menu items.
    void textDidChange(platform::Object *sender);
    void forwardBackwardButton(platform::Object *sender);
    void doneButtonAction(platform::Object *sender);
    void cancelOperation(platform::Object *sender) override;
    void changeMatchingType(platform::Object *sender);
    void changeSearchOptions(platform::Object *sender);
    void changeWrapAround(platform::Object *sender);
    void insertPattern(platform::Object *sender);
    // A recent search item: puts its search into the field and searches.
    void selectRecentSearch(platform::Object *sender);
    void clearRecentSearches(platform::Object *sender);
    void showSearchMenu(platform::Object *sender);

    // Escape (cancelOperation:) and complete: in the search field close the
    // bar and are taken (true); other commands are left to the field editor.
    bool controlTextViewDoCommandBySelector(platform::Control &control, platform::TextView &editor,
                                            const QString &command) override;

private:
    void buildView();
    // Puts the string into the search field (and its editor while it edits).
    void showSearchString(const QString &string);

    std::shared_ptr<QORStringMatchFinder> m_finder;
    std::weak_ptr<platform::View> m_container;
    platform::ViewPtr m_view;
    std::shared_ptr<QORStringMatchFinderSearchField> m_searchField;
    std::shared_ptr<platform::SegmentedControl> m_forwardBack;
    std::shared_ptr<platform::Button> m_done;
    std::shared_ptr<platform::Button> m_menuButton;
    std::shared_ptr<platform::Menu> m_shownSearchMenu; // lives while it shows
    std::weak_ptr<platform::Responder> m_originalResponder;
    QString m_searchedText;
};
