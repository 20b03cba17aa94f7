// Runs a fuzz target over every file of the folders (or the files) named on
// the command line, without fuzzing: the seed corpora and every input that
// once crashed stay part of the ordinary test run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fs = std::filesystem;

static bool runFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "running %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    // A zero-length vector may hand out a null pointer; libFuzzer never does.
    static const std::uint8_t none = 0;
    const std::uint8_t *data = bytes.empty() ? &none : bytes.data();
    LLVMFuzzerTestOneInput(data, bytes.size());
    return true;
}

int main(int argc, char **argv)
{
    std::size_t ran = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::vector<fs::path> files;
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto &entry : fs::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (const auto &file : files) {
            if (!runFile(file))
                return 1;
            ++ran;
        }
    }
    std::fprintf(stderr, "%zu inputs ran without a failure\n", ran);
    // An empty corpus proves nothing: treat it as a broken setup.
    return ran > 0 ? 0 : 1;
}
