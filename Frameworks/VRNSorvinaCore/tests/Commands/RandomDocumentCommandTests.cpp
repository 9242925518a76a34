// Random commands as users give them, on the pages of a document in one of
// the four page layouts: frames with texts in chains and placed media on
// page layers above their master frames, guides, pages inserted, moved and
// deleted with and without re-pairing, page layouts switched, master
// spreads made, given to pages and deleted, stacking, grouping, new
// outlines followed by point edits, and document layers added, moved and
// deleted.

#include "CommandFixture.h"
#include "ContentFixtures.h"
#include "MediaFixtures.h"
#include "RandomPageRun.h"

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/TypeIdentifier.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

using namespace commandtests;

namespace {

QVariantMap documentSettings(bool facing, bool rightFirst)
{
    QVariantMap settings = coretests::defaultDocumentSettings(4);
    settings.insert(KPLDefaultDocDoublePages, facing);
    settings.insert(KPLDefaultDocRightFirstPage, rightFirst);
    return settings;
}

class DocumentRun : public RandomPageRun
{
public:
    DocumentRun(unsigned seed, bool facing, bool rightFirst)
        : RandomPageRun(seed, documentSettings(facing, rightFirst))
    {
        // Two texts on every page, the first ones of pages 0 and 2 one chain;
        // a picture on page 1; a guide on every spread.
        const QList<KPLPageRepresentationPtr> pages = m_pages->pageRepresentations();
        for (const auto &page : pages)
            for (int i = 0; i < 2; ++i)
                layerOf(page)->addSubRepresentation(textFrameOn(page));
        layerOf(pages.at(1))->addSubRepresentation(pictureOn(pages.at(1)));
        const QList<KPLShapeRepresentationPtr> all = frames();
        all.at(0)->contentRepresentation()->pipeTo(all.at(4)->contentRepresentation(), nullptr,
                                                   nullptr, nullptr, nullptr);
        for (const auto &spread : m_pages->pageContainerRepresentations())
            spread->pageContainer()->addHelplineShapeRepresentation(guide());
        m_document->undoManager()->removeAllActions();
    }
    int doneCount() const { return m_done; }
    // The kind of the last command tried (the case of runRandomCommand).
    int lastKind() const { return m_kind; }
    // One random command; true when it was carried out (one undo step).
    bool step()
    {
        const bool done = runRandomCommand();
        m_done += done ? 1 : 0;
        return done;
    }

    // Pages numbered in order, every text in one whole chain of frames in
    // the document, every placed picture in the media list and nothing else.
    ::testing::AssertionResult consistent() const
    {
        if (auto numbered = pagesNumberedInOrder(); !numbered)
            return numbered;
        // Everything on the spreads belongs to the document: what does not
        // sends its changes where the document's windows do not hear them.
        QString stray;
        for (const auto &spread : m_pages->pageContainerRepresentations())
            spread->pageContainer()->enumerateObjectsInSubtree(
                [&](const platform::ObjectPtr &value, bool &, bool &stop) {
                    const auto *object = platform::cachedCast<KPLObject>(value.get());
                    if (object && object->classLayer() == KPLObjectModelClassLayer &&
                        object->baseDocumentOfModel() != m_document) {
                        stray = QString::fromUtf8(typeid(*object).name());
                        stop = true;
                    }
                });
        if (!stray.isEmpty())
            return ::testing::AssertionFailure()
                   << "a " << stray.toStdString() << " on a spread is out of the document";
        const QList<KPLShapeRepresentationPtr> all = frames(true);
        QSet<const KPLContentRepresentation *> inModel;
        QSet<const KPLShapeRepresentation *> pictures;
        for (const auto &frame : all)
            if (const auto content = frame->contentRepresentation()) {
                inModel.insert(content.get());
                if (!content->isPipeable() && content->content() &&
                    content->content()->subRepresentationCount() == 0)
                    pictures.insert(frame.get());
            }
        for (const auto &frame : all) {
            const auto content = frame->contentRepresentation();
            if (!content || !content->isPipeable())
                continue;
            const auto pipe = content->contentPipe();
            if (!pipe)
                return ::testing::AssertionFailure() << "a text frame without pipe";
            if (auto whole = chainIsWhole(*pipe); !whole)
                return whole;
            for (const auto &member : pipe->pipedContentRepresentations())
                if (!inModel.contains(member.get()))
                    return ::testing::AssertionFailure() << "a chain reaches out of the document";
        }
        const QList<const KPLShapeRepresentation *> inList = framesInMediaList();
        const QSet<const KPLShapeRepresentation *> listed(inList.begin(), inList.end());
        if (listed != pictures)
            return ::testing::AssertionFailure() << "the media list shows " << listed.size()
                                                 << " frames, the pages " << pictures.size();
        return ::testing::AssertionSuccess();
    }

private:
    // Never (0, 0): a move by nothing is done but leaves no undo step.
    platform::Point offset()
    {
        const double x = pick(60) - 30;
        return {x, pick(2) ? double(1 + pick(30)) : double(-1 - pick(30))};
    }

