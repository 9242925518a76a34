// The fingerprint behind the PDF file identifier: independent of how the
// bytes are cut, changed by any byte, and a deterministic writer's /ID
// follows the whole content, embedded image bytes included.
#include "PDF/PDFContentFingerprint.h"
#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFWriter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace platform;

namespace {

// Cuts are ascending offsets from the start of the bytes, not piece lengths: {31, 32, 33} feeds
// pieces of 31, 1 and 1 bytes, then the rest. An offset below the one before it or past the end
// would break the precondition of sliced().
QByteArray fingerprintOfPieces(const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    PDFContentFingerprint fingerprint;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        fingerprint.addData(QByteArrayView(bytes).sliced(at, cut - at));
        at = cut;
    }
    // The tail after the last cut; with no cuts this is the whole input in one call.
    fingerprint.addData(QByteArrayView(bytes).sliced(at));
    return fingerprint.result();
}

// The /ID of a deterministic file holding the raw stream.
QByteArray identifierOfFileWith(const QByteArray &stream)
{
    QByteArray file;
    {
        // The writer refers to the local array, so this scope ends its life before the array is
        // searched.
        PDFWriter::Options options;
        options.deterministic = true;
        PDFWriter writer(PDFDataConsumer::forData(&file), options);
        const PDFReference image =
            writer.addStream(PDFObject::dictionary({}), stream, PDFWriter::StreamEncoding::Raw);
        const PDFReference catalog = writer.addObject(
            PDFObject::dictionary({{"Type", PDFObject::name("Catalog")}, {"Image", image}}));
        EXPECT_TRUE(writer.finish(catalog));
    }
    // Captures the hexadecimal digits of the first string in the /ID array only.
    const auto match = QRegularExpression(QStringLiteral("/ID\\s*\\[\\s*<([0-9A-Fa-f]+)>"))
                           .match(QString::fromLatin1(file));
    EXPECT_TRUE(match.hasMatch());
    return match.captured(1).toLatin1();
}

} // namespace

TEST(PDFContentFingerprint, FollowsEveryByteHoweverTheStreamIsCut)
{
    QByteArray bytes(100003, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char &byte : bytes)
        byte = char(random.generate());
    const QByteArray whole = fingerprintOfPieces(bytes, {});
    EXPECT_EQ(whole.size(), 16);
    // {0, 0, 50000} adds two empty pieces first, which must leave the result alone; {99999,
    // 100002} ends with a single byte.
    for (const QList<qsizetype> &cuts : QList<QList<qsizetype>>{
             {1}, {31, 32, 33}, {7, 64, 65, 70000}, {99999, 100002}, {0, 0, 50000}})
        EXPECT_EQ(fingerprintOfPieces(bytes, cuts), whole);

    // Each changed copy must differ from the earlier changed copies too, not just from the
    // original.
    QList<QByteArray> seen{whole};
    for (qsizetype at : {qsizetype(0), qsizetype(31), qsizetype(50000), bytes.size() - 1}) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ 1);
        const QByteArray other = fingerprintOfPieces(changed, {});
        EXPECT_FALSE(seen.contains(other)) << "byte " << at;
        seen.append(other);
    }
    EXPECT_NE(fingerprintOfPieces(bytes + QByteArray(1, '\0'), {}), whole) << "the length counts";
    EXPECT_NE(fingerprintOfPieces(QByteArray(), {}), fingerprintOfPieces(QByteArray(1, '\0'), {}));
}

TEST(PDFContentFingerprint, DeterministicIdentifierFollowsEmbeddedBytes)
{
    QByteArray photo(300000, 'x');
    const QByteArray first = identifierOfFileWith(photo);
    EXPECT_EQ(identifierOfFileWith(photo), first) << "a fixed drawing, a fixed identifier";
    // One byte in the middle changes while the length stays 300000, so only the content can move
    // the identifier.
    photo[150000] = 'y';
    EXPECT_NE(identifierOfFileWith(photo), first);
}
