/*
 * Turns an RGBA picture into the bytes of a single-image GIF. encodeGIF() loads giflib, has
 * indexedPicture() reduce the picture to a palette and one index per pixel, then feeds both to
 * giflib, whose output writeToByteArray() collects in a byte array. Pictures with few enough
 * colours keep them exactly; others get a palette from MedianCut, and NearestColor maps their
 * pixels to it while rounding errors are spread to neighbouring pixels. Transparency is settled
 * before the palette is made, since it takes one of the 256 entries. giflib's calls must keep
 * their order: version, screen, extension, image, rows, close.
 */
#include "VRNBitmapEncoder.Private.h"

#include "Runtime/LoadedLibrary.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace {

// giflib, loaded with the first GIF written: few processes ever write one.
struct GIFWritingLibrary : platform::LoadedFunctions
{
    // The types are taken from giflib's header without calling the functions, so the signatures
    // are checked by the compiler while nothing here needs the library at link time.
    decltype(&EGifOpen) open = nullptr;
    decltype(&EGifSetGifVersion) setVersion = nullptr;
    decltype(&EGifPutScreenDesc) putScreenDescription = nullptr;
    decltype(&EGifPutExtension) putExtension = nullptr;
    decltype(&EGifPutImageDesc) putImageDescription = nullptr;
    decltype(&EGifPutLine) putLine = nullptr;
    decltype(&EGifCloseFile) close = nullptr;
    decltype(&GifErrorString) errorString = nullptr;

    GIFWritingLibrary() : LoadedFunctions(SORVINA_GIF_SONAME)
    {
        // Each name must be that of the function whose type the member has; the strings themselves
        // are not checked by the compiler.
        resolve(open, "EGifOpen");
        resolve(setVersion, "EGifSetGifVersion");
        resolve(putScreenDescription, "EGifPutScreenDesc");
        resolve(putExtension, "EGifPutExtension");
        resolve(putImageDescription, "EGifPutImageDesc");
        resolve(putLine, "EGifPutLine");
        resolve(close, "EGifCloseFile");
        resolve(errorString, "GifErrorString");
    }
};

struct PaletteColor
{
    int r = 0, g = 0, b = 0;
};

// A picture as palette indexes, with its palette.
struct IndexedPicture
{
    std::vector<PaletteColor> palette;
    std::vector<uchar> indexes; // row by row
    // Stays -1 for an opaque picture; otherwise it is the last entry of the palette.
    int transparentIndex = -1;
};

// ---- Median cut over a histogram of 5 bits per channel

constexpr int HistogramBits = 5;
constexpr int HistogramSide = 1 << HistogramBits;

int histogramIndex(int r, int g, int b)
{
    // Dropping three low bits leaves 0 to 31 per channel, packed as red, green, blue. For 255,
    // 128, 8 the parts are 31, 16 and 1, giving 31 * 1024 + 16 * 32 + 1 = 32257. forEachCell()
    // packs its cells the same way, so the two must change together.
    return ((r >> 3) << (2 * HistogramBits)) | ((g >> 3) << HistogramBits) | (b >> 3);
}

struct HistogramBin
{
    // 64 bits because the sums can be large: 65535 × 65535 pixels of value 255 add up to about 1.1
    // million million.
    quint64 count = 0;
    quint64 r = 0, g = 0, b = 0; // sums of the 8-bit values that fell here
};

// A box of histogram cells, both ends included.
struct ColorBox
{
    std::array<int, 3> low{0, 0, 0};
    std::array<int, 3> high{HistogramSide - 1, HistogramSide - 1, HistogramSide - 1};
    quint64 count = 0;
};

class MedianCut
{
public:
    // Keeps only a reference, so the histogram must outlive this object.
    explicit MedianCut(const std::vector<HistogramBin> &bins) : m_bins(bins) {}

