// Page and spread view models: a sequence's spreads mirrored at their
// indexes (an entry is always a view model, never the model object), the
// spread's view model arriving a run-loop turn later, and every write
// through them, the master page included, one undo step that restores the
// document exactly.

#include "DocumentTestSupport.h"
#include "KeyValueNotices.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "ViewModels/VRNKPLPageContainerRepresentationViewModel/VRNKPLPageContainerRepresentationViewModel.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"
#include "ViewModels/VRNPageRepresentationsViewModel/VRNPageRepresentationsViewModel.h"

#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"

#include "Foundation/UndoManager.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// A facing-pages document of five pages (three spreads) with its master
// spreads.
struct FacingPagesDocument
{
    // Members are destroyed in reverse order of declaration. Being first, the domain scope
    // outlives the document, the model and both managers, so keep it at the top.
    TestDomainScope domains;
    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    // Both stay null when no document could be made or when a manager is of another class. A test
    // therefore asserts the one it needs before using it.
    KPLPageLayoutManagerPtr layout, masters;

    FacingPagesDocument()
    {
        QVariantMap settings = defaultDocumentSettings(5);
        settings.insert(KPLDefaultDocDoublePages, true);
        document = domains.makeDocument(settings);
        // A failed makeDocument gives a null model, which skips the manager lookup. The
        // constructor reports nothing itself; the failure shows up in the test's first assertion.
        model = document ? document->model() : nullptr;
        if (model) {
            layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
            masters = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
        }
    }
    // A destructor body runs before the members are destroyed, so the undo stack is emptied while
    // the document, its model and the domain scope still exist.
    ~FacingPagesDocument()
    {
        if (document)
            document->undoManager()->removeAllActions();
    }
    // Archives the whole model, so comparing two results compares complete document states,
    // including parts a test does not name. This needs the archiver to give equal bytes for equal
    // states.
    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    }
    // The write as one undo step, as an inspector's edit is.
    bool step(const std::function<void()> &write) const
    {
        // The write returns nothing and the step is always told that it succeeded. A write with a
        // result of its own has to be checked inside the callback, as the setMasterPageContainer
        // calls do.
        return TestDomainScope::step(document, [&](platform::Error *) {
            write();
            return true;
        });
    }
};

// A spread entry of one page, in no sequence.
KPLPageContainerRepresentationPtr looseSpread(const KPLObjectPtr &model)
{
    // Each call makes a new container and a new entry around it. Two loose spreads are therefore
    // different objects even with equal settings, and the tests can tell them apart by pointer.
    return KPLPageContainerRepresentation::pageContainerRepresentationForContainer(
        KPLPageContainer::pageContainerWithPageCount(
            1, KPLPageFormat::pageFormatWithSize({400, 600}), false, KPLPageTypeSingle, nullptr,
            false, model, KPLPageBorderInsets{}, 1, 0));
}

// Null has two meanings here: no entry at that index, or an entry that is not a spread view model.
// Callers check the result, or run expectMirrors first, before they dereference it.
std::shared_ptr<VRNKPLPageContainerRepresentationViewModel>
entryAt(const VRNKPLPageLayoutManagerViewModel &viewModel, qsizetype index)
{
    // QList::value gives a default-constructed, here null, pointer for an index out of range,
    // where at() would assert. A list that is too short thus ends in a failed expectation and not
    // in a crash.
    return std::dynamic_pointer_cast<VRNKPLPageContainerRepresentationViewModel>(
        viewModel.pageContainerRepresentationViewModels().value(index));
}

// Each entry of the view model wraps the sequence's spread at its index.
void expectMirrors(const VRNKPLPageLayoutManagerViewModel &viewModel,
                   const KPLPageLayoutManager &manager)
{
    const auto spreads = manager.pageContainerRepresentations();
    // A fatal assertion in a helper returns from the helper only; the calling test goes on. The
    // sizes are compared first so that a missing or surplus entry is reported as such.
    ASSERT_EQ(viewModel.pageContainerRepresentationViewModels().size(), spreads.size());
    for (qsizetype i = 0; i < spreads.size(); ++i) {
        const auto entry = entryAt(viewModel, i);
        ASSERT_TRUE(entry) << "entry " << i << " is a view model, never the model object";
        EXPECT_EQ(entry->pageContainerRepresentation(), spreads.at(i)) << "entry " << i;
    }
}

} // namespace

