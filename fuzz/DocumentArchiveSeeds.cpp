// Writes the seeds of the document-archive fuzzers: real archives of the
// model's styles, colours, rasterizers, text attachments and model roots, made by the
// model's own archiver. Run after a change of an archive format:
//
//   build-fuzz/fuzz/fuzz_document_seeds fuzz/seeds
//
// Each target's seeds go to <folder>/<target>/<name>.
#include "DocumentArchiveFuzzing.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAdornmentRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"
#include "AppKit/TextAttachments/VRNNSTextAttachment/VRNNSTextAttachment.h"
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"

#include "Foundation/KeyedArchiver.h"
#include "Text/MutableAttributedString.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<QString, platform::ObjectPtr>>;

// Gives a new spot colour object at each call, so the "spot-colour" seed and the stroke
// rasterizer's colour stand apart from the one styleSeeds puts into its colour manager.
KPLColorPtr gold()
{
    return KPLSpotColor::spotColorWithSpotColorSpace(
        VRNSpotColorSpace::colorSpaceWithName(QStringLiteral("Gold"),
                                              platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false),
        1, 1, nullptr);
}

// Builds the styles with no document (null is passed throughout) and ties them to each other. A
// seed here is a shared pointer, not yet an archive: writeSeeds encodes it after this function has
// returned. A change made to an object after its emplace_back therefore still ends up in its seed,
// and in the other seeds that reach the same object.
Seeds styleSeeds()
{
    Seeds seeds;
    auto colors = KPLObject::createForDocument<KPLColorManager>(nullptr);
    auto spot = gold();
    colors->addStyle(spot);
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(nullptr);
    // Index 4 counts through the list as it stands once the spot colour has been added, so the
    // manager must then hold at least five styles. The cast is unchecked: the style at that place
    // has to be a KPLColor.
    gradation->colorRepresentations().at(0)->setColor(
        std::static_pointer_cast<KPLColor>(colors->styles().at(4)));
    gradation->colorRepresentations().at(0)->setGradationEmphasis(0.3);
    gradation->setName(QStringLiteral("Sky"));
    colors->addStyle(gradation);
    // The returned colour is not kept, so it can reach a seed only through the manager itself.
    colors->colorWithNSColor(platform::Color::deviceRGB(0.2, 0.5, 0.8));
    seeds.emplace_back(QStringLiteral("colour-manager"), colors);
    seeds.emplace_back(QStringLiteral("spot-colour"), gold());
    seeds.emplace_back(QStringLiteral("gradation"), gradation);
    seeds.emplace_back(QStringLiteral("gradation-drawing-style"),
                       KPLObject::createForDocument<KPLGradationColorDrawingStyle>(nullptr));
    seeds.emplace_back(
        QStringLiteral("rgb-colour"),
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr));

    // From here the styles refer to each other: the gradation colours the fill, the fill goes into
    // its own manager and into a frame style, and the spot colour goes into the line end and later
    // into the line style.
    auto fills = KPLObject::createForDocument<KPLFillStyleManager>(nullptr);
    auto fill = KPLObject::createForDocument<KPLFillStyle>(nullptr);
    fill->setName(QStringLiteral("Fill"));
    fill->setColor(gradation);
    fill->gradationColorDrawingStyle()->setAngle(30);
    fills->addStyle(fill);
    auto frames = KPLObject::createForDocument<KPLFrameStyleManager>(nullptr);
    // Alters a style the new manager already has instead of adding one, so the manager must come
    // with at least two, and the second must be a KPLFrameStyle, since the cast does not check it.
    auto framed = std::static_pointer_cast<KPLFrameStyle>(frames->styles().at(1));
    framed->setFillStyle(fill);
    framed->setLeftContentFlowDistance(5);
    framed->setContentFlowMode(KPLContentFlowContour);
    auto numbering = KPLObject::createForDocument<KPLNumberingStyleManager>(nullptr);
    auto roman = KPLObject::createForDocument<KPLNumberingStyle>(nullptr);
    roman->setNumberTypes({3, 1, 0});
    roman->setPrefix(QStringLiteral("("));
    numbering->addStyle(roman);
    auto arrow = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    arrow->setLineEndType(6);
    arrow->setColor(spot);
    // This text style and the paragraph style below become seeds of their own but stay out of the
    // style set, whose text and paragraph managers are new and unaltered.
    auto textStyle = KPLObject::createForDocument<KPLTextStyle>(nullptr);
    textStyle->setFontPointSize(12);
    textStyle->setKerning(0.5);
    textStyle->setHasUnderline(true);
    textStyle->setBaselineOffset(2);
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    paragraph->setParagraphSpacing(6);

    // The style part of a document: every manager under one root, sharing
    // the listed colours.
    auto root = platform::create<KPLData>();
    // Some objects can now be reached in two ways within one archive: the gradation through
    // "colors" and as the fill's colour, the fill through "fills" and "frames", the spot colour
    // through "colors" and "arrow". Linking a fresh object in one of these places would lose that
    // sharing.
    root->linkObject(colors, QStringLiteral("colors"));
    root->linkObject(fills, QStringLiteral("fills"));
    root->linkObject(frames, QStringLiteral("frames"));
    root->linkObject(KPLObject::createForDocument<KPLLineStyleManager>(nullptr),
                     QStringLiteral("lines"));
    root->linkObject(numbering, QStringLiteral("numbering"));
    root->linkObject(KPLObject::createForDocument<KPLShadowStyleManager>(nullptr),
                     QStringLiteral("shadows"));
    root->linkObject(KPLObject::createForDocument<KPLTextStyleManager>(nullptr),
                     QStringLiteral("texts"));
    root->linkObject(KPLObject::createForDocument<KPLTextParagraphStyleManager>(nullptr),
                     QStringLiteral("paragraphs"));
    root->linkObject(arrow, QStringLiteral("arrow"));
    seeds.emplace_back(QStringLiteral("style-set"), root);
    // The fill, frame, numbering and line-end seeds are parts of the set archived again as roots,
    // so they are also decoded without the other managers around them.
    seeds.emplace_back(QStringLiteral("fill-style"), fill);
    seeds.emplace_back(QStringLiteral("frame-styles"), frames);
    seeds.emplace_back(QStringLiteral("numbering-style"), roman);
    seeds.emplace_back(QStringLiteral("line-end-style"), arrow);
    seeds.emplace_back(QStringLiteral("text-style"), textStyle);
    seeds.emplace_back(QStringLiteral("paragraph-style"), paragraph);
    auto line = KPLObject::createForDocument<KPLLineStyle>(nullptr);
    line->setLineWidth(2.5);
    // The same spot colour as in the manager, but in this seed it is reached from a single style,
    // with no colour manager in the root's place.
    line->setStrokeColorStyle(spot);
    seeds.emplace_back(QStringLiteral("line-style"), line);
    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    shadow->setBlurRadius(4);
    shadow->setShadowOffsetX(3);
    seeds.emplace_back(QStringLiteral("shadow"), shadow);
    return seeds;
}

