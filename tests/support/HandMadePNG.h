#pragma once

#include <QByteArray>
#include <QtEndian>

#include <functional>
#include <zlib.h>

namespace testsupport {

// A PNG file written by hand: 8-bit grey, rows of filter type 0, optionally
// interlaced (Adam7). The header may claim any size; rows are made by the
// function (column, row) -> grey for as many rows as `rows` says (fewer
// than the height for a file cut short; -1 for all), compressed as a
// stream so that pictures of any size stay small when they are plain.
inline QByteArray handMadePNG(quint32 width, quint32 height,
                              const std::function<quint8(quint32, quint32)> &grey,
                              bool interlaced = false, qint64 rows = -1)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        out.append(length, 4);
        QByteArray body = QByteArray(type, 4) + data;
        out.append(body);
        char crc[4];
        qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
            crc);
        out.append(crc, 4);
        return out;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;                   // bit depth
    header[9] = 0;                   // grey
    header[12] = interlaced ? 1 : 0; // Adam7
    QByteArray compressed;
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray out(1 << 16, '\0');
    const auto feed = [&](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    struct Pass
    {
        quint32 x0, y0, dx, dy;
    };
    const Pass whole{0, 0, 1, 1};
    const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 written = 0;
    const int passes = interlaced ? 7 : 1;
    for (int p = 0; p < passes; ++p) {
        const Pass pass = interlaced ? adam7[p] : whole;
        if (pass.x0 >= width)
            continue;
        const quint32 columns = (width - pass.x0 + pass.dx - 1) / pass.dx;
        QByteArray line(qsizetype(columns) + 1, '\0');
        for (quint32 y = pass.y0; y < height; y += pass.dy) {
            if (rows >= 0 && written >= rows)
                break;
            for (quint32 i = 0; i < columns; ++i)
                line[qsizetype(i) + 1] = char(grey(pass.x0 + i * pass.dx, y));
            feed(line, Z_NO_FLUSH);
            ++written;
        }
    }
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", QByteArray());
}

} // namespace testsupport
