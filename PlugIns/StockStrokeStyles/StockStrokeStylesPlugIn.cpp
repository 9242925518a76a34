/*
 * Offers five stock line strokes to the program and makes both the styles and the editors for
 * them. Once loading has finished, the class is registered as a style creator and one list goes to
 * the shared stroke style server, each entry carrying the creator's class name and an identifier
 * from 1 to 5. That pair later leads back to createStyleWithIdentifier, which fills a rasterizer
 * group, or to the editor factory, which picks a view controller. The identifiers tie together the
 * name table, the loop that fills the list and both switches, so these must change together.
 */
#include "StockStrokeStylesPlugIn.h"

#include "Editors/DSSPDimensionStrokeStyleEditorViewController.h"
#include "Editors/DSSPPathTextStrokeStyleEditorViewController.h"
#include "Editors/DSSPRoughStrokeStyleEditorViewController.h"
#include "Editors/DSSPZigZagStrokeStyleEditorViewController.h"
#include "Editors/DSSPathDecoratorStyleEditorViewController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathDecoratorRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathTextRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include "Foundation/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <mutex>

// Two class sides hang on this one class: the first makes and hands out the plug-in's single
// instance, the second answers for styles and editors without an instance, through the static
// methods below.
PLATFORM_DEFINE_CLASS(StockStrokeStylesPlugIn, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<StockStrokeStylesPlugIn>>(
            VRNPlugInAlwaysLoaded));
    c.setClassSide<VRNStrokeStyleProvider>(
        std::make_shared<StockStrokeStylesPlugIn::ProviderSide>());
})

namespace {

// The text style that new dimension lines and path texts start with: a link
// copy of the current style of the document's text style manager, or of the
// application's without a document. Without a manager or a current style
// there is nothing sound to start with: that is a programming error.
KPLGenericStylePtr stockStrokeTextStyle(const std::shared_ptr<KPLDoc> &document, const char *what)
{
    KPLGenericStyleManagerPtr manager =
        document ? KPLGenericStyleManagerPtr(document->textStyleManager()) : nullptr;
    if (!manager)
        manager = KPLDefaultStyleManager<KPLTextStyleManager>();
    PLATFORM_ASSERT(manager != nullptr,
                    QStringLiteral("Cannot prepare %1 rasterizer. No text style manager found.")
                        .arg(QString::fromLatin1(what)));
    // A manager without a current style would answer a new default style:
    // the stroke would not show the text the user chose.
    const qint64 current = manager->indexOfCurrentStyle();
    // The index counts only when it points into the list: not the not-found value, not negative,
    // and below count(). Failing that, a linked current free style is enough.
    const bool hasCurrent =
        (current != KPLStyleNotFound && current >= 0 && current < manager->count()) ||
        manager->linkedObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle) != nullptr;
    KPLGenericStylePtr style = hasCurrent ? manager->currentStyleForLinkOperation() : nullptr;
    // Reached with null both when nothing is current and when the manager answers no style. For a
    // path text the message reads: Cannot prepare path text rasterizer. No text style found.
    PLATFORM_ASSERT(style != nullptr,
                    QStringLiteral("Cannot prepare %1 rasterizer. No text style found.")
                        .arg(QString::fromLatin1(what)));
    return style;
}

// Indexed by the style identifier less one, so the order must follow StyleIdentifier: RoughLine is
// 2 and takes RoughStyleName at index 1. If the range of identifiers grows without a key here, the
// loop and the style factory read past the end.
const char *const StockStrokeNameKeys[] = {"DimensionLineStyleName", "RoughStyleName",
                                           "ZigZagStyleName", "PathTextStyleName",
                                           "PathDecoratorStyleName"};

} // namespace

void StockStrokeStylesPlugIn::init()
{
    VRNAbstractPlugIn::init();
    // Set after the base class's init, so that nothing done there can replace it; the class side
    // above announces the same flag.
    m_flags = VRNPlugInAlwaysLoaded;
}

QString StockStrokeStylesPlugIn::creatorClassName()
{
    return staticClass().name();
}

QString StockStrokeStylesPlugIn::localizedString(const QString &key)
{
    const auto bundle = platform::Bundle::bundleForClass(staticClass());
    return bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("StrokeStyleList"))
                  : key;
}

void StockStrokeStylesPlugIn::applicationDidFinishLoadingPlugIns()
{
    // Static, so the guard holds for the process and not for one instance. Should the registration
    // throw, std::call_once leaves the flag open and the next announcement tries again.
    static std::once_flag registered;
    std::call_once(registered, [] {
        VRNStrokeStyleProvider::registerAsStyleCreator(creatorClassName());
        // The server the document controller hands out; asking the controller
        // here would make one before the program makes its own.
        const auto server = KPLStrokeStyleServer::sharedStrokeStyleServer();
        // The list goes out after the creator is registered, since its entries name that creator
        // to have their styles made.
        server->registerList(createStrokeStyleList());
    });
}

std::shared_ptr<KPLStrokeStyleList> StockStrokeStylesPlugIn::createStrokeStyleList()
{
    auto list = KPLStrokeStyleList::createWithName(
        localizedString(QStringLiteral("DefaultStyleListName")), creatorClassName());
    populateStrokeStyleList(*list);
    return list;
}