// Makes single rasterizers first, then puts most of the same objects into groups and styles. Each
// rasterizer goes into at most one group. Using an object in several seeds does not tie the files
// together, because writeSeeds makes a separate archive for each root.
Seeds rasterizerSeeds()
{
    Seeds seeds;
    auto plain = KPLObject::createForDocument<KPLStrokeRasterizer>(nullptr);
    plain->setLineWidth(3.5);
    plain->setTrimLength(4);
    plain->setDash(VRNStrokeDash::dashWithPattern({6, 2}));
    plain->setColorStyle(gold());
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    rough->setRoughness(0.4);
    auto zigzag = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    zigzag->setWavelength(7);
    auto dimension = KPLObject::createForDocument<KPLDimensionStrokeRasterizer>(nullptr);
    dimension->setShowDimensionTolerance(true);
    dimension->setPositiveTolerance(0.05);
    // The dimension and path-text rasterizers each get a text style, so their seeds lead a decoder
    // from rasterizers on into text styles.
    dimension->setDimensionTextStyle(KPLObject::createForDocument<KPLTextStyle>(nullptr));
    auto pathText = KPLObject::createForDocument<KPLPathTextRasterizer>(nullptr);
    pathText->setTextString(QStringLiteral("along the path"));
    pathText->setTextStyle(KPLObject::createForDocument<KPLTextStyle>(nullptr));
    auto decorator = KPLObject::createForDocument<KPLPathDecoratorRasterizer>(nullptr);
    decorator->setInterval(12);
    decorator->setWobblyness(0.2);
    auto shadow = KPLObject::createForDocument<KPLShadowRasterizer>(nullptr);
    shadow->setBlurRadius(5);
    shadow->setShadowOffset({3, -4});
    shadow->setOpacity(0.6);
    // Nothing is set on this one, so its seed holds the values of a newly made object.
    auto floating = KPLObject::createForDocument<KPLFloatShadowRasterizer>(nullptr);
    auto reflection = KPLObject::createForDocument<KPLReflectionRasterizer>(nullptr);
    reflection->setHeight(0.5);

    // The names become file names in the target's folder, so they must differ from each other and
    // from the names added further down: a repeated name would overwrite the earlier seed.
    const std::vector<std::pair<QString, KPLRasterizerPtr>> kinds = {
        {QStringLiteral("stroke"), plain},          {QStringLiteral("rough"), rough},
        {QStringLiteral("zigzag"), zigzag},         {QStringLiteral("dimension"), dimension},
        {QStringLiteral("path-text"), pathText},    {QStringLiteral("decorator"), decorator},
        {QStringLiteral("shadow"), shadow},         {QStringLiteral("floating-shadow"), floating},
        {QStringLiteral("reflection"), reflection},
    };
    for (const auto &[name, rasterizer] : kinds)
        seeds.emplace_back(name, rasterizer);

    // Groups can hold groups. The outer one gets three entries: the plain stroke, the inner group
    // (rough, then dimension) and the shadow, so the nested group lies between two single
    // rasterizers.
    auto inner = platform::create<KPLRasterizerGroup>();
    inner->addRasterizer(rough);
    inner->addRasterizer(dimension);
    auto outer = platform::create<KPLRasterizerGroup>();
    outer->addRasterizer(plain);
    outer->addRasterizer(inner);
    outer->addRasterizer(shadow);
    seeds.emplace_back(QStringLiteral("nested-groups"), outer);

    // Here the group is not the root but hangs from a style. The creator's class name is a plain
    // string set by hand; no object of that class is made for it.
    auto stroke = KPLObject::createForDocument<KPLLineStrokeStyle>(nullptr);
    auto strokeGroup = platform::create<KPLRasterizerGroup>();
    strokeGroup->addRasterizer(zigzag);
    strokeGroup->addRasterizer(pathText);
    stroke->setRasterizerGroup(strokeGroup);
    stroke->setCreatorClassName(QStringLiteral("KPLStrokeStyleServer"));
    stroke->setStyleIdentifier(3);
    seeds.emplace_back(QStringLiteral("line-stroke-style"), stroke);
    // The counterpart for shadows: a group of the two remaining shadow effects, held by a fill
    // style instead of a stroke style.
    auto shadowFill = KPLObject::createForDocument<KPLShadowFillStyle>(nullptr);
    auto shadowGroup = platform::create<KPLRasterizerGroup>();
    shadowGroup->addRasterizer(floating);
    shadowGroup->addRasterizer(reflection);
    shadowFill->setRasterizerGroup(shadowGroup);
    seeds.emplace_back(QStringLiteral("shadow-fill-style"), shadowFill);
    return seeds;
}

