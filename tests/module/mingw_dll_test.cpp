#include "module/memory_module.h"

#include "support/pe_builder/fake_module_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Real DLLs built by MinGW from the sources in tests/data/module, checked against what objdump
// says of them: live when the cross objdump is installed, else the listing committed beside each.
namespace {

using support::ReadBlock32;

const std::string kDataDir = std::string(QUVARIN_TEST_DATA) + "/module/";

struct Listing
{
    std::map<std::string, std::uint32_t> header; // "ImageBase" -> value, and the like
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> directories;
    struct Section
    {
        std::string name;
        std::uint32_t size;
        std::uint32_t vma;
        std::uint32_t fileOffset;
        bool contents;
    };
    std::vector<Section> sections;
    std::map<int, std::uint32_t> exportRvas;                        // by address table index
    std::map<int, std::string> forwarders;                          // by address table index: "LIBRARY.Function"
    std::map<std::string, int> exportIndexes;                       // name -> address table index
    std::vector<std::pair<std::uint32_t, std::string>> relocations; // rva, type
    std::vector<std::string> imports;
    std::uint32_t firstThunk = 0;
};

std::uint32_t Hex(const std::string& text)
{
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

Listing Parse(const std::string& text)
{
    Listing listing;
    std::istringstream lines(text);
    std::string line;
    std::string part;
    bool inNames = false;
    std::uint32_t relocationPage = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.empty()) {
            inNames = false;
            continue;
        }
        if (w.size() == 2 && (w[0] == "ImageBase" || w[0] == "SectionAlignment" || w[0] == "SizeOfHeaders" ||
                              w[0] == "AddressOfEntryPoint")) {
            listing.header[w[0]] = Hex(w[1]);
        } else if (w[0] == "Entry" && w.size() >= 4) {
            listing.directories[static_cast<int>(Hex(w[1]))] = {Hex(w[2]), Hex(w[3])};
        } else if (w.size() == 7 && w[6].rfind("2**", 0) == 0) {
            std::string flags;
            std::getline(lines, flags);
            listing.sections.push_back(
                {w[1], Hex(w[2]), Hex(w[3]), Hex(w[5]), flags.find("CONTENTS") != std::string::npos});
        } else if (line.find("Export RVA") != std::string::npos) {
            int index = std::stoi(line.substr(line.find('[') + 1));
            listing.exportRvas[index] = Hex(w[w.size() - 3]);
        } else if (line.find("Forwarder RVA") != std::string::npos) {
            int index = std::stoi(line.substr(line.find('[') + 1));
            listing.forwarders[index] = w.back();
        } else if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
            inNames = true;
        } else if (inNames && w.size() >= 2 && line.find('[') != std::string::npos) {
            listing.exportIndexes[w.back()] = std::stoi(line.substr(line.find('[') + 1));
        } else if (w[0] == "Virtual" && w[1] == "Address:") {
            relocationPage = Hex(w[2]);
        } else if (w[0] == "reloc" && w.size() >= 6) {
            std::string bracket = w[4];
            listing.relocations.emplace_back(Hex(bracket.substr(1, bracket.size() - 2)), w[5]);
            (void)relocationPage;
        } else if (w.size() == 3 && line[0] == '\t' && std::isxdigit(static_cast<unsigned char>(w[0][0])) &&
                   std::isdigit(static_cast<unsigned char>(w[1][0]))) {
            listing.imports.push_back(w[2]);
        } else if (w.size() == 6 && listing.firstThunk == 0 && w[0].size() == 8 && Hex(w[5]) != 0 &&
                   line.rfind(" 0000", 0) == 0) {
            listing.firstThunk = Hex(w[5]);
        }
    }
    return listing;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

text::Bytes ReadImage(const std::string& dll)
{
    const std::string file = ReadText(kDataDir + dll);
    return text::Bytes(file.begin(), file.end());
}

std::string ObjdumpListing(const std::string& dll)
{
#ifdef QUVARIN_MINGW_OBJDUMP
    std::string command = std::string(QUVARIN_MINGW_OBJDUMP) + " -h -p '" + kDataDir + dll + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe) {
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe.get())) {
            out.append(buffer, n);
        }
        if (!out.empty()) {
            return out;
        }
    }
#endif
    return ReadText(kDataDir + dll + ".objdump.txt");
}

