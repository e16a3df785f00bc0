#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ecma_pattern.h"
#include "pcre2_api.h"

// Compiled patterns kept for the next search with the same pattern: translating and compiling
// with the JIT costs more than searching a page. Compiled code is never changed once stored and
// PCRE2 matches it from any thread; each search makes its own match data.
namespace textaccess {

// The way a pattern is compiled: over UTF-16 (code units, or code points for a subject with
// characters beyond U+FFFF) or over GBK bytes.
enum class CompileWay { Utf16, Utf16WithSurrogates, GbkBytes };

struct CompileKey
{
    std::u16string source;
    bool caseSensitive = false;
    bool multiline = false;
    CompileWay way = CompileWay::Utf16;

    bool operator==(const CompileKey&) const = default;
};

struct CompiledPattern
{
    std::shared_ptr<const pcre2_code_16> utf16Code;
    std::shared_ptr<const pcre2_code_8> byteCode;
    bool jit = false;
    int groupCount = 0;
    // The PCRE2 number of each group (see EcmaTranslation).
    std::vector<int> groupNumbers;
    PatternError error = PatternError::None;
};

class CompiledPatternCache
{
public:
    std::shared_ptr<const CompiledPattern> Find(const CompileKey& key);
    void Add(CompileKey key, std::shared_ptr<const CompiledPattern> compiled);

private:
    struct Entry
    {
        CompileKey key;
        std::shared_ptr<const CompiledPattern> compiled;
    };
    std::mutex mutex_;
    // Most recently used first; a few patterns are all a script uses at a time.
    std::vector<Entry> entries_;
};

// The cache the searches of the whole program share.
CompiledPatternCache& SharedPatternCache();

} // namespace textaccess
