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
    write("search_answer.json", bench::SearchAnswerUtf8(10000));
    write("detail_page.html", bench::DetailPageUtf8(2000));
    write("single_line_page.html", bench::SingleLinePageUtf8(200 * 1024));
    return 0;
}