TEST(MingwDllTest, ParsesMapsRelocatesBindsAndFindsEveryExport)
{
    const text::Bytes image = ReadImage("sample.dll");
    ASSERT_FALSE(image.empty());
    Listing listing = Parse(ObjdumpListing("sample.dll"));
    ASSERT_EQ(listing.sections.size(), 7u);
    ASSERT_EQ(listing.exportIndexes.size(), 7u);
    ASSERT_FALSE(listing.relocations.empty());
    ASSERT_EQ(listing.imports.size(), 2u);
    ASSERT_NE(listing.firstThunk, 0u);

    support::FakeModulePlatform platform;
    platform.ResolveEverything(true);
    platform.RefusePreferredAddress(true);
    module::MemoryModule loader(platform);
    ASSERT_TRUE(loader.LoadFromMemory(image));
    std::uint32_t base = loader.GetImageBase();
    std::uint32_t preferred = listing.header.at("ImageBase");
    ASSERT_NE(base, preferred);

    const auto& optional = loader.NtHeaders().OptionalHeader;
    EXPECT_EQ(optional.ImageBase, preferred);
    EXPECT_EQ(optional.SectionAlignment, listing.header.at("SectionAlignment"));
    EXPECT_EQ(optional.SizeOfHeaders, listing.header.at("SizeOfHeaders"));
    EXPECT_EQ(optional.AddressOfEntryPoint, listing.header.at("AddressOfEntryPoint"));
    for (int index : {0, 1, 5}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(optional.DataDirectory[index].VirtualAddress, listing.directories.at(index).first);
        EXPECT_EQ(optional.DataDirectory[index].Size, listing.directories.at(index).second);
    }

    ASSERT_EQ(loader.Sections().size(), listing.sections.size());
    std::map<std::uint32_t, bool> relocated;
    for (const auto& [rva, type] : listing.relocations) {
        if (type == "HIGHLOW") {
            relocated[rva] = true;
        }
    }
    for (std::size_t i = 0; i < listing.sections.size(); ++i) {
        const Listing::Section& expected = listing.sections[i];
        SCOPED_TRACE(expected.name);
        const module::IMAGE_SECTION_HEADER& section = loader.Sections()[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(section.Name), expected.name.size()), expected.name);
        EXPECT_EQ(section.VirtualAddress, expected.vma - preferred);
        EXPECT_EQ(section.VirtualSize, expected.size);
        // Mapped bytes equal the file's, but where a relocation or a bound import changed them.
        for (std::uint32_t at = 0; at < expected.size; ++at) {
            std::uint32_t rva = section.VirtualAddress + at;
            std::uint8_t want = expected.contents ? image[expected.fileOffset + at] : 0;
            bool changed = false;
            for (std::uint32_t back = 0; back < 4 && back <= rva; ++back) {
                changed = changed || relocated.count(rva - back) > 0;
            }
            bool importSlot = rva >= listing.firstThunk && rva < listing.firstThunk + 4 * listing.imports.size();
            if (!changed && !importSlot) {
                ASSERT_EQ(*module::AddressToPointer(base + rva), want) << "at rva " << rva;
            }
        }
    }

    std::uint32_t delta = base - preferred;
    for (const auto& [rva, type] : listing.relocations) {
        if (type != "HIGHLOW") {
            continue;
        }
        SCOPED_TRACE(rva);
        const module::IMAGE_SECTION_HEADER* holder = nullptr;
        for (const auto& section : loader.Sections()) {
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                holder = &section;
            }
        }
        ASSERT_NE(holder, nullptr);
        std::uint32_t original;
        std::memcpy(&original, image.data() + holder->PointerToRawData + (rva - holder->VirtualAddress), 4);
        EXPECT_EQ(ReadBlock32(base + rva), original + delta);
    }

    ASSERT_EQ(platform.procedureQueries.size(), listing.imports.size());
    for (std::size_t i = 0; i < listing.imports.size(); ++i) {
        SCOPED_TRACE(listing.imports[i]);
        EXPECT_EQ(platform.procedureQueries[i].name, listing.imports[i]);
        EXPECT_EQ(ReadBlock32(base + listing.firstThunk + 4 * static_cast<std::uint32_t>(i)),
                  platform.GetProcAddress(platform.procedureQueries[i].module, listing.imports[i].c_str()));
    }
    EXPECT_EQ(platform.libraryLoads, std::vector<std::string>{"KERNEL32.dll"});

    for (const auto& [name, index] : listing.exportIndexes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loader.FindExport(name), base + listing.exportRvas.at(index));
    }
    EXPECT_EQ(loader.FindExport("add"), 0u);

    ASSERT_EQ(platform.entryCalls.size(), 1u);
    EXPECT_EQ(platform.entryCalls[0].address, base + listing.header.at("AddressOfEntryPoint"));
}

// The linker writes a forwarder's text just before its name, so the names that follow it are
// not where the previous name ends.
TEST(MingwDllTest, ExportsAfterAForwarderKeepTheirOwnAddresses)
{
    const text::Bytes image = ReadImage("forwarder.dll");
    ASSERT_FALSE(image.empty());
    Listing listing = Parse(ObjdumpListing("forwarder.dll"));
    ASSERT_EQ(listing.exportIndexes.size(), 4u);
    ASSERT_EQ(listing.forwarders.size(), 1u);
    int forwarded = listing.forwarders.begin()->first;
    ASSERT_EQ(listing.forwarders.at(forwarded), "KERNEL32.GetTickCount");
    ASSERT_EQ(listing.exportIndexes.at("Ticks"), forwarded);
    ASSERT_NE(listing.exportRvas.at(listing.exportIndexes.at("alpha")),
              listing.exportRvas.at(listing.exportIndexes.at("beta")));

    support::FakeModulePlatform platform;
    module::MemoryModule loader(platform);
    ASSERT_TRUE(loader.LoadFromMemory(image));
    std::uint32_t base = loader.GetImageBase();
    for (const auto& [name, index] : listing.exportIndexes) {
        SCOPED_TRACE(name);
        std::uint32_t want = index == forwarded ? 0 : base + listing.exportRvas.at(index);
        EXPECT_EQ(loader.FindExport(name), want);
    }
}

} // namespace