TEST(PageViewModels, TheSpreadListFollowsTheSequenceAtItsIndexes)
{
    FacingPagesDocument paged;
    ASSERT_TRUE(paged.layout);
    // The sequence is built here and not taken from the document, so its start is known: three
    // pages give three spreads, whatever the facing-pages setting does to the document's own
    // layout.
    const auto manager = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
        3, KPLPageFormat::pageFormatWithSize({400, 600}), 0, nullptr, paged.model,
        KPLPageBorderInsets{}, 1, 0);
    const auto viewModel = VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(manager);
    // Class objects are compared by address: the list must name the very class object of its
    // entries, not merely one that looks the same.
    EXPECT_EQ(&VRNKPLPageLayoutManagerViewModel::viewModelItemClass(),
              &VRNKPLPageContainerRepresentationViewModel::staticClass());
    // Complete right after creation, in the sequence's order.
    ASSERT_EQ(viewModel->pageContainerRepresentationViewModels().size(), 3);
    expectMirrors(*viewModel, *manager);
    NoticeRecorder recorder;
    const QString list = QStringLiteral("pageContainerRepresentationViewModels");
    viewModel->addObserver(&recorder, list);

    // Two spreads inserted at 0 and 2: one indexed insertion.
    const auto first = looseSpread(paged.model);
    const auto second = looseSpread(paged.model);
    // The indexes are positions in the finished list. With a, b, c in the sequence, inserting at 0
    // and 2 gives first, a, second, b, c, which is why index 2 is checked for second.
    platform::IndexSet inserted(0);
    inserted.add(2);
    manager->insertPageContainerRepresentations({first, second}, inserted);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Insertion);
    EXPECT_TRUE(recorder.notices.first().indexes == inserted);
    expectMirrors(*viewModel, *manager);
    EXPECT_EQ(entryAt(*viewModel, 2)->pageContainerRepresentation(), second);

    // A spread replaced in the sequence: the same length, a view model of
    // the new spread at its index.
    const qsizetype count = viewModel->pageContainerRepresentationViewModels().size();
    const auto replacement = looseSpread(paged.model);
    // This takes the place of a, so the list is now first, replacement, second, b, c. The recorder
    // hears this change too, hence the clear before the removal is counted.
    manager->replaceObjectAtIndex(1, replacement);
    EXPECT_EQ(viewModel->pageContainerRepresentationViewModels().size(), count);
    expectMirrors(*viewModel, *manager);
    EXPECT_EQ(entryAt(*viewModel, 1)->pageContainerRepresentation(), replacement);

    // Two spreads taken out at once: one indexed removal.
    recorder.notices.clear();
    // For a removal the indexes are positions in the list as it was before. Taking 0 and 3 out of
    // the five drops first and b and leaves replacement, second, c.
    platform::IndexSet removed(0);
    removed.add(3);
    manager->removePageContainerRepresentationsAtIndexes(removed);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Removal);
    EXPECT_TRUE(recorder.notices.first().indexes == removed);
    expectMirrors(*viewModel, *manager);

    // The list's own exchange swaps the view models only: one replacement
    // of both indexes, the sequence unchanged.
    const auto spreadsBefore = manager->pageContainerRepresentations();
    // Both entries are kept before the exchange so that the checks can compare pointers: the same
    // view models must change places, not new ones be made for the same spreads.
    const auto entry0 = entryAt(*viewModel, 0);
    const auto entry2 = entryAt(*viewModel, 2);
    recorder.notices.clear();
    viewModel->mutableArrayOfPageContainerRepresentationViewModels().exchange(0, 2);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Replacement);
    platform::IndexSet both(0);
    both.add(2);
    EXPECT_TRUE(recorder.notices.first().indexes == both);
    EXPECT_EQ(entryAt(*viewModel, 0), entry2);
    EXPECT_EQ(entryAt(*viewModel, 2), entry0);
    // From here on the list and the sequence differ in order, so expectMirrors would fail if it
    // were called after this point.
    EXPECT_EQ(manager->pageContainerRepresentations(), spreadsBefore);
    viewModel->removeObserver(&recorder, list);

    // Asked while the two orders differ: the names have to come out as the sequence gives them,
    // not rearranged with the exchanged view models.
    EXPECT_EQ(viewModel->arrayOfPageContainerNames(), manager->arrayOfPageContainerNames());
}