// The registration has to come first, because the cell and the field style below are asked for by
// class name. textStorageSeeds makes the same call for itself, so the two functions can run in
// either order or alone.
Seeds attachmentSeeds()
{
    documentfuzzing::registerTextClasses();
    Seeds seeds;
    auto attachmentStyle = KPLObject::createForDocument<KPLTextAttachmentStyle>(nullptr);
    attachmentStyle->setName(QStringLiteral("Figure"));
    seeds.emplace_back(QStringLiteral("attachment-style"), attachmentStyle);
    auto fields = KPLObject::createForDocument<KPLTextReplacementStyleManager>(nullptr);
    fields->addStyle(KPLTextReplacementStyleManager::createStyleOfGenerator(
        QString::fromLatin1(documentfuzzing::sampleGeneratorClassName), nullptr));
    seeds.emplace_back(QStringLiteral("text-field-styles"), fields);

    // An attachment with a cell of a registered class and its state.
    auto framed = platform::create<VRNNSTextAttachment>(platform::FileWrapper::regularFile(
        QByteArrayLiteral("%PDF-1.4 figure"), QStringLiteral("figure.pdf")));
    auto cell = platform::TextAttachmentCell::cellOfClass(
        QString::fromLatin1(documentfuzzing::sampleCellClassName));
    // The state is set while the cell is still held here. The move below gives the cell to the
    // attachment, and `cell` must not be used after it.
    cell->restoreArchivedState({{QStringLiteral("colour"), QStringLiteral("teal")},
                                {QStringLiteral("width"), 40.0},
                                {QStringLiteral("height"), 20.0}});
    framed->setAttachmentCell(std::move(cell));
    seeds.emplace_back(QStringLiteral("attachment-with-cell"), framed);
    // A folder attachment with a default cell.
    auto folder = platform::create<VRNNSTextAttachment>(platform::FileWrapper::directory(
        {{QStringLiteral("a.txt"),
          platform::FileWrapper::regularFile(QByteArrayLiteral("a"), QStringLiteral("a.txt"))},
         {QStringLiteral("sub"),
          platform::FileWrapper::directory(
              {{QStringLiteral("b.txt"), platform::FileWrapper::regularFile(
                                             QByteArrayLiteral("b"), QStringLiteral("b.txt"))}},
              QStringLiteral("sub"))}},
        QStringLiteral("package")));
    // The tree is two levels deep: the package holds a.txt and the folder sub, and sub holds
    // b.txt, so decoding has to follow a folder inside a folder. The name of each inner wrapper is
    // the same as its key in the folder above; keep the two in step.
    seeds.emplace_back(QStringLiteral("folder-attachment"), folder);
    auto linked = platform::create<VRNLinkBackTextAttachment>(
        platform::FileWrapper::regularFile(QByteArrayLiteral("chart"), QStringLiteral("c.png")));
    // The map mixes a string and a number, so the seed carries both kinds of value.
    linked->setLinkBackData(QVariantMap{{QStringLiteral("app"), QStringLiteral("Charts")},
                                        {QStringLiteral("version"), 2}});
    seeds.emplace_back(QStringLiteral("live-link-attachment"), linked);

    // The text that holds them.
    auto text = platform::create<platform::MutableAttributedString>(
        QStringLiteral("Fig \xFFFC and \xFFFC, \xFFFC."));
    // The ranges must fall on the U+FFFC characters of the literal. "Fig " takes 0 to 3, so the
    // first is at 4; " and " takes 5 to 9, so the second is at 10; the comma and space take 11 and
    // 12, so the third is at 13. In the literal, a hex escape runs on over any hex digits that
    // follow it, so a letter from a to f directly after one would change the character.
    text->addAttribute(platform::AttachmentAttributeName, platform::toVariant(framed),
                       platform::Range(4, 1));
    text->addAttribute(platform::AttachmentAttributeName, platform::toVariant(folder),
                       platform::Range(10, 1));
    text->addAttribute(platform::AttachmentAttributeName, platform::toVariant(linked),
                       platform::Range(13, 1));
    // One root now reaches all three attachments, which are also seeds of their own above.
    seeds.emplace_back(QStringLiteral("text-with-attachments"), text);
    return seeds;
}

