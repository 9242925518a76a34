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

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNRemoveHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"

#include "Foundation/TypeIdentifier.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

using namespace commandtests;

namespace {

bool isMasterFrameItem(const KPLRepresentation &item)
{
    const platform::Class *master = KPLPageContainerLayer::masterElementClass();
    return master && item.isKindOf(*master);
}

class DocumentRun
{
public:
    DocumentRun(unsigned seed, bool facing, bool rightFirst) : m_random(seed)
    {
        QVariantMap settings = coretests::defaultDocumentSettings(4);
        settings.insert(KPLDefaultDocDoublePages, facing);
        settings.insert(KPLDefaultDocRightFirstPage, rightFirst);
        m_document = m_scope.makeDocument(settings);
        m_model = m_document->model();
        mediatests::registerMediaContentType(*m_model);
        m_pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager());
        m_groupType =
            m_model->contentTypeRegistry()->contentTypeForTypeIdentifier(KPLGroupContentType);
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
    ~DocumentRun() { m_document->undoManager()->removeAllActions(); }

    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(m_model, m_document);
    }
    int doneCount() const { return m_done; }
    int undoCount() const { return m_document->undoManager()->undoCount(); }
    // The kind of the last command tried (the case of runRandomCommand).
    int lastKind() const { return m_kind; }
    int undoAll()
    {
        int steps = 0;
        for (; m_document->undoManager()->canUndo(); ++steps)
            m_document->undoManager()->undo();
        return steps;
    }
    int redoAll()
    {
        int steps = 0;
        for (; m_document->undoManager()->canRedo(); ++steps)
            m_document->undoManager()->redo();
        return steps;
    }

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
        qint64 expected = 0;
        for (const KPLPageRepresentationPtr &page : m_pages->pageRepresentations())
            if (page->globalPageIndex() != expected++)
                return ::testing::AssertionFailure()
                       << "page " << expected - 1 << " numbered " << page->globalPageIndex();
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
            const auto members = pipe->pipedContentRepresentations();
            for (qsizetype i = 0; i < members.size(); ++i) {
                if (members[i]->contentPipe() != pipe ||
                    members[i]->prevInPipe() != (i > 0 ? members[i - 1] : nullptr) ||
                    members[i]->nextInPipe() != (i + 1 < members.size() ? members[i + 1] : nullptr))
                    return ::testing::AssertionFailure() << "a broken chain";
                if (!inModel.contains(members[i].get()))
                    return ::testing::AssertionFailure() << "a chain reaches out of the document";
            }
        }
        QSet<const KPLShapeRepresentation *> listed;
        std::function<void(const VRNDocumentMediaEntityPtr &)> collect =
            [&](const VRNDocumentMediaEntityPtr &entity) {
                if (const auto frame = entity->shapeRepresentation())
                    listed.insert(frame.get());
                for (const auto &child : entity->childNodes())
                    collect(child);
            };
        for (const auto &entity : m_document->mediaManager()->mediaEntities())
            collect(entity);
        if (listed != pictures)
            return ::testing::AssertionFailure() << "the media list shows " << listed.size()
                                                 << " frames, the pages " << pictures.size();
        return ::testing::AssertionSuccess();
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    // Never (0, 0): a move by nothing is done but leaves no undo step.
    platform::Point offset()
    {
        const double x = pick(60) - 30;
        return {x, pick(2) ? double(1 + pick(30)) : double(-1 - pick(30))};
    }

    template <typename T> bool process(const std::function<bool(T &, platform::Error *)> &prepare)
    {
        return coretests::TestDomainScope::step(m_document, [&](platform::Error *error) {
            return VRNAppKit::createAndProcessCommandOfClass(
                T::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *e) {
                    return prepare(static_cast<T &>(*command), e);
                },
                error);
        });
    }

    KPLPageContainerLayerRepresentationPtr
    layerRepresentationOf(const KPLPageRepresentationPtr &page)
    {
        const auto spread = KPLPageContainer::pageContainerOfObject(*page);
        const auto layers = spread->containerLayerRepresentationsOfDocumentLayers();
        return layers.at(pick(int(layers.size())));
    }
    KPLPageContainerLayerPtr layerOf(const KPLPageRepresentationPtr &page)
    {
        return layerRepresentationOf(page)->pageContainerLayer();
    }
    KPLPageRepresentationPtr anyPage()
    {
        const QList<KPLPageRepresentationPtr> pages = m_pages->pageRepresentations();
        return pages.at(pick(int(pages.size())));
    }

    // The frames standing on the spreads' document layers (in groups too
    // when asked), master frames left out.
    QList<KPLShapeRepresentationPtr> frames(bool nested = false) const
    {
        QList<KPLShapeRepresentationPtr> result;
        std::function<void(const KPLRepresentationPtr &)> add =
            [&](const KPLRepresentationPtr &item) {
                auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
                if (!frame || isMasterFrameItem(*frame))
                    return;
                result.append(frame);
                const auto content = frame->contentRepresentation();
                if (nested && content && content->content())
                    for (const KPLRepresentationPtr &sub : content->content()->subRepresentations())
                        add(sub);
            };
        for (const auto &spread : m_pages->pageContainerRepresentations())
            for (const auto &layer :
                 spread->pageContainer()->containerLayerRepresentationsOfDocumentLayers())
                if (const auto container = layer->pageContainerLayer())
                    for (const KPLRepresentationPtr &item : container->subRepresentations())
                        add(item);
        return result;
    }
    KPLShapeRepresentationPtr anyFrame()
    {
        const QList<KPLShapeRepresentationPtr> all = frames();
        return all.isEmpty() ? nullptr : all.at(pick(int(all.size())));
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
    KPLHelplineShapeRepresentationPtr guide()
    {
        auto line = KPLHelplineShapeRepresentation::helplineShapeWithShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 0})),
            KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, m_model);
        line->translateRelativeBy({0, 10.0 + pick(500)}, KPLTransformMode::Carry);
        return line;
    }
    QList<KPLPageRepresentationPtr> somePages()
    {
        QList<KPLPageRepresentationPtr> chosen;
        for (const auto &page : m_pages->pageRepresentations())
            if (pick(3) == 0)
                chosen.append(page);
        return chosen;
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
        case 2: { // a frame removed
            const auto frame = anyFrame();
            const auto layer =
                frame ? KPLPageContainerLayer::pageContainerLayerOfObject(*frame) : nullptr;
            return layer && process<VRNRemoveSubRepresentationCmd>([&](auto &c, auto *e) {
                       return c.prepareWithDestination(
                           layer, VRNRepresentationContainer(layer).indexOf(frame.get()), true, e);
                   });
        }
        case 3: { // two frames piped
            const auto source = anyFrame();
            const auto destination = anyFrame();
            return source && destination &&
                   process<VRNShapeRepresentationsPipingCmd>([&](auto &c, auto *e) {
                       return c.prepareWithSource(source, destination, e);
                   });
        }
        case 4: { // a chain cut
            const auto at = anyFrame();
            return at && process<VRNShapeRepresentationCutPipeCmd>([&](auto &c, auto *e) {
                       return pick(2) ? c.prepareToCutAfter(at, e)
                                      : c.prepareToCutBefore(at, pick(2), e);
                   });
        }
        case 5: // new pages, re-paired or not
            return process<VRNNewPageCmd>([&](auto &c, auto *e) {
                c.setReformatPages(pick(2));
                return c.prepareWithPageLayoutManager(m_pages, 1 + pick(2),
                                                      pick(int(pageCount) + 1),
                                                      KPLPageFormat::defaultFormat(), nullptr, e);
            });
        case 6:
            return process<VRNDeletePageCmd>([&](auto &c, auto *e) {
                return c.prepareWithPageLayoutManager(m_pages, somePages(), e);
            });
        case 7:
        case 8:
            return process<VRNMovePageCmd>([&](auto &c, auto *e) {
                return c.prepareWithPageLayoutManager(m_pages, pick(2) ? somePages() : QList{page},
                                                      pick(int(pageCount) + 1), e);
            });
        case 9: { // stacking of some frames of a layer
            const auto layer = layerOf(page);
            QList<KPLRepresentationPtr> chosen;
            for (const KPLRepresentationPtr &item : layer->subRepresentations())
                if (!isMasterFrameItem(*item) && pick(2))
                    chosen.append(item);
            const platform::Class *classes[] = {
                &VRNSendBackwardCmd::staticClass(), &VRNSendToBackCmd::staticClass(),
                &VRNBringForwardCmd::staticClass(), &VRNBringToFrontCmd::staticClass()};
            const platform::Class &cls = *classes[pick(4)];
            return coretests::TestDomainScope::step(m_document, [&](platform::Error *error) {
                return VRNAppKit::createAndProcessCommandOfClass(
                    cls,
                    [&](const VRNCommandPtr &command, platform::Error *e) {
                        return static_cast<VRNStackingOrderCmd &>(*command)
                            .prepareWithSubRepresentations(chosen, e);
                    },
                    error);
            });
        }
        case 10: { // frames of a layer grouped, or a group taken apart
            const auto representation = layerRepresentationOf(page);
            QList<KPLShapeRepresentationPtr> chosen;
            KPLShapeRepresentationPtr group;
            for (const KPLRepresentationPtr &item :
                 representation->pageContainerLayer()->subRepresentations()) {
                auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
                if (!frame || isMasterFrameItem(*frame))
                    continue;
                if (frame->contentType() == m_groupType)
                    group = frame;
                else if (pick(2))
                    chosen.append(frame);
            }
            namespace Undoables = KPLContentRepresentationControllerUndoables;
            const auto undo = m_document->undoManager();
            if (group && pick(2))
                return coretests::TestDomainScope::step(m_document, [&](platform::Error *) {
                    Undoables::ungroupRepresentation(*undo, m_document.get(), representation,
                                                     group);
                    return true;
                });
            return chosen.size() > 1 &&
                   coretests::TestDomainScope::step(m_document, [&](platform::Error *) {
                       return bool(Undoables::groupSubRepresentations(
                           *undo, m_document.get(), representation, chosen, m_groupType,
                           KPLShapeRepresentation::staticClass(), 0, m_model));
                   });
        }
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
        case 14: { // a guide added or removed
            const auto spread = KPLPageContainer::pageContainerOfObject(*page);
            const auto guides = spread->helplineShapeRepresentations();
            if (!guides.isEmpty() && pick(2))
                return process<VRNRemoveHelplineShapeRepresentationCmd>([&](auto &c, auto *e) {
                    return c.prepareWithPageContainer(spread, guides.at(pick(int(guides.size()))),
                                                      e);
                });
            const auto line = guide();
            return process<VRNAddHelplineShapeRepresentationCmd>(
                [&](auto &c, auto *e) { return c.prepareWithPageContainer(spread, line, e); });
        }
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
            default: {
                const QList<KPLPageRepresentationPtr> chosen = pick(2) ? somePages() : QList{page};
                const auto master =
                    pick(4) ? all.at(pick(int(all.size())))->pageContainer() : nullptr;
                return !chosen.isEmpty() &&
                       process<VRNSetMasterPageContainerCmd>([&](auto &c, auto *e) {
                           return c.prepareWithPageLayoutManager(m_pages, chosen, master, e);
                       });
            }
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

    coretests::TestDomainScope m_scope;
    std::mt19937 m_random;
    std::shared_ptr<KPLContentType> m_stringType = coretests::testStringType();
    std::shared_ptr<KPLContentType> m_groupType;
    VRNDocumentPtr m_document;
    std::shared_ptr<KPLDoc> m_model;
    KPLPageLayoutManagerPtr m_pages;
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
    std::vector<unsigned> seeds{1, 2, 3, 4, 17, 42, 2026, 7, 10395, 10773};
    const int more = qEnvironmentVariableIntValue("SORVINA_RANDOM_DOCUMENT_SEEDS");
    bool firstGiven = false;
    const int first =
        qEnvironmentVariableIntValue("SORVINA_RANDOM_DOCUMENT_FIRST_SEED", &firstGiven);
    for (int extra = 0; extra < more; ++extra)
        seeds.push_back(unsigned(firstGiven ? first : 10000) + unsigned(extra));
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
