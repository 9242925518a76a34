// Colour view models: gradations get their own view model, stops are
// mirrored and added or removed in one undo step each, swatches show what
// the colour is, and colour lists filter by kind of colour.

#include "DocumentTestSupport.h"
#include "KeyValueNotices.h"
#include "ViewModelDocument.h"

#include "DocumentModel/KPLColor/KPLColorImages.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGradationColorDrawingStyleViewModel/VRNKPLGradationColorDrawingStyleViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Error.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Components run from 0 to 1 and alpha defaults to opaque, so rgb(1, 0, 0) is plain red, while
// rgb(1, 0, 0, 0) is what the colour-space image test expects to be shown as transparent.
KPLColorPtr rgb(double r, double g, double b, double a = 1)
{
    return KPLColor::createColorWithNSColor(platform::Color::deviceRGB(r, g, b, a), nullptr);
}

struct ColorDocument : ViewModelDocument
{
    // Each call makes a fresh gradation for the scene's document model, so two calls give two
    // independent owners of stops. Tests that want one in the colour manager's list pass it to
    // addStyle themselves.
    std::shared_ptr<KPLGradationColor> gradation()
    {
        return KPLObject::createForDocument<KPLGradationColor>(document->model());
    }
};

} // namespace

TEST(ColorViewModel, AGradationGetsAViewModelOfItsOwn)
{
    ColorDocument scene;
    ASSERT_TRUE(scene.document);
    const auto gradation = scene.gradation();
    const auto red = rgb(1, 0, 0);
    // The same gradation goes through both factories, by colour and by style. A pointer cast
    // yields null for the wrong type, so each check fails if a factory falls back to the general
    // colour view model.
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(
        VRNKPLColorViewModel::viewModelForColor(gradation)));
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(
        VRNKPLColorViewModel::viewModelForStyle(gradation)));
    const auto plain = VRNKPLColorViewModel::viewModelForColor(red);
    // Compares the class objects by address instead of casting, because a cast to a base type
    // would also accept a subclass. This way the check is for exactly the general class.
    EXPECT_EQ(&plain->objectClass(), &VRNKPLColorViewModel::staticClass());
    EXPECT_TRUE(plain->isStandardColor());
    EXPECT_FALSE(plain->isGradationColor());

    // The colour manager's list shows the gradation as a gradation.
    const auto manager = scene.document->model()->colorManager();
    manager->addStyle(gradation);
    const auto managerViewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            manager);
    const auto gradations = managerViewModel->colorViewModelsOfListType(VRNColorListGradations);
    // Exactly one is expected, so a new document must bring no gradation of its own. The assertion
    // also protects the calls of first() below, which need a list that is not empty.
    ASSERT_EQ(gradations.size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(gradations.first()));
    EXPECT_EQ(gradations.first()->style(), gradation);
}

TEST(ColorViewModel, ListTypesFilterByKindOfColour)
{
    ColorDocument scene;
    const auto manager = scene.document->model()->colorManager();
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    // One spot colour and one gradation go in before the view model is asked for its lists, so
    // neither of the filters tried below can come back empty for want of a matching colour.
    manager->addStyle(KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr));
    manager->addStyle(scene.gradation());
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            manager);
    // A list type that keeps everything has no predicate at all, and the empty result tests as
    // false. The size comparison that follows shows that a missing predicate means no filtering.
    EXPECT_FALSE(VRNKPLColorManagerViewModel::filterPredicateForListType(VRNColorListAllColors));
    EXPECT_EQ(viewModel->colorViewModelsOfListType(VRNColorListAllColors).size(),
              viewModel->styleViewModels().size());
    struct Case
    {
        // List types are flags and can be joined with |, so one value may ask for several kinds at
        // once. The predicate beside it must then accept a colour of either kind.
        unsigned listType;
        std::function<bool(const VRNKPLColorViewModel &)> kind;
    };
    const QList<Case> cases = {
        {VRNColorListSpotColors, [](const VRNKPLColorViewModel &c) { return c.isSpotColor(); }},
        {VRNColorListPlainColors | VRNColorListGradations,
         [](const VRNKPLColorViewModel &c) { return c.isStandardColor() || c.isGradationColor(); }},
    };
    for (const Case &c : cases) {
        const auto kept = viewModel->colorViewModelsOfListType(c.listType);
        EXPECT_FALSE(kept.isEmpty()) << c.listType;
        // The expected number is counted afresh from the unfiltered list. Comparing sizes finds a
        // colour that the filter left out, and the loop over the kept colours finds one that it
        // let in wrongly.
        int expected = 0;
        // The cast is unchecked, so it relies on the colour manager's list holding nothing but
        // colour view models.
        for (const platform::ObjectPtr &item : viewModel->styleViewModels())
            expected += c.kind(static_cast<const VRNKPLColorViewModel &>(*item)) ? 1 : 0;
        EXPECT_EQ(kept.size(), expected) << c.listType;
        for (const auto &color : kept)
            EXPECT_TRUE(c.kind(*color)) << c.listType;
    }
}