    std::vector<PaletteColor> palette(int colors)
    {
        // Starting from the shrunken box rather than the whole cube makes the first cut fall among
        // colours that occur.
        std::vector<ColorBox> boxes{shrunk(ColorBox{})};
        while (int(boxes.size()) < colors) {
            // The box whose pixels spread the most: its population times its
            // longest side, so large smooth areas and rare vivid colours
            // both get their share.
            int chosen = -1;
            quint64 best = 0;
            for (int i = 0; i < int(boxes.size()); ++i) {
                const ColorBox &box = boxes[size_t(i)];
                const int side = longestSide(box);
                // A single cell cannot be cut further, however many pixels it holds.
                if (side == 0)
                    continue;
                // 1000 pixels over a side of 1 weigh 2000, and 300 pixels over a side of 9 weigh
                // 3000, so the second box is cut first.
                const quint64 weight = box.count * quint64(side + 1);
                if (weight > best) {
                    best = weight;
                    chosen = i;
                }
            }
            if (chosen < 0)
                break; // every box is a single cell
            ColorBox low, high;
            if (!split(boxes[size_t(chosen)], low, high))
                break;
            // The lower half takes the place of the box that was cut and the upper is appended, so
            // each round adds exactly one box. The palette may end up shorter than asked for when
            // the colours fill fewer cells.
            boxes[size_t(chosen)] = low;
            boxes.push_back(high);
        }
        std::vector<PaletteColor> out;
        out.reserve(boxes.size());
        for (const ColorBox &box : boxes)
            out.push_back(mean(box));
        return out;
    }

private:
    static int longestSide(const ColorBox &box)
    {
        return std::max(
            {box.high[0] - box.low[0], box.high[1] - box.low[1], box.high[2] - box.low[2]});
    }

    template <typename Visit> void forEachCell(const ColorBox &box, Visit &&visit) const
    {
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    const HistogramBin &bin =
                        m_bins[size_t((r << (2 * HistogramBits)) | (g << HistogramBits) | b)];
                    if (bin.count)
                        visit(std::array<int, 3>{r, g, b}, bin);
                }
    }

    // The box narrowed to the cells that hold pixels, with its count.
    ColorBox shrunk(const ColorBox &box) const
    {
        ColorBox out;
        // The bounds start inside out, so the first occupied cell sets both ends on each channel.
        out.low = {HistogramSide, HistogramSide, HistogramSide};
        out.high = {-1, -1, -1};
        forEachCell(box, [&out](const std::array<int, 3> &cell, const HistogramBin &bin) {
            out.count += bin.count;
            for (int c = 0; c < 3; ++c) {
                out.low[size_t(c)] = std::min(out.low[size_t(c)], cell[size_t(c)]);
                out.high[size_t(c)] = std::max(out.high[size_t(c)], cell[size_t(c)]);
            }
        });
        // With no pixels the bounds would stay inside out, so the box is handed back as it came.
        if (out.count == 0)
            return box;
        return out;
    }

    // Cuts the box across its longest side where half its pixels lie below.
    bool split(const ColorBox &box, ColorBox &low, ColorBox &high) const
    {
        int axis = 0;
        // Equal sides keep the earlier channel, red before green before blue.
        for (int c = 1; c < 3; ++c)
            if (box.high[size_t(c)] - box.low[size_t(c)] >
                box.high[size_t(axis)] - box.low[size_t(axis)])
                axis = c;
        const int first = box.low[size_t(axis)], last = box.high[size_t(axis)];
        // One pixel total for each step along the chosen axis, summed over the other two channels.
        std::vector<quint64> slices(size_t(last - first + 1), 0);
        forEachCell(box, [&](const std::array<int, 3> &cell, const HistogramBin &bin) {
            slices[size_t(cell[size_t(axis)] - first)] += bin.count;
        });
        quint64 below = 0;
        int cut = first; // the last slice of the lower box
        // Stops before the last slice so that the upper box keeps at least one. With slices 10, 50
        // and 40 of 100 pixels, the running total is 10, then 60, which reaches half, so the cut
        // falls after the second slice: 60 pixels below, 40 above.
        for (int s = first; s < last; ++s) {
            below += slices[size_t(s - first)];
            cut = s;
            if (below * 2 >= box.count)
                break;
        }
        ColorBox a = box, b = box;
        a.high[size_t(axis)] = cut;
        b.low[size_t(axis)] = cut + 1;
        // Shrinking again drops the empty margins the cut left, so the sides measured in the next
        // round span occupied cells only.
        low = shrunk(a);
        high = shrunk(b);
        return low.count > 0 && high.count > 0;
    }

    PaletteColor mean(const ColorBox &box) const
    {
        quint64 count = 0, r = 0, g = 0, b = 0;
        forEachCell(box, [&](const std::array<int, 3> &, const HistogramBin &bin) {
            count += bin.count;
            r += bin.r;
            g += bin.g;
            b += bin.b;
        });
        if (!count)
            return {};
        // Averages the original 8-bit values, not the cell positions, and adds half the count to
        // round to nearest: values 10 and 13 sum to 23, and (23 + 1) / 2 gives 12.
        return {int((r + count / 2) / count), int((g + count / 2) / count),
                int((b + count / 2) / count)};
    }

    const std::vector<HistogramBin> &m_bins;
};

