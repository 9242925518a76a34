// Text attachment style view models: menus show a field style under the
// title its handler gives, or under the style's name when the handler has
// none to give or the style has no handler.

#include "KeyValueNotices.h"
#include "ViewModelDocument.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "ViewModels/VRNKPLTextAttachmentStyleViewModel/VRNKPLTextAttachmentStyleViewModel.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace coretests;

TEST(TextAttachmentStyleViewModel, MenusShowTheHandlersTitleOrTheStylesName)
{
    ViewModelDocument scene;
    ASSERT_TRUE(scene.document);
    const KPLObjectPtr model = scene.document->model();
    const auto date = VRNDateTextGenerator::sharedHandler()->createStyleForDocument(model);
    const auto pageNumber =
        VRNPageNumberTextGenerator::sharedHandler()->createStyleForDocument(model);
    const auto plain = KPLObject::createForDocument<KPLTextAttachmentStyle>(model);
    ASSERT_TRUE(date && pageNumber && plain);
    pageNumber->setName(QStringLiteral("Folio"));
    plain->setName(QStringLiteral("Plain field"));

    struct Case
    {
        KPLGenericStylePtr style;
        QString title;
    };
    const QList<Case> cases = {
        // The date field: a sample date in the style's format, not the
        // format itself (the style's name).
        {date, VRNDateTextGenerator::sharedHandler()->menuTitleForStyle(date)},
        // A handler without a title of its own, and no handler at all.
        {pageNumber, QStringLiteral("Folio")},
        {plain, QStringLiteral("Plain field")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style->name().toStdString());
        const auto viewModel =
            VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextAttachmentStyleViewModel>(
                c.style);
        ASSERT_FALSE(c.title.isEmpty());
        EXPECT_EQ(viewModel->menuTitle(), c.title);
        EXPECT_EQ(viewModel->valueForKey(QStringLiteral("menuTitle")).toString(), c.title);
    }
    EXPECT_NE(
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextAttachmentStyleViewModel>(date)
            ->menuTitle(),
        date->name());

    // Renaming through the view model is one undo step that menus hear of.
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextAttachmentStyleViewModel>(plain);
    NoticeRecorder notices;
    viewModel->addObserver(&notices, QStringLiteral("menuTitle"));
    ASSERT_TRUE(scene.step(
        [&] { viewModel->setValueForKey(QStringLiteral("Renamed"), QStringLiteral("name")); }));
    viewModel->removeObserver(&notices, QStringLiteral("menuTitle"));
    EXPECT_EQ(viewModel->menuTitle(), QStringLiteral("Renamed"));
    EXPECT_GE(notices.count(QStringLiteral("menuTitle")), 1);
    scene.document->undoManager()->undo();
    EXPECT_EQ(plain->name(), QStringLiteral("Plain field"));
}
