// Level codes: the input is a code as a player pastes it or a link brings it ("Q1-" and
// base64url of a deflated level file), read alone and looked for in a text as --play-code does.
// A code decodes to a level file no larger than the largest, or is refused with one line; a code
// alone reads the same both ways; a level file it gives codes back to itself.
#include "levels/levelfile.h"
#include "levels/sharecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string code(reinterpret_cast<const char *>(data), size);
    std::vector<uint8_t> file;
    std::string error;
    // The same text as --play-code and the page's links read it, a code found in what was pasted.
    std::vector<uint8_t> pasted;
    std::string why;
    const bool found = levels::decodeCodeIn(code, pasted, why);
    if (!found && (why.empty() || why.find('\n') != std::string::npos || !pasted.empty()))
        std::abort();
    if (pasted.size() > levels::kMaxFileBytes)
        std::abort();
    if (!levels::decodeShareCode(code, file, error)) {
        if (error.empty() || error.find('\n') != std::string::npos || !file.empty())
            std::abort(); // a refusal says why in one line and gives nothing
        return 0;
    }
    if (!found || pasted != file)
        std::abort(); // a code alone reads the same when it is looked for in a text
    if (file.size() > levels::kMaxFileBytes)
        std::abort();
    levels::fileProblem(file);
    std::vector<uint8_t> again;
    if (!levels::decodeShareCode(levels::encodeShareCode(file), again, error) || again != file)
        std::abort(); // the file's own code must bring it back
    return 0;
}