TEST(PageViewModels, ASpreadsViewModelArrivesATurnLaterAndViewModelsOfOneObjectAreEqual)
{
    FacingPagesDocument paged;
    ASSERT_TRUE(paged.masters);
    const auto viewModel =
        VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(paged.masters);
    ASSERT_FALSE(viewModel->pageContainerRepresentationViewModels().isEmpty());
    const auto entry = entryAt(*viewModel, 0);
    ASSERT_TRUE(entry);
    NoticeRecorder recorder;
    // The observer is in place before the property is first read, so the single notice counted
    // below covers the whole way from null to the finished view model.
    entry->addObserver(&recorder, QStringLiteral("pageContainerViewModel"));
    EXPECT_EQ(entry->pageContainerViewModel(), nullptr);
    EXPECT_EQ(entry->pageContainerViewModel(), nullptr);
    EXPECT_TRUE(entry->isChildViewModelRebuildScheduled(QStringLiteral("pageContainerViewModel")));
    ASSERT_TRUE(testsupport::spinUntil([&] { return entry->pageContainerViewModel() != nullptr; }));
    // The wait above reads the property repeatedly. A count of one shows that those reads did not
    // start further rebuilds or announce the same arrival again.
    EXPECT_EQ(recorder.count(QStringLiteral("pageContainerViewModel")), 1);
    const auto spreadViewModel = entry->pageContainerViewModel();
    EXPECT_EQ(spreadViewModel->pageContainer(),
              entry->pageContainerRepresentation()->pageContainer());
    // Kept while the entry shows the same spread.
    testsupport::spinEventLoop(10);
    // Running the event loop gives any leftover rebuild the chance to happen. The pointer must be
    // the same one afterwards, as observers and the code below hold on to it.
    EXPECT_EQ(entry->pageContainerViewModel(), spreadViewModel);
    EXPECT_EQ(recorder.count(QStringLiteral("pageContainerViewModel")), 1);
    entry->removeObserver(&recorder, QStringLiteral("pageContainerViewModel"));

    // The master table's binding: the label colour of a row, live.
    NoticeRecorder labels;
    // The observer sits on the entry while the write goes to the spread's view model and to
    // another key, colorLabelType. The notice has to pass from the child up the key path, so the
    // child must have arrived first.
    entry->addObserver(&labels, QStringLiteral("pageContainerViewModel.labelColor"));
    ASSERT_TRUE(paged.step([&] {
        spreadViewModel->setValueForKey(QVariant::fromValue<quint64>(2),
                                        QStringLiteral("colorLabelType"));
    }));
    EXPECT_EQ(spreadViewModel->pageContainer()->colorLabelType(), 2u);
    // At least one notice is asked for, not exactly one, so the test does not fix how often a
    // single write may announce the dependent colour.
    EXPECT_GE(labels.count(QStringLiteral("pageContainerViewModel.labelColor")), 1);
    EXPECT_EQ(entry->valueForKeyPath(QStringLiteral("pageContainerViewModel.labelColor")),
              QVariant::fromValue(spreadViewModel->pageContainer()->labelColor()));
    entry->removeObserver(&labels, QStringLiteral("pageContainerViewModel.labelColor"));

    // View models of one spread or page are equal and hash alike; one
    // without a model object equals only itself.
    const auto spread = spreadViewModel->pageContainer();
    EXPECT_TRUE(
        spreadViewModel->isEqual(*VRNKPLPageContainerViewModel::viewModelForPageContainer(spread)));
    EXPECT_EQ(spreadViewModel->hash(),
              VRNKPLPageContainerViewModel::viewModelForPageContainer(spread)->hash());
    const auto page = paged.layout->pageRepresentations().first();
    const auto pageViewModel =
        VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page);
    EXPECT_TRUE(pageViewModel->isEqual(
        *VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page)));
    EXPECT_EQ(pageViewModel->hash(),
              VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page)->hash());
    // Equality also has to cope with a view model of another class: it answers false and does not
    // assume that the other object wraps a page.
    EXPECT_FALSE(pageViewModel->isEqual(*spreadViewModel));
    const auto empty = platform::create<VRNKPLPageRepresentationViewModel>();
    EXPECT_TRUE(empty->isEqual(*empty));
    EXPECT_FALSE(empty->isEqual(*platform::create<VRNKPLPageRepresentationViewModel>()));
    // Without a page there is nothing to hash but the object's own address. That agrees with its
    // equality, since an empty view model equals only itself.
    EXPECT_EQ(empty->hash(), std::hash<const void *>()(empty.get()));
    EXPECT_TRUE(entry->isEqual(
        *VRNKPLPageContainerRepresentationViewModel::viewModelForPageContainerRepresentation(
            entry->pageContainerRepresentation())));

    // A view model without a model object reads nothing and writes nothing.
    paged.document->undoManager()->removeAllActions();
    empty->setValueForKey(QVariant::fromValue<quint64>(3), QStringLiteral("columnCount"));
    EXPECT_FALSE(empty->valueForKey(QStringLiteral("columnCount")).isValid());
    // Setting no master is accepted even where there is no page to change. A true result therefore
    // does not mean that something was written; the undo check below settles that.
    EXPECT_TRUE(empty->setMasterPageContainer(nullptr));
    EXPECT_FALSE(paged.document->undoManager()->canUndo());

    // Spread names: any string of one character or more.
    for (const auto &[value, valid] :
         {std::pair{QVariant(QString()), false}, std::pair{QVariant(), false},
          std::pair{QVariant(7), false}, std::pair{QVariant(QStringLiteral(" ")), true},
          std::pair{QVariant(QStringLiteral("B-Master")), true}})
        EXPECT_EQ(VRNKPLPageContainerViewModel::validateName(value), valid)
            << value.toString().toStdString();

    // A page dialog's bundle holds the very list it was given.
    const QList<platform::ObjectPtr> pages{pageViewModel};
    const auto bundle =
        VRNPageRepresentationsViewModel::viewModelForPageRepresentationViewModels(pages, viewModel);
    EXPECT_EQ(bundle->pageRepresentationViewModels(), pages);
    EXPECT_EQ(bundle->pageLayoutManagerViewModel(), viewModel);
    EXPECT_EQ(&VRNPageRepresentationsViewModel::viewModelItemClass(),
              &VRNKPLPageRepresentationViewModel::staticClass());
}

