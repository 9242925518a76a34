// The picture editor's paths read from layered pictures and TIFF files,
// checked against ImageMagick's reading of the same files.

#include "MediaFiles.h"

#include "MediaSystem/PSImageResourceHandler/PSImageResourceHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mediatests;

namespace {

// Decoded paths use fractions of the picture, while ImageMagick gives pixels, so ours are scaled
// by these sizes. Width and height differ so that swapped axes would show.
constexpr int PictureWidth = 300;
constexpr int PictureHeight = 200;

// One cubic segment; a straight line has its end points as controls.
struct Segment
{
    // Lines and curves share this form, so both can be compared point by point without regard to
    // how either side wrote them.
    QPointF start, control1, control2, end;
};

// The segments of each subpath of a path, in order.
struct Subpath : QList<Segment>
{
    // Set when a close element is met. It decides whether ImageMagick is expected to have one
    // segment more than this subpath.
    bool closed = false;
};

// Turns a path in fractions into segments in units of the given size. Every line or curve starts
// at the point where the previous element ended, so the current point is carried along. The path
// must begin with a move, as the other elements are added to the last subpath.
QList<Subpath> segmentsOfPath(const platform::BezierPath &path, double width, double height)
{
    QList<Subpath> subpaths;
    QPointF current;
    for (int index = 0; index < path.elementCount(); ++index) {
        // A curve fills all three points: two controls and the end. Moves and lines use the first
        // one.
        platform::Point points[3];
        const platform::PathElement kind = path.elementAt(index, points);
        const auto scaled = [&](int i) {
            return QPointF(points[i].x * width, points[i].y * height);
        };
        switch (kind) {
        case platform::PathElement::MoveTo:
            subpaths.append(Subpath());
            current = scaled(0);
            break;
        case platform::PathElement::LineTo:
            // A line becomes a cubic whose controls lie on its two ends, which matches a decoded
            // curve with the same control points.
            subpaths.last().append({current, current, scaled(0), scaled(0)});
            current = scaled(0);
            break;
        case platform::PathElement::CurveTo:
            subpaths.last().append({current, scaled(0), scaled(1), scaled(2)});
            current = scaled(2);
            break;
        case platform::PathElement::ClosePath:
            // Closing adds no segment of its own, because the decoder already writes the way back
            // to the first knot as a curve.
            subpaths.last().closed = true;
            break;
        }
    }
    return subpaths;
}

// ImageMagick's SVG of the clipping path named (or "#n") in the file.
QList<QList<Segment>> segmentsFromImageMagick(const QString &file, const QString &which)
{
    // Lets convert print the path with the given name and takes the contents of the d attribute
    // from its SVG output. Failures are recorded without stopping, so a bad run gives an empty or
    // partial list that the later comparison reports.
    QString out;
    const int status = testsupport::runProgram(QStringLiteral("convert"),
                                               {file, QStringLiteral("-format"),
                                                QStringLiteral("%[8BIM:1999,2998:%1]").arg(which),
                                                QStringLiteral("info:")},
                                               &out);
    EXPECT_EQ(status, 0) << out.toStdString();
    const QRegularExpressionMatch data =
        QRegularExpression(QStringLiteral("d=\"([^\"]*)\"")).match(out);
    EXPECT_TRUE(data.hasMatch()) << out.toStdString();
    // Splitting at blanks and commas leaves command letters and numbers as separate tokens, which
    // the loop below relies on.
    const QStringList tokens =
        data.captured(1).split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    QList<QList<Segment>> subpaths;
    QPointF current;
    const auto pointAt = [&tokens](qsizetype i) {
        return QPointF(tokens.at(i).toDouble(), tokens.at(i + 1).toDouble());
    };
    // The loop header has no increment: the command letter takes one token, and each branch then
    // skips its own numbers, two for M and L and six for C.
    for (qsizetype i = 0; i < tokens.size();) {
        const QString command = tokens.at(i++);
        if (command == QLatin1String("M")) {
            subpaths.append(QList<Segment>());
            current = pointAt(i);
            i += 2;
        } else if (command == QLatin1String("L")) {
            const QPointF end = pointAt(i);
            subpaths.last().append({current, current, end, end});
            current = end;
            i += 2;
        } else if (command == QLatin1String("C")) {
            // A curve lists its first control, second control and end, so the end stands at
            // offsets 4 and 5 after the letter.
            const QPointF end = pointAt(i + 4);
            subpaths.last().append({current, pointAt(i), pointAt(i + 2), end});
            current = end;
            i += 6;
        } else if (command != QLatin1String("Z")) {
            // After an unknown command the number of its arguments is unknown too, so reading
            // stops instead of taking numbers for commands.
            ADD_FAILURE() << "unexpected path command " << command.toStdString();
            break;
        }
    }
    return subpaths;
}

// ImageMagick draws every subpath closed; an open one of ours matches the
// segments before its closing one.
void expectSameSegments(const QList<Subpath> &ours, const QList<QList<Segment>> &theirs)
{
    // The counts are asserted because the loops below index both lists by our sizes; a mismatch
    // leaves this helper at once.
    ASSERT_EQ(ours.size(), theirs.size());
    const auto near = [](const QPointF &a, const QPointF &b) {
        // The tolerance is in pixels and leaves room for rounding on both sides; at a width of 300
        // it is about 0.00003 of the picture.
        return std::abs(a.x() - b.x()) <= 0.01 && std::abs(a.y() - b.y()) <= 0.01;
    };
    for (qsizetype s = 0; s < ours.size(); ++s) {
        // The closed rectangle of four knots has three lines and a closing curve, so 4 is compared
        // with 4. The open subpath of two knots has one curve, so 1 + 1 is compared with 2.
        ASSERT_EQ(ours[s].size() + (ours[s].closed ? 0 : 1), theirs[s].size()) << "subpath " << s;
        for (qsizetype i = 0; i < ours[s].size(); ++i) {
            const Segment &a = ours[s][i];
            const Segment &b = theirs[s][i];
            EXPECT_TRUE(near(a.start, b.start) && near(a.control1, b.control1) &&
                        near(a.control2, b.control2) && near(a.end, b.end))
                << "subpath " << s << " segment " << i << ": (" << a.end.x() << ", " << a.end.y()
                << ") against (" << b.end.x() << ", " << b.end.y() << ")";
        }
    }
}

// A rectangle with corners off the pixel grid, and a shape of curves with a
// control point outside the picture and an open second subpath.
const QList<PathKnot> RectangleKnots = {
    {{0.1234, 0.2}, {0.1234, 0.2}, {0.1234, 0.2}},
    {{0.9, 0.2}, {0.9, 0.2}, {0.9, 0.2}},
    {{0.9, 0.8125}, {0.9, 0.8125}, {0.9, 0.8125}},
    {{0.1234, 0.8125}, {0.1234, 0.8125}, {0.1234, 0.8125}},
};
// The three points of each knot differ, so exchanging the two controls or taking one for the knot
// itself would change the result. The x values 1.1 and -0.1 lie beyond the range 0 to 1.
const QList<PathKnot> CurveKnots = {
    {{0.2, 0.1}, {0.3, 0.1}, {0.45678, 0.15}},
    {{0.6, 0.5}, {0.7, 0.61}, {1.1, 0.7}},
    {{0.5, 0.9}, {0.3, 0.8}, {-0.1, 0.7}},
};
// Two knots without closing decode to two elements, a move and a curve; several element counts
// below build on that.
const QList<PathKnot> OpenKnots = {
    {{0.05, 0.05}, {0.05, 0.05}, {0.05, 0.05}},
    {{0.2, 0.3}, {0.25, 0.35}, {0.3, 0.4}},
};

// Three path resources: the unnamed working path under 1025, then two named ones. Tests address
// them by index 0, 1 and 2, so their order matters, and the last one holds two subpaths.
QByteArray sampleResources()
{
    return resourceBlock(1025, {}, pathData({subpath(true, RectangleKnots)})) +
           resourceBlock(2000, "Outline", pathData({subpath(true, RectangleKnots)})) +
           resourceBlock(2001, "Curves",
                         pathData({subpath(true, CurveKnots), subpath(false, OpenKnots)}));
}

// Reads the paths from bytes in memory. The result has no value when the file offers no path
// resources at all, which differs from an empty list. The second argument of the reader is the
// name given to the working path, which has none in the file.
std::optional<QList<VRNPhotoshopPath>> readPaths(const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return VRNReadPhotoshopPaths(buffer, QStringLiteral("Working Path"));
}

// Writes the bytes into the temporary folder, for code that needs a real file: convert and the
// media proxy. Distinct names keep the files of one test apart.
QString savedFile(const QByteArray &bytes, const QString &name)
{
    const QString path = testsupport::temporaryFolder() + QLatin1Char('/') + name;
    testsupport::writeFile(path, bytes);
    return path;
}

// Reads the file through the media proxy and through convert, then compares the two named paths.
// The working path at index 0 is counted but not compared, since convert is asked for resources
// 1999 to 2998 and it is stored under 1025.
void expectMatchesImageMagick(const QString &file)
{
    SCOPED_TRACE(file.toStdString());
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(file), nullptr);
    ASSERT_NE(proxy, nullptr);
    // Asserted rather than expected, because the calls below use indexes 1 and 2.
    ASSERT_EQ(proxy->numberOfClippingPaths(), 3);
    EXPECT_EQ(proxy->nameOfClippingPathAtIndex(1), QStringLiteral("Outline"));
    EXPECT_EQ(proxy->nameOfClippingPathAtIndex(2), QStringLiteral("Curves"));
    // The proxy returns fractions, so the picture's size has to be the one the file was made with.
    expectSameSegments(segmentsOfPath(proxy->clippingPathAtIndex(1), PictureWidth, PictureHeight),
                       segmentsFromImageMagick(file, QStringLiteral("Outline")));
    expectSameSegments(segmentsOfPath(proxy->clippingPathAtIndex(2), PictureWidth, PictureHeight),
                       segmentsFromImageMagick(file, QStringLiteral("Curves")));
}

} // namespace