// Builds three texts and marks them by character position. Each literal belongs with the ranges
// given after it: when a text changes, its positions have to be counted again.
Seeds textStorageSeeds()
{
    documentfuzzing::registerTextClasses();
    Seeds seeds;
    // Styled runs: a paragraph style naming a character style, a local
    // deviation, another character style inside.
    auto styled = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("Heading\nBody with a word in it.\n")));
    auto body = KPLObject::createForDocument<KPLTextStyle>(nullptr);
    auto emphasis = KPLObject::createForDocument<KPLTextStyle>(nullptr);
    emphasis->setFontPointSize(18);
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    paragraph->setTextStyle(body);
    // The paragraph style, which brings the body text style with it, is set over the whole text
    // before the narrower runs are laid on top of it.
    styled->setParagraphStyle(paragraph, platform::Range(0, styled->length()));
    styled->setTextStyle(emphasis, platform::Range(18, 4));
    // Set directly as an attribute, with no style behind it. Positions 0 to 6 are the word
    // "Heading"; the line break at 7 is left out.
    styled->addAttribute(platform::UnderlineStyleAttributeName, 1, platform::Range(0, 7));
    styled->setLocaleIdentifier(QStringLiteral("en_GB"));
    seeds.emplace_back(QStringLiteral("styled-storage"), styled);

    // A field inside another field's text.
    auto fields = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("Page  of ")));
    const auto style = KPLTextReplacementStyleManager::createStyleOfGenerator(
        QString::fromLatin1(documentfuzzing::sampleGeneratorClassName), nullptr);
    auto outer = VRNTextFieldAttachment::textFieldWithReplacementStyle(style, 0, fields.get(), 5,
                                                                       nullptr, {});
    // "Page  of " has spaces at 4 and 5, so the outer field goes in between them, and its first
    // character is then at 5. The position is also given when the field is made, so the two
    // numbers must agree.
    fields->insertAttributedString(*outer, 5);
    // Position 6 is one past the outer field's first character, which puts the inner field inside
    // the outer one's text. It is made after the outer field is in place, because the position
    // counts in the text as it is by then.
    auto inner = VRNTextFieldAttachment::textFieldWithReplacementStyle(style, 1, fields.get(), 6,
                                                                       nullptr, {});
    fields->insertAttributedString(*inner, 6);
    // The numbers fit field texts of three characters: the outer field's first is at 5, the inner
    // field takes 6 to 8, and the rest of the outer one moves to 9 and 10. The outer field then
    // spans 3 + 3 = 6 characters, the length set below. A sample generator giving text of another
    // length would need other numbers.
    fields->addAttribute(VRNTextFieldAttributeName, VRNNullValue(), platform::Range(6, 3));
    if (auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(fields->contents(), 5))
        attachment->setLength(6);
    // Comes last and covers the whole text, since the insertions and the changed length have to be
    // in place before the references are fixed.
    fields->fixReferencesInRange(platform::Range(0, fields->length()));
    seeds.emplace_back(QStringLiteral("nested-fields"), fields);

    // A page-number placeholder as older versions left it.
    auto placeholder = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("p. \xFFFC??")));
    // The attachment goes on the U+FFFC at position 3, after "p. ", and the two question marks
    // follow it as ordinary text. It is a plain VRNTextAttachment, not a text field, and is set
    // under VRNAttachmentAttributeName, whereas attachmentSeeds uses the platform's own attribute
    // name.
    placeholder->addAttribute(VRNAttachmentAttributeName,
                              platform::toVariant(platform::create<VRNTextAttachment>()),
                              platform::Range(3, 1));
    seeds.emplace_back(QStringLiteral("page-number-placeholder"), placeholder);
    return seeds;
}

