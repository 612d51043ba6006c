// Runs a fuzz target once over saved inputs, without libFuzzer: the regression run of
// the normal build. Arguments are files or folders (every regular file inside, in name
// order). Exits non-zero when an input cannot be read; a crash ends the run as it would
// end a campaign.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const fs::path path (argv[i]);
        if (fs::is_directory (path))
        {
            for (const auto& entry : fs::directory_iterator (path))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else
        {
            inputs.push_back (path);
        }
    }
    std::sort (inputs.begin(), inputs.end());

    for (const auto& input : inputs)
    {
        std::ifstream in (input, std::ios::binary);
        if (! in)
        {
            std::cerr << "cannot read " << input << std::endl;
            return 2;
        }
        const std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    }

    std::cout << "replayed " << inputs.size() << " inputs" << std::endl;
    return inputs.empty() ? 3 : 0;
}