TEST(ClippingPaths, LayeredPictureMatchesImageMagick)
{
    if (!testsupport::haveProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    expectMatchesImageMagick(savedFile(
        layeredPicture(PictureWidth, PictureHeight, sampleResources()), QStringLiteral("a.psd")));
}

TEST(ClippingPaths, TiffInBothByteOrdersMatchesImageMagick)
{
    if (!testsupport::haveProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The file is checked as written first; its two rewritten copies then have to give the same
    // three paths.
    const QString source = savedFile(tiffPicture(PictureWidth, PictureHeight, sampleResources()),
                                     QStringLiteral("source.tif"));
    expectMatchesImageMagick(source);
    // libtiff's tiffcp leaves tag 34377 out of its copies; ImageMagick
    // rewrites the file in either byte order and keeps the tag.
    const QString folder = testsupport::temporaryFolder();
    for (const QString &order : {QStringLiteral("msb"), QStringLiteral("lsb")}) {
        const QString copy = folder + QStringLiteral("/order-") + order + QStringLiteral(".tif");
        QString err;
        // A failed conversion ends the test here, with convert's error text, instead of failing
        // later on a missing copy.
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("convert"),
                                          {source, QStringLiteral("-define"),
                                           QStringLiteral("tiff:endian=") + order, copy},
                                          nullptr, &err),
                  0)
            << err.toStdString();
        expectMatchesImageMagick(copy);
    }
    // The two byte orders read the same.
    QFile big(folder + QStringLiteral("/order-msb.tif"));
    QFile little(folder + QStringLiteral("/order-lsb.tif"));
    ASSERT_TRUE(big.open(QIODevice::ReadOnly) && little.open(QIODevice::ReadOnly));
    // MM marks a big-endian TIFF and II a little-endian one. This proves that convert really wrote
    // both orders; otherwise the comparison below could pass on two equal files.
    EXPECT_EQ(big.read(2), QByteArray("MM"));
    EXPECT_EQ(little.read(2), QByteArray("II"));
    // Both files now stand at offset 2 after the reads above, so the reader must find the header
    // by itself and not from the current position.
    const auto fromBig = VRNReadPhotoshopPaths(big, QString());
    const auto fromLittle = VRNReadPhotoshopPaths(little, QString());
    ASSERT_TRUE(fromBig && fromLittle);
    // Equal sizes are required before the loop, which indexes both lists by the first one's size.
    ASSERT_EQ(fromBig->size(), fromLittle->size());
    for (qsizetype i = 0; i < fromBig->size(); ++i) {
        EXPECT_EQ((*fromBig)[i].name, (*fromLittle)[i].name);
        // The paths are compared exactly: both come from the same resource bytes, and the byte
        // order of the TIFF around them must not alter a coordinate.
        EXPECT_EQ((*fromBig)[i].path, (*fromLittle)[i].path);
    }
}

