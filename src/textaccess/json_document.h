#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace textaccess {

namespace json {
enum class Kind : std::uint8_t;
struct Value;
class Arena;
class Codec;
class PathReadCache;
struct PathStep;
enum class PathForm : std::uint8_t;
} // namespace json

// One JSON value (the root) read and changed through paths such as "result.list[3].title": member
// names joined by ".", zero-based indexes in brackets. Paths are parsed, never evaluated. Every text
// in and out is GB18030; a character it cannot hold (a lone surrogate) comes out as "?".
// Failures are results: empty text, 0, false, -1 for GetValueKind, a document without root.
//
// Reads of values no caller needs in a particular form: true and false read as the texts "true" and
// "false" and the numbers 1 and 0; an object or array reads as its JSON text and as 0. Numbers read as
// text in ECMAScript form ("1e+21", "1.5e-7", "Infinity"); strings read as numbers when they hold a
// plain decimal number with optional sign, fraction and exponent. SetArrayItem with a negative index
// changes nothing; an array grows by at most kMaxArrayGrowth holes at a time. The tree lives in one
// arena; once the values that setters replaced outweigh it, it is copied to a fresh one and their
// memory comes back. An index of many digits reads as the nearest double, as an engine reads it.
class JsonDocument
{
public:
    static constexpr int kMaxArrayGrowth = 1 << 20;

    JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    virtual ~JsonDocument();

    // After this every operation fails, as with an engine that could not be created.
    virtual void ReleaseMembers();
    // A second document on the same root: each sees the other's changes.
    virtual std::unique_ptr<JsonDocument> Clone() const;

    // The root becomes an empty object, no longer shared with clones.
    virtual void Initialize();
    // True when the text parses to a value other than null. A text that does not parse leaves a null
    // root; an empty or blanks-only text leaves no root (ToJson gives empty text).
    virtual bool Load(std::string_view text);
    // The same as Load(text::Utf8ToGbk(utf8)) without converting the text there and back: for an
    // answer that arrives as UTF-8 (cut at its first NUL by the caller).
    // `taken`, when given, runs once the text has been read in and before it is parsed: there the
    // caller may free it, so that its memory and the tree's never add up.
    bool LoadUtf8(std::string_view utf8, const std::function<void()>& taken = {});

    enum class LoadResult { Loaded, NotLoaded, TooLarge, Cancelled };
    struct LoadLimits
    {
        // The most bytes the tree and the parse may take, 0 for no limit.
        std::size_t budget = 0;
        // Asked now and then while the text is parsed and the tree built; true stops the load.
        std::function<bool()> cancelled;
        // For an answer read once through known paths: the member names (ASCII) those paths step
        // through, and those whose values they read (as text or number). When given, the tree may
        // leave out members of other names below the root and below the names stepped through,
        // though never those named by digits, which index steps reach; ToJson, GetMemberNames and
        // other paths then see only what was kept.
        std::span<const std::string_view> stepNames = {};
        std::span<const std::string_view> valueNames = {};
    };
    // LoadUtf8 for an answer from outside: Loaded when the root is not null, NotLoaded where LoadUtf8
    // gives false. TooLarge and Cancelled leave the document without a root, and everything the load
    // took is given back before it returns.
    LoadResult LoadUtf8(std::string_view utf8, const LoadLimits& limits, const std::function<void()>& taken = {});
    // Gives back at once the buffers this thread keeps to load its next text faster. Not needed for
    // memory's sake: a thread keeps those of small texts only, and its end gives them back.
    static void ReleaseThreadBuffers();
    virtual text::Text ToJson() const;
    virtual void SetValue(std::string_view path, std::string_view value, bool isJson = false);
    // An empty value leaves the member without a value: it reads as missing and is not serialised.
    virtual void SetJsonValue(std::string_view path, std::string_view value);
    virtual void SetNumber(std::string_view path, double number);
    virtual double GetNumber(std::string_view path) const;
    virtual text::Text GetJson(std::string_view path) const;
    // The only reads whose path may begin with an index, as in "[0].title".
    virtual text::Text GetText(std::string_view path, bool asJson = false) const;
    virtual std::unique_ptr<JsonDocument> GetObject(std::string_view path) const;
    // Elements of an array, UTF-16 units of a string, an object's numeric "length" member.
    virtual int GetArraySize(std::string_view path = {}) const;
    virtual void Append(std::string_view value, std::string_view path = {}, bool isJson = false);
    virtual std::unique_ptr<JsonDocument> GetArrayItem(int index, std::string_view path = {}) const;
    virtual text::Text GetArrayItemText(int index, std::string_view path = {}, bool asJson = false) const;
    // Works on the root only.
    virtual void SetArrayItem(int index, std::string_view value, bool isJson = false);
    // A negative index counts from the end.
    virtual void RemoveArrayItem(int index);
    // 0 and 4: an empty object; 5: an empty array; anything else changes nothing.
    virtual void Reset(int kind);
    virtual void SetRoot(std::string_view value, bool isJson = false);
    // True when the value exists and is not null.
    virtual bool HasMember(std::string_view path) const;
    // Member names in document order, or the indexes of an array's elements.
    virtual int GetMemberNames(std::vector<text::Text>& names, std::string_view path = {}) const;
    // 0 null or missing, 2 number, 4 object, 5 array, 6 string, -1 boolean or unresolvable path.
    virtual int GetValueKind(std::string_view path = {}) const;
    virtual void Clear();