TEST(ColorViewModel, SwatchesShowTheColourAndMarkTheTransparentOne)
{
    const auto red = VRNKPLColorViewModel::viewModelForColor(rgb(1, 0, 0));
    const auto clear = VRNKPLColorViewModel::viewModelForColor(rgb(0, 0, 0, 0));
    const QImage redSwatch = red->colorImageWithSize({16, 16});
    const QImage clearSwatch = clear->colorImageWithSize({16, 16});
    // The size must be settled first, since the pixel checks below use coordinates up to 15, which
    // exist only if the image really is 16 by 16.
    ASSERT_EQ(redSwatch.size(), QSize(16, 16));
    EXPECT_EQ(red->colorImage().size(), QSize(32, 32));
    EXPECT_EQ(red->menuImage().size(), QSize(8, 8));
    // A black frame around both.
    for (const QImage &swatch : {redSwatch, clearSwatch})
        for (const QPoint &edge : {QPoint(0, 8), QPoint(15, 8), QPoint(8, 0), QPoint(8, 15)})
            EXPECT_EQ(swatch.pixel(edge), qRgba(0, 0, 0, 255)) << edge.x() << "," << edge.y();
    // Red inside, with no cross; the transparent colour is clear with a
    // black cross.
    EXPECT_EQ(redSwatch.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(redSwatch.pixel(8, 4), qRgba(255, 0, 0, 255));
    // The point (8, 4) lies inside the frame and off both diagonals: 8 differs from 4, and 8 + 4
    // is 12, not 15. The cross therefore leaves it clear.
    EXPECT_EQ(qAlpha(clearSwatch.pixel(8, 4)), 0);
    // In a 16 by 16 square the diagonals are x = y and x + y = 15. The point (5, 5) is on the
    // first and (5, 10) on the second, so the two checks together prove both strokes of the cross.
    EXPECT_EQ(clearSwatch.pixel(5, 5), qRgba(0, 0, 0, 255));
    EXPECT_EQ(clearSwatch.pixel(5, 10), qRgba(0, 0, 0, 255));
    // The no-colour entry: a frame only.
    const QImage none = VRNKPLColorManagerViewModel::menuImageForNoSelection();
    EXPECT_EQ(none.pixel(0, 0), qRgba(0, 0, 0, 255));
    // The point (4, 4) lies on the diagonal from the top left corner, where a cross would run. A
    // clear pixel here tells this entry from the swatch of the transparent colour.
    EXPECT_EQ(qAlpha(none.pixel(4, 4)), 0);
}

// The list's colour-space image tells the kind of colour first (transparent,
// registration, spot), else its model; a gradation shows the model of its
// drawing space and follows its stops.
TEST(ColorViewModel, TheColourSpaceImageTellsTheKindAndModel)
{
    ColorDocument scene;
    const auto manager = scene.document->model()->colorManager();
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    const QImage grey = KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelGray);
    const QImage rgbImage = KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelRGB);
    const QImage cmyk = KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelCMYK);
    // Three images that differ, none for other models.
    const QList<QImage> kinds = {grey,
                                 rgbImage,
                                 cmyk,
                                 KPLColorImages::transparentColorImage(),
                                 KPLColorImages::registrationColorImage(),
                                 KPLColorImages::spotColorImage()};
    // Compares each pair once, as j stays below i: six images make 15 pairs. The table further
    // down depends on this, because it could not notice a wrong image if two kinds shared the same
    // one.
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        EXPECT_FALSE(kinds.at(i).isNull()) << i;
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_NE(kinds.at(i), kinds.at(j)) << i << " " << j;
    }
    EXPECT_TRUE(KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelLab).isNull());
    EXPECT_TRUE(KPLColorImages::imageForColorSpaceModel(KPLColorSpaceModelUnknown).isNull());

    const auto gradation = scene.gradation(); // CMYK white to CMYK black
    struct Case
    {
        // Names the case in failure messages, since the images themselves would say little there.
        const char *what;
        KPLColorPtr color;
        QImage image;
    };
    // Two rows set kind against model. The transparent colour is the red of the RGB row with alpha
    // 0, and the spot colour's space is built from a CMYK colour, yet both expect the image of
    // their kind. The gradation starts with CMYK stops and so expects the CMYK image.
    const QList<Case> cases = {
        {"grey", KPLColor::createColorWithNSColor(platform::Color::deviceGray(0.5), nullptr), grey},
        {"RGB", rgb(1, 0, 0), rgbImage},
        {"CMYK", KPLColor::createColorWithNSColor(platform::Color::deviceCMYK(0, 1, 1, 0), nullptr),
         cmyk},
        {"transparent", rgb(1, 0, 0, 0), KPLColorImages::transparentColorImage()},
        {"spot", KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr),
         KPLColorImages::spotColorImage()},
        {"registration", KPLRegistrationColor::registrationColorForColorManager(manager.get()),
         KPLColorImages::registrationColorImage()},
        {"gradation", gradation, cmyk},
    };
    for (const Case &c : cases) {
        // Stops at a missing colour before it is handed to the view model factory. The label tells
        // which row failed.
        ASSERT_TRUE(c.color) << c.what;
        EXPECT_EQ(VRNKPLColorViewModel::viewModelForColor(c.color)->colorSpaceModelImage(), c.image)
            << c.what;
        // Reads the image by its string key as well as by its getter. The observer below registers
        // under that same key, so the name has to resolve to the same value.
        EXPECT_EQ(VRNKPLColorViewModel::viewModelForColor(c.color)
                      ->valueForKey(QStringLiteral("colorSpaceModelImage"))
                      .value<QImage>(),
                  c.image)
            << c.what;
    }

    // Both stops in RGB: the gradation draws, and shows, RGB; the view model
    // announces the new image.
    const auto viewModel = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(
        VRNKPLColorViewModel::viewModelForColor(gradation));
    ASSERT_TRUE(viewModel);
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("colorSpaceModelImage"));
    // Stop 0 becomes RGB black and stop 1 RGB blue, as the blue part is the stop's index, and each
    // is written in a step of its own. The image is compared only after both, when no CMYK stop is
    // left.
    for (qsizetype stop = 0; stop < 2; ++stop)
        ASSERT_TRUE(scene.step([&] {
            viewModel->colorRepresentationViewModelAt(stop)->setValueForKey(
                platform::toVariant(rgb(0, 0, double(stop))), QStringLiteral("color"));
        }));
    // A lower bound is enough: what matters is that the change is heard, not how many notices the
    // two steps give.
    EXPECT_GE(recorder.count(QStringLiteral("colorSpaceModelImage")), 1);
    EXPECT_EQ(viewModel->colorSpaceModelImage(), rgbImage);
    // The recorder is a local registered by address, and it is destroyed before the view model,
    // which was declared earlier. It has to be taken off first, or the view model would keep a
    // pointer to a dead observer.
    viewModel->removeObserver(&recorder, QStringLiteral("colorSpaceModelImage"));
}