TEST(ClippingPaths, ListsWorkingAndSavedPathsInFileOrder)
{
    // The picture size plays no part here, as the paths are stored in fractions of it.
    const auto paths = readPaths(layeredPicture(4, 4, sampleResources()));
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 3);
    EXPECT_EQ((*paths)[0].name, QStringLiteral("Working Path"));
    EXPECT_EQ((*paths)[1].name, QStringLiteral("Outline"));
    EXPECT_EQ((*paths)[2].name, QStringLiteral("Curves"));

    // The rectangle: a move, three lines and a closing curve whose control
    // points are its end points.
    const platform::BezierPath &rectangle = (*paths)[1].path;
    // Four knots give a move, three lines, the closing curve and the close, six elements in all.
    // The count is asserted because the loop below reads every one of them.
    ASSERT_EQ(rectangle.elementCount(), 6);
    const platform::PathElement expected[] = {
        platform::PathElement::MoveTo,  platform::PathElement::LineTo,
        platform::PathElement::LineTo,  platform::PathElement::LineTo,
        platform::PathElement::CurveTo, platform::PathElement::ClosePath};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rectangle.elementAt(i), expected[i]) << i;
    platform::Point closing[3];
    // Element 4 is the closing curve. Its first control is the last knot at (0.1234, 0.8125) and
    // its end is the first knot at (0.1234, 0.2), so it is a straight line in the form of a curve.
    rectangle.elementAt(4, closing);
    EXPECT_NEAR(closing[0].x, 0.1234, 1e-6);
    EXPECT_NEAR(closing[0].y, 0.8125, 1e-6);
    EXPECT_NEAR(closing[2].x, 0.1234, 1e-6);
    EXPECT_NEAR(closing[2].y, 0.2, 1e-6);

    // The open subpath ends with its last knot and is not closed.
    const platform::BezierPath &curves = (*paths)[2].path;
    // The open subpath is the last in this path and has two knots, so a move and a curve must be
    // the final two elements; a close after them would shift both.
    EXPECT_EQ(curves.elementAt(curves.elementCount() - 1), platform::PathElement::CurveTo);
    EXPECT_EQ(curves.elementAt(curves.elementCount() - 2), platform::PathElement::MoveTo);
}