    const text::Text& variableName() const;

    struct State;
    using Step = json::PathStep;
    // What a path leads to.
    struct Resolved
    {
        enum class Status { Error, Missing, Found, Length };
        Status status = Status::Error;
        // Found: the value; nullptr for the absent root.
        json::Value* value = nullptr;
        // Length: the length of an array or string, a number without a node of its own.
        double length = 0;
    };

    // A value reached step by step from the root and read as the path naming it reads: loops over
    // many elements then build and parse no path per read. Valid while the document is unchanged.
    class Place
    {
    public:
        // The path's ".name" (GB18030, as in a path) and "[index]".
        Place Member(std::string_view name) const;
        Place Item(int index) const;
        // GetArraySize and GetText of the path; these also take places a path of theirs cannot
        // name (the root, or below a leading index), where they read as anywhere else.
        int ArraySize() const;
        text::Text ReadText() const;

    private:
        friend class JsonDocument;
        Place(const JsonDocument& document, const Resolved& at) : document_(&document), at_(at) {}

        const JsonDocument* document_;
        Resolved at_;
    };
    // The root, where every path starts.
    Place RootPlace() const;

private:
    explicit JsonDocument(std::shared_ptr<State> shared);

    LoadResult LoadText(std::string_view text, const LoadLimits& limits,
                        const std::function<void(std::string&)>& toUtf8);
    using PathForm = json::PathForm;
    bool ParsePath(std::string_view path, PathForm form) const;
    Resolved Root() const;
    Resolved ResolveSteps(std::size_t count) const;
    Resolved Resolve(std::string_view path, PathForm form) const;
    text::Text AsText(const Resolved& resolved) const;
    text::Text AsJson(const Resolved& resolved) const;
    // Stores the value at the member the steps name; the stored value, or nullptr when nothing changed.
    json::Value* Assign(json::Value* value);
    // Values made in the tree's arena, nullptr when there is none or the text does not parse.
    json::Value* ParseValue(std::string_view value);
    json::Value* NewString(std::string_view value);
    void ReplaceRoot(std::unique_ptr<json::Arena> arena, json::Value* root);
    void ReplaceRoot(json::Kind kind);

    text::Text variableName_;
    std::shared_ptr<State> state_;
    std::unique_ptr<json::Codec> codec_;
    // Reused by every call, so reading a path allocates nothing; scratch, not state.
    mutable std::vector<Step> steps_;
    mutable std::string pathBuffer_;
    const std::unique_ptr<json::PathReadCache> readCache_;
};

} // namespace textaccess