// The nearest palette colour of a colour, remembered per cell of 6 bits a
// channel.
class NearestColor
{
public:
    // The cache has 64 × 64 × 64 = 2^18 cells, with -1 for a colour not asked for yet. The palette
    // is held by reference and must not change once lookups begin, or remembered indexes would be
    // stale.
    explicit NearestColor(const std::vector<PaletteColor> &palette)
        : m_palette(palette), m_cache(size_t(1) << 18, -1)
    {
    }

    int operator()(int r, int g, int b)
    {
        // Each channel must lie in 0 to 255 here, or the key would leave its cell or the cache.
        const size_t key = size_t(((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2));
        qint16 &cached = m_cache[key];
        if (cached >= 0)
            return cached;
        // Searched from the cell's centre, so the answer holds for the cell.
        const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < int(m_palette.size()); ++i) {
            const PaletteColor &p = m_palette[size_t(i)];
            // Weighted as the eye weighs the channels.
            const long dr = p.r - cr, dg = p.g - cg, db = p.b - cb;
            const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // The strict comparison lets the lowest index win a tie.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        cached = qint16(best);
        return best;
    }

private:
    const std::vector<PaletteColor> &m_palette;
    std::vector<qint16> m_cache;
};

bool isTransparentPixel(const uchar *pixel, bool keepAlpha)
{
    // GIF pixels are either clear or opaque, so alpha is cut in the middle: 127 is transparent,
    // 128 is not. Without keepAlpha every pixel counts as opaque.
    return keepAlpha && pixel[3] < 128;
}

// Every colour of the picture when there are at most `limit`, each pixel
// its exact colour; false when there are more.
bool exactColors(const QImage &rgba, bool keepAlpha, int limit, IndexedPicture &out)
{
    // Maps a packed colour to its palette index. The palette must be empty on entry, since a new
    // colour's index is the palette's size at that moment.
    QHash<quint32, int> indexOf;
    const int width = rgba.width();
    out.indexes.resize(size_t(width) * size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *row = rgba.constScanLine(y);
        uchar *indexes = out.indexes.data() + size_t(y) * size_t(width);
        // No 24-bit key can equal this, so the first opaque pixel of a row goes through the table.
        // Runs of one colour then skip the lookup.
        quint32 lastKey = 0xffffffffu;
        int lastIndex = 0;
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            if (isTransparentPixel(p, keepAlpha))
                continue; // given the transparent index later
            const quint32 key = (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
            if (key != lastKey) {
                auto it = indexOf.constFind(key);
                if (it == indexOf.cend()) {
                    // With a limit of 256, the 257th distinct colour ends the attempt, leaving a
                    // partly filled result that the caller must discard.
                    if (indexOf.size() >= limit)
                        return false;
                    it = indexOf.insert(key, int(out.palette.size()));
                    out.palette.push_back({p[0], p[1], p[2]});
                }
                lastKey = key;
                lastIndex = *it;
            }
            indexes[x] = uchar(lastIndex);
        }
    }
    return true;
}

// A palette made by median cut, the pixels mapped to it with Floyd and
// Steinberg's error diffusion.
void quantizedColors(const QImage &rgba, bool keepAlpha, int limit, IndexedPicture &out)
{
    std::vector<HistogramBin> bins(size_t(1) << (3 * HistogramBits));
    const int width = rgba.width(), height = rgba.height();
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            // Transparent pixels stay out of the histogram, so their hidden colours take no
            // palette entries.
            if (isTransparentPixel(p, keepAlpha))
                continue;
            HistogramBin &bin = bins[size_t(histogramIndex(p[0], p[1], p[2]))];
            ++bin.count;
            bin.r += p[0];
            bin.g += p[1];
            bin.b += p[2];
        }
    }
    out.palette = MedianCut(bins).palette(limit);
    if (out.palette.empty())
        out.palette.push_back({255, 255, 255});
    NearestColor nearest(out.palette);
    out.indexes.assign(size_t(width) * size_t(height), 0);
    // The errors carried to this row and the next, in sixteenths, with a
    // cell of room at either end.
    std::vector<std::array<int, 3>> current(size_t(width) + 2, {0, 0, 0});
    std::vector<std::array<int, 3>> next(size_t(width) + 2, {0, 0, 0});
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgba.constScanLine(y);
        uchar *indexes = out.indexes.data() + size_t(y) * size_t(width);
        // After the swap below, this buffer still holds the errors of the row just finished; they
        // must be cleared before new ones are added.
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            // A transparent pixel neither uses the error carried to it nor passes any on.
            if (isTransparentPixel(p, keepAlpha))
                continue;
            // The carried error is divided only here, after adding up, so small shares are not
            // lost one by one: two shares of 10 make 20 / 16 = 1, where each alone would give 0.
            // Clamping keeps the value within what the nearest-colour cache can index.
            std::array<int, 3> wanted;
            for (int c = 0; c < 3; ++c)
                wanted[size_t(c)] =
                    std::clamp(int(p[c]) + current[size_t(x) + 1][size_t(c)] / 16, 0, 255);
            const int index = nearest(wanted[0], wanted[1], wanted[2]);
            indexes[x] = uchar(index);
            const PaletteColor &got = out.palette[size_t(index)];
            const int error[3] = {wanted[0] - got.r, wanted[1] - got.g, wanted[2] - got.b};
            for (int c = 0; c < 3; ++c) {
                // Slot x + 1 belongs to pixel x, so x + 2 is the right neighbour, and in the next
                // row x, x + 1 and x + 2 are below left, below and below right. The shares 7, 3, 5
                // and 1 make sixteen sixteenths.
                current[size_t(x) + 2][size_t(c)] += error[c] * 7;
                next[size_t(x)][size_t(c)] += error[c] * 3;
                next[size_t(x) + 1][size_t(c)] += error[c] * 5;
                next[size_t(x) + 2][size_t(c)] += error[c];
            }
        }
        std::swap(current, next);
    }
}

