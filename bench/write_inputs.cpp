// Writes the benchmark inputs to a folder so that the peers read exactly the same bytes.
#include <fstream>
#include <iostream>
#include <string>

#include "inputs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write_inputs FOLDER\n";
        return 2;
    }
    const std::string dir = argv[1];
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    for (const std::string& name : bench::InputNames()) {
        write(name, bench::Generate(name));
    }
    return 0;
}
