/*
 * Turns PDF bytes into things a test can assert on: a rendered page, one plate per ink, qpdf's
 * object tree, or the output of a listener fed in pieces. Poppler, Ghostscript and qpdf do the
 * reading, so the results come from programs other than the one under test. The usual path is to
 * draw with writePDF, send the bytes through runThroughListener, save the result and pass its path
 * to separate or render. writePDF holds a NoObserver while it works, so its bytes are untouched
 * input even after a test has registered a listener.
 */
#include "ListenerTestSupport.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "VRNPDFCreationListener/VRNPDFCreationListener.h"
#include "VRNPDFCreationListener/VRNPDFCreationListenerDelegate.h"

#include "Graphics/ColorManagement.h"
#include "PDF/PDFContextObserver.h"
#include "PDF/PDFDataConsumer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <lcms2.h>

namespace listenertest {

QImage render(const QString &path)
{
    return testsupport::renderPDFWithPoppler(path).convertToFormat(QImage::Format_RGB32);
}

std::map<QString, QImage> separate(const QString &path)
{
    const QString folder = testsupport::temporaryFolder();
    const QString out = QDir(folder).filePath(QStringLiteral("plates.tif"));
    std::map<QString, QImage> plates;
    // At 72 dpi one pixel is one point, which lets ink() use page coordinates as pixel
    // coordinates. A failed run gives an empty map, so the caller sees it as a missing plate.
    if (testsupport::runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                 QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                 QStringLiteral("-sDEVICE=tiffsep"), QStringLiteral("-r72"),
                                 QStringLiteral("-sCompression=none"),
                                 QStringLiteral("-sOutputFile=") + out, path}) != 0)
        return plates;
    // The pattern passes over the composite plates.tif. The ink's name sits between "plates(" (7
    // characters) and ").tif" (5 characters), so plates(Varnish).tif gives Varnish.
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("plates(*).tif")})) {
        // The ink's name, percent-encoded where a file name could not hold it.
        const QString name = QUrl::fromPercentEncoding(file.fileName().mid(7).chopped(5).toUtf8());
        plates[name] = QImage(file.filePath()).convertToFormat(QImage::Format_Grayscale8);
    }
    return plates;
}

double ink(const QImage &plate, double x, double y)
{
    // Image rows count from the top, so y 50 on a plate 100 pixels high is row 100 - 1 - 50 = 49.
    // White is no ink: a grey of 51 gives 1 - 51/255 = 0.8. The point must lie on the plate.
    return 1.0 - qGray(plate.pixel(int(x), plate.height() - 1 - int(y))) / 255.0;
}

QVariantMap qpdfObjects(const QString &path)
{
    QString out;
    if (testsupport::runProgram(
            QStringLiteral("qpdf"),
            {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), path}, &out) != 0)
        return {};
    const QJsonArray qpdf =
        QJsonDocument::fromJson(out.toUtf8()).object()[QStringLiteral("qpdf")].toArray();
    // In version 2 of qpdf's JSON the array holds a header first and the objects second; a shorter
    // array gives an empty map.
    return qpdf.size() > 1 ? qpdf[1].toObject().toVariantMap() : QVariantMap();
}

platform::Color carrierColor(const VRNSpotColorSpace &space, double tint)
{
    auto carrier = platform::ColorSpace::iccBased(space.createColorSyncProfile());
    return platform::Color(carrier, {tint});
}

QByteArray carrierProfileWithCode(const QByteArray &code)
{
    // Starting from a complete grey profile keeps the result a usable one-component profile; just
    // the description tag is replaced.
    const QByteArray generic = platform::colormanagement::genericGrayProfileData();
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(generic.constData(), cmsUInt32Number(generic.size()));
    if (!profile)
        return {};
    const QByteArray text = "VRNSpotColorProfile " + code;
    QByteArray body("csed", 4);
    // Appends the lowest byte first, so 300 becomes 2C 01 00 00. The order of the calls below is
    // the layout of the tag.
    auto le32 = [&body](quint32 v) {
        for (int i = 0; i < 4; ++i)
            body.append(char((v >> (8 * i)) & 0xFF));
    };
    le32(0);
    le32(0);
    body.append("SUne", 4);
    le32(quint32(text.size()));
    body.append(text);
    body.append(2, '\0');
    // The raw call stores the bytes as they are, so lcms does not reformat the code under test.
    cmsWriteRawTag(profile, cmsSigProfileDescriptionTag, body.constData(),
                   cmsUInt32Number(body.size()));
    cmsUInt32Number size = 0;
    QByteArray result;
    // The first call, without a buffer, only reports the size; the second fills the buffer. On
    // failure the result stays empty.
    if (cmsSaveProfileToMem(profile, nullptr, &size)) {
        result.resize(qsizetype(size));
        cmsSaveProfileToMem(profile, result.data(), &size);
    }
    cmsCloseProfile(profile);
    return result;
}

QByteArray writePDF(const std::function<void(platform::PDFContext &)> &draw,
                    const platform::Rect &mediaBox)
{
    // Declared before the context and so destroyed after it: the saved observer comes back once
    // the context is gone.
    NoObserver plain;
    QByteArray data;
    platform::PDFContext::Options options;
    // Equal drawings then give equal bytes, which tests rely on when they compare files written
    // separately.
    options.writer.deterministic = true;
    platform::PDFContext context(platform::PDFDataConsumer::forData(&data), options);
    context.beginPage(mediaBox);
    draw(context);
    context.close();
    return data;
}

// The installed observer is read here, before the body clears it; in the other order null would be
// saved and restored.
NoObserver::NoObserver() : m_saved(platform::PDFContextObserver::installed())
{
    platform::PDFContextObserver::install(nullptr);
}

NoObserver::~NoObserver()
{
    platform::PDFContextObserver::install(m_saved);
}

QByteArray runThroughListener(const QByteArray &pdf, const Chunks &chunks,
                              std::shared_ptr<VRNPDFCreationListenerDelegate> delegate)
{
    QByteArray out;
    auto listener = platform::create<VRNPDFCreationListener>();
    listener->setDelegate(std::move(delegate));
    auto consumer = listener->consumerForPDF(platform::PDFDataConsumer::forData(&out));
    qsizetype at = 0;
    size_t turn = 0;
    // Sizes {3, 5} cut 10 bytes into 3, 5 and 2, since the last piece is clipped to what is left.
    // A list needs a size above zero, or the loop would not advance.
    while (at < pdf.size()) {
        const qsizetype piece =
            chunks.empty() ? pdf.size() : qsizetype(chunks[turn++ % chunks.size()]);
        const qsizetype count = std::min(piece, pdf.size() - at);
        consumer->putBytes(pdf.constData() + at, size_t(count));
        at += count;
    }
    // Marks the end of the input, so it must follow the last piece and precede any use of the
    // output.
    consumer->release();
    return out;
}

} // namespace listenertest