// Places blocks on both sides of each limit: 2000 and 2998 are taken, while 1999, 2999 and 3000
// are not. 1026 shows that the number next to the working path's 1025 is not taken for a path
// either.
TEST(ClippingPaths, OnlySavedPathIdentifiersAreListed)
{
    const QByteArray data = pathData({subpath(true, RectangleKnots)});
    const QByteArray resources = resourceBlock(1999, "a", data) + resourceBlock(2000, "b", data) +
                                 resourceBlock(1026, "c", data) + resourceBlock(2998, "d", data) +
                                 resourceBlock(2999, "e", data) + resourceBlock(3000, "f", data);
    const auto paths = readPaths(layeredPicture(2, 2, resources));
    ASSERT_TRUE(paths);
    // The names tell which blocks were accepted and, compared as a list, in which order.
    QStringList names;
    for (const VRNPhotoshopPath &path : *paths)
        names.append(path.name);
    EXPECT_EQ(names, QStringList({QStringLiteral("b"), QStringLiteral("d")}));
}

TEST(ClippingPaths, RecordsDecodeAsThePathFormatSays)
{
    // A control point just outside the picture: 0xFFE66666 is about -0.1.
    QByteArray knot =
        pathRecord(2, fixedPoint(0.5) + QByteArray::fromHex("FFE66666") + fixedPoint(0.5) +
                          fixedPoint(0.5) + fixedPoint(0.5) + fixedPoint(0.5));
    // Coordinates are signed fixed-point numbers with 24 fraction bits, stored vertical before
    // horizontal: 0xFFE66666 is -1677722, and divided by 16777216 that is about -0.1. It stands
    // second in the record and is thus the x of the first point, the control that leads into the
    // knot.
    const QByteArray outside = lengthRecord(true, 2) + knotRecord(true, RectangleKnots[0]) + knot;
    const platform::BezierPath path =
        VRNDecodePhotoshopPathRecords(outside.constData(), outside.size());
    platform::Point points[3];
    // Element 0 is the move to the first knot and element 1 the curve into the second, whose
    // second control is the point under test.
    ASSERT_EQ(path.elementAt(1, points), platform::PathElement::CurveTo);
    EXPECT_NEAR(points[1].x, -0.1, 1e-6);

    // A sequence of records with the number of path elements it must decode to; the count is
    // enough to show whether a record was used or skipped.
    struct Case
    {
        const char *what;
        QByteArray records;
        int elements;
    };
    // Most cases wrap the two-element open subpath in records that must add nothing. In the case
    // of zero knots, the two knots give a move and a line, where a properly counted closed subpath
    // would also get a closing curve and a close. The trailing part has 25 bytes, one less than a
    // record of 26.
    const Case cases[] = {
        {"knots before the first length record are skipped",
         knotRecord(true, RectangleKnots[0]) + subpath(false, OpenKnots), 2},
        {"a closed subpath of zero knots is never closed",
         lengthRecord(true, 0) + knotRecord(true, RectangleKnots[0]) +
             knotRecord(true, RectangleKnots[1]),
         2},
        {"a trailing part shorter than a record is ignored",
         subpath(false, OpenKnots) + QByteArray(25, '\x01'), 2},
        {"fill-rule and clipboard records are skipped",
         pathRecord(7) + pathRecord(8) + subpath(false, OpenKnots) + pathRecord(9), 2},
        {"no records", QByteArray(), 0},
    };
    // An empty array is among the cases, so the decoder is also called with a size of zero.
    for (const Case &c : cases) {
        const platform::BezierPath decoded =
            VRNDecodePhotoshopPathRecords(c.records.constData(), c.records.size());
        EXPECT_EQ(decoded.elementCount(), c.elements) << c.what;
    }
}

