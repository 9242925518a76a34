#pragma once

// What the random runs of commands on the pages of a document share: the
// document and its undo, the random picks of pages, layers and frames, the
// commands both kinds of run give, and the checks of the document's
// structure.

#include "DocumentTestSupport.h"

#include "Commands/ApplicationCommands.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include <gtest/gtest.h>

#include <QList>
#include <QVariantMap>

#include <functional>
#include <random>
#include <vector>

namespace commandtests {

// The seeds of a random run: the ones given, and with the environment
// variable moreVariable set to N, N more from firstSeed, or from the value
// of firstVariable when that is set (so that a long run goes in chunks).
std::vector<unsigned> randomSeeds(std::vector<unsigned> seeds, const char *moreVariable,
                                  const char *firstVariable, unsigned firstSeed);

// Whether the item is a frame of a master page shown on a page.
bool isMasterFrameItem(const KPLRepresentation &item);

class RandomPageRun
{
public:
    RandomPageRun(unsigned seed, const QVariantMap &settings);
    ~RandomPageRun();
    RandomPageRun(const RandomPageRun &) = delete;
    RandomPageRun &operator=(const RandomPageRun &) = delete;

    // The archive of the whole document.
    QByteArray archive() const;
    int undoCount() const;
    // One step undone or redone; false when there is none.
    bool undo();
    bool redo();
    // Every step undone or redone; answers how many.
    int undoAll();
    int redoAll();

protected:
    // The pages numbered 0, 1, 2 and on in their order.
    ::testing::AssertionResult pagesNumberedInOrder() const;
    // Every member of the pipe in it, each one's neighbours its neighbours
    // in the pipe's list.
    static ::testing::AssertionResult chainIsWhole(const KPLContentPipe &pipe);
    // The frames the document's media list shows, once for each entry.
    QList<const KPLShapeRepresentation *> framesInMediaList() const;

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    // A command of class T prepared by prepare and carried out as one undo
    // step; false when it was refused.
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
    layerRepresentationOf(const KPLPageRepresentationPtr &page);
    KPLPageContainerLayerPtr layerOf(const KPLPageRepresentationPtr &page);
    KPLPageRepresentationPtr anyPage();
    QList<KPLPageRepresentationPtr> somePages();
    // The frames on the spreads' layers (in groups too when asked), master
    // frames left out.
    QList<KPLShapeRepresentationPtr> frames(bool nested = false) const;
    KPLShapeRepresentationPtr anyFrame(bool nested = false);
    KPLHelplineShapeRepresentationPtr guide();

    // The commands both kinds of run give; each true when carried out.
    bool pipeFrames(const KPLShapeRepresentationPtr &source,
                    const KPLShapeRepresentationPtr &destination);
    // After the frame, or before it keeping or moving the text.
    bool cutChainAt(const KPLShapeRepresentationPtr &frame);
    // One or two, re-paired or not.
    bool addPages(qint64 pageCount);
    // Some pages or the page, to anywhere.
    bool movePages(const KPLPageRepresentationPtr &page, qint64 pageCount);
    bool deleteSomePages();
    // The frame off its layer, in a chain or not.
    bool removeFrame(const KPLShapeRepresentationPtr &frame);
    // Some frames of a layer of the page sent backward or to the back, or
    // brought forward or to the front.
    bool restackSomeFramesOn(const KPLPageRepresentationPtr &page);
    // Some frames of a layer of the page grouped, or a group there taken
    // apart.
    bool groupOrUngroupOn(const KPLPageRepresentationPtr &page);
    // A master spread of masters, or none, given to some pages or the page.
    bool setMasterOfPages(const KPLPageRepresentationPtr &page,
                          const QList<KPLPageContainerRepresentationPtr> &masters);
    bool addOrRemoveGuideOn(const KPLPageRepresentationPtr &page);

    coretests::TestDomainScope m_scope;
    std::mt19937 m_random;
    VRNDocumentPtr m_document;
    std::shared_ptr<KPLDoc> m_model;
    KPLPageLayoutManagerPtr m_pages;
    std::shared_ptr<KPLContentType> m_groupType;
};

} // namespace commandtests