// Every write through the page, spread and sequence view models of a
// facing-pages document with masters is one undo step; undo gives back the
// very document (its archive), redo the changed one.
TEST(PageViewModels, EveryWriteIsOneUndoStepThatRestoresTheDocumentExactly)
{
    FacingPagesDocument paged;
    ASSERT_TRUE(paged.layout && paged.masters);
    ASSERT_TRUE(paged.layout->doublePages());
    const auto pages = paged.layout->pageRepresentations();
    ASSERT_GE(pages.size(), 3);
    const auto page = pages.at(1);
    const auto master = page->masterPageContainer();
    ASSERT_TRUE(master) << "the pages of a new document stand on a master";
    const auto pageViewModel =
        VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page);
    const auto spreadViewModel = VRNKPLPageContainerViewModel::viewModelForPageContainer(
        paged.layout->pageContainerRepresentations().at(1)->pageContainer());
    const auto managerViewModel =
        VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(paged.layout);

    // One row of the table: value is written to viewModel under key, and what names the row in
    // failure messages. The value has to differ from the current one, or the archives before and
    // after would be equal and the row would fail.
    struct Write
    {
        const char *what;
        std::shared_ptr<VRNViewModel> viewModel;
        QString key;
        QVariant value;
    };
    // Column count and left margin are set relative to the page's present values, so they change
    // whatever the defaults are. The fixed values, such as 9.0 or 11, rely on a new document not
    // having them already.
    const QList<Write> writes{
        {"column count", pageViewModel, QStringLiteral("columnCount"),
         QVariant::fromValue<quint64>(page->columnCount() + 2)},
        {"left margin", pageViewModel, QStringLiteral("leftBorderInset"),
         page->leftBorderInset() + 12.5},
        {"column gap", pageViewModel, QStringLiteral("columnBarWidth"), 9.0},
        {"no master", pageViewModel, QStringLiteral("masterPageContainer"),
         platform::toVariant(std::shared_ptr<KPLPageContainer>())},
        {"spread name", spreadViewModel, QStringLiteral("name"), QStringLiteral("Opening")},
        {"spread label", spreadViewModel, QStringLiteral("colorLabelType"),
         QVariant::fromValue<quint64>(4)},
        {"page numbering", managerViewModel, QStringLiteral("pageIndexOffset"),
         QVariant::fromValue<qint64>(11)},
    };
    const auto undo = paged.document->undoManager();
    // Each row must start from an empty stack. Only then does canUndo turning false after a single
    // undo prove that the write made exactly one entry.
    undo->removeAllActions();
    for (const Write &write : writes) {
        SCOPED_TRACE(write.what);
        // Taken anew for each row. Since a row ends with its write undone, each starts from the
        // same document and does not depend on the rows before it.
        const QByteArray before = paged.archive();
        NoticeRecorder recorder;
        write.viewModel->addObserver(&recorder, write.key);
        ASSERT_TRUE(paged.step([&] { write.viewModel->setValueForKey(write.value, write.key); }));
        EXPECT_GE(recorder.count(write.key), 1) << "observers of the view model hear the write";
        write.viewModel->removeObserver(&recorder, write.key);
        const QVariant written = write.viewModel->valueForKey(write.key);
        EXPECT_TRUE(written == write.value || platform::objectFromVariant(written) ==
                                                  platform::objectFromVariant(write.value))
            << written.toString().toStdString();
        const QByteArray after = paged.archive();
        EXPECT_NE(after, before);
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_FALSE(undo->canUndo()) << "one undo step";
        EXPECT_EQ(paged.archive(), before);
        undo->redo();
        EXPECT_EQ(paged.archive(), after);
        // The redo check left the write applied. It is undone once more to return the document to
        // its starting state, and clearing the manager then leaves nothing for the next row to
        // trip over.
        undo->undo();
        undo->removeAllActions();
    }

    // The null master: the page shows none, one undo step brings the master
    // back, and choosing the master again is one more step.
    ASSERT_TRUE(paged.step([&] { EXPECT_TRUE(pageViewModel->setMasterPageContainer(nullptr)); }));
    EXPECT_EQ(page->masterPageContainer(), nullptr);
    EXPECT_EQ(pageViewModel->masterPageContainer(), nullptr);
    // Two answers count as no master: an invalid variant, or a valid one that holds a null object.
    // Only a variant with a real object in it fails.
    EXPECT_FALSE(pageViewModel->valueForKey(QStringLiteral("masterPageContainer")).isValid() &&
                 platform::objectFromVariant(
                     pageViewModel->valueForKey(QStringLiteral("masterPageContainer"))));
    // The stack now holds two entries, master to none and none to master. The first undo below
    // therefore shows no master, the second shows the original one, and then the stack is empty.
    ASSERT_TRUE(paged.step([&] { EXPECT_TRUE(pageViewModel->setMasterPageContainer(master)); }));
    EXPECT_EQ(page->masterPageContainer(), master);
    undo->undo();
    EXPECT_EQ(page->masterPageContainer(), nullptr);
    undo->undo();
    EXPECT_EQ(page->masterPageContainer(), master);
    EXPECT_FALSE(undo->canUndo());
}