// The picture in at most 256 colours, one of them kept for transparency
// when alpha is kept and some pixel is transparent.
IndexedPicture indexedPicture(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                              platform::Error *error, bool *ok)
{
    *ok = true;
    IndexedPicture out;
    const int width = rgba.width(), height = rgba.height();
    if (options.colorModel == VRNBitmapColorModel::Grey) {
        std::vector<quint16> grey;
        if (!VRNBitmapEncoding::greyPixels(rgba, grey)) {
            platform::setError(error, VRNBitmapEncoding::encodingError(
                                          QStringLiteral("The grey bitmap cannot be made.")));
            *ok = false;
            return out;
        }
        // Grey needs no colour search: entry n is grey level n, so a pixel's level is its index.
        // No transparent index is set on this path.
        out.palette.resize(256);
        for (int level = 0; level < 256; ++level)
            out.palette[size_t(level)] = {level, level, level};
        out.indexes.resize(grey.size());
        // Scales 16 bits to 8 with rounding: 65535 gives 255, 128 gives 0 and 129 gives 1.
        for (size_t i = 0; i < grey.size(); ++i)
            out.indexes[i] = uchar((grey[i] + 128u) / 257u);
        return out;
    }
    const bool keepAlpha = options.colorModel == VRNBitmapColorModel::RGB && options.alpha;
    bool anyTransparent = false;
    // Stops at the first transparent pixel. If there is none, the picture is treated as opaque and
    // may use all 256 entries.
    for (int y = 0; y < height && keepAlpha && !anyTransparent; ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < width && !anyTransparent; ++x)
            anyTransparent = isTransparentPixel(row + 4 * x, true);
    }
    const int limit = anyTransparent ? 255 : 256;
    if (!exactColors(rgba, anyTransparent, limit, out)) {
        // Drops the colours the abandoned exact attempt left behind.
        out = {};
        quantizedColors(rgba, anyTransparent, limit, out);
    }
    if (anyTransparent) {
        // Appended last, so the other indexes stay valid; the limit of 255 ensures this one is at
        // most 255 and fits a byte.
        out.transparentIndex = int(out.palette.size());
        out.palette.push_back({0, 0, 0});
        for (int y = 0; y < height; ++y) {
            const uchar *row = rgba.constScanLine(y);
            uchar *indexes = out.indexes.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x)
                if (isTransparentPixel(row + 4 * x, true))
                    indexes[x] = uchar(out.transparentIndex);
        }
    }
    return out;
}

