/*
 * Checks the built-in document domain and the documents made under it: how the domain is
 * registered, how untitled documents get their pages, which pages may be removed, and how printing
 * and style shortcuts are answered. Most tests start from untitledDocumentWithPages, which goes
 * with the shared document controller, and then question the domain, the controller or the
 * document itself. The user defaults and the controller's current document are state that lasts
 * beyond a single call, so the order of steps matters where a test changes them.
 */
#include "AppKitTestDocuments.h"

#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "VRNSorvinaCore.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Menu.h"

#include <gtest/gtest.h>

namespace {

using appkittests::documentController;
using appkittests::untitledDocumentWithPages;

// Gives at most count pages: mid stops at the end of the list, so asking for 100 pages of a
// three-page document gives 3. The cast is unchecked and relies on the model's layout page manager
// being a KPLPageLayoutManager.
QList<platform::ObjectPtr> layoutPages(VRNDocument &document, int count)
{
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
    QList<platform::ObjectPtr> pages;
    for (const auto &page : layout->pageRepresentations().mid(0, count))
        pages.append(page);
    return pages;
}

} // namespace

TEST(DefaultDocumentDomain, BecomesTheServersDefaultWhenTheControllerIsMade)
{
    // Called for its effect, with the result dropped: the controller has to exist before the
    // server is asked for its default domain.
    documentController();
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    const auto builtIn = VRNDefaultDocumentDomain::sharedDomain();
    // The default, the lookup by identifier and the selection must all lead to the same shared
    // object, not to equal copies.
    EXPECT_EQ(server.defaultDomain(), builtIn);
    EXPECT_EQ(server.domainWithIdentifier(QStringLiteral("vrn.org/Sorvina/DefaultDocumentDomain")),
              builtIn);
    EXPECT_EQ(server.selectedDomain(), builtIn);
    EXPECT_EQ(builtIn->docDomainName(), QStringLiteral("Layout Document"));
    EXPECT_FALSE(builtIn->docDomainIcon().isNull());
}

