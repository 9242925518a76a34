// The new-master-page and remove-master-page forms worked through their
// models: unique names, one undo step each, and pages re-linked to the
// replacement before a master spread goes.

#include "AppKitTestDocuments.h"

#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPages.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"
#include "Dialogs/VRNKPLReplaceMasterPageDialog/VRNKPLReplaceMasterPage.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document of that many pages whose commands go to it, with its master
// sequence's view model.
struct MasterFormDocument
{
    explicit MasterFormDocument(quint64 pages)
    {
        document = appkittests::untitledDocumentWithPages(pages);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        masterViewModel =
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters());
    }
    ~MasterFormDocument() { VRNAppKit::setCommandEntryHooks({}); }
    KPLPageLayoutManagerPtr masters() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            document->model()->masterPageManager());
    }
    KPLPageLayoutManagerPtr layout() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            document->model()->layoutPageManager());
    }
    QList<KPLPageContainerPtr> masterSpreads() const
    {
        QList<KPLPageContainerPtr> spreads;
        for (const auto &spread : masters()->pageContainerRepresentations())
            spreads.append(spread->pageContainer());
        return spreads;
    }
    QList<KPLPageContainerPtr> layoutMasters() const
    {
        QList<KPLPageContainerPtr> used;
        for (const auto &page : layout()->pageRepresentations())
            used.append(page->masterPageContainer());
        return used;
    }
    // Everything the block does is one undo step, as for one user event.
    template <typename Block> auto step(Block block)
    {
        document->undoManager()->beginUndoGrouping();
        auto result = block();
        document->undoManager()->endUndoGrouping();
        return result;
    }
    KPLPageContainerPtr addMaster(const QString &name, quint64 label = 0)
    {
        VRNKPLNewMasterPage form;
        form.prepare(masterViewModel);
        form.name = name;
        form.colorLabel = label;
        Error error;
        const auto added = step([&] { return form.apply(&error); });
        EXPECT_TRUE(added) << error.localizedDescription().toStdString();
        return added;
    }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> masterViewModel;
};

} // namespace

// Each new spread goes after the last one with a name free among the
// masters: Master, Master1, Master2; one undo step takes the last one out
// again with its name.
TEST(NewMasterPageForm, NamesAreMadeUniqueAndOneUndoRemovesTheSpread)
{
    MasterFormDocument shown(2);
    const QList<KPLPageContainerPtr> before = shown.masterSpreads();
    ASSERT_FALSE(before.isEmpty());
    for (const auto &spread : before)
        ASSERT_NE(spread->name(), QStringLiteral("Master"));

    VRNKPLNewMasterPage form;
    form.prepare(shown.masterViewModel);
    EXPECT_EQ(form.name, QStringLiteral("Master"));
    QStringList names;
    for (quint64 label : {0u, 3u, 5u}) {
        const auto added = shown.addMaster(QStringLiteral("Master"), label);
        ASSERT_TRUE(added);
        names.append(added->name());
        EXPECT_EQ(added->colorLabelType(), label);
        EXPECT_EQ(shown.masterSpreads().last(), added);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Master"), QStringLiteral("Master1"),
                                  QStringLiteral("Master2")}));
    const auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Master Page"));
    undo->undo();
    const QList<KPLPageContainerPtr> after = shown.masterSpreads();
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after.last()->name(), QStringLiteral("Master1"));
    EXPECT_EQ(shown.masterViewModel->arrayOfPageContainerNames().last(), QStringLiteral("Master1"));
}

// A new spread goes to the document of the form's own master sequence, not
// to the document that happens to be current.
TEST(NewMasterPageForm, TheSpreadGoesToTheFormsOwnDocument)
{
    MasterFormDocument own(1);
    MasterFormDocument current(1); // its hooks make it the current document
    const qsizetype ownCount = own.masterSpreads().size();
    const qsizetype currentCount = current.masterSpreads().size();
    ASSERT_TRUE(own.addMaster(QStringLiteral("Own")));
    EXPECT_EQ(own.masterSpreads().size(), ownCount + 1);
    EXPECT_EQ(own.masterSpreads().last()->name(), QStringLiteral("Own"));
    EXPECT_EQ(current.masterSpreads().size(), currentCount);
}

