/*
 * Turns a picture into an 8-bit indexed one by median cut, with some colours held back from
 * averaging. The pixels are counted into a histogram, the reserved colours take the first palette
 * slots, and the other colours start in a single box that is split until the palette is full. Each
 * box then yields one palette entry, its mean. A second pass over the pixels writes the indices,
 * and finds the nearest entry once per distinct colour.
 */
#include "Quantize.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace skingen {

namespace {

struct Entry {
    QRgb colour;
    qint64 count;
};

struct Box {
    std::vector<Entry> entries;
    // Needs at least one entry: an empty box would give 0 - 255 = -255.
    int Spread(int channel) const
    {
        int lo = 255, hi = 0;
        for (const Entry& e : entries) {
            const int v = Channel(e.colour, channel);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    }
    static int Channel(QRgb c, int channel)
    {
        return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
    }
    // Weighted by pixel count, so large smooth areas get their colours nearly exactly.
    qint64 Weight() const
    {
        qint64 w = 0;
        for (const Entry& e : entries)
            w += e.count;
        return w;
    }
    // The box must not be empty, as n is the divisor. Adding 0.5 rounds to nearest: 3 pixels of
    // value 10 and 1 of value 20 average 12.5, stored as 13.
    QRgb Mean() const
    {
        double r = 0, g = 0, b = 0, n = 0;
        for (const Entry& e : entries) {
            r += double(qRed(e.colour)) * double(e.count);
            g += double(qGreen(e.colour)) * double(e.count);
            b += double(qBlue(e.colour)) * double(e.count);
            n += double(e.count);
        }
        return qRgb(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
    }
};

// A squared distance, good only for comparing. A difference of 10 counts 400 in green but 200 in
// blue.
int Distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    // Green weighs most for the eye; the weights only steer ties between near colours.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

QImage ToIndexed8(const QImage& picture, const QList<QRgb>& exact)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);

    std::map<QRgb, qint64> histogram; // ordered: the result must not depend on hashing
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++histogram[line[x] | 0xff000000u];
    }

    QList<QRgb> palette;
    // Alpha is forced to opaque here and on every pixel read, so that equal colours compare equal.
    for (QRgb c : exact)
        palette.append(c | 0xff000000u);
    // Indices below this belong to the exact colours, those from here on to the boxes. Indices are
    // stored as uchar, so the exact colours must leave room for at least one box.
    const int reserved = int(palette.size());

    std::vector<Box> boxes(1);
    for (const auto& [colour, count] : histogram)
        if (!palette.contains(colour))
            boxes[0].entries.push_back({ colour, count });
    // With only reserved colours present there is nothing to average, and Mean() would divide by
    // zero.
    if (boxes[0].entries.empty())
        boxes.clear();

    // Split the box with the largest weighted spread along its widest channel, at the median
    // pixel, until the palette is full or every box holds a single colour.
    while (reserved + int(boxes.size()) < 256) {
        int best = -1;
        double bestScore = 0;
        int bestChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].entries.size() < 2)
                continue;
            int channel = 0;
            for (int c = 1; c < 3; ++c)
                if (boxes[i].Spread(c) > boxes[i].Spread(channel))
                    channel = c;
            // A spread of 10 over 1000 pixels (10000) is split before a spread of 200 over 40
            // pixels (8000).
            const double score = double(boxes[i].Spread(channel)) * double(boxes[i].Weight());
            if (score > bestScore) {
                best = i;
                bestScore = score;
                bestChannel = channel;
            }
        }
        if (best < 0)
            break;
        std::vector<Entry> entries = std::move(boxes[best].entries);
        // Stable, so colours equal in this channel keep their earlier order and the cut is
        // reproducible.
        std::stable_sort(
            entries.begin(), entries.end(), [bestChannel](const Entry& a, const Entry& b) {
                return Box::Channel(a.colour, bestChannel) < Box::Channel(b.colour, bestChannel);
            });
        const qint64 half = [&] {
            qint64 w = 0;
            for (const Entry& e : entries)
                w += e.count;
            return w / 2;
        }();
        size_t cut = 1;
        qint64 running = entries[0].count;
        // Both halves keep at least one entry. With counts 1, 1, 10 the half is 6, and the cut
        // stops at 2, leaving the last colour alone.
        while (cut < entries.size() - 1 && running < half)
            running += entries[cut++].count;
        boxes[best].entries.assign(entries.begin(), entries.begin() + cut);
        boxes.push_back(Box { std::vector<Entry>(entries.begin() + cut, entries.end()) });
    }
    for (const Box& box : boxes) {
        QRgb mean = box.Mean();
        // A mean that lands on a reserved colour would hand it to pixels of other colours.
        if (palette.mid(0, reserved).contains(mean))
            mean = qRgb(qRed(mean), qGreen(mean), qBlue(mean) < 255 ? qBlue(mean) + 1 : 254);
        palette.append(mean);
    }

    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    QHash<QRgb, uchar> lookup;
    for (int i = 0; i < reserved; ++i)
        lookup.insert(palette[i], uchar(i));
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb colour = line[x] | 0xff000000u;
            auto it = lookup.constFind(colour);
            if (it == lookup.constEnd()) {
                int bestIndex = reserved;
                int bestDistance = std::numeric_limits<int>::max();
                for (int i = reserved; i < palette.size(); ++i) {
                    const int d = Distance(colour, palette[i]);
                    // On a tie the lower index wins.
                    if (d < bestDistance) {
                        bestDistance = d;
                        bestIndex = i;
                    }
                }
                it = lookup.insert(colour, uchar(bestIndex));
            }
            target[x] = *it;
        }
    }
    return out;
}

} // namespace skingen