// The colour pop-up of a document's colours: the no-colour entry first, then
// every colour with its view model and a swatch of the asked size whose
// pixels show the colour: plain colours, a spot colour (its look), the
// registration colour (black) and the transparent colour (clear, crossed).
TEST(ColorViewModel, ThePopUpMenuShowsASwatchOfEveryColour)
{
    ColorDocument scene;
    ASSERT_TRUE(scene.document);
    const auto manager = scene.document->model()->colorManager();
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    manager->addStyle(KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr));
    const auto blue = rgb(0, 0.5, 1);
    manager->addStyle(blue);
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            manager);
    const qsizetype colors = viewModel->styleViewModels().size();
    // The second argument asks for the no-colour entry. With true the menu has one item more than
    // there are colours; with false, as for the spot colours below, it holds the colours alone.
    const auto menu = viewModel->colorMenuWithColorsOfListType(VRNColorListAllColors, true,
                                                               platform::Size(16, 16));
    ASSERT_EQ(menu->numberOfItems(), colors + 1);
    // Takes the picture from the item's QAction, the way a Qt menu gets it, so the test covers the
    // icon and not just the view model's image. Converting to ARGB32 lets the pixels be read from
    // one known format, whatever the pixmap delivers.
    const auto swatchOf = [&](int index) {
        return menu->itemAtIndex(index)
            ->qAction()
            ->icon()
            .pixmap(QSize(16, 16))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    const auto none = menu->itemAtIndex(0);
    EXPECT_EQ(none->title(), VRNKPLColorManagerViewModel::menuTitleForNoSelection());
    // The missing represented object is what tells this entry from the others, each of which must
    // carry its colour's view model.
    EXPECT_FALSE(none->representedObject().isValid());
    EXPECT_TRUE(none->action().isEmpty());
    EXPECT_EQ(swatchOf(0).pixel(0, 8), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(swatchOf(0).pixel(8, 4)), 0);

    // What the middle of each kind of colour's swatch must look like.
    struct Look
    {
        const char *kind;
        // Picks the colours that a row applies to; the function after it then judges a single
        // pixel of their swatch.
        std::function<bool(const VRNKPLColorViewModel &)> is;
        std::function<bool(QRgb)> looks;
    };
    // Blue is picked by object identity, not by value, so no other colour can stand in for it. Its
    // green part of 0.5 comes to 127.5 out of 255, which may be rounded either way, hence the two
    // accepted pixel values.
    const QList<Look> looks{
        {"transparent", [](const VRNKPLColorViewModel &c) { return c.isTransparent(); },
         [](QRgb p) { return qAlpha(p) == 0; }},
        {"registration", [](const VRNKPLColorViewModel &c) { return c.isRegistrationColor(); },
         [](QRgb p) {
             // Asks for opaque and nearly black, with each channel below 60, which leaves room for
             // the colour conversion on the way to the pixel.
             return qAlpha(p) == 255 && qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
         }},
        {"spot", [](const VRNKPLColorViewModel &c) { return c.isSpotColor(); },
         [](QRgb p) {
             // Loose bounds for the gold look, since the result depends on how CMYK is converted.
             // The simple formula turns (0, 0.2, 0.8, 0.1) into about (230, 184, 46), which is
             // well inside them.
             return qAlpha(p) == 255 && qRed(p) > 160 && qGreen(p) > 110 && qBlue(p) < 120 &&
                    qRed(p) > qBlue(p) + 80;
         }},
        {"plain blue", [&](const VRNKPLColorViewModel &c) { return c.color() == blue; },
         [](QRgb p) { return p == qRgba(0, 128, 255, 255) || p == qRgba(0, 127, 255, 255); }},
    };
    // Notes each kind that was met, because a kind absent from the menu would otherwise skip its
    // check unnoticed. The transparent and registration colours are not added by this test, so
    // they have to come with the document.
    QSet<QString> seen;
    // Starts at 1 to pass over the no-colour entry. Menu indexes are therefore one ahead of the
    // view model list: item 1 shows view model 0.
    for (int index = 1; index < menu->numberOfItems(); ++index) {
        const auto item = menu->itemAtIndex(index);
        const auto color =
            platform::objectFromVariant<VRNKPLColorViewModel>(item->representedObject());
        ASSERT_TRUE(color) << index;
        EXPECT_EQ(color, viewModel->styleViewModels().at(index - 1));
        EXPECT_EQ(item->title(), color->name());
        const QImage swatch = swatchOf(index);
        ASSERT_EQ(swatch.size(), QSize(16, 16));
        for (const QPoint &edge : {QPoint(0, 8), QPoint(15, 8), QPoint(8, 0), QPoint(8, 15)})
            EXPECT_EQ(swatch.pixel(edge), qRgba(0, 0, 0, 255)) << color->name().toStdString();
        // There is no break, so a colour that fits several rows must satisfy each of them.
        for (const Look &look : looks)
            if (look.is(*color)) {
                seen.insert(QString::fromLatin1(look.kind));
                EXPECT_TRUE(look.looks(swatch.pixel(8, 4)))
                    << look.kind << " " << std::hex << swatch.pixel(8, 4);
            }
    }
    EXPECT_EQ(seen.size(), looks.size()) << "every kind of colour is in the menu";

    // A list type narrows the menu; a size of 0 gives no images.
    const auto spots = viewModel->colorMenuWithColorsOfListType(VRNColorListSpotColors, false,
                                                                platform::Size(16, 16));
    // A single item is expected although the full menu also holds the registration colour, so that
    // one must not count as a spot colour. Only the gold colour remains.
    ASSERT_EQ(spots->numberOfItems(), 1);
    EXPECT_TRUE(platform::objectFromVariant<VRNKPLColorViewModel>(
                    spots->itemAtIndex(0)->representedObject())
                    ->isSpotColor());
    const auto plain =
        viewModel->colorMenuWithColorsOfListType(VRNColorListAllColors, true, platform::Size(0, 0));
    // The entries stay the same in number when no swatch is wanted; only their icons are left out.
    ASSERT_EQ(plain->numberOfItems(), colors + 1);
    for (int index = 0; index < plain->numberOfItems(); ++index)
        EXPECT_TRUE(plain->itemAtIndex(index)->qAction()->icon().isNull()) << index;
}