// Facing pages allow two pages (left 1, right 1), single pages one (left 1,
// right 0); the left and right counts share the pages.
TEST(NewMasterPageForm, PageCountsFollowTheLayout)
{
    struct Case
    {
        bool facing;
        quint64 pages, left, right;
    };
    for (const Case &c : {Case{false, 1, 1, 0}, Case{true, 2, 1, 1}}) {
        SCOPED_TRACE(c.facing ? "facing" : "single");
        MasterFormDocument shown(2);
        shown.masters()->setDoublePages(c.facing);
        VRNKPLNewMasterPage form;
        form.prepare(shown.masterViewModel);
        EXPECT_EQ(form.doublePages, c.facing);
        EXPECT_EQ(form.numberOfPages, c.pages);
        EXPECT_EQ(form.maximumPages, c.pages);
        EXPECT_EQ(form.leftPages, c.left);
        EXPECT_EQ(form.rightPages, c.right);
        form.pagesChanged(5);
        EXPECT_EQ(form.numberOfPages, c.pages);
    }
    MasterFormDocument single(1);
    single.masters()->setDoublePages(false);
    VRNKPLNewMasterPage form;
    form.prepare(single.masterViewModel);
    form.rightPagesChanged(1);
    EXPECT_EQ(form.leftPages, 0u);
    EXPECT_EQ(form.rightPages, 1u);
    form.leftPagesChanged(1);
    EXPECT_EQ(form.rightPages, 0u);
}

// Removing a master that pages use: the pages get the replacement and the
// spread goes in one undo step, which brings back the spread and every
// page's former master.
TEST(ReplaceMasterPageForm, PagesAreRelinkedAndTheSpreadDeletedInOneStep)
{
    MasterFormDocument shown(3);
    const KPLPageContainerPtr original = shown.masterSpreads().first();
    ASSERT_EQ(shown.layoutMasters(), QList<KPLPageContainerPtr>(3, original));
    const auto replacement = shown.addMaster(QStringLiteral("B"));
    ASSERT_TRUE(replacement);

    VRNKPLReplaceMasterPage form;
    form.prepare({shown.masters()->pageContainerRepresentations().first()}, shown.masters(),
                 shown.layout());
    EXPECT_TRUE(form.shouldReplaceBeforeRemove());
    const auto candidates = form.replacementCandidates();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.first()->pageContainer(), replacement);
    EXPECT_TRUE(form.replaceQuestion().contains(original->name()));

    Error error;
    ASSERT_TRUE(shown.step([&] { return form.replaceAndRemove(replacement, &error); }))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(shown.masterSpreads(), QList<KPLPageContainerPtr>{replacement});
    EXPECT_EQ(shown.layoutMasters(), QList<KPLPageContainerPtr>(3, replacement));
    const auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Master Page"));
    undo->undo();
    EXPECT_EQ(shown.masterSpreads(), (QList<KPLPageContainerPtr>{original, replacement}));
    EXPECT_EQ(shown.layoutMasters(), QList<KPLPageContainerPtr>(3, original));
}

// A master no page uses needs only the confirmation and one delete step;
// removing every master fails and leaves the pages and masters as they were.
TEST(ReplaceMasterPageForm, UnusedSpreadIsDeletedAndTheLastIsKept)
{
    MasterFormDocument shown(2);
    const KPLPageContainerPtr original = shown.masterSpreads().first();
    const auto unused = shown.addMaster(QStringLiteral("Unused"));
    ASSERT_TRUE(unused);

    VRNKPLReplaceMasterPage all;
    all.prepare(shown.masters()->pageContainerRepresentations(), shown.masters(), shown.layout());
    EXPECT_TRUE(all.shouldReplaceBeforeRemove());
    EXPECT_TRUE(all.replacementCandidates().isEmpty());
    EXPECT_EQ(all.alertText(), QStringLiteral("Do you really want to remove the selected "
                                              "master pages?"));
    Error refused;
    EXPECT_FALSE(shown.step([&] { return all.replaceAndRemove(nullptr, &refused); }));
    EXPECT_EQ(shown.masterSpreads(), (QList<KPLPageContainerPtr>{original, unused}));
    EXPECT_EQ(shown.layoutMasters(), QList<KPLPageContainerPtr>(2, original));

    VRNKPLReplaceMasterPage form;
    form.prepare({shown.masters()->pageContainerRepresentations().last()}, shown.masters(),
                 shown.layout());
    EXPECT_FALSE(form.shouldReplaceBeforeRemove());
    EXPECT_TRUE(form.alertText().contains(QStringLiteral("Unused")));
    Error error;
    ASSERT_TRUE(shown.step([&] { return form.remove(&error); }))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(shown.masterSpreads(), QList<KPLPageContainerPtr>{original});
    shown.document->undoManager()->undo();
    EXPECT_EQ(shown.masterSpreads(), (QList<KPLPageContainerPtr>{original, unused}));
}

