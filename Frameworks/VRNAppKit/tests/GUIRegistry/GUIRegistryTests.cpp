/*
 * Tests how GUI elements, which describe commands, are indexed by managers and turned into menu
 * and toolbar items. A manager finds elements by identifier or by editor class, and the registry
 * offers a key to the managers registered with it. The context menu, toolbar and menu entry
 * managers build on the same base. Whether an element is shown depends on validation by its target
 * or by the action chain. The context menu manager is also used as a shared instance, so the test
 * that fills it takes its element out again.
 */
#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"
#include "AppKit/GUIRegistry/VRNGUIRegistry/VRNGUIRegistry.h"
#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"

#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/Toolbar.h"
#include "Interface/View.h"

#include <QWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A receiver of "doIt:" that validates items as told.
class Receiver : public Responder
{
    PLATFORM_OBJECT(Receiver, Responder)
    void doIt(Object *) { ++performed; }
    // Answers for doIt: alone and leaves other actions to the base class.
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override
    {
        return item.action() == QLatin1String("doIt:") ? accepts
                                                       : Responder::validateUserInterfaceItem(item);
    }
    // Tests switch this off to make an element with this target invalid, and thereby hidden.
    bool accepts = true;
    int performed = 0;
};
// An element refers to its action by this name, so the colon belongs to it.
PLATFORM_DEFINE_CLASS(Receiver,
                      [](Class &c) { c.addAction(QStringLiteral("doIt:"), &Receiver::doIt); })

// Performs "doIt:" but validates nothing.
class PlainTarget : public Object
{
    // Derives from Object and not from Responder, so it can perform the action but offers no
    // validation.
    PLATFORM_OBJECT(PlainTarget, Object)
    void doIt(Object *) {}
};
PLATFORM_DEFINE_CLASS(PlainTarget,
                      [](Class &c) { c.addAction(QStringLiteral("doIt:"), &PlainTarget::doIt); })

// Counts the key dispatches that reach it.
class CountingElement : public VRNGUIElement
{
    // Overrides elementAction, the method the registry's key dispatch ends in, so no action needs
    // to be registered by name below.
    PLATFORM_OBJECT(CountingElement, VRNGUIElement)
    void elementAction(Object *) override { ++actions; }
    int actions = 0;
};
PLATFORM_DEFINE_CLASS(CountingElement, [](Class &) {})

std::shared_ptr<VRNGUIElement> element(const QString &identifier, const QStringList &editors = {})
{
    auto e = create<VRNGUIElement>(identifier);
    e->setEditorClasses(editors);
    return e;
}

// Lists the titles with "-" for a separator. No menu and an empty menu both give an empty list, so
// a test that cares has to check the pointer as well.
QStringList titles(const MenuPtr &menu)
{
    QStringList result;
    if (!menu)
        return result;
    for (const auto &item : menu->itemArray())
        result.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return result;
}

} // namespace

TEST(GUIElementManager, FirstElementPerIdentifierWinsUntilThatIdentifierIsRemoved)
{
    auto manager = create<VRNGUIElementManager>();
    auto first = element("copy");
    auto second = element("copy");
    auto anonymous = element(QString());
    manager->addElementsFromArray({first, second, anonymous});
    // The list holds all three elements, while the identifier index holds one entry: the duplicate
    // comes second and the third element has no identifier.
    EXPECT_EQ(manager->countElements(), 3);
    EXPECT_EQ(manager->elementForIdentifier("copy"), first);
    EXPECT_EQ(manager->identifiers(), QStringList{"copy"});

    // Removing the never-indexed duplicate leaves the first one's entry.
    manager->removeElement(second);
    EXPECT_EQ(manager->elementForIdentifier("copy"), first);
    EXPECT_TRUE(manager->elements().contains(first));
    // The unknown identifier is skipped and leaves no null in the result.
    EXPECT_EQ(manager->elementsForIdentifiers({"x", "copy"}), QList<VRNGUIElementPtr>{first});

    // Removing the indexed one hands the entry to the duplicate still present.
    manager->addElement(second);
    manager->removeElement(first);
    EXPECT_EQ(manager->elementForIdentifier("copy"), second);
    manager->removeElement(second);
    EXPECT_EQ(manager->elementForIdentifier("copy"), nullptr);
    EXPECT_TRUE(manager->identifiers().isEmpty());

    // The same object added twice is listed twice.
    manager->addElement(first);
    manager->addElement(first);
    EXPECT_EQ(manager->elements().count(first), 2);
    manager->removeAllElements();
    EXPECT_EQ(manager->countElements(), 0);
}

