// Loads the input as a JSON text, then runs reads and writes on paths taken from the input.
// Layout: the JSON text, a NUL byte, then lines "<op><path>" each followed by a value line.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textaccess/json_document.h"

namespace {

std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    textaccess::JsonDocument document;
    document.Load(input.substr(0, split));
    document.ToJson();
    if (split == std::string_view::npos) {
        document.GetArraySize();
        document.GetValueKind();
        return 0;
    }
    std::string_view rest = input.substr(split + 1);
    std::vector<text::Text> names;
    auto clone = document.Clone();
    for (int step = 0; step < 64 && !rest.empty(); ++step) {
        const std::string_view line = NextLine(rest);
        if (line.empty()) {
            continue;
        }
        const std::string_view path = line.substr(1);
        const std::string_view value = NextLine(rest);
        const int index = value.empty() ? 0 : static_cast<signed char>(value[0]);
        switch (static_cast<unsigned char>(line[0]) % 20) {
        case 0:
            document.GetText(path, index & 1);
            break;
        case 1:
            document.GetNumber(path);
            break;
        case 2:
            document.GetJson(path);
            break;
        case 3:
            document.HasMember(path);
            break;
        case 4:
            document.GetValueKind(path);
            break;
        case 5:
            document.GetArraySize(path);
            break;
        case 6:
            document.GetMemberNames(names, path);
            break;
        case 7:
            document.GetObject(path)->ToJson();
            break;
        case 8:
            document.GetArrayItem(index, path)->GetArraySize();
            break;
        case 9:
            document.GetArrayItemText(index, path, index & 2);
            break;
        case 10:
            document.SetValue(path, value, index & 1);
            break;
        case 11:
            document.SetJsonValue(path, value);
            break;
        case 12:
            document.SetNumber(path, index * 0.5);
            break;
        case 13:
            document.Append(value, path, index & 1);
            break;
        case 14:
            document.SetArrayItem(index, value, index & 1);
            break;
        case 15:
            document.RemoveArrayItem(index);
            break;
        case 16:
            document.SetRoot(value, index & 1);
            break;
        case 17:
            document.Reset(index);
            break;
        case 18:
            clone->Load(value);
            break;
        default:
            clone->ToJson();
            break;
        }
    }
    document.ToJson();
    return 0;
}
