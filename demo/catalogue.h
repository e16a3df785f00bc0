#pragma once

#include <string>
#include <string_view>
#include <vector>

// The made-up resources the demo service answers with. All text is UTF-8.
namespace demo {

struct DownloadLink
{
    std::string address;
    std::string password; // empty: the link needs none
};

struct Resource
{
    int id = 0;
    std::string title;
    std::string type;
    std::string updated; // YYYY-MM-DD
    std::string summary;
    int picture = 0; // index into Catalogue::PictureCount()
    std::vector<DownloadLink> links;
};

struct KeywordGroup
{
    std::string name;
    std::vector<std::string> keywords;
};

class Catalogue
{
public:
    // The same catalogue on every run: built from fixed word lists.
    static Catalogue Generate();

    const std::vector<Resource>& Resources() const { return resources_; }
    const std::vector<KeywordGroup>& HotKeywords() const { return hotKeywords_; }
    const std::string& Announcement() const { return announcement_; }
    static int PictureCount();
    // Pictures below this index are PNG, the others JPEG.
    static int PngPictureCount();

    // nullptr when no resource has that id.
    const Resource* Find(int id) const;
    // Resources whose title or type contains `keyword` (ASCII letters in any case), in
    // catalogue order; none for an empty keyword.
    std::vector<const Resource*> Search(std::string_view keyword) const;

private:
    std::vector<Resource> resources_;
    std::vector<KeywordGroup> hotKeywords_;
    std::string announcement_;
};

} // namespace demo