namespace {

// The state of a master spread the edit form changes.
struct EditedMasterState
{
    QString name;
    quint64 label;
    QList<Size> sizes;
    QList<double> tops;
    bool operator==(const EditedMasterState &) const = default;
};

EditedMasterState editedMasterState(const KPLPageContainer &spread)
{
    EditedMasterState state{spread.name(), spread.colorLabelType(), {}, {}};
    for (const auto &page : spread.pageRepresentations()) {
        state.sizes.append(page->pageFormat() ? page->pageFormat()->pageFormatSize() : Size());
        state.tops.append(page->valueForKey(QStringLiteral("topBorderInset")).toDouble());
    }
    return state;
}

} // namespace

// Name, label, size and a margin changed live: Cancel takes all back with no
// undo step, OK makes them one step named "Edit Master Page"; the size goes
// to every page of both spreads, and a size within 0.0001 point of the
// current one issues no command.
TEST(EditMasterPageForm, EditsAreLiveAndEndAsOneStepOrNone)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        MasterFormDocument shown(2);
        const auto second = shown.addMaster(QStringLiteral("Second"));
        ASSERT_TRUE(second);
        const auto first = shown.masterSpreads().first();
        const auto undo = shown.document->undoManager();
        undo->removeAllActions();
        const EditedMasterState firstBefore = editedMasterState(*first);
        const EditedMasterState secondBefore = editedMasterState(*second);

        VRNKPLEditMasterPages form;
        ASSERT_TRUE(form.begin({VRNKPLPageContainerViewModel::viewModelForPageContainer(first),
                                VRNKPLPageContainerViewModel::viewModelForPageContainer(second)},
                               shown.masterViewModel));
        EXPECT_EQ(form.name(), QStringLiteral("Second"));
        Error error;
        const Size size = form.pageSize();
        ASSERT_TRUE(form.setPageSize(Size(size.width + 0.00005, size.height), &error));
        EXPECT_EQ(editedMasterState(*first), firstBefore);
        ASSERT_TRUE(form.setPageSize(Size(300, 400), &error))
            << error.localizedDescription().toStdString();
        ASSERT_TRUE(form.setBorderInset(QStringLiteral("topBorderInset"), 33, &error));
        ASSERT_TRUE(form.setName(QStringLiteral("Body"), &error));
        ASSERT_TRUE(form.setColorLabel(4, &error));
        for (const auto &spread : {first, second}) {
            const EditedMasterState now = editedMasterState(*spread);
            EXPECT_EQ(now.name, QStringLiteral("Body"));
            EXPECT_EQ(now.label, 4u);
            for (const Size &pageSize : now.sizes)
                EXPECT_EQ(pageSize, Size(300, 400));
            for (const double top : now.tops)
                EXPECT_EQ(top, 33);
        }
        ASSERT_TRUE(form.finish(ok, &error)) << error.localizedDescription().toStdString();
        if (ok) {
            EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Master Page"));
            undo->undo();
        } else {
            EXPECT_FALSE(undo->canUndo());
        }
        EXPECT_EQ(editedMasterState(*first), firstBefore);
        EXPECT_EQ(editedMasterState(*second), secondBefore);
    }
}