int writeToByteArray(GifFileType *file, const GifByteType *bytes, int length)
{
    // UserData is the byte array given to open(). Answering the full length tells giflib that the
    // write succeeded.
    static_cast<QByteArray *>(file->UserData)
        ->append(reinterpret_cast<const char *>(bytes), qsizetype(length));
    return length;
}

} // namespace

namespace VRNBitmapEncoding {

QByteArray encodeGIF(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                     platform::Error *error)
{
    QString unavailable;
    const GIFWritingLibrary *gif = platform::loadedOnce<GIFWritingLibrary>(&unavailable);
    if (!gif) {
        platform::setError(
            error,
            encodingError(QStringLiteral("GIF files cannot be written: %1").arg(unavailable)));
        return {};
    }
    const int width = rgba.width(), height = rgba.height();
    // GIF stores width and height as 16-bit numbers. Checked before the costly palette work.
    if (width > 65535 || height > 65535) {
        platform::setError(
            error, encodingError(QStringLiteral("A GIF picture is at most 65535 pixels wide and "
                                                "high; this one would be %1 × %2 pixels. Choose "
                                                "a lower resolution.")
                                     .arg(width)
                                     .arg(height)));
        return {};
    }
    bool ok = false;
    const IndexedPicture picture = indexedPicture(rgba, options, error, &ok);
    if (!ok)
        return {};
    // The colour table holds a power of two of colours, at least two.
    int bits = 1;
    // Five colours need 3 bits and a table of 8; a single colour still gets 1 bit and a table of
    // 2. Entries beyond the palette stay black and no pixel refers to them.
    while ((1 << bits) < int(picture.palette.size()))
        ++bits;
    std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < picture.palette.size(); ++i)
        colors[i] = {GifByteType(picture.palette[i].r), GifByteType(picture.palette[i].g),
                     GifByteType(picture.palette[i].b)};
    ColorMapObject map{};
    // The map only points at the vector's storage, which must stay alive and unresized while
    // giflib uses it.
    map.ColorCount = int(colors.size());
    map.BitsPerPixel = bits;
    map.Colors = colors.data();

    QByteArray data;
    int code = 0;
    GifFileType *file = gif->open(&data, writeToByteArray, &code);
    if (!file) {
        platform::setError(error,
                           encodingError(QStringLiteral("The GIF data cannot be made: %1")
                                             .arg(QString::fromUtf8(gif->errorString(code)))));
        return {};
    }
    const bool transparent = picture.transparentIndex >= 0;
    // Set before the screen description, which writes the file header. The control block below
    // exists only in the newer GIF version, so that one is chosen just for transparent pictures.
    gif->setVersion(file, transparent);
    bool written = gif->putScreenDescription(file, width, height, bits, 0, &map) == GIF_OK;
    if (written && transparent) {
        // A graphic control block naming the transparent colour.
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(picture.transparentIndex)};
        // Must precede the image description, as the block applies to the image that follows it.
        written = gif->putExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    // No colour map of its own, so the image uses the screen's; not interlaced, so rows go out
    // from top to bottom.
    written =
        written && gif->putImageDescription(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    // giflib takes a pointer to writable pixels, so each row is copied out of the constant picture
    // first.
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height && written; ++y) {
        std::memcpy(line.data(), picture.indexes.data() + size_t(y) * size_t(width), line.size());
        written = gif->putLine(file, line.data(), width) == GIF_OK;
    }
    // Read before closing, since closing frees the file structure.
    const int failure = file->Error;
    int closeCode = 0;
    // Closing comes first in the condition so that it also happens after a failed write; it writes
    // the end of the file and can fail itself.
    written = gif->close(file, &closeCode) == GIF_OK && written;
    if (!written) {
        // The earlier failure is reported in preference to the one from closing, and the partial
        // data is dropped.
        platform::setError(error, encodingError(QStringLiteral("The GIF data cannot be written: %1")
                                                    .arg(QString::fromUtf8(gif->errorString(
                                                        failure ? failure : closeCode)))));
        return {};
    }
    return data;
}

} // namespace VRNBitmapEncoding