TEST(ColorViewModel, ComponentNamesFollowTheColourSpace)
{
    ColorDocument scene;
    const auto color = rgb(0.2, 0.4, 0.6);
    const auto viewModel = VRNKPLColorViewModel::viewModelForColor(color);
    // Components are counted from 1 here: an RGB colour has a third one but no fourth.
    EXPECT_TRUE(viewModel->componentAvailable(3));
    EXPECT_FALSE(viewModel->componentAvailable(4));
    NoticeRecorder recorder;
    const QStringList names = {QStringLiteral("localizedFirstComponentName"),
                               QStringLiteral("localizedSecondComponentName"),
                               QStringLiteral("localizedThirdComponentName"),
                               QStringLiteral("localizedFourthComponentName"),
                               QStringLiteral("localizedAlphaComponentName")};
    for (const QString &name : names)
        viewModel->addObserver(&recorder, name);
    // The fourth name is empty as long as the colour is RGB. Qt treats a null and an empty string
    // as equal, so the comparison accepts either.
    EXPECT_EQ(viewModel->valueForKey(names.at(3)).toString(), QString());
    // Writes through the view model inside a step, so the change reaches the colour as something
    // that can be undone. The new model has a fourth component, as the checks after it show.
    ASSERT_TRUE(
        scene.step([&] { viewModel->setValueForKey(2, QStringLiteral("colorSpaceModel")); }));
    EXPECT_EQ(color->colorSpaceModel(), 2);
    // All five names must be announced, the alpha one included, because a display bound to them
    // learns of the change in no other way than by these notices.
    for (const QString &name : names)
        EXPECT_GE(recorder.count(name), 1) << name.toStdString();
    EXPECT_FALSE(viewModel->valueForKey(names.at(3)).toString().isEmpty());
    EXPECT_TRUE(viewModel->componentAvailable(4));
    scene.document->undoManager()->undo();
    // The value 1 is the model of an RGB colour, so undo has brought back the space in which the
    // colour was made.
    EXPECT_EQ(color->colorSpaceModel(), 1);
    for (const QString &name : names)
        viewModel->removeObserver(&recorder, name);
}

