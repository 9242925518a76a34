/*
 * Decodes arbitrary bytes as keyed archives and checks that whatever decodes can be archived and
 * decoded again. The document and the default entry points each hand their own decoder and encoder
 * to one shared round trip, which accepts a refusal that carries an error and aborts on any other
 * failure it detects. A sample attachment cell and a sample text-field generator give archives
 * custom classes to name. The application has to be started before the first input, and the text
 * classes registered before archives that use them are decoded.
 */
#include "DocumentArchiveFuzzing.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Error.h"
#include "Text/AttributedString.h"
#include "Text/MutableAttributedString.h"
#include "Text/TextAttachment.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace documentfuzzing {

const char *const sampleCellClassName = "FuzzFramedCell";
// Has to match the name of the class declared with PLATFORM_OBJECT below, since
// createStyleForDocument passes this string to the style as its handler's class name.
const char *const sampleGeneratorClassName = "FuzzPageNumberGenerator";

namespace {

// A cell with a state of its own that it checks when it is restored.
class FramedCell : public platform::TextAttachmentCell
{
public:
    QString cellClassName() const override { return QString::fromLatin1(sampleCellClassName); }
    platform::Size cellSize() const override { return size; }
    QVariantMap archivedState() const override
    {
        return {{QStringLiteral("colour"), colour},
                {QStringLiteral("width"), size.width},
                {QStringLiteral("height"), size.height}};
    }
    bool restoreArchivedState(const QVariantMap &state) override
    {
        const QVariant width = state.value(QStringLiteral("width"));
        const QVariant height = state.value(QStringLiteral("height"));
        if (!width.canConvert<double>() || !height.canConvert<double>())
            return false;
        const double w = width.toDouble();
        const double h = height.toDouble();
        // Written as a negated range so that NaN is refused too: each comparison with NaN is
        // false, which makes the whole condition true. Both 0 and 10000 are accepted.
        if (!(w >= 0 && w <= 10000 && h >= 0 && h <= 10000))
            return false;
        // The fields are assigned only after all checks, so a refused state leaves the cell as it
        // was. A missing colour is not refused and becomes an empty string.
        colour = state.value(QStringLiteral("colour")).toString();
        size = platform::Size(w, h);
        return true;
    }
    QString colour;
    platform::Size size;
};

} // namespace
} // namespace documentfuzzing

namespace {

// A text-field generator whose class side is its handler, as a plug-in's is.
class FuzzPageNumberGenerator : public platform::Object
{
    PLATFORM_OBJECT(FuzzPageNumberGenerator, platform::Object)
};

// One object answers for both protocols with fixed results, so what it returns does not depend on
// the attachment or document passed in.
class FuzzPageNumberGeneratorSide : public VRNTextAttachmentHandlerProtocol,
                                    public KPLTextReplacementGeneratorProtocol
{
public:
    KPLGenericStylePtr createStyleForDocument(const KPLObjectPtr &document) override
    {
        auto style = std::make_shared<KPLTextReplacementStyle>();
        style->initWithHandlerClassName(
            QString::fromLatin1(documentfuzzing::sampleGeneratorClassName), document);
        return style;
    }
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &) override
    {
        style.setStyleAttribute(QStringLiteral("format"), QStringLiteral("roman"));
    }
    bool setupAttributesOfAttachment(const platform::ObjectPtr &, const KPLObjectPtr &,
                                     const platform::ObjectPtr &, qint64,
                                     platform::Error *) override
    {
        return true;
    }
    bool attachmentNeedsUpdate(const platform::ObjectPtr &, const platform::ObjectPtr &, qint64,
                               QVariantMap *) override
    {
        return false;
    }
    std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &, const platform::ObjectPtr &,
                                       qint64, const KPLObjectPtr &) override
    {
        return platform::create<platform::AttributedString>(QStringLiteral("iv"));
    }
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        return {};
    }
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        // Covers the two characters of "iv" from generateTextForTextFieldAttachment; the two have
        // to change together.
        return {0, 2};
    }
};

// Defined above the class definition that reads it, because namespace-scope objects in one file
// are initialised in the order they are defined.
const std::shared_ptr<FuzzPageNumberGeneratorSide> generatorSide =
    std::make_shared<FuzzPageNumberGeneratorSide>();

} // namespace