TEST(DefaultDocumentDomain, MakesUntitledDocumentsFromTheUsersDefaults)
{
    const auto first = untitledDocumentWithPages(3);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<VRNSorvinaAppDocument>(first), nullptr);
    EXPECT_EQ(first->model()->documentDomainIdentifier(), VRNDefaultDocumentDomain::identifier());
    EXPECT_EQ(first->fileType(), SorvinaDocumentType);
    // The 100 is just a limit above the expected number, so the size is the full page count.
    EXPECT_EQ(layoutPages(*first, 100).size(), 3);
    EXPECT_NE(first->mediaManager(), nullptr); // a working document, not a bare model
    // Setting up three pages must not leave a new document marked as changed.
    EXPECT_FALSE(first->isDocumentEdited());

    // The defaults are read when a document is made, not when the domain was.
    const auto second = untitledDocumentWithPages(5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(layoutPages(*second, 100).size(), 5);
    EXPECT_NE(first->displayName(), second->displayName());

    // Defaults that never went through the new-document assistant hold no
    // page count: such a document starts with one page.
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // This is a copy of the stored dictionary. Removing the key has no effect until setObject
    // writes the map back, and the other defaults in it are kept.
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.remove(KPLDefaultDocPageNumber);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    platform::Error error;
    // Asks the controller directly, because the helper takes a page count and this case needs the
    // defaults to hold none.
    const auto plain = std::dynamic_pointer_cast<VRNDocument>(
        documentController()->makeUntitledDocumentOfType(SorvinaDocumentType, &error));
    ASSERT_NE(plain, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(layoutPages(*plain, 100).size(), 1);
    EXPECT_TRUE(second->displayName().startsWith(QStringLiteral("Untitled")));
}

TEST(DefaultDocumentDomain, AnUntitledDocumentOfAClassOutsideTheDocumentModelIsNotMade)
{
    const auto controller = documentController();
    platform::Error error;
    // An unknown type gives null and leaves the error null too, so a caller has to test the
    // returned pointer and cannot rely on the error.
    EXPECT_EQ(controller->makeUntitledDocumentOfType(QStringLiteral("org.vrn.unknown"), &error),
              nullptr);
    EXPECT_TRUE(error.isNull());
}

TEST(DefaultDocumentDomain, NeverLetsADocumentLoseAllItsPages)
{
    const auto three = untitledDocumentWithPages(3);
    const auto one = untitledDocumentWithPages(1);
    // Both documents are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(three && one);
    const auto domain = VRNDefaultDocumentDomain::sharedDomain();
    const QList<platform::ObjectPtr> all = layoutPages(*three, 3);
    struct Case
    {
        const char *name;
        QList<platform::ObjectPtr> pages;
        bool allowed;
    };
    // The rule counts distinct pages, not list entries. Of three pages, one named three times
    // leaves two, so it is allowed; four entries that cover all three pages leave none, so it is
    // refused. An empty list is refused as well, although it would remove nothing.
    const Case cases[] = {
        {"two of three", all.mid(0, 2), true},
        {"all three", all, false},
        {"none", {}, false},
        {"one page named three times", {all[0], all[0], all[0]}, true},
        {"all three, one named twice", {all[0], all[1], all[2], all[2]}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(domain->allowRemovingPages(c.pages, *three), c.allowed) << c.name;
    EXPECT_FALSE(domain->allowRemovingPages(layoutPages(*one, 1), *one));
    // No range is passed, so the answer rests on the document alone: yes with three pages, no with
    // one.
    EXPECT_TRUE(domain->allowRemovingPageRangeFromDocument(*three));
    EXPECT_FALSE(domain->allowRemovingPageRangeFromDocument(*one));
    EXPECT_EQ(domain->allowedUserColorTypesForDocument(*one), 30u);
    EXPECT_TRUE(domain->allowEditingPages(all.mid(0, 1), *three));
    // As with removal, an empty list is refused rather than let through as harmless.
    EXPECT_FALSE(domain->allowEditingPages({}, *three));
}

TEST(DefaultDocumentDomain, OffersItsOwnToolbarItemsAndStyleManagersOfTheCurrentDocument)
{
    const auto document = untitledDocumentWithPages(1);
    ASSERT_NE(document, nullptr);
    const auto controller = documentController();
    // The built-in domain adds no toolbar items of its own.
    EXPECT_TRUE(controller->defaultToolbarItemIdentifiersForDocument(*document, nullptr).isEmpty());
    // Clears whatever an earlier test may have left current, so that the null manager below is a
    // result of having no current document.
    controller->setCurrentDocument(nullptr);
    EXPECT_EQ(controller->currentColorManager(), nullptr);
    controller->addDocument(document);
    controller->setCurrentDocument(document);
    EXPECT_EQ(controller->currentColorManager(),
              document->model()->styleManagerForUsedClass(QStringLiteral("KPLColor")));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(controller->currentColorManager(), nullptr);
    // Undoes addDocument, so the controller does not go on listing this document after the test.
    controller->removeDocument(document);
}

TEST(SorvinaAppDocument, PrintsOnlyThroughADomainWithAnInterface)
{
    const auto document =
        std::dynamic_pointer_cast<VRNSorvinaAppDocument>(untitledDocumentWithPages(1));
    // Null here means either that no document was made or that it is of another class, since the
    // dynamic cast gives null for both.
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->documentDomainUI(), nullptr);
    EXPECT_TRUE(document->preparePageLayout());
    // The built-in domain prints with a canvas of its own and the
    // document's print imposing controller.
    platform::MenuItem print(QStringLiteral("Print…"), QStringLiteral("printDocument:"));
    EXPECT_TRUE(document->validateUserInterfaceItem(print));
    EXPECT_NE(document->createDocumentViewForPrinting(), nullptr);
}

TEST(SorvinaAppDocument, AShortcutOfAStyleIsTakenForTheWholeDocument)
{
    const auto document =
        std::dynamic_pointer_cast<VRNSorvinaAppDocument>(untitledDocumentWithPages(1));
    ASSERT_NE(document, nullptr);
    // With no shortcut anywhere every combination is free.
    EXPECT_FALSE(document->isKeyCodeTaken(12, 0x100000));
    const auto manager = document->model()->styleManagerForUsedClass(QStringLiteral("KPLColor"));
    ASSERT_NE(manager, nullptr);
    // first() on an empty list is undefined, so the list is checked before it is used.
    ASSERT_FALSE(manager->styles().isEmpty());
    const auto style = manager->styles().first();
    style->setShortcutDescriptor(
        {{VRNShortcutKeyCodeKey, 12}, {VRNShortcutModifierFlagsKey, 0x100000}});
    // Key code and flags must both match exactly. 0x120000 contains the bit 0x100000 and adds
    // 0x20000, yet it does not count as the same shortcut; nor does key 12 without flags, or key
    // 13 with the right ones.
    const struct
    {
        quint16 keyCode;
        quint64 flags;
        bool taken;
    } cases[] = {
        {12, 0x100000, true}, {12, 0x120000, false}, {13, 0x100000, false}, {12, 0, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(document->isKeyCodeTaken(c.keyCode, c.flags), c.taken)
            << c.keyCode << " " << c.flags;
        // Made anew on each pass, so a message from a taken combination cannot carry over into the
        // next case.
        platform::Error error;
        // Must give the opposite answer to isKeyCodeTaken for the same pair.
        EXPECT_EQ(document->canRecordShortcut(
                      {{VRNShortcutKeyCodeKey, c.keyCode}, {VRNShortcutModifierFlagsKey, c.flags}},
                      &error),
                  !c.taken);
        if (c.taken) {
            // The refusal names the style that holds the shortcut, so the user can tell where the
            // conflict lies.
            EXPECT_TRUE(error.localizedDescription().contains(style->name()));
        }
    }
}

// The framework's package types are the platform's type identifiers, which
// say what the packages conform to.
TEST(DocumentTypes, AreThePlatformsTypeIdentifiers)
{
    // Compares the framework's constants with the platform's, so a change to one side alone fails
    // here.
    EXPECT_EQ(SorvinaDocumentType, platform::TypeSorvinaDocument);
    EXPECT_EQ(SorvinaTemplateType, platform::TypeSorvinaTemplate);
}