TEST(GradationViewModel, AddingAStopIsOneUndoStepAndTheListFollowsAtItsPlace)
{
    ColorDocument scene;
    const auto gradation = scene.gradation();
    const auto viewModel = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(
        VRNKPLColorViewModel::viewModelForColor(gradation));
    ASSERT_TRUE(viewModel);
    ASSERT_EQ(viewModel->colorRepresentationViewModels().size(), 2);
    EXPECT_EQ(viewModel->colorRepresentationViewModelAt(1)->colorRepresentation(),
              gradation->colorRepresentations().at(1));
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("colorRepresentationViewModels"));
    viewModel->addObserver(&recorder, QStringLiteral("colorImage"));

    // The position 0.5 puts the new stop between the two already there, so it must appear at index
    // 1 of three and not at the end.
    const auto middle = KPLColorRepresentation::colorRepresentationWithColor(rgb(1, 0, 0), 0.5);
    bool added = false;
    // The outcome of the add is carried out through a captured variable, because the value
    // returned by step belongs to the step and not to the call made inside it.
    ASSERT_TRUE(scene.step([&] { added = viewModel->addColorRepresentation(middle); }));
    EXPECT_TRUE(added);
    ASSERT_EQ(viewModel->colorRepresentationViewModels().size(), 3);
    EXPECT_EQ(viewModel->colorRepresentationViewModelAt(1)->colorRepresentation(), middle);
    ASSERT_EQ(recorder.count(QStringLiteral("colorRepresentationViewModels")), 1);
    // The recorder listens to two keys, and first() takes the earliest notice of either. The check
    // therefore also demands that the list announces its insertion before the swatch announces its
    // change.
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Insertion);
    // The set holds the index 1 alone, which is the place of the new stop, so a list can insert a
    // single row instead of reloading.
    EXPECT_TRUE(recorder.notices.first().indexes == platform::IndexSet(1));
    EXPECT_GE(recorder.count(QStringLiteral("colorImage")), 1);

    // Undo takes it out again at its place.
    recorder.notices.clear();
    const auto undo = scene.document->undoManager();
    undo->undo();
    // After a single undo nothing is left to take back, which proves that the add made one undo
    // step and no more.
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(gradation->countOfColorRepresentations(), 2);
    ASSERT_EQ(viewModel->colorRepresentationViewModels().size(), 2);
    ASSERT_GE(recorder.count(QStringLiteral("colorRepresentationViewModels")), 1);
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Removal);
    EXPECT_TRUE(recorder.notices.first().indexes == platform::IndexSet(1));

    // A stop of another gradation is not removed; a missing index fails
    // with an error and changes nothing.
    const auto other = scene.gradation();
    // Removing a foreign stop returns true even though nothing is removed. The result therefore
    // means that no error occurred, and the count has to be checked separately.
    ASSERT_TRUE(scene.step([&] {
        EXPECT_TRUE(
            viewModel->removeColorRepresentation(other->colorRepresentations().at(0).get()));
    }));
    EXPECT_EQ(gradation->countOfColorRepresentations(), 2);
    platform::Error error;
    // Index 5 is past the end of two stops. Here the call returns false and fills in the error,
    // unlike the foreign stop above, which passes quietly.
    ASSERT_TRUE(
        scene.step([&] { EXPECT_FALSE(viewModel->removeColorRepresentationAtIndex(5, &error)); }));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(gradation->countOfColorRepresentations(), 2);
    // Both attempts ran inside a step, yet neither may leave anything to undo, since nothing in
    // the document changed.
    EXPECT_FALSE(undo->canUndo());
    viewModel->removeObserver(&recorder, QStringLiteral("colorRepresentationViewModels"));
    viewModel->removeObserver(&recorder, QStringLiteral("colorImage"));
}