// Makes a whole model from the program's default settings, so a change of those defaults changes
// this seed too.
Seeds modelRootSeeds()
{
    Seeds seeds;
    // Static so that the domain outlives the call: the model made in it is archived by writeSeeds
    // after this function has returned.
    static coretests::TestDomainScope scope;
    // A copy of the defaults. The two inserts replace the page count and the double-page setting
    // in it, and the program's own defaults stay as they are.
    QVariantMap settings = VRNSorvinaCore::defaultValues().value(VRNSVDocumentDefaults).toMap();
    settings.insert(KPLDefaultDocPageNumber, 4);
    settings.insert(KPLDefaultDocDoublePages, true);
    platform::Error error;
    const KPLDocPtr model =
        KPLDoc::createForDocumentDomain(scope.domain()->docDomainIdentifier(), settings, &error);
    if (!model) {
        std::fprintf(stderr, "no model root: %s\n", qPrintable(error.localizedDescription()));
        return seeds;
    }
    // A second layer, with its containers on every spread.
    const auto layer = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("Text"));
    layer->layer()->setColorLabel(3);
    // Gives one index for the one layer in the list. Index 1 is the place after the layer at 0, so
    // the new model must already have a layer.
    platform::IndexSet at;
    at.add(1);
    model->documentLayerManager()->insertDocumentLayers({layer}, at);
    seeds.emplace_back(QStringLiteral("model-root"), model);
    return seeds;
}

// Archives each root, decodes the result as a check and then writes it to
// <folder>/<target>/<name>. It stops at the first failure, and the files written before that stay.
// Existing files of the same name are replaced, but a seed whose name is no longer listed keeps
// its old file, which has to be removed by hand.
bool writeSeeds(const QString &folder, const QString &target, const Seeds &seeds)
{
    const QString dir = folder + QLatin1Char('/') + target;
    if (!QDir().mkpath(dir))
        return false;
    // A bare KPLData takes the document's part. The same object serves for archiving and for
    // decoding, and for all seeds of the target.
    const auto document = platform::create<KPLData>();
    for (const auto &[name, root] : seeds) {
        const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(root, document);
        platform::Error error;
        // Checks that some root object comes back; what it holds is not compared with the
        // original. The check comes before the file is opened, so an archive that fails it does
        // not replace a good seed.
        if (!VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error)) {
            std::fprintf(stderr, "%s/%s does not decode: %s\n", qPrintable(target),
                         qPrintable(name), qPrintable(error.localizedDescription()));
            return false;
        }
        QFile file(dir + QLatin1Char('/') + name);
        // The file is written only when it could be opened, and a write of fewer bytes than the
        // archive has counts as a failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    std::printf("%s: %zu seeds\n", qPrintable(target), seeds.size());
    return true;
}

