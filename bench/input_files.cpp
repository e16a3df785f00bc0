#include "input_files.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "inputs.h"

namespace bench {

const std::string& InputFile(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) {
        return it->second;
    }
    std::string bytes;
    if (const char* dir = std::getenv("QUVARIN_BENCH_INPUTS")) {
        std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    if (bytes.empty()) {
        bytes = Generate(name);
    }
    return cache.emplace(name, std::move(bytes)).first->second;
}

} // namespace bench