TEST(GradationViewModel, AStopThatChangesHowItLooksRedrawsTheSwatch)
{
    ColorDocument scene;
    const auto gradation = scene.gradation();
    const auto viewModel = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(
        VRNKPLColorViewModel::viewModelForColor(gradation));
    ASSERT_TRUE(viewModel);
    // The changes go through the stop's view model while the observer sits on the gradation's. The
    // test thus shows that a stop's change travels up to its owner.
    const auto stop = viewModel->colorRepresentationViewModelAt(0);
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("colorImage"));
    struct Change
    {
        const char *what;
        std::function<void()> make;
    };
    const QList<Change> changes = {
        {"position", [&] { stop->setValueForKey(0.25, QStringLiteral("gradationColorPosition")); }},
        {"emphasis", [&] { stop->setValueForKey(0.3, QStringLiteral("gradationEmphasis")); }},
        {"colour",
         [&] { stop->setValueForKey(platform::toVariant(rgb(0, 0, 1)), QStringLiteral("color")); }},
    };
    for (const Change &change : changes) {
        // Cleared before each change, so that a notice left from the previous one cannot satisfy
        // the check.
        recorder.notices.clear();
        ASSERT_TRUE(scene.step(change.make));
        EXPECT_GE(recorder.count(QStringLiteral("colorImage")), 1) << change.what;
    }
    EXPECT_EQ(gradation->colorRepresentations().at(0)->gradationColorPosition(), 0.25);
    // The stop at 0.25 lies about 5 pixels into a swatch 20 wide. The pixel at x = 2 comes before
    // it, just inside the frame, so the stop's blue must prevail there; comparing blue with red
    // avoids tying the test to an exact blend.
    const QImage swatch = viewModel->colorImageWithSize({20, 10});
    EXPECT_EQ(swatch.size(), QSize(20, 10));
    EXPECT_EQ(swatch.pixel(0, 5), qRgba(0, 0, 0, 255));             // the frame
    EXPECT_GT(qBlue(swatch.pixel(2, 5)), qRed(swatch.pixel(2, 5))); // the blue stop
    viewModel->removeObserver(&recorder, QStringLiteral("colorImage"));
}