void StockStrokeStylesPlugIn::populateStrokeStyleList(KPLStrokeStyleList &list)
{
    for (quint64 identifier = DimensionLine; identifier <= PathDecorator; ++identifier) {
        auto entry = KPLStrokeStyleListEntry::createWithCreator(creatorClassName(), identifier);
        entry->setLocalizedName(
            localizedString(QString::fromLatin1(StockStrokeNameKeys[identifier - 1])));
        list.addEntry(entry);
    }
}

std::shared_ptr<KPLLineStrokeStyle>
StockStrokeStylesPlugIn::createStyleWithIdentifier(quint64 styleIdentifier,
                                                   const std::shared_ptr<KPLDoc> &document)
{
    auto style = KPLObject::createForDocument<KPLLineStrokeStyle>(document);
    style->setCreatorClassName(creatorClassName());
    style->setStyleIdentifier(styleIdentifier);
    // Must come before the name lookup: the identifier is unsigned, so 0 less one would wrap to a
    // huge index into the five keys. It also means that the switch below needs no default case.
    if (styleIdentifier < DimensionLine || styleIdentifier > PathDecorator) {
        platform::log(QStringLiteral("StockStrokeStylesPlugIn: %1 unknown style identifier")
                          .arg(QStringLiteral("createStyleWithIdentifier:forDocument:")));
        return nullptr;
    }
    style->setName(localizedString(QString::fromLatin1(StockStrokeNameKeys[styleIdentifier - 1])));
    auto group = KPLObject::createForDocument<KPLRasterizerGroup>(document);
    switch (styleIdentifier) {
    case DimensionLine: {
        auto dimension = std::make_shared<KPLDimensionStrokeRasterizer>();
        dimension->initWithLineWidth(1.0, document);
        prepareDimensionStrokeRasterizer(*dimension, document);
        group->addRasterizer(dimension);
        break;
    }
    case RoughLine: {
        auto rough = std::make_shared<KPLRoughStrokeRasterizer>();
        rough->initWithLineWidth(1.0, document);
        group->addRasterizer(rough);
        break;
    }
    case ZigZagLine: {
        auto zigZag = std::make_shared<KPLZigZagStrokeRasterizer>();
        zigZag->initWithLineWidth(1.0, document);
        group->addRasterizer(zigZag);
        break;
    }
    // The stroke goes in first and the text last, so that the group's lastRasterizer() is the
    // text.
    case PathText: {
        auto stroke = KPLStrokeRasterizer::strokeWithLineWidth(1.0, document);
        auto text = KPLObject::createForDocument<KPLPathTextRasterizer>(document);
        preparePathTextRasterizer(*text, document);
        group->addRasterizer(stroke);
        group->addRasterizer(text);
        break;
    }
    case PathDecorator:
        group->addRasterizer(KPLObject::createForDocument<KPLPathDecoratorRasterizer>(document));
        break;
    }
    style->setRasterizerGroup(group);
    return style;
}

std::shared_ptr<VRNAbstractSubPaneViewController>
StockStrokeStylesPlugIn::editorViewControllerForStyleIdentifier(quint64 styleIdentifier)
{
    switch (styleIdentifier) {
    case DimensionLine:
        return platform::create<DSSPDimensionStrokeStyleEditorViewController>();
    case RoughLine:
        return platform::create<DSSPRoughStrokeStyleEditorViewController>();
    case ZigZagLine:
        return platform::create<DSSPZigZagStrokeStyleEditorViewController>();
    case PathText:
        return platform::create<DSSPPathTextStrokeStyleEditorViewController>();
    case PathDecorator:
        return platform::create<DSSPathDecoratorStyleEditorViewController>();
    // Unknown identifiers end quietly here, unlike in createStyleWithIdentifier, which logs them.
    default:
        return nullptr;
    }
}

void StockStrokeStylesPlugIn::prepareDimensionStrokeRasterizer(
    KPLDimensionStrokeRasterizer &rasterizer, const std::shared_ptr<KPLDoc> &document)
{
    rasterizer.setDimensionTextStyle(stockStrokeTextStyle(document, "dimension stroke"));
    // Both ends are changed in place. A null end, or one of another class, gives a null cast and
    // is passed over, so the loop relies on the initialised rasterizer already having its line
    // ends.
    for (const platform::ObjectPtr &end : {rasterizer.lineStartStyle(), rasterizer.lineEndStyle()})
        if (auto *lineEnd = dynamic_cast<KPLLineEndStyle *>(end.get()))
            lineEnd->setLineEndType(17);
    rasterizer.setDimensionOptions(2);
    rasterizer.setShowUnitType(true);
}

void StockStrokeStylesPlugIn::preparePathTextRasterizer(KPLPathTextRasterizer &rasterizer,
                                                        const std::shared_ptr<KPLDoc> &document)
{
    rasterizer.setTextStyle(stockStrokeTextStyle(document, "path text"));
    rasterizer.setPlaceOption(0);
}