TEST(ClippingPaths, LongNamesAndStringHelpers)
{
    // The name is stored behind a single length byte. 200 does not fit a signed byte, so reading
    // the length as signed would make it negative and lose the name.
    const QByteArray name(200, 'n');
    const auto paths = readPaths(layeredPicture(2, 2, resourceBlock(2000, name, pathData({}))));
    ASSERT_TRUE(paths);
    // The path has no records at all and must still be listed under its name.
    ASSERT_EQ(paths->size(), 1);
    EXPECT_EQ((*paths)[0].name, QString::fromLatin1(name));

    // Room for the longest string with a one-byte length, 255 characters, and the terminating
    // null.
    char buffer[256];
    const unsigned char empty[] = {0};
    // For an empty string the function returns its source pointer, not the buffer, though it still
    // terminates the buffer. Callers therefore cannot rely on getting the buffer back.
    EXPECT_EQ(con_ptoc(empty, buffer), reinterpret_cast<const char *>(empty));
    EXPECT_STREQ(buffer, "");
    // The first byte is the length and there is no terminating null, so the conversion has to add
    // one.
    const unsigned char hello[] = {5, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(con_ptoc(hello, buffer), buffer);
    EXPECT_STREQ(buffer, "hello");

    // A SHORT with count 1 keeps its low 16 bits; anything else all 32.
    EXPECT_EQ(GetTiffValue(3, 1, 0x00010002u, 0), 0x0002u);
    // The last argument asks for swapped bytes. The low half 0x0002 is taken first and then
    // swapped to 0x0200.
    EXPECT_EQ(GetTiffValue(3, 1, 0x00010002u, 1), 0x0200u);
    EXPECT_EQ(GetTiffValue(4, 1, 0x00010002u, 0), 0x00010002u);
    // Type 7 with a count of 40 keeps the whole value, so all four bytes are reversed: 00 01 00 02
    // becomes 02 00 01 00.
    EXPECT_EQ(GetTiffValue(7, 40, 0x00010002u, 1), 0x02000100u);
}

TEST(ClippingPaths, DamagedFilesGiveNoPathsAndNeverReadPastTheEnd)
{
    const QByteArray resources = sampleResources();
    const QByteArray tiff = tiffPicture(3, 3, resources);
    const QByteArray layered = layeredPicture(3, 3, resources);

    // A TIFF whose tag claims 4 GB of resources at its real offset.
    QByteArray huge = tiff;
    // The tag 34377 is 0x8649, which this little-endian file stores as 49 86. The search finds the
    // start of its directory entry.
    const qsizetype tagEntry = huge.indexOf(QByteArray::fromHex("4986"));
    ASSERT_GT(tagEntry, 0);
    // In a directory entry the tag and the type take two bytes each, so the count starts at offset
    // 4. The offset of the data behind it stays as it was.
    huge.replace(tagEntry + 4, 4, QByteArray::fromHex("ffffffff"));
    const auto hugePaths = readPaths(huge);
    ASSERT_TRUE(hugePaths);
    EXPECT_EQ(hugePaths->size(), 3) << "the blocks the file holds are still read";

    // A block whose data claims more than the file holds ends the walk.
    QByteArray longBlock = resourceBlock(2000, "a", pathData({subpath(true, RectangleKnots)}));
    // The signature takes 4 bytes, the identifier 2 and the name 2, one for its length and one for
    // the letter, so the data size starts at offset 8. It is big-endian, as resource blocks are in
    // either kind of file.
    longBlock.replace(4 + 2 + 2, 4, QByteArray::fromHex("7fffffff"));
    const auto longPaths =
        readPaths(layeredPicture(2, 2, resourceBlock(2001, "ok", {}) + longBlock));
    // The intact block comes first and is kept although the walk stops at the next one, so the
    // result is a list of one and not a missing value.
    ASSERT_TRUE(longPaths);
    EXPECT_EQ(longPaths->size(), 1);

    // Files in which no path resources can be reached, so that the reader must return no value
    // instead of an empty list.
    struct Case
    {
        const char *what;
        QByteArray file;
    };
    QByteArray farDirectory = tiff;
    // The header keeps the offset of the first directory at byte 4. In little-endian order these
    // bytes mean 0x7fffffff, far behind the end of this small file.
    farDirectory.replace(4, 4, QByteArray::fromHex("ffffff7f"));
    QByteArray colourModePastEnd = layered;
    // The header of a layered picture is 26 bytes long, and the length of the colour mode section
    // follows it. Adding a length this large to a position in 32 bits could wrap around to a place
    // inside the file.
    colourModePastEnd.replace(26, 4, QByteArray::fromHex("fffffff0"));
    const Case cases[] = {
        {"an empty file", QByteArray()},
        {"another kind of file", QByteArray("GIF89a\0\0\0\0", 10)},
        {"a TIFF without the tag", tiffPicture(3, 3, QByteArray())},
        {"a TIFF whose directory lies past the end", farDirectory},
        {"a truncated TIFF header", tiff.left(6)},
        {"a layered picture cut in its header", layered.left(20)},
        {"a colour mode section longer than the file", colourModePastEnd},
        {"a layered picture without resources", layeredPicture(2, 2, QByteArray())},
    };
    // The text in the first field names the failing case, as the loop goes on after a failure.
    for (const Case &c : cases)
        EXPECT_FALSE(readPaths(c.file).has_value()) << c.what;

    // Cut anywhere, a file never gives more than it holds and never fails.
    for (qsizetype size = 0; size < tiff.size(); size += 7)
        readPaths(tiff.left(size));
    // The results are not looked at, since a shorter file may or may not still hold paths; what
    // counts is that every call returns. The steps of 7 and 5 bytes make the cuts fall at varying
    // places within fields and records.
    for (qsizetype size = 0; size < layered.size(); size += 5)
        readPaths(layered.left(size));
}

TEST(ClippingPaths, ProxyAnswersForMissingPaths)
{
    // A readable picture without path resources: the proxy itself must exist and answer with empty
    // values instead of failing.
    const QString file = savedFile(tiffPicture(4, 4, QByteArray()), QStringLiteral("plain.tif"));
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(file), nullptr);
    ASSERT_NE(proxy, nullptr);
    // The resource is reported as missing, and the count of 0 must agree with that.
    EXPECT_FALSE(proxy->imageResourceForKey(VRNMediaProxyPathsResource).isValid());
    EXPECT_EQ(proxy->numberOfClippingPaths(), 0);
    // Index 0 is already past the end here, as there are no paths.
    EXPECT_EQ(proxy->nameOfClippingPathAtIndex(0), QString());
    EXPECT_TRUE(proxy->clippingPathAtIndex(0).isEmpty());

    // This file has three paths with indexes 0 to 2, so 3 is the first one past the end and -1
    // lies before the start. Both must give an empty answer, which shows that the index is checked
    // on either side.
    const QString withPaths =
        savedFile(layeredPicture(4, 4, sampleResources()), QStringLiteral("paths.psd"));
    const auto other = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(withPaths), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->nameOfClippingPathAtIndex(3), QString());
    EXPECT_EQ(other->nameOfClippingPathAtIndex(-1), QString());
    EXPECT_TRUE(other->clippingPathAtIndex(3).isEmpty());
}
