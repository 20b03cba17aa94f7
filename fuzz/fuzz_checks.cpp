// Any pair of texts through every translation check. The input is the source
// text, a zero byte and the destination text, as UTF-8 (invalid bytes turn
// into replacement characters), so the corpus files can be read as they are.
#include "FuzzSupport.h"
#include "checks/TranslationChecks.h"

#include <cstring>

using namespace TranslationChecks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *zero = std::memchr(bytes, 0, size);
    const std::size_t split = zero ? std::size_t(static_cast<const char *>(zero) - bytes) : size;
    const QString source = QString::fromUtf8(bytes, qsizetype(split));
    const QString dest = split < size ? QString::fromUtf8(bytes + split + 1, qsizetype(size - split - 1)) : source;

    for (const Check check : AllChecks) {
        const QString forward = runCheck(check, source, dest);
        // Every check compares the two texts the same way round.
        FUZZ_CHECK(forward.isEmpty() == runCheck(check, dest, source).isEmpty(), checkName(check) + u' ' + forward);
        // A text never differs from itself, except for being untranslated.
        if (check != Check::Untranslated)
            FUZZ_CHECK(runCheck(check, source, source).isEmpty(), checkName(check));
        else if (!forward.isEmpty())
            FUZZ_CHECK(source == dest);
        // One finding is one output line of ID, check and message.
        FUZZ_CHECK(!forward.contains(u'\t') && !forward.contains(u'\n') && !forward.contains(u'\r'), forward);
    }
    return 0;
}