    KPLShapeRepresentationPtr frameOn(const KPLPageRepresentationPtr &page,
                                      const KPLContentPtr &content)
    {
        const platform::Rect bounds = page->transformedBounds();
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({-20, -20, 40, 40}, nullptr, nullptr);
        frame->translateTo({bounds.midX() + pick(100) - 50, bounds.midY() + pick(100) - 50},
                           KPLTransformMode::Carry);
        frame->setName(QStringLiteral("frame %1").arg(m_names++));
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        return frame;
    }
    KPLShapeRepresentationPtr textFrameOn(const KPLPageRepresentationPtr &page)
    {
        return frameOn(page, KPLContent::contentOfContentType(
                                 m_stringType,
                                 pick(3) ? QStringLiteral("text %1").arg(pick(9)) : QString(),
                                 platform::TypePlainText, {}));
    }
    KPLShapeRepresentationPtr pictureOn(const KPLPageRepresentationPtr &page)
    {
        return frameOn(page, mediatests::mediaContent(VRNMediaProxy::proxyWithData(
                                 testsupport::pngOfColor(8, 8, QColor(40 * pick(6), 90, 30)),
                                 QStringLiteral("picture %1.png").arg(m_names), platform::TypePNG,
                                 {}, nullptr)));
    }
    bool runRandomCommand()
    {
        const KPLPageRepresentationPtr page = anyPage();
        const qint64 pageCount = m_pages->countOfPageRepresentations();
        m_kind = pick(19);
        switch (m_kind) {
        case 0:
        case 1: { // a text or a picture placed on a page, at the back or the front
            const auto layer = layerOf(page);
            const auto frame = pick(3) ? textFrameOn(page) : pictureOn(page);
            return process<VRNAddSubRepresentationCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(layer, frame, pick(2) ? -1 : 0, e);
            });
        }
        case 2: // a frame removed
            return removeFrame(anyFrame());
        case 3: { // two frames piped
            const auto source = anyFrame();
            const auto destination = anyFrame();
            return pipeFrames(source, destination);
        }
        case 4: // a chain cut
            return cutChainAt(anyFrame());
        case 5: // new pages, re-paired or not
            return addPages(pageCount);
        case 6:
            return deleteSomePages();
        case 7:
        case 8:
            return movePages(page, pageCount);
        case 9: // stacking of some frames of a layer
            return restackSomeFramesOn(page);
        case 10: // frames of a layer grouped, or a group taken apart
            return groupOrUngroupOn(page);
        case 11: { // a new outline
            const auto frame = anyFrame();
            return frame && process<VRNSetShapeCmd>([&](auto &c, auto *e) {
                       const double w = 20 + pick(40);
                       return c.prepareWithShape(
                           KPLVectorShape::shapeWithBezierPath(
                               pick(2) ? platform::BezierPath::withOvalInRect({-w, -20, 2 * w, 40})
                                       : platform::BezierPath::withRect({-w, -20, 2 * w, 40})),
                           {frame}, e);
                   });
        }
        case 12: { // a point of an outline moved
            const auto frame = anyFrame();
            const auto path = frame ? frame->shape() : nullptr;
            return path && path->elementCount() > 0 &&
                   process<VRNModifyVectorPathPointsCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPath(path, pick(int(path->elementCount())), 0,
                                                      offset(), e);
                   });
        }
        case 13: { // a frame moved
            const auto frame = anyFrame();
            return frame && process<VRNMoveRelativeCmd>([&](auto &c, auto *e) {
                       return c.prepareWithItems({frame}, offset(), KPLTransformMode::Carry, e);
                   });
        }
        case 14: // a guide added or removed
            return addOrRemoveGuideOn(page);
        case 15: { // the page layout switched
            const bool facing = pick(2);
            const bool rightFirst = pick(2);
            return process<VRNSetPageLayoutCmd>([&](auto &c, auto *e) {
                return c.prepareWithDocumentModel(m_model, facing, rightFirst, e);
            });
        }
        case 16: { // a master spread made or deleted, or given to some pages
            const auto masters =
                std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->masterPageManager());
            const QList<KPLPageContainerRepresentationPtr> all =
                masters->pageContainerRepresentations();
            switch (pick(3)) {
            case 0:
                return process<VRNNewMasterSpreadCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, 1 + pick(2),
                                                      KPLPageFormat::defaultFormat(),
                                                      pick(int(all.size()) + 1), e);
                });
            case 1: {
                QList<KPLPageContainerRepresentationPtr> chosen;
                for (const auto &spread : all)
                    if (pick(2))
                        chosen.append(spread);
                return !chosen.isEmpty() &&
                       process<VRNDeleteMasterSpreadCmd>([&](auto &c, auto *e) {
                           return c.prepareWithDocumentModel(m_model, chosen, e);
                       });
            }
            default:
                return setMasterOfPages(page, all);
            }
        }
        default: { // document layers added, moved or deleted
            const QList<KPLDocumentLayerPtr> all =
                m_model->documentLayerManager()->documentLayers();
            QList<KPLDocumentLayerPtr> chosen;
            for (const KPLDocumentLayerPtr &layer : all)
                if (pick(2))
                    chosen.append(layer);
            switch (pick(3)) {
            case 0:
                return process<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, QStringLiteral("Layer"), e);
                });
            case 1:
                return process<VRNDeleteDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, e);
                });
            default:
                return process<VRNMoveDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, pick(int(all.size()) + 1),
                                                      e);
                });
            }
        }
        }
    }

    std::shared_ptr<KPLContentType> m_stringType = coretests::testStringType();
    int m_names = 0;
    int m_done = 0;
    int m_kind = -1;
};

} // namespace

