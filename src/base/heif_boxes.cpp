/*
 * Finds the picture sizes announced by a HEIF file's HEVC sequence headers without decoding a
 * picture. A callback descends through the nested boxes to each hvcC payload, which is split into
 * NAL units, and each SPS is read bit by bit as far as its width and height. Lengths come from the
 * file, so each is checked against the enclosing range before use. Data that does not read is
 * dropped without an error, and sizes found before it stay in the list.
 */
#include "base/heif_boxes.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace hanko {

namespace {

using Bytes = const unsigned char *;

// ISO base media boxes of [from, to): their type and payload.
void forEachBox(Bytes from, Bytes to, int depth, const std::function<void(uint32_t, Bytes, Bytes, int)> &f)
{
    while (to - from >= 8) {
        uint64_t size = (uint64_t(from[0]) << 24) | (from[1] << 16) | (from[2] << 8) | from[3];
        const uint32_t type = (uint32_t(from[4]) << 24) | (from[5] << 16) | (from[6] << 8) | from[7];
        Bytes payload = from + 8;
        // Size 1 means that the real size is the 64-bit number after the type, so the header is 16
        // bytes instead of 8.
        if (size == 1) {
            if (to - from < 16)
                return;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | from[i];
            payload = from + 16;
        } else if (size == 0) {
            size = uint64_t(to - from); // to the end
        }
        // A size below its own header's length would end the payload before it starts, and one
        // past the range would read outside it.
        if (size < uint64_t(payload - from) || size > uint64_t(to - from))
            return;
        Bytes end = from + size;
        f(type, payload, end, depth);
        from = end;
    }
}

constexpr uint32_t fourCc(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Reads an RBSP bit by bit (the emulation prevention bytes already removed).
class BitReader {
public:
    explicit BitReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // Once the bytes run out, later reads fail too, so a caller may ignore a failed skip and test
    // a later value. A skip may exceed 64 bits: the high ones are shifted out.
    std::optional<uint64_t> bits(int n)
    {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos_ >= bytes_.size() * 8)
                return std::nullopt;
            v = (v << 1) | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
            ++pos_;
        }
        return v;
    }
    // Exp-Golomb, unsigned.
    std::optional<uint64_t> ue()
    {
        int zeros = 0;
        while (true) {
            const std::optional<uint64_t> b = bits(1);
            if (!b)
                return std::nullopt;
            if (*b)
                break;
            if (++zeros > 32)
                return std::nullopt;
        }
        // For the bits 00101, zeros is 2 and rest is 01, which gives 3 + 1 = 4.
        const std::optional<uint64_t> rest = bits(zeros);
        if (!rest)
            return std::nullopt;
        return ((uint64_t(1) << zeros) - 1) + *rest;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// pic_width_in_luma_samples and pic_height_in_luma_samples of an SPS NAL unit.
std::optional<QSize> spsPictureSize(Bytes nal, Bytes end)
{
    if (end - nal < 3)
        return std::nullopt;
    std::vector<uint8_t> rbsp;
    int zeros = 0;
    // Starts after the two-byte NAL header. 00 00 03 01 becomes 00 00 01, and the zero count
    // restarts after the dropped byte.
    for (Bytes p = nal + 2; p < end; ++p) {
        if (zeros >= 2 && *p == 3) {
            zeros = 0;
            continue;
        }
        zeros = *p == 0 ? zeros + 1 : 0;
        rbsp.push_back(*p);
    }
    BitReader r(std::move(rbsp));
    r.bits(4); // sps_video_parameter_set_id
    const std::optional<uint64_t> subLayers = r.bits(3);
    r.bits(1);
    if (!subLayers)
        return std::nullopt;
    // profile_tier_level: the general profile and level, then the sub-layers'.
    r.bits(88);
    r.bits(8);
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (uint64_t i = 0; i < *subLayers; ++i) {
        profilePresent[i] = r.bits(1).value_or(0);
        levelPresent[i] = r.bits(1).value_or(0);
    }
    // Flags and padding together fill 16 bits: 2 sub-layers have 4 bits of flags and 12 of
    // padding.
    if (*subLayers > 0)
        for (uint64_t i = *subLayers; i < 8; ++i)
            r.bits(2);
    for (uint64_t i = 0; i < *subLayers; ++i) {
        if (profilePresent[i])
            r.bits(88);
        if (levelPresent[i])
            r.bits(8);
    }
    r.ue(); // sps_seq_parameter_set_id
    const std::optional<uint64_t> chroma = r.ue();
    // Only chroma format 3 has this extra bit; leaving it unread would shift the width and height
    // that follow.
    if (chroma && *chroma == 3)
        r.bits(1);
    const std::optional<uint64_t> width = r.ue(), height = r.ue();
    if (!width || !height)
        return std::nullopt;
    // Sizes beyond int are reported as the largest int: they are refused all the same.
    const auto clamp = [](uint64_t v) { return int(std::min<uint64_t>(v, uint64_t(INT32_MAX))); };
    return QSize(clamp(*width), clamp(*height));
}

// The SPS units of an HEVC decoder configuration record.
void spsSizesOfConfiguration(Bytes p, Bytes end, std::vector<QSize> &sizes)
{
    if (end - p < 23)
        return;
    int arrays = p[22];
    p += 23;
    while (arrays-- > 0 && end - p >= 3) {
        const int type = p[0] & 0x3F;
        int count = (p[1] << 8) | p[2];
        p += 3;
        while (count-- > 0 && end - p >= 2) {
            const int length = (p[0] << 8) | p[1];
            p += 2;
            if (end - p < length)
                return;
            // The length test comes first so that p[0] lies inside the unit. Both the array and
            // the unit's own header must name the SPS type.
            if (type == 33 && length > 2 && ((p[0] >> 1) & 0x3F) == 33)
                if (const std::optional<QSize> s = spsPictureSize(p, p + length))
                    sizes.push_back(*s);
            p += length;
        }
    }
}

} // namespace

std::vector<QSize> heifCodedPictureSizes(const QByteArray &file)
{
    std::vector<QSize> sizes;
    const auto begin = reinterpret_cast<Bytes>(file.constData());
    std::function<void(uint32_t, Bytes, Bytes, int)> visit = [&](uint32_t type, Bytes from, Bytes to, int depth) {
        // The path meta, iprp, ipco, hvcC uses depths 0 to 3; the limit bounds the recursion that
        // deeper nesting in a file could cause.
        if (depth > 4)
            return;
        if (type == fourCc("meta") && to - from >= 4)
            forEachBox(from + 4, to, depth + 1, visit); // a full box: version and flags first
        else if (type == fourCc("iprp") || type == fourCc("ipco"))
            forEachBox(from, to, depth + 1, visit);
        else if (type == fourCc("hvcC"))
            spsSizesOfConfiguration(from, to, sizes);
    };
    forEachBox(begin, begin + file.size(), 0, visit);
    return sizes;
}

} // namespace hanko