// Media proxies as a document with a package writes them (embedded, linked)
// and as the pasteboard does (inline), for fuzz_media_proxy_archive.
bool writeMediaSeeds(const QString &folder)
{
    const QString dir = folder + QStringLiteral("/fuzz_media_proxy_archive");
    if (!QDir().mkpath(dir))
        return false;
    // The folder and the picture in it are removed when this function returns. The linked proxy is
    // made and archived before that, while its source file still exists.
    QTemporaryDir sources;
    const QString linked = sources.path() + QStringLiteral("/linked.png");
    {
        // The block closes the file, so its bytes are on disk before proxyWithURL is given the
        // path.
        QFile file(linked);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Just the eight bytes of the PNG signature, with no image behind them. The in-memory
        // picture below has the same content.
        file.write("\x89PNG\r\n\x1a\n");
    }
    // The document starts with an empty folder as its package, which gives the archives made with
    // it a package to belong to.
    auto document = platform::create<VRNDocument>();
    document->setDocumentFileWrapper(platform::FileWrapper::directory());
    const auto picture = VRNMediaProxy::proxyWithData("\x89PNG\r\n\x1a\n", QStringLiteral("a.png"),
                                                      QStringLiteral("public.png"), {}, nullptr);
    const auto pdf = VRNMediaProxy::proxyWithData("%PDF-1.4\n%%EOF\n", QStringLiteral("b.pdf"),
                                                  QStringLiteral("com.adobe.pdf"), {}, nullptr);
    const auto link = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(linked), nullptr);
    if (!picture || !pdf || !link)
        return false;
    // The archiver makes the difference between the seeds: platform::KeyedArchiver is given no
    // document, while VRNKeyedArchiver gets the one with the package. The picture goes through
    // both, the inline archive being made first, since the entries of a braced list are evaluated
    // from left to right.
    const std::vector<std::pair<QString, QByteArray>> seeds = {
        {QStringLiteral("inline"), platform::KeyedArchiver::archivedData(picture)},
        {QStringLiteral("embedded-picture"),
         VRNKeyedArchiver::archivedDataWithRootObject(picture, document)},
        {QStringLiteral("embedded-pdf"),
         VRNKeyedArchiver::archivedDataWithRootObject(pdf, document)},
        {QStringLiteral("in-memory-with-source"), platform::KeyedArchiver::archivedData(link)},
    };
    // Writes the bytes as they are; unlike writeSeeds, this loop does not decode them first.
    for (const auto &[name, data] : seeds) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    std::printf("fuzz_media_proxy_archive: %zu seeds\n", seeds.size());
    return true;
}

} // namespace

// Exits with 0 when all targets were written, 1 when one failed and 2 when the arguments are
// wrong.
int main(int argc, char **argv)
{
    // Comes before the argument check because it takes argc by reference, and Qt removes the
    // options it knows itself. What is left must be the program's name and the seed folder.
    documentfuzzing::startApplication(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The chain stops at the first target that fails. The seeds of a later target are not even
    // built then, because its builder is called as an argument of its own writeSeeds. Targets
    // already written stay as they are.
    const bool ok =
        writeSeeds(folder, QStringLiteral("fuzz_style_archive"), styleSeeds()) &&
        writeSeeds(folder, QStringLiteral("fuzz_rasterizer_archive"), rasterizerSeeds()) &&
        writeSeeds(folder, QStringLiteral("fuzz_text_attachment_archive"), attachmentSeeds()) &&
        writeSeeds(folder, QStringLiteral("fuzz_text_storage_archive"), textStorageSeeds()) &&
        writeSeeds(folder, QStringLiteral("fuzz_model_root_archive"), modelRootSeeds()) &&
        writeMediaSeeds(folder);
    return ok ? 0 : 1;
}
