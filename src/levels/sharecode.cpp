#include "sharecode.h"

#include <zlib.h>

namespace levels {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

} // namespace

std::string toBase64Url(const std::vector<uint8_t> &bytes) {
    std::string text;
    uint32_t bits = 0;
    int count = 0;
    for (uint8_t b : bytes) {
        bits = bits << 8 | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += kAlphabet[bits >> count & 63];
        }
    }
    // The bits left over move up to fill a letter, with zeros below. The single byte ff gives '_'
    // for its upper six bits, then 110000, which is 48, 'w'.
    if (count > 0)
        text += kAlphabet[bits << (6 - count) & 63];
    return text;
}

namespace {

// The inverse of kAlphabet, where a letter's position is its value; the two must change together.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

// The bytes of the base64url letters of TEXT from FIRST on.
bool fromBase64Url(const std::string &text, size_t first, std::vector<uint8_t> &bytes,
                   std::string &why) {
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = first; i < text.size(); i++) {
        const int v = valueOf(text[i]);
        if (v < 0) {
            why = "letter " + std::to_string(i + 1) + " is not one of a code's";
            return false;
        }
        // Fewer than 8 bits wait here before six more come in, so the mask drops only bits already
        // written out.
        bits = (bits << 6 | (uint32_t)v) & 0xffffff;
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back((uint8_t)(bits >> count));
        }
    }
    // A whole code leaves fewer than 8 bits over, all of them zero.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0) {
        why = "it is cut short or has letters left over";
        return false;
    }
    return true;
}

} // namespace

std::string encodeShareCode(const std::vector<uint8_t> &file) {
    uLongf size = compressBound((uLong)file.size());
    std::vector<uint8_t> deflated(size);
    // compress2 reads the room from size and leaves the length it used there, hence the resize
    // below.
    if (compress2(deflated.data(), &size, file.data(), (uLong)file.size(), Z_BEST_COMPRESSION) !=
        Z_OK)
        return std::string();
    deflated.resize(size);
    return kShareCodePrefix + toBase64Url(deflated);
}

bool decodeShareCode(const std::string &code, std::vector<uint8_t> &file, std::string &error) {
    const size_t first = code.find_first_not_of(" \t\r\n");
    const size_t last = code.find_last_not_of(" \t\r\n");
    const std::string text = first == std::string::npos ? "" : code.substr(first, last - first + 1);
    auto fail = [&](const std::string &why) {
        error = "not a level code: " + why;
        return false;
    };
    if (text.size() > kMaxShareCodeLength)
        return fail("longer than " + std::to_string(kMaxShareCodeLength) + " letters");
    const size_t prefix = sizeof kShareCodePrefix - 1;
    if (text.compare(0, prefix, kShareCodePrefix) != 0)
        return fail(std::string("it does not start with \"") + kShareCodePrefix + "\"");
    std::vector<uint8_t> deflated;
    std::string why;
    if (!fromBase64Url(text, prefix, deflated, why))
        return fail(why);

    // Inflate into a buffer one byte larger than the largest level file: filling it means too
    // much, so nothing inflates beyond it.
    std::vector<uint8_t> out(kMaxFileBytes + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return fail("out of memory");
    z.next_in = deflated.data();
    z.avail_in = (uInt)deflated.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    const int rc = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    const size_t unused = z.avail_in;
    inflateEnd(&z);
    if (produced > kMaxFileBytes)
        return fail("it holds more than the largest level file (" + std::to_string(kMaxFileBytes) +
                    " bytes)");
    if (rc == Z_NEED_DICT)
        return fail("its data needs a preset dictionary, which a level code never has");
    if (rc == Z_MEM_ERROR)
        return fail("out of memory");
    // Input all used up without the stream's end (inflate's Z_BUF_ERROR) is a code cut short.
    if (rc != Z_STREAM_END)
        return fail(rc == Z_BUF_ERROR && unused == 0 ? "it is cut short" : "its data is corrupt");
    if (unused != 0)
        return fail("it has bytes after its end");
    out.resize(produced);
    file.swap(out);
    return true;
}

bool decodeCodeIn(const std::string &text, std::vector<uint8_t> &file, std::string &error) {
    const size_t at = text.find(kShareCodePrefix);
    if (at == std::string::npos) {
        error = std::string("not a level code: there is no \"") + kShareCodePrefix + "\" in it";
        return false;
    }
    // The code's letters, and its length at each blank the letters go on after.
    std::string code = kShareCodePrefix;
    std::vector<size_t> ends;
    size_t i = at + code.size();
    // Bounded by the longest code, so that a long paste is not read to its end.
    while (i < text.size() && code.size() <= kMaxShareCodeLength) {
        if (valueOf(text[i]) >= 0) {
            code += text[i++];
            continue;
        }
        const size_t next = text.find_first_not_of(" \t\r\n", i);
        if (next == i || next == std::string::npos || valueOf(text[next]) < 0)
            break;
        ends.push_back(code.size());
        i = next;
    }
    ends.push_back(code.size());
    // The longest that decodes: the words of a sentence after a code are not part of it. A code
    // that does not decode says why as it was read whole.
    std::string whole;
    for (size_t k = ends.size(); k-- > 0;) {
        if (decodeShareCode(code.substr(0, ends[k]), file, error))
            return true;
        if (whole.empty())
            whole = error;
    }
    error = whole;
    return false;
}

bool levelOfCode(const std::string &text, LevelFile &level, std::string &error) {
    std::vector<uint8_t> file;
    if (!decodeCodeIn(text, file, error))
        return false;
    if (!decodeLevel(file, level, error)) {
        error = "the level code's file is not a level: " + error;
        return false;
    }
    return true;
}

} // namespace levels