TEST(GradationViewModel, AStopsColourArrivesLevelByLevel)
{
    ColorDocument scene;
    const auto gradation = scene.gradation();
    const auto viewModel = VRNKPLColorViewModel::viewModelForColor(gradation);
    NoticeRecorder recorder;
    const auto stop = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(viewModel)
                          ->colorRepresentationViewModelAt(1);
    ASSERT_TRUE(stop);
    const QString colorPath = QStringLiteral("colorViewModel.NSColorObject");
    // The path leads through a child view model that does not exist yet. The observer has to hear
    // of the value once the child arrives, without being registered again.
    stop->addObserver(&recorder, colorPath);
    EXPECT_FALSE(stop->valueForKeyPath(colorPath).isValid());
    // Lets the event loop run until the notice comes. The child is built on a later turn, so
    // reading the path straight away gives an invalid value.
    ASSERT_TRUE(testsupport::spinUntil([&] { return recorder.count(colorPath) > 0; }));
    EXPECT_TRUE(stop->valueForKeyPath(colorPath).value<platform::Color>() ==
                gradation->colorRepresentations().at(1)->color()->NSColorObject());
    // Another colour object: the old child until the next turn.
    const auto child = stop->colorViewModel();
    const auto blue = rgb(0, 0, 1);
    ASSERT_TRUE(scene.step(
        [&] { stop->setValueForKey(platform::toVariant(blue), QStringLiteral("color")); }));
    // This must be read before the event loop runs again, as a spin in between could already bring
    // the new child.
    EXPECT_EQ(stop->colorViewModel(), child);
    ASSERT_TRUE(testsupport::spinUntil([&] { return stop->colorViewModel() != child; }));
    EXPECT_EQ(stop->colorViewModel()->color(), blue);
    stop->removeObserver(&recorder, colorPath);
}

TEST(GradationDrawingStyleViewModel, WritesAreUndoableCommands)
{
    ColorDocument scene;
    const auto style =
        KPLObject::createForDocument<KPLGradationColorDrawingStyle>(scene.document->model());
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLGradationColorDrawingStyleViewModel>(
            style);
    // The type and start value are kept to compare with after the undo, so the test does not
    // depend on what the defaults are.
    const quint64 type = style->drawingType();
    const double start = style->startValue();
    // Three writes share one step and must come back with one undo.
    ASSERT_TRUE(scene.step([&] {
        viewModel->setValueForKey(1u, QStringLiteral("drawingType"));
        viewModel->setValueForKey(45.0, QStringLiteral("angle"));
        // Adds to the current value so that the write is a real change whatever the default is.
        // The exact comparison below holds because both sides work out the same sum.
        viewModel->setValueForKey(start + 0.2, QStringLiteral("startValue"));
    }));
    EXPECT_EQ(style->drawingType(), 1u);
    EXPECT_EQ(style->angle(), 45.0);
    EXPECT_EQ(viewModel->valueForKey(QStringLiteral("startValue")).toDouble(), start + 0.2);
    // The first and the last write of the step are both checked afterwards, so an undo that took
    // back just the latest command would be noticed.
    scene.document->undoManager()->undo();
    EXPECT_EQ(style->drawingType(), type);
    EXPECT_EQ(style->startValue(), start);
}
