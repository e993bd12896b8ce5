/*
 * Reads the head of a playing local file and picks a programme number from its tables. Packets on
 * PID 0 and on the PMT PIDs that the PAT names are joined into sections; each PMT then settles
 * whether its programme has a picture. The choice depends on two orders, the PAT's listing and the
 * arrival of the PMTs, so both are recorded in a single pass. The property is set only when that
 * pass yields a number.
 */
#include "platform/gst/ProgramChoice.h"

#include "platform/gst/GstFactoryName.h"
#include "platform/gst/GstPtr.h"
#include "platform/TsPackets.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace platform::gst {

namespace {

// The PAT and PMTs come within the first ~0.5 s of a broadcast: a few megabytes even of HD.
constexpr std::size_t HeadBytes = 4 * 1024 * 1024;

// Stream types of pictures: MPEG-1/2, MPEG-4 part 2, H.264, HEVC, CAVS, Dirac, VC-1.
bool IsPictureType(uint8_t type)
{
    switch (type) {
    case 0x01: case 0x02: case 0x10: case 0x1B: case 0x24: case 0x42: case 0xD1: case 0xEA:
        return true;
    default:
        return false;
    }
}

// The sections of the PIDs asked for, put together from their packets.
class Sections {
public:
    // The whole section the packet completes, if any (packet: a packet of a PID looked at).
    std::optional<std::vector<uint8_t>> Take(const uint8_t* packet)
    {
        const std::optional<std::size_t> offset = ts::PayloadOffset(packet);
        if (!offset)
            return std::nullopt;
        // Packets of different PIDs interleave, so each PID collects its own section.
        std::vector<uint8_t>& part = m_parts[ts::Pid(packet)];
        const uint8_t* payload = packet + *offset;
        std::size_t size = ts::PacketSize - *offset;
        if (ts::UnitStart(packet)) {
            // A packet that starts a section begins its payload with a count of bytes still
            // belonging to the section before. They are skipped, and the new section replaces
            // whatever was collected.
            const std::size_t pointer = payload[0];
            if (pointer + 1 >= size)
                return std::nullopt;
            part.assign(payload + 1 + pointer, payload + size);
        } else if (!part.empty()) {
            // Without a start seen first there is nothing to continue, so a read that begins
            // mid-section waits for the next start.
            part.insert(part.end(), payload, payload + size);
        }
        if (part.size() < 3)
            return std::nullopt;
        // The low 12 bits of bytes 1 and 2 count what follows the first three bytes: B0 0D gives 3
        // + 13 = 16 bytes, a PAT with one programme.
        const std::size_t length = 3 + ((part[1] & 0x0F) << 8 | part[2]);
        if (part.size() < length)
            return std::nullopt;
        std::vector<uint8_t> section(part.begin(), part.begin() + std::ptrdiff_t(length));
        part.clear();
        return section;
    }

private:
    std::map<int, std::vector<uint8_t>> m_parts;
};

struct Programme {
    int number = 0;
    int pmtPid = 0;
    std::optional<bool> picture; // known once its PMT is read
};

// The path's bytes, up to HeadBytes.
std::vector<uint8_t> ReadHead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> head(HeadBytes);
    file.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // A shorter file keeps only the bytes read, and one that cannot be opened gives an empty head,
    // in which no programme is found.
    head.resize(std::size_t(std::max<std::streamsize>(file.gcount(), 0)));
    return head;
}

// The local file the playbin around element plays, or nothing.
std::optional<std::string> PlayedFile(GstElement* element)
{
    // Each step up holds a reference to the parent before the child's is dropped, so the walk ends
    // owning the outermost object.
    ObjectPtr<GstObject> top(GST_OBJECT(gst_object_ref(element)));
    while (ObjectPtr<GstObject> parent { gst_object_get_parent(top.get()) })
        top = std::move(parent);
    if (!MadeBy(GST_ELEMENT(top.get()), "playbin"))
        return std::nullopt;
    gchar* raw = nullptr;
    g_object_get(top.get(), "current-uri", &raw, nullptr);
    const CharPtr uri(raw);
    if (!uri || !g_str_has_prefix(uri.get(), "file:"))
        return std::nullopt;
    const CharPtr path(g_filename_from_uri(uri.get(), nullptr, nullptr));
    if (!path)
        return std::nullopt;
    return std::string(path.get());
}

} // namespace