// A page dialog's pages bound through one selection: different masters
// show as multiple values, and giving them all none is one command.
TEST(PageViewModels, ThePagesOfASelectionTakeTheirMasterInOneCommand)
{
    FacingPagesDocument paged;
    ASSERT_TRUE(paged.layout);
    const auto pages = paged.layout->pageRepresentations();
    ASSERT_GE(pages.size(), 3);
    const auto master = pages.at(0)->masterPageContainer();
    ASSERT_TRUE(master);
    // The pages of a new document share the state of having a master, so one page is changed to
    // make the selection differ: page 0 keeps its master while page 2 has none.
    ASSERT_TRUE(paged.step([&] {
        EXPECT_TRUE(VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(pages.at(2))
                        ->setMasterPageContainer(nullptr));
    }));
    // The archive is taken after the preparation and the stack is cleared after it. Undoing the
    // command at the end must lead back to this mixed state, not to the document as first made.
    const QByteArray before = paged.archive();
    paged.document->undoManager()->removeAllActions();

    const auto controller = platform::create<QORArrayController>();
    QList<platform::ObjectPtr> content;
    for (const auto &page : pages)
        content.append(VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
    controller->setContent(content);
    // The range starts at 0 and covers all the content, so with five pages the indexes 0 to 4 are
    // selected.
    controller->setSelectionIndexes(platform::IndexSet(platform::Range(0, pages.size())));
    const QString key = QStringLiteral("selection.masterPageContainer");
    EXPECT_TRUE(qor::isMultipleValues(controller->valueForKeyPath(key)));

    ASSERT_TRUE(paged.step([&] {
        // The controller passes the one value on to the selected view models. The calls all happen
        // inside a single step, which is what lets one undo take them back together.
        EXPECT_TRUE(controller->setSelectionValueForKey(
            platform::toVariant(std::shared_ptr<KPLPageContainer>()),
            QStringLiteral("masterPageContainer")));
    }));
    // The check reads the model's pages and not the view models, so it shows that the value
    // reached the document, including the page that had no master before.
    for (const auto &page : pages)
        EXPECT_EQ(page->masterPageContainer(), nullptr);
    EXPECT_EQ(platform::objectFromVariant(controller->valueForKeyPath(key)), nullptr);
    // A null object alone could hide a marker in the variant. Ruling the marker out shows that the
    // selection now gives one common answer, none.
    EXPECT_FALSE(qor::isSelectionMarker(controller->valueForKeyPath(key)));
    const auto undo = paged.document->undoManager();
    undo->undo();
    EXPECT_FALSE(undo->canUndo()) << "one command for the whole selection";
    EXPECT_EQ(paged.archive(), before);
    // Neither the content nor the selection is set again after the undo, so the controller has to
    // read the pages' present masters and report the mixed state once more.
    EXPECT_TRUE(qor::isMultipleValues(controller->valueForKeyPath(key)));
}
