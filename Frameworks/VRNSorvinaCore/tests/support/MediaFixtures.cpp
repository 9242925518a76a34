/*
 * Builds contents that show a medium, frames around them, and a document that saves its model as a
 * package. A media proxy given to setContentData is stored as an attribute of the content and sets
 * its bounds; mediaProxyOfContent reads the same attribute back. PackageDocument archives the
 * model into a data file inside the contents directory and looks for it at the same place when
 * reading. In both directions the package wrapper is set on the document before the archiver or
 * unarchiver runs, since both are given the document.
 */
#include "MediaFixtures.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/TypeIdentifier.h"

namespace mediatests {

const QString TestMediaContentType = QStringLiteral("org.vrn.test.media-content");
const QString TestMediaAttribute = QStringLiteral("TH:Image");

namespace {

const QString DataFileName = QStringLiteral("Data");

// Frames and their content representations are model classes of the
// document archive.
[[maybe_unused]] const bool registeredFrameClasses = [] {
    // The lambda runs while static objects are initialised, before main, so both classes are
    // registered by the time a test unarchives a model. The bool exists just to trigger that.
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLShapeRepresentation::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLContentRepresentation::staticClass());
    return true;
}();

std::shared_ptr<KPLContentType> mediaType()
{
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(TestMediaContentTypeHandler::staticClass()));
}

platform::Error fixtureFailure(const QString &what)
{
    return platform::Error::withDescription(platform::PlatformErrorDomain,
                                            platform::FileReadCorruptFileError, what);
}

} // namespace

QStringList TestMediaContentTypeHandler::supportedUTIsForImport() const
{
    return {platform::TypeImage, platform::TypePDF};
}

bool TestMediaContentTypeHandler::setContentData(const QVariant &data, const QString &,
                                                 const QUrl &, KPLContent *content,
                                                 platform::Error *error)
{
    // A variant that holds no ObjectPtr gives null, and an object of another class fails the cast.
    // Both end in the same error, with the content still untouched.
    const auto proxy = std::dynamic_pointer_cast<VRNMediaProxy>(data.value<platform::ObjectPtr>());
    if (!proxy) {
        platform::setError(error, fixtureFailure(QStringLiteral("The data is no medium.")));
        return false;
    }
    // The proxy is wrapped as a plain ObjectPtr because mediaProxyOfContent asks the variant for
    // exactly that type; a variant made from VRNMediaProxyPtr would be a different type to
    // QVariant.
    content->setAttribute(TestMediaAttribute, QVariant::fromValue(platform::ObjectPtr(proxy)));
    // The proxy answers a proposal of 100 by 100. If it prefers 100 by 50, the content's bounds
    // become 0, 0, 100, 50.
    const platform::Size size = proxy->preferredSizeWithProposedSize({100, 100});
    content->setBounds({0, 0, size.width, size.height});
    return true;
}

bool TestMediaContentTypeHandler::isContentValid(KPLContent *content)
{
    return mediaProxyOfContent(content) != nullptr;
}

std::shared_ptr<VRNMediaProxy>
TestMediaContentTypeHandler::mediaProxyOfContent(const KPLContent *content) const
{
    return content ? std::dynamic_pointer_cast<VRNMediaProxy>(
                         content->attribute(TestMediaAttribute).value<platform::ObjectPtr>())
                   : nullptr;
}

void registerMediaContentType(KPLDoc &model)
{
    // A type already under the key is left in place, so a test may call this repeatedly on one
    // model.
    if (!model.contentTypeForKey(TestMediaContentType))
        model.contentTypeRegistry()->registerContentType(mediaType());
}

KPLContentPtr mediaContent(const VRNMediaProxyPtr &proxy)
{
    // The proxy is dereferenced for its type identifier, so it must not be null. The type object
    // comes from mediaType(), not from a model's registry.
    return KPLContent::contentOfContentType(
        mediaType(), QVariant::fromValue(platform::ObjectPtr(proxy)), proxy->mediaUTI(), {});
}

KPLShapeRepresentationPtr frameAt(double x, double y, double side, const KPLContentPtr &content)
{
    auto frame = platform::create<KPLShapeRepresentation>();
    // The bounds are centred on the frame's own origin: a side of 40 gives bounds from -20 to 20
    // on both axes. The move that follows therefore works from the centre, not from a corner.
    frame->initWithBounds({-side / 2, -side / 2, side, side}, nullptr, nullptr);
    frame->translateTo({x, y}, KPLTransformMode::Carry);
    if (content) {
        auto representation = platform::create<KPLContentRepresentation>();
        representation->setContent(content);
        frame->setContentRepresentation(representation);
    }
    return frame;
}

platform::FileWrapperPtr PackageDocument::fileWrapperOfType(const QString &, platform::Error *)
{
    // The wrapper of an earlier save or read is reused, so the media it already holds stay in the
    // package.
    platform::FileWrapperPtr package = documentFileWrapper();
    if (!package) {
        package = platform::FileWrapper::directory();
        setDocumentFileWrapper(package);
    }
    platform::FileWrapperPtr contents = package->childNamed(kVRNDocumentContentsDirectoryName);
    if (!contents) {
        contents = platform::FileWrapper::directory({}, kVRNDocumentContentsDirectoryName);
        package->addFileWrapper(contents);
    }
    // The media go into the package wrapper while the model is encoded.
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(model(), self());
    // The previous model is taken out first, so that the package has one child of this name, the
    // one readFromFileWrapper looks up.
    if (const platform::FileWrapperPtr old = contents->childNamed(DataFileName))
        contents->removeFileWrapper(old);
    contents->addRegularFile(data, DataFileName);
    return package;
}

bool PackageDocument::readFromFileWrapper(const platform::FileWrapperPtr &wrapper, const QString &,
                                          platform::Error *error)
{
    // A plain file, a package without the contents directory and one without the data file all
    // leave data null and share the error below.
    const platform::FileWrapperPtr contents =
        wrapper->isDirectory() ? wrapper->childNamed(kVRNDocumentContentsDirectoryName) : nullptr;
    const platform::FileWrapperPtr data = contents ? contents->childNamed(DataFileName) : nullptr;
    if (!data) {
        platform::setError(error, fixtureFailure(QStringLiteral("The package holds no model.")));
        return false;
    }
    setDocumentFileWrapper(wrapper);
    auto model = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data->regularFileContents(), self(), error));
    // Null also covers an archive whose root is no KPLDoc. The document keeps its former model in
    // that case.
    if (!model)
        return false;
    setModel(model);
    return true;
}

PLATFORM_DEFINE_CLASS_NAMED(TestMediaContentTypeHandler, "TestMediaContentTypeHandler",
                            [](platform::Class &c) {
                                c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
                                    KPLObjectTypeHandlerClassSide{TestMediaContentType,
                                                                  &KPLContentType::staticClass()}));
                            })
PLATFORM_DEFINE_CLASS_NAMED(PackageDocument, "PackageDocument", [](platform::Class &) {})

} // namespace mediatests
