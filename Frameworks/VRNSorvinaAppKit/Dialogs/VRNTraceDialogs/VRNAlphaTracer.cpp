/*
 * Turns the opaque area of an image into a path of closed outlines that run along pixel borders.
 * Pixels are first marked by comparing their alpha with a threshold in percent, then each border
 * side of a marked pixel becomes a directed edge, and the edges are joined into loops. Each loop
 * is reduced to its turning points before it enters the path. Coordinates are whole pixels from
 * the top left with y pointing down, and a null image gives an empty path.
 */
#include "Dialogs/VRNTraceDialogs/VRNAlphaTracer.h"

#include <QHash>
#include <QImage>

#include <vector>

using namespace platform;

namespace {

// A corner of the pixel grid.
struct TraceCorner
{
    int x = 0;
    int y = 0;
    bool operator==(const TraceCorner &other) const { return x == other.x && y == other.y; }
};

size_t qHash(const TraceCorner &corner, size_t seed = 0)
{
    // Puts x in the upper and y in the lower 32 bits. The unsigned cast keeps the sign bits of a
    // negative y out of the x half.
    return ::qHash((qint64(corner.x) << 32) ^ qint64(quint32(corner.y)), seed);
}

} // namespace

BezierPath VRNAlphaTracer::traceAlphaFromImage(const QImage &source, double threshold)
{
    BezierPath path;
    if (source.isNull())
        return path;
    // This format lets each scan line be read as QRgb values below.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    std::vector<bool> selected(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The comparison is strict: at a threshold of 50, alpha 128 (50.2) is selected and 127
        // (49.8) is not, and at 100 not even opaque pixels are.
        for (int x = 0; x < width; ++x)
            selected[size_t(y) * size_t(width) + size_t(x)] =
                qAlpha(line[x]) * 100.0 / 255.0 > threshold;
    }
    // Positions beyond the image count as unselected, so shapes touching the rim are closed along
    // it.
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               selected[size_t(y) * size_t(width) + size_t(x)];
    };
    // Every side between a selected pixel and another becomes an edge that
    // keeps the selected pixel on its right (y down), so edges chain into
    // closed loops.
    QHash<TraceCorner, std::vector<TraceCorner>> edges;
    size_t edgeCount = 0;
    const auto addEdge = [&](TraceCorner from, TraceCorner to) {
        edges[from].push_back(to);
        ++edgeCount;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!inside(x, y))
                continue;
            // A lone pixel at 0,0 gives (0,0) to (1,0) to (1,1) to (0,1) and back. Around holes
            // the edges run the opposite way.
            if (!inside(x, y - 1))
                addEdge({x, y}, {x + 1, y});
            if (!inside(x + 1, y))
                addEdge({x + 1, y}, {x + 1, y + 1});
            if (!inside(x, y + 1))
                addEdge({x + 1, y + 1}, {x, y + 1});
            if (!inside(x - 1, y))
                addEdge({x, y + 1}, {x, y});
        }
    // As many edges enter a corner as leave it, so a walk can only end where it began. Where two
    // selected pixels touch diagonally, two edges leave the corner and the last one added is used
    // first.
    while (edgeCount > 0) {
        auto start = edges.begin();
        // Used-up corners stay in the hash with an empty list; a positive edgeCount guarantees
        // that the search finds another. Hash order decides which loop comes first.
        while (start->empty())
            ++start;
        const TraceCorner first = start.key();
        std::vector<TraceCorner> loop{first};
        TraceCorner at = first;
        do {
            auto &outgoing = edges[at];
            const TraceCorner next = outgoing.back();
            outgoing.pop_back();
            --edgeCount;
            loop.push_back(next);
            at = next;
        } while (!(at == first));
        // The walk adds the starting corner a second time when it closes.
        loop.pop_back();
        // Only the corners where the direction turns.
        std::vector<TraceCorner> corners;
        const size_t n = loop.size();
        for (size_t i = 0; i < n; ++i) {
            // Indexes wrap around, so a start in the middle of a straight side is dropped too. A 3
            // x 1 block has 8 loop points and keeps 4.
            const TraceCorner &before = loop[(i + n - 1) % n];
            const TraceCorner &here = loop[i];
            const TraceCorner &after = loop[(i + 1) % n];
            const bool straight = (before.x == here.x && here.x == after.x) ||
                                  (before.y == here.y && here.y == after.y);
            if (!straight)
                corners.push_back(here);
        }
        if (corners.size() < 3)
            continue;
        path.moveTo(Point(corners.front().x, corners.front().y));
        for (size_t i = 1; i < corners.size(); ++i)
            path.lineTo(Point(corners[i].x, corners[i].y));
        path.closePath();
    }
    return path;
}