PLATFORM_DEFINE_CLASS(FuzzPageNumberGenerator, [](platform::Class &c) {
    c.setClassSide<VRNTextAttachmentHandlerProtocol>(generatorSide);
    c.setClassSide<KPLTextReplacementGeneratorProtocol>(generatorSide);
})

namespace documentfuzzing {

void startApplication(int &argc, char **argv)
{
    // Has to come before the QApplication is made, which reads the variable while choosing its
    // platform plug-in. A value already set in the environment wins, so a run can still use a real
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef SORVINA_TREE_DIR
    if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
        qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
#endif
    // Kept for the life of the process.
    static QApplication *application = new QApplication(argc, argv);
    (void)application;
    // fontconfig loads its configuration once and keeps it: loaded here, it
    // is not taken for a leak of the first input that looks up a font.
    FcInit();
}

void registerTextClasses()
{
    // The static initialiser runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        VRNKeyedUnarchiver::registerDocumentModelClass(
            platform::MutableAttributedString::staticClass());
        VRNKeyedUnarchiver::registerDocumentModelClass(platform::TextAttachment::staticClass());
        platform::TextAttachmentCell::registerCellClass(
            QString::fromLatin1(sampleCellClassName),
            [] { return std::make_unique<FramedCell>(); });
        return true;
    }();
    (void)registered;
}

namespace {

using Decoder = std::function<platform::ObjectPtr(const QByteArray &, platform::Error *)>;
using Encoder = std::function<QByteArray(const platform::ObjectPtr &)>;

// A root object or an error (aborting when decoding fails without one);
// what was opened saves without an exception and opens again.
int decodeAndRoundTrip(const uint8_t *bytes, size_t size, const char *path, const Decoder &decode,
                       const Encoder &encode)
{
    // A deep copy, so the decoder works on memory of its own and not on the caller's buffer.
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    platform::Error error;
    const platform::ObjectPtr root = decode(data, &error);
    if (!root) {
        if (error.isNull()) {
            std::fprintf(stderr, "%s: decoding failed without an error\n", path);
            std::abort();
        }
        // Why an input was refused, when reproducing one by hand.
        if (qEnvironmentVariableIsSet("SORVINA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "%s: refused: %s\n", path,
                         qPrintable(error.localizedFailureReason().isEmpty()
                                        ? error.localizedDescription()
                                        : error.localizedFailureReason()));
        return 0;
    }
    QByteArray again;
    // Only archiving is guarded here; an exception thrown by either decode passes through to the
    // caller.
    try {
        again = encode(root);
    } catch (const std::exception &exception) {
        std::fprintf(stderr, "%s: archiving what was decoded threw: %s\n", path, exception.what());
        std::abort();
    }
    platform::Error againError;
    // The second decode only has to give a root; its contents are not compared with the first.
    if (!decode(again, &againError)) {
        std::fprintf(stderr, "%s: what was decoded and archived again does not decode: %s\n", path,
                     qPrintable(againError.localizedFailureReason()));
        std::abort();
    }
    return 0;
}

} // namespace

int decodeDocumentArchive(const uint8_t *bytes, size_t size)
{
    // What the archive is read into: the document the unarchiver carries.
    const auto document = platform::create<KPLData>();
    // Made anew for each call, so no input sees a document that an earlier one filled. The same
    // document serves both decodes and the archiving, and the lambdas may hold it by reference
    // because they run before this function returns.
    return decodeAndRoundTrip(
        bytes, size, "document",
        [&document](const QByteArray &data, platform::Error *error) {
            return VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, error);
        },
        [&document](const platform::ObjectPtr &root) {
            return VRNKeyedArchiver::archivedDataWithRootObject(root, document);
        });
}

int decodeDefaultArchive(const uint8_t *bytes, size_t size)
{
    return decodeAndRoundTrip(
        bytes, size, "default",
        [](const QByteArray &data, platform::Error *error) {
            return VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data, error);
        },
        [](const platform::ObjectPtr &root) {
            return VRNKeyedArchiver::archivedDefaultDataWithRootObject(root);
        });
}

} // namespace documentfuzzing

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // libFuzzer calls this once before the first input. The count is passed on by reference
    // because QApplication keeps that reference for as long as it lives.
    documentfuzzing::startApplication(*argc, *argv);
    return 0;
}