TEST(GUIElementManager, EditorClassesMatchTheirSubclassesNotTheirSuperclasses)
{
    auto manager = create<VRNGUIElementManager>();
    // The class names form a chain: VRNDocumentEditorScrollView derives from VRNScalingScrollView,
    // which derives from VRNScrollView. An element registered for the middle one serves the first
    // but not the last.
    auto forScaling = element("zoom", {"VRNScalingScrollView"});
    // No class of this name exists, so there is no ancestry to follow and the element is found
    // under exactly this name.
    auto forUnloaded = element("ghost", {"NoSuchEditorClass"});
    // Naming a class twice lists the element twice in the result for that class.
    auto twice = element("twice", {"VRNDocumentEditorScrollView", "VRNDocumentEditorScrollView"});
    manager->addElementsFromArray({forScaling, forUnloaded, twice});

    const struct
    {
        const char *editor;
        QList<VRNGUIElementPtr> expected;
    } cases[] = {
        {"VRNScalingScrollView", {forScaling}},
        {"VRNDocumentEditorScrollView", {forScaling, twice, twice}},
        {"VRNScrollView", {}},
        {"NoSuchEditorClass", {forUnloaded}},
        {"OtherUnloadedClass", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(manager->elementsForEditorClass(c.editor), c.expected) << c.editor;

    EXPECT_EQ(manager->elementsForEditorClasses({"VRNScalingScrollView", "NoSuchEditorClass"}),
              (QList<VRNGUIElementPtr>{forScaling, forUnloaded}));
    // One removal drops both entries the element has under its class.
    manager->removeElement(twice);
    EXPECT_EQ(manager->elementsForEditorClass("VRNDocumentEditorScrollView"),
              QList<VRNGUIElementPtr>{forScaling});
}

TEST(GUIRegistry, KeyEquivalentsMatchExactlyAndConsumeTheKey)
{
    auto registry = create<VRNGUIRegistry>();
    auto tools = create<VRNGUIElementManager>();
    auto menus = create<VRNGUIElementManager>();
    registry->registerEntryTypeWithIdentifier("tools", tools);
    // With two managers registered, the key is looked for in both: the elements that count calls
    // are in tools, the base element is in menus.
    registry->registerEntryTypeWithIdentifier("menus", menus);

    auto text = create<CountingElement>();
    text->setKeyEquivalent("T");
    auto lower = create<CountingElement>();
    lower->setKeyEquivalent("z");
    auto plainBase = create<VRNGUIElement>();
    plainBase->setKeyEquivalent("P");
    plainBase->setKeyEquivalentModifierMask(CommandKeyMask);
    tools->addElementsFromArray({text, lower});
    menus->addElement(plainBase);

    // What a key-down turns into: first character in upper case, modifier
    // bits 16-31 only.
    auto dispatch = [&](const QString &chars, unsigned long long flags) {
        // The result tells whether some element took the key. Both helpers have to be applied,
        // since the registry compares the key and mask it is given with the stored values exactly.
        return registry->doActionForGUIElementWithKeyEquivalent(
            VRNGUIRegistry::dispatchKeyForCharacters(chars),
            VRNGUIRegistry::dispatchMaskForModifierFlags(flags));
    };
    // The lower-case t becomes T, and 0x0100 lies below bit 16, so the mask becomes 0, which
    // matches an element whose mask was not set.
    EXPECT_TRUE(dispatch("t", 0x0100)); // device-dependent bits are dropped
    EXPECT_EQ(text->actions, 1);
    EXPECT_FALSE(dispatch("t", AlphaShiftKeyMask)); // caps lock is part of the mask
    // The typed z becomes Z before the comparison, so it differs from the stored z. Key
    // equivalents have to be set in upper case to be reached this way.
    EXPECT_FALSE(dispatch("z", 0));                 // stored in lower case: never matches
    EXPECT_EQ(lower->actions, 0);
    // A base element does nothing, yet the key counts as consumed.
    EXPECT_TRUE(dispatch("p", CommandKeyMask));
    // Masks must be equal. Holding Shift in addition to Command is another combination, not a
    // looser match.
    EXPECT_FALSE(dispatch("p", CommandKeyMask | ShiftKeyMask));

    EXPECT_EQ(registry->managerForEntryTypeIdentifier("tools"), tools);
    registry->unregisterEntryTypeWithIdentifier("tools");
    EXPECT_EQ(registry->managerForEntryTypeIdentifier("tools"), nullptr);
    // The element still exists, but its manager is no longer asked.
    EXPECT_FALSE(dispatch("t", 0));
}

TEST(GUIElement, ValidationNeedsAReceiverThatPerformsAndValidates)
{
    // The search for a receiver runs through the application, so it has to exist before an element
    // with an action is validated.
    Application::sharedApplication();
    auto receiver = create<Receiver>();
    auto plain = create<PlainTarget>();
    auto e = create<VRNGUIElement>();
    EXPECT_TRUE(e->validate()); // no action
    EXPECT_TRUE(e->shouldDisplayWithContext({}));

    e->setAction("doIt:");
    e->setTarget(receiver);
    EXPECT_TRUE(e->validate());
    EXPECT_TRUE(e->shouldDisplayWithContext({}));
    receiver->accepts = false;
    // The same receiver now refuses, and the element is both invalid and hidden; validation is
    // asked afresh on each call, with no result kept from before.
    EXPECT_FALSE(e->validate());
    EXPECT_FALSE(e->shouldDisplayWithContext({}));

    e->setTarget(plain); // performs the action but validates nothing
    // Being able to perform the action is not enough. A target that cannot validate makes the
    // element invalid.
    EXPECT_FALSE(e->validate());
    EXPECT_FALSE(e->shouldDisplayWithContext({}));

    e->setAction("unknownAction:"); // nobody in the chain performs it
    // Without a target the action chain is searched, and an action nobody performs is invalid. An
    // element with no action at all, as at the start, is valid.
    e->setTarget(nullptr);
    EXPECT_FALSE(e->validate());
}

TEST(GUIElement, StateCyclesThroughMixedOnlyWhenAllowed)
{
    const struct
    {
        // Together the cases give the cycle 0, 1, 0 without the mixed state and 0, -1, 1, 0 with
        // it. A mixed state that is no longer allowed moves on to 1, and a value outside the cycle
        // such as 5 stays as it is.
        long long from;
        bool mixed;
        long long to;
    } cases[] = {{0, false, 1}, {0, true, -1}, {-1, false, 1}, {1, true, 0}, {5, true, 5}};
    for (const auto &c : cases) {
        auto e = create<VRNGUIElement>();
        e->setState(c.from);
        e->setAllowsMixedState(c.mixed);
        e->setNextState();
        EXPECT_EQ(e->state(), c.to) << c.from << " " << c.mixed;
    }
    auto source = create<VRNGUIElement>("source");
    source->setText("Title");
    source->setKeyEquivalent("K");
    source->setState(1);
    auto copy = create<VRNGUIElement>();
    // Copies what describes the element but not its current state: the source is at 1 and the copy
    // starts at 0.
    copy->initWithElement(*source);
    EXPECT_EQ(copy->identifier(), "source");
    EXPECT_EQ(copy->text(), "Title");
    EXPECT_EQ(copy->keyEquivalent(), "K");
    EXPECT_EQ(copy->state(), 0);
}

// Context menus: separators between groups, never doubled or trailing;
// nothing displayable gives no menu.
TEST(GUIContextMenu, SeparatorsGoBetweenGroupsOnly)
{
    Application::sharedApplication();
    auto hidden = create<Receiver>();
    hidden->accepts = false;
    // An entry that is not displayable gets an action whose target refuses it, so it is hidden by
    // validation and not by a flag. The cast to the base type lets entries and separators share
    // one list.
    auto entry = [&](const QString &name, const QString &group, bool displayable = true) {
        auto e = VRNGUIContextMenuElement::contextMenuElementWithIdentifier(name);
        e->setText(name);
        e->setGroupIdentifier(group);
        if (!displayable) {
            e->setAction("doIt:");
            e->setTarget(hidden);
        }
        return std::static_pointer_cast<VRNGUIElement>(e);
    };
    auto separator = [](const QString &group) {
        return std::static_pointer_cast<VRNGUIElement>(
            VRNGUIContextMenuElement::contextMenuSeparatorElementWithGroupIdentifier(group, 0));
    };
    // The parent is valid itself, but its single child is hidden. Such a parent is left out
    // altogether instead of opening an empty submenu.
    auto withHiddenChildren = VRNGUIContextMenuElement::contextMenuElementWithIdentifier("parent");
    withHiddenChildren->setText("Parent");
    withHiddenChildren->setGroupIdentifier("g1");
    withHiddenChildren->addElement(
        std::static_pointer_cast<VRNGUIContextMenuElement>(entry("h1", "g1", false)));

    // A change of group puts a separator in front of the new group: g1, g2, g2 gives A, -, B, C. A
    // change at the last entry adds none, so g1, g2 gives A, B. In the doubled case two separators
    // and the change to g2 together yield one line, and C, though in g3, is last and gets none.
    const struct
    {
        const char *name;
        QList<VRNGUIElementPtr> proposed;
        QStringList expected; // empty: no menu
    } cases[] = {
        {"groups", {entry("A", "g1"), entry("B", "g2"), entry("C", "g2")}, {"A", "-", "B", "C"}},
        {"last entry gets no separator", {entry("A", "g1"), entry("B", "g2")}, {"A", "B"}},
        {"no trailing separator",
         {entry("A", "g1"), separator("g1"), entry("B", "g1", false)},
         {"A"}},
        {"no doubled separator",
         {entry("A", "g1"), separator("g2"), separator("g2"), entry("B", "g2"), entry("C", "g3")},
         {"A", "-", "B", "C"}},
        {"only separators", {separator("g1"), separator("g2")}, {}},
        {"hidden children", {entry("A", "g1"), withHiddenChildren, entry("B", "g1")}, {"A", "B"}},
        {"nothing displayable", {entry("A", "g1", false)}, {}},
    };
    for (const auto &c : cases) {
        const MenuPtr menu = VRNGUIContextMenuManager::buildContextMenu(c.proposed, {});
        EXPECT_EQ(titles(menu), c.expected) << c.name;
        // An empty expectation stands for a null menu, which titles() alone could not tell from a
        // menu without items.
        EXPECT_EQ(menu == nullptr, c.expected.isEmpty()) << c.name;
    }
}

TEST(GUIContextMenu, MenusForAnEditorClassCarryTheRepresentedObjectAndSortedSubmenus)
{
    auto manager = VRNGUIContextMenuManager::sharedGUIContextMenuManager();
    auto top = VRNGUIContextMenuElement::contextMenuElementWithIdentifier("test.arrange");
    top->setText("Arrange");
    // Registered for the superclass and requested below for its subclass, which has to find it.
    top->setEditorClasses({"VRNScalingScrollView"});
    auto later = VRNGUIContextMenuElement::contextMenuElementWithIdentifier("test.back");
    later->setText("Send Back");
    later->setDisplayGroupNumber(2);
    auto earlier = VRNGUIContextMenuElement::contextMenuElementWithIdentifier("test.front");
    earlier->setText("Bring Front");
    earlier->setDisplayGroupNumber(1);
    // Added in the opposite order to their group numbers, so the submenu is right only if it is
    // sorted: 1, Bring Front, comes before 2, Send Back.
    top->addElement(later);
    top->addElement(earlier);
    manager->addElement(top);
    EXPECT_EQ(manager->elementForIdentifier("test.front"), earlier); // children are indexed

    const QVariant represented = QStringLiteral("the selection");
    const MenuPtr menu =
        manager->buildContextMenuForEditorWithName("VRNDocumentEditorScrollView", represented);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 1);
    const MenuItemPtr item = menu->itemAtIndex(0);
    EXPECT_EQ(item->representedObject(), represented);
    // The element keeps the item built for it, so callers can get from the element to the entry in
    // the menu.
    EXPECT_EQ(top->menuItem(), item);
    EXPECT_EQ(titles(item->submenu()), (QStringList{"Bring Front", "Send Back"}));
    EXPECT_FALSE(manager->buildContextMenuForEditorWithName("VRNScrollView", represented));

    // Taking a child out of its parent also updates the manager that holds the parent, and the
    // child's identifier is no longer found.
    top->removeElement(earlier);
    EXPECT_EQ(manager->elementForIdentifier("test.front"), nullptr);
    // The manager is shared, so an element left behind would turn up in menus built by later
    // tests.
    manager->removeElement(top);
}

TEST(GUIToolbar, EveryRequestGetsItsOwnItemAndStandardItemsAreReplaced)
{
    auto manager = create<VRNGUIToolbarManager>();
    auto custom = create<VRNGUIToolbarElement>();
    custom->setIdentifier("inspector");
    custom->setText("Inspector");
    custom->setAction("showInspector:");
    custom->setToolTip("Shows the inspector");
    manager->addElement(custom);
    manager->setStandardIdentifiers({"separator", "space"});
    EXPECT_EQ(manager->countElements(), 3);
    // Replaces the standard elements of the call before and leaves elements added otherwise:
    // separator and space go, flexible comes, inspector stays.
    manager->setStandardIdentifiers({"flexible"});
    QStringList allowed = manager->allowedIdentifiers();
    // Sorted so that the check does not depend on the order in which the manager returns the
    // identifiers.
    allowed.sort();
    EXPECT_EQ(allowed, (QStringList{"flexible", "inspector"}));

    // Two requests must give two objects with the same content, so that one item can change or go
    // away without touching the other.
    const auto one = custom->toolbarItem();
    const auto two = custom->toolbarItem();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    for (const auto &item : {one, two}) {
        EXPECT_EQ(item->itemIdentifier(), "inspector");
        EXPECT_EQ(item->label(), "Inspector");
        EXPECT_EQ(item->action(), "showInspector:");
        EXPECT_EQ(item->toolTip(), "Shows the inspector");
    }
    // No size was set, so this is the default minimum of an element.
    EXPECT_EQ(custom->minSize(), Size(32, 32));
    EXPECT_FALSE(one->view());
}

TEST(GUIToolbar, ItemsCarryTheElementsViewWithinItsSizes)
{
    auto field = create<View>(Rect(0, 0, 120, 22));
    auto search = create<VRNGUIToolbarElement>();
    search->setIdentifier("search");
    search->setText("Search");
    search->setView(field);
    search->setMinSize(Size(60, 22));
    search->setMaxSize(Size(240, 22));

    const auto item = search->toolbarItem();
    ASSERT_TRUE(item);
    // The item refers to the very view set on the element, not to a copy.
    EXPECT_EQ(item->view(), field);
    EXPECT_EQ(item->minSize(), Size(60, 22));
    EXPECT_EQ(item->maxSize(), Size(240, 22));
    EXPECT_EQ(item->label(), "Search");

    // In the toolbar the view stands in place of a button, bounded by the
    // sizes and at its own width between them.
    auto *action = qobject_cast<QWidgetAction *>(item->qAction());
    ASSERT_TRUE(action);
    QWidget *widget = action->defaultWidget();
    EXPECT_EQ(widget, field->widget());
    EXPECT_EQ(widget->minimumSize(), QSize(60, 22));
    EXPECT_EQ(widget->maximumSize(), QSize(240, 22));
    // The width of 120 lies between 60 and 240 and is kept. The height has 22 as both minimum and
    // maximum, so it is fixed.
    EXPECT_EQ(widget->size(), QSize(120, 22));
}

TEST(GUIMenuEntries, TheDelegateHearsOfEntriesAndItemsCarryTheirSubmenus)
{
    struct Delegate : VRNGUIMenuEntryManagerDelegateProtocol
    {
        // Additions are noted with a plus and removals with a minus, so one list shows both the
        // events and their order.
        QStringList log;
        void menuEntrymanagerDidAddMenuEntryElement(VRNGUIMenuEntryManager &,
                                                    const VRNGUIElementPtr &,
                                                    const QString &identifier) override
        {
            log.append("+" + identifier);
        }
        void menuEntrymanagerDidRemoveMenuEntryElement(VRNGUIMenuEntryManager &,
                                                       const VRNGUIElementPtr &,
                                                       const QString &identifier) override
        {
            log.append("-" + identifier);
        }
    };
    auto manager = create<VRNGUIMenuEntryManager>();
    auto delegate = std::make_shared<Delegate>();
    auto import = create<VRNGUIMenuEntryElement>();
    import->setIdentifier("import.svg");
    import->setText("SVG…");
    import->setKeyEquivalent("i");
    manager->addElement(import); // no delegate yet
    manager->setDelegate(delegate);
    manager->removeElement(import);
    manager->addElement(import);
    // The log begins with the removal because the first addition came before the delegate was set;
    // earlier entries are not reported afterwards.
    EXPECT_EQ(delegate->log, (QStringList{"-import.svg", "+import.svg"}));

    // An element that was never given sub-elements has no submenu, unlike one whose list has
    // become empty again, which is checked below.
    EXPECT_FALSE(import->menuItem()->hasSubmenu());
    auto sub = create<VRNGUIMenuEntryElement>();
    sub->setText("Layers");
    import->addSubElement(sub);
    import->addSubElement(sub);
    import->removeSubElement(sub); // every occurrence
    const MenuItemPtr item = import->menuItem();
    ASSERT_TRUE(item->hasSubmenu()); // an empty list still gives a submenu
    EXPECT_EQ(item->submenu()->numberOfItems(), 0);
    EXPECT_EQ(item->keyEquivalent(), "i");
    EXPECT_NE(import->menuItem(), item); // a new item each time

    // The manager outlives the application's delegate and never keeps it
    // alive: with it gone, entries come and go unheard.
    std::weak_ptr<Delegate> gone = delegate;
    // This is the last strong reference. If the manager held one too, the delegate would survive
    // and the weak pointer would not expire.
    delegate.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(manager->delegate(), nullptr);
    // Removing an entry reports to the delegate, so this call has to cope with one that no longer
    // exists.
    manager->removeElement(import);
}