std::optional<int> ProgrammeToDemux(const uint8_t* data, std::size_t size)
{
    const std::optional<ts::Framing> framing = ts::FindFraming(data, size);
    if (!framing)
        return std::nullopt;
    std::vector<Programme> programmes; // in the PAT's order
    std::optional<int> firstParsed;    // the programme whose PMT comes first
    Sections sections;
    for (std::size_t at = framing->first; at + ts::PacketSize <= size; at += framing->stride) {
        const uint8_t* packet = data + at;
        if (packet[0] != ts::SyncByte)
            continue;
        const int pid = ts::Pid(packet);
        const auto pmt = std::find_if(programmes.begin(), programmes.end(),
                                      [&](const Programme& p) { return p.pmtPid == pid; });
        // Until the PAT has been read the list is empty, so a PMT that comes before it is passed
        // over and does not count as the first parsed.
        if (pid != 0 && pmt == programmes.end())
            continue;
        const std::optional<std::vector<uint8_t>> section = sections.Take(packet);
        // Twelve bytes cover the fixed fields read below, and keep the subtraction of the CRC from
        // wrapping.
        if (!section || section->size() < 12)
            continue;
        const std::vector<uint8_t>& s = *section;
        const std::size_t end = s.size() - 4; // before the CRC
        if (pid == 0 && s[0] == 0x00 && programmes.empty()) {
            // Entries of four bytes follow the 8-byte header: 00 01 E1 00 is programme 1 with its
            // PMT on PID 0x100.
            for (std::size_t entry = 8; entry + 4 <= end; entry += 4) {
                const int number = s[entry] << 8 | s[entry + 1];
                if (number != 0) // 0 is the network information's PID
                    programmes.push_back({ number, (s[entry + 2] & 0x1F) << 8 | s[entry + 3], { } });
            }
        } else if (pid != 0 && s[0] == 0x02 && !pmt->picture) {
            bool picture = false;
            // Skips the programme's own descriptors; with none, the streams start at byte 12.
            std::size_t entry = 12 + ((s[10] & 0x0F) << 8 | s[11]);
            while (entry + 5 <= end) {
                picture = picture || IsPictureType(s[entry]);
                // A stream takes five bytes plus its descriptors, so with 6 bytes of those the
                // next is 11 further on. A length that runs past the section just ends the loop.
                entry += 5 + ((s[entry + 3] & 0x0F) << 8 | s[entry + 4]);
            }
            pmt->picture = picture;
            if (!firstParsed)
                firstParsed = pmt->number;
        }
        // The test for empty is needed because all_of is true of an empty list, which would stop
        // the pass before the PAT.
        if (!programmes.empty()
            && std::all_of(programmes.begin(), programmes.end(),
                           [](const Programme& p) { return p.picture.has_value(); }))
            break;
    }
    // A programme whose PMT was not found in the head counts as having no picture.
    const auto first = std::find_if(programmes.begin(), programmes.end(),
                                    [](const Programme& p) { return p.picture.value_or(false); });
    if (first == programmes.end() || !firstParsed)
        return std::nullopt;
    // The number was taken from this list, so the search finds an entry.
    const auto parsed = std::find_if(programmes.begin(), programmes.end(),
                                     [&](const Programme& p) { return p.number == *firstParsed; });
    if (parsed->picture.value_or(false))
        return std::nullopt;
    // Say the PAT lists 1, 2 and 3, the PMT of 2 comes first, and only 3 has a picture: the result
    // is 3. Had the PMT of 3 come first, it would be nothing.
    return first->number;
}

void ChooseProgramme(GstElement* tsdemux)
{
    const std::optional<std::string> path = PlayedFile(tsdemux);
    if (!path)
        return;
    const std::vector<uint8_t> head = ReadHead(*path);
    if (const std::optional<int> programme = ProgrammeToDemux(head.data(), head.size()))
        g_object_set(tsdemux, "program-number", *programme, nullptr);
}

} // namespace platform::gst
