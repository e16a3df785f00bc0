#include "catalogue.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace demo {

namespace {

constexpr std::array<std::string_view, 24> kPlaces = {
    "星辰", "长安", "江湖", "深海", "北方", "山河", "云端", "时光", "风雪", "烟火", "少年", "月光",
    "天涯", "迷雾", "荒野", "城南", "故乡", "雪国", "黎明", "银河", "大漠", "海岛", "古镇", "夜航",
};

constexpr std::array<std::string_view, 16> kThings = {
    "旅人", "往事", "来信", "之歌", "传说", "秘密", "守望者", "归途",
    "花园", "列车", "档案", "日记", "奇遇", "食堂", "灯塔",   "侦探",
};

struct TypeInfo
{
    std::string_view name;
    std::string_view suffix;
};

constexpr std::array<TypeInfo, 9> kTypes = {{
    {"电影", ""},
    {"电视剧", " 第二季"},
    {"动漫", " 剧场版"},
    {"综艺", "大会"},
    {"纪录片", "纪行"},
    {"音乐", " 原声集"},
    {"软件", "助手 v2.1"},
    {"电子书", "（全本）"},
    {"教程", " 入门教程"},
}};

constexpr std::string_view kBase62 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A small fixed mixer, so that passwords and addresses look random yet never change.
std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::string RandomWord(std::uint32_t seed, int length)
{
    std::string word;
    for (int i = 0; i < length; ++i) {
        seed = Mix(seed + 0x9e3779b9U);
        word += kBase62[seed % kBase62.size()];
    }
    return word;
}

std::string Date(int index)
{
    const int year = 2014 + index % 10;
    const int month = 1 + (index * 7) % 12;
    const int day = 1 + (index * 13) % 28;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

bool ContainsIgnoringAsciiCase(std::string_view haystack, std::string_view needle)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
    if (needle.size() > haystack.size())
        return false;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < needle.size() && lower(haystack[start + i]) == lower(needle[i]))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

} // namespace

int Catalogue::PictureCount()
{
    return 12;
}

int Catalogue::PngPictureCount()
{
    return 6;
}

Catalogue Catalogue::Generate()
{
    Catalogue catalogue;
    // Each place meets 15 different things: 360 distinct titles.
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t p = 0; p < kPlaces.size(); ++p) {
            const int index = round * int(kPlaces.size()) + int(p);
            const std::size_t thing = (std::size_t(round) + p) % kThings.size();
            const TypeInfo& type = kTypes[std::size_t(index * 5 + index / 9) % kTypes.size()];

            Resource resource;
            resource.id = 1001 + index;
            resource.title = std::string(kPlaces[p]) + std::string(kThings[thing]) + std::string(type.suffix);
            resource.type = std::string(type.name);
            resource.updated = Date(index);
            resource.summary = "一部关于" + std::string(kPlaces[p]) + "与" + std::string(kThings[thing]) + "的虚构" +
                               std::string(type.name) + "，仅用于演示搜索客户端。";
            resource.picture = index % PictureCount();
            const int linkCount = 1 + index % 3;
            for (int l = 0; l < linkCount; ++l) {
                const std::uint32_t seed = std::uint32_t(index * 31 + l);
                DownloadLink link;
                link.address = "https://pan.example.com/s/1" + RandomWord(seed, 10);
                if ((index + l) % 5 != 0)
                    link.password = RandomWord(seed ^ 0x5a5a5a5aU, 4);
                resource.links.push_back(std::move(link));
            }
            catalogue.resources_.push_back(std::move(resource));
        }
    }

    catalogue.hotKeywords_ = {
        {"热门", {"星辰", "江湖", "长安往事", "侦探", "银河"}},
        {"剧集", {"第二季", "剧场版", "纪行", "大会"}},
        {"学习", {"教程", "电子书", "软件", "助手"}},
        {"分类", {"电影", "音乐", "纪录片"}},
    };
    catalogue.announcement_ = "演示资源均为虚构";
    return catalogue;
}

const Resource* Catalogue::Find(int id) const
{
    const int index = id - 1001;
    if (index < 0 || index >= int(resources_.size()))
        return nullptr;
    return &resources_[std::size_t(index)];
}

std::vector<const Resource*> Catalogue::Search(std::string_view keyword) const
{
    std::vector<const Resource*> hits;
    if (keyword.empty())
        return hits;
    for (const Resource& resource : resources_) {
        if (ContainsIgnoringAsciiCase(resource.title, keyword) || ContainsIgnoringAsciiCase(resource.type, keyword))
            hits.push_back(&resource);
    }
    return hits;
}

} // namespace demo