TEST(RandomDocumentCommands, EveryStepKeepsTheDocumentWholeAndUndoingAllRestoresIt)
{
    // Seeds in the four page layouts; SORVINA_RANDOM_DOCUMENT_SEEDS=N adds N
    // more (the long runs), from 10000 or from
    // SORVINA_RANDOM_DOCUMENT_FIRST_SEED, so a long run goes in chunks.
    const std::vector<unsigned> seeds =
        randomSeeds({1, 2, 3, 4, 17, 42, 2026, 7, 10395, 10773}, "SORVINA_RANDOM_DOCUMENT_SEEDS",
                    "SORVINA_RANDOM_DOCUMENT_FIRST_SEED", 10000);
    for (const unsigned seed : seeds) {
        DocumentRun run(seed, seed % 2 == 1, seed / 2 % 2 == 1);
        ASSERT_TRUE(run.consistent()) << "seed " << seed;
        const QByteArray start = run.archive();
        for (int i = 0; i < 200; ++i) {
            const int steps = run.undoCount();
            const bool done = run.step();
            ASSERT_TRUE(run.consistent())
                << "seed " << seed << " step " << i << " kind " << run.lastKind();
            // A command carried out is one undo step; one refused leaves none.
            ASSERT_EQ(run.undoCount(), steps + (done ? 1 : 0))
                << "seed " << seed << " step " << i << " kind " << run.lastKind();
        }
        EXPECT_GT(run.doneCount(), 100) << "seed " << seed;
        const QByteArray end = run.archive();
        const int undone = run.undoAll();
        EXPECT_EQ(undone, run.doneCount()) << "seed " << seed;
        EXPECT_TRUE(run.archive() == start) << "seed " << seed;
        EXPECT_TRUE(run.consistent()) << "seed " << seed;
        EXPECT_EQ(run.redoAll(), undone) << "seed " << seed;
        EXPECT_TRUE(run.archive() == end) << "seed " << seed;
        if (::testing::Test::HasFailure())
            return;
    }
}
