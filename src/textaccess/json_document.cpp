#include "json_document.h"

#include <cmath>
#include <functional>
#include <limits>

#include "json_arena.h"
#include "json_codec.h"
#include "json_copy.h"
#include "json_number.h"
#include "json_parse.h"
#include "json_path.h"
#include "json_read_cache.h"
#include "json_value.h"
#include "json_writer.h"
#include "text/codepage.h"
#include "text/unicode.h"

namespace textaccess {

using json::Kind;
using json::Value;
using text::Text;

struct JsonDocument::State
{
    // Holds the tree; a value replaced by a setter stays in it until the tree is copied afresh.
    std::unique_ptr<json::Arena> arena = std::make_unique<json::Arena>();
    // nullptr: no root, which reads like a null root.
    Value* root = nullptr;
    // What the arena held when the tree was last made or copied: garbage beyond it is what setters left.
    std::size_t liveBytes = 0;

    // Moves on with every change, so that what a read remembers of the tree is known to be stale.
    std::uint64_t generation = 0;

    void Replace(std::unique_ptr<json::Arena> newArena, Value* newRoot)
    {
        arena = std::move(newArena);
        root = newRoot;
        liveBytes = arena->Taken();
        ++generation;
    }

    // After a change in place.
    void Changed()
    {
        ++generation;
        ReleaseReplaced();
    }

    // Once the values setters replaced outweigh the tree, the tree moves to a fresh arena and the
    // old one goes, so that memory follows what the document holds, not how often it changed.
    void ReleaseReplaced()
    {
        if (root == nullptr || arena->Taken() <= 2 * liveBytes + kMinGarbage) {
            return;
        }
        auto fresh = std::make_unique<json::Arena>(liveBytes);
        Value* copy = json::CopyTree(*root, *fresh);
        Replace(std::move(fresh), copy);
    }

    static constexpr std::size_t kMinGarbage = std::size_t{1} << 20;
};

namespace {

using Status = JsonDocument::Resolved::Status;

bool IsNullish(const Value* value)
{
    return value == nullptr || value->kind == Kind::Null || value->kind == Kind::Undefined;
}

bool IsBlankOnly(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// The decimal name an index has as a member name: a[1] and a["1"] are the same member.
std::string IndexName(double index)
{
    return json::NumberToString(index);
}

JsonDocument::Resolved Found(Value* value)
{
    if (value != nullptr && value->kind == Kind::Undefined) {
        return {Status::Missing, nullptr, 0};
    }
    return {Status::Found, value, 0};
}

// A valid element position of `array` for the index, or -1.
long long ElementPosition(const Value& array, double index)
{
    if (index >= 0 && index < static_cast<double>(array.Size()) && std::floor(index) == index) {
        return static_cast<long long>(index);
    }
    return -1;
}

} // namespace

JsonDocument::JsonDocument()
    : variableName_("da"), codec_(std::make_unique<json::Codec>()), readCache_(std::make_unique<json::PathReadCache>())
{
    Initialize();
}

JsonDocument::JsonDocument(std::shared_ptr<State> shared)
    : variableName_("da"), state_(std::move(shared)), codec_(std::make_unique<json::Codec>()),
      readCache_(std::make_unique<json::PathReadCache>())
{
}

JsonDocument::~JsonDocument()
{
    ReleaseMembers();
}

void JsonDocument::ReleaseMembers()
{
    state_.reset();
    readCache_->Invalidate();
    variableName_.clear();
}

std::unique_ptr<JsonDocument> JsonDocument::Clone() const
{
    auto copy = std::unique_ptr<JsonDocument>(new JsonDocument(state_));
    copy->variableName_ = variableName_;
    return copy;
}

const Text& JsonDocument::variableName() const
{
    return variableName_;
}

void JsonDocument::Initialize()
{
    state_ = std::make_shared<State>();
    state_->root = state_->arena->New(Kind::Object);
    readCache_->Invalidate();
}

void JsonDocument::ReplaceRoot(std::unique_ptr<json::Arena> arena, Value* root)
{
    state_->Replace(std::move(arena), root);
}

void JsonDocument::ReplaceRoot(Kind kind)
{
    if (state_) {
        auto arena = std::make_unique<json::Arena>();
        Value* root = arena->New(kind);
        ReplaceRoot(std::move(arena), root);
    }
}

bool JsonDocument::Load(std::string_view text)
{
    // A byte-order mark in front of an answer is not part of its JSON text.
    if (text.starts_with(text::kGb18030ByteOrderMark)) {
        text.remove_prefix(text::kGb18030ByteOrderMark.size());
    }
    return LoadText(text, {}, [&](std::string& utf8) {
               utf8.reserve(text.size() + text.size() / 2 + json::kParsePadding);
               text::AppendGbkAsUtf8(utf8, text);
           }) == LoadResult::Loaded;
}

bool JsonDocument::LoadUtf8(std::string_view utf8, const std::function<void()>& taken)
{
    return LoadUtf8(utf8, LoadLimits{}, taken) == LoadResult::Loaded;
}

JsonDocument::LoadResult JsonDocument::LoadUtf8(std::string_view utf8, const LoadLimits& limits,
                                                const std::function<void()>& taken)
{
    if (utf8.starts_with(text::kUtf8ByteOrderMark)) {
        utf8.remove_prefix(text::kUtf8ByteOrderMark.size());
    }
    return LoadText(utf8, limits, [&](std::string& copy) {
        copy.reserve(utf8.size() + json::kParsePadding);
        // The parse checks the encoding; the rare text that is not UTF-8 is mended then.
        copy.append(utf8);
        if (taken) {
            taken();
        }
    });
}

void JsonDocument::ReleaseThreadBuffers()
{
    json::ReleaseThreadBuffers();
}

JsonDocument::LoadResult JsonDocument::LoadText(std::string_view text, const LoadLimits& limits,
                                                const std::function<void(std::string&)>& toUtf8)
{
    if (!state_) {
        return LoadResult::NotLoaded;
    }
    if (IsBlankOnly(text)) {
        ReplaceRoot(std::make_unique<json::Arena>(), nullptr);
        return LoadResult::NotLoaded;
    }
    // The old tree goes first, so that it and the new one never add up.
    ReplaceRoot(std::make_unique<json::Arena>(), nullptr);
    std::string local;
    std::string* buffer = json::ParseBuffer();
    std::string& utf8 = buffer != nullptr ? *buffer : local;
    toUtf8(utf8);
    // One block big enough for the tree of a typical answer (about three times its text); pages
    // untouched cost nothing.
    auto arena = std::make_unique<json::Arena>(utf8.size() * 4, limits.budget);
    json::ParseResult parsed = json::Parse(utf8, *arena, limits.cancelled, {limits.stepNames, limits.valueNames});
    if (parsed.status == json::ParseStatus::NotUtf8) {
        // Invalid sequences become U+FFFD exactly as on the way through GB18030.
        utf8 = text::Utf16ToUtf8(text::Utf8ToUtf16(utf8));
        arena = std::make_unique<json::Arena>(utf8.size() * 4, limits.budget);
        parsed = json::Parse(utf8, *arena, limits.cancelled, {limits.stepNames, limits.valueNames});
    }
    switch (parsed.status) {
    case json::ParseStatus::Parsed:
        arena->SetBudget(0);
        ReplaceRoot(std::move(arena), parsed.value);
        return parsed.value->kind != Kind::Null ? LoadResult::Loaded : LoadResult::NotLoaded;
    case json::ParseStatus::Invalid:
    case json::ParseStatus::NotUtf8:
        // What a failed parse built goes with its arena.
        ReplaceRoot(Kind::Null);
        return LoadResult::NotLoaded;
    case json::ParseStatus::TooLarge:
        return LoadResult::TooLarge;
    case json::ParseStatus::Cancelled:
        return LoadResult::Cancelled;
    }
    return LoadResult::NotLoaded;
}

Value* JsonDocument::ParseValue(std::string_view value)
{
    if (!state_ || IsBlankOnly(value)) {
        return nullptr;
    }
    std::string utf8 = codec_->ToUtf8(value);
    return json::Parse(utf8, *state_->arena).value;
}

Value* JsonDocument::NewString(std::string_view value)
{
    return state_ ? state_->arena->NewString(codec_->ToUtf8(value)) : nullptr;
}

Text JsonDocument::ToJson() const
{
    if (!state_ || !state_->root) {
        return {};
    }
    return codec_->ToText(json::Serialize(*state_->root));
}

namespace {

// One step from `current`.
JsonDocument::Resolved Advance(const JsonDocument::Resolved& current, const JsonDocument::Step& step)
{
    if (current.status == Status::Error || current.status == Status::Missing) {
        return {};
    }
    if (current.status == Status::Length) {
        return {Status::Missing, nullptr, 0};
    }
    Value* value = current.value;
    if (IsNullish(value)) {
        return {};
    }
    switch (value->kind) {
    case Kind::Object: {
        JsonDocument::Resolved next =
            Found(step.isIndex ? value->Member(IndexName(step.index)) : value->Member(step.name));
        if (next.value == nullptr && next.status == Status::Found) {
            next.status = Status::Missing;
        }
        return next;
    }
    case Kind::Array:
        if (step.isIndex) {
            const long long at = ElementPosition(*value, step.index);
            if (at < 0) {
                return {Status::Missing, nullptr, 0};
            }
            JsonDocument::Resolved next = Found(value->Item(static_cast<std::size_t>(at)));
            if (next.value == nullptr && next.status == Status::Found) {
                next.status = Status::Missing; // a hole
            }
            return next;
        }
        if (step.name == "length") {
            return {Status::Length, nullptr, static_cast<double>(value->Size())};
        }
        return {Status::Missing, nullptr, 0};
    case Kind::String:
        if (!step.isIndex && step.name == "length") {
            return {Status::Length, nullptr, static_cast<double>(json::Utf16Length(value->String()))};
        }
        return {Status::Missing, nullptr, 0};
    default:
        return {Status::Missing, nullptr, 0};
    }
}

} // namespace

bool JsonDocument::ParsePath(std::string_view path, PathForm form) const
{
    if (!json::IsAsciiOnly(path)) {
        pathBuffer_ = codec_->ToUtf8(path);
        path = pathBuffer_;
    }
    return json::ReadPath(path, form, steps_);
}

JsonDocument::Resolved JsonDocument::Root() const
{
    if (!state_) {
        return {};
    }
    return Found(state_->root);
}

JsonDocument::Resolved JsonDocument::ResolveSteps(std::size_t count) const
{
    Resolved current = Root();
    for (std::size_t s = 0; s < count; ++s) {
        current = Advance(current, steps_[s]);
    }
    return current;
}

JsonDocument::Resolved JsonDocument::Resolve(std::string_view path, PathForm form) const
{
    if (!state_) {
        return {};
    }
    if (path.empty()) {
        return form == PathForm::Target ? Root() : Resolved{};
    }
    if (!json::IsAsciiOnly(path)) {
        pathBuffer_ = codec_->ToUtf8(path);
        path = pathBuffer_;
    }
    const bool firstIsName = json::FirstStepIsName(path, form);
    const json::PathReadCache::Start start = readCache_->Begin(path, firstIsName, state_->generation);
    Resolved current = start.steps > 0 ? start.at : Root();
    std::size_t i = start.end;
    bool expectName = firstIsName;
    bool malformed = false;
    bool more = start.steps == 0 || json::NextPathStepFollows(path, i, expectName, malformed);
    while (more) {
        Step step;
        if (!json::ReadPathStep(path, i, expectName, step)) {
            return {};
        }
        current = Advance(current, step);
        readCache_->Walked(i, current);
        more = json::NextPathStepFollows(path, i, expectName, malformed);
    }
    if (malformed) {
        return {};
    }
    readCache_->Finish(path, firstIsName, state_->generation);
    return current;
}

Text JsonDocument::AsText(const Resolved& resolved) const
{
    if (resolved.status == Status::Length) {
        return json::NumberToString(resolved.length);
    }
    if (resolved.status != Status::Found || IsNullish(resolved.value)) {
        return {};
    }
    const Value& value = *resolved.value;
    switch (value.kind) {
    case Kind::String:
        return codec_->ToText(value.String());
    case Kind::Number:
        return json::NumberToString(value.number);
    case Kind::True:
        return "true";
    case Kind::False:
        return "false";
    default:
        return AsJson(resolved);
    }
}

Text JsonDocument::AsJson(const Resolved& resolved) const
{
    if (resolved.status == Status::Length) {
        return json::NumberToString(resolved.length);
    }
    if (resolved.status != Status::Found) {
        return {};
    }
    if (resolved.value == nullptr) {
        return "null";
    }
    return codec_->ToText(json::Serialize(*resolved.value));
}

namespace {

double AsNumber(const JsonDocument::Resolved& resolved)
{
    if (resolved.status == Status::Length) {
        return resolved.length;
    }
    if (resolved.status != Status::Found || resolved.value == nullptr) {
        return 0;
    }
    const Value& value = *resolved.value;
    switch (value.kind) {
    case Kind::Number:
        return value.number;
    case Kind::String: {
        double number = 0;
        return json::StringToNumber(value.String(), number) ? number : 0;
    }
    case Kind::True:
        return 1;
    default:
        return 0;
    }
}

} // namespace

Value* JsonDocument::Assign(Value* value)
{
    if (value == nullptr || steps_.empty()) {
        return nullptr;
    }
    const Resolved parent = ResolveSteps(steps_.size() - 1);
    if (parent.status != Status::Found || IsNullish(parent.value)) {
        return nullptr;
    }
    Value& container = *parent.value;
    const Step& last = steps_.back();
    json::Arena& arena = *state_->arena;
    if (container.kind == Kind::Object) {
        std::string indexName;
        std::string_view name = last.name;
        if (last.isIndex) {
            indexName = IndexName(last.index);
            name = indexName;
        }
        // A new member's name must live as long as the tree.
        container.SetMember(arena, container.Member(name) != nullptr ? name : arena.Copy(name), value);
        return value;
    }
    if (container.kind == Kind::Array && last.isIndex && last.index >= 0 && std::floor(last.index) == last.index) {
        const double size = static_cast<double>(container.Size());
        if (last.index >= size + kMaxArrayGrowth) {
            return nullptr;
        }
        const auto at = static_cast<std::size_t>(last.index);
        if (at >= container.Size()) {
            container.Resize(*state_->arena, at + 1);
        }
        container.Item(at) = value;
        return value;
    }
    // A member of a string, number or boolean, or a named member of an array: nothing is kept.
    return nullptr;
}

void JsonDocument::SetValue(std::string_view path, std::string_view value, bool isJson)
{
    if (!ParsePath(path, PathForm::Member)) {
        return;
    }
    if (isJson) {
        Assign(ParseValue(value.empty() ? std::string_view("{}") : value));
    } else {
        Assign(NewString(value));
    }
    if (state_) {
        state_->Changed();
    }
}

void JsonDocument::SetJsonValue(std::string_view path, std::string_view value)
{
    if (!ParsePath(path, PathForm::Member)) {
        return;
    }
    if (state_) {
        Assign(value.empty() ? state_->arena->New(Kind::Undefined) : ParseValue(value));
        state_->Changed();
    }
}

void JsonDocument::SetNumber(std::string_view path, double number)
{
    if (state_ && ParsePath(path, PathForm::Member)) {
        Assign(state_->arena->NewNumber(number));
        state_->Changed();
    }
}

double JsonDocument::GetNumber(std::string_view path) const
{
    return AsNumber(Resolve(path, PathForm::Member));
}

Text JsonDocument::GetJson(std::string_view path) const
{
    return AsJson(Resolve(path, PathForm::Member));
}

Text JsonDocument::GetText(std::string_view path, bool asJson) const
{
    const Resolved resolved = Resolve(path, PathForm::TextTarget);
    return asJson ? AsJson(resolved) : AsText(resolved);
}

std::unique_ptr<JsonDocument> JsonDocument::GetObject(std::string_view path) const
{
    // The new document reads the member's JSON text, exactly as a reader of GetText(path, true) would.
    auto document = std::make_unique<JsonDocument>();
    document->Load(GetText(path, true));
    return document;
}

namespace {

int ArraySizeAt(const JsonDocument::Resolved& resolved)
{
    const double length = std::trunc(AsNumber(Advance(resolved, JsonDocument::Step{false, "length", 0})));
    if (!(length >= std::numeric_limits<int>::min() && length <= std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(length);
}

} // namespace

int JsonDocument::GetArraySize(std::string_view path) const
{
    return ArraySizeAt(Resolve(path, PathForm::Target));
}

JsonDocument::Place JsonDocument::RootPlace() const
{
    return Place(*this, Root());
}

JsonDocument::Place JsonDocument::Place::Member(std::string_view name) const
{
    if (json::IsAsciiOnly(name)) {
        return Place(*document_, Advance(at_, Step{false, name, 0}));
    }
    const std::string utf8 = document_->codec_->ToUtf8(name);
    return Place(*document_, Advance(at_, Step{false, utf8, 0}));
}

JsonDocument::Place JsonDocument::Place::Item(int index) const
{
    return Place(*document_, Advance(at_, Step{true, {}, static_cast<double>(index)}));
}

int JsonDocument::Place::ArraySize() const
{
    return ArraySizeAt(at_);
}

Text JsonDocument::Place::ReadText() const
{
    return document_->AsText(at_);
}

void JsonDocument::Append(std::string_view value, std::string_view path, bool isJson)
{
    Value* element = isJson ? ParseValue(value) : NewString(value);
    if (element == nullptr || !ParsePath(path, PathForm::Target)) {
        if (state_) {
            state_->Changed();
        }
        return;
    }
    Value* array = nullptr;
    if (steps_.empty()) {
        if (state_->root == nullptr || state_->root->kind != Kind::Array) {
            state_->root = state_->arena->New(Kind::Array);
        }
        array = state_->root;
    } else {
        const Resolved current = ResolveSteps(steps_.size());
        if (current.status == Status::Found && current.value != nullptr && current.value->kind == Kind::Array) {
            array = current.value;
        } else {
            array = Assign(state_->arena->New(Kind::Array));
        }
    }
    if (array != nullptr) {
        array->Push(*state_->arena, element);
    }
    state_->Changed();
}

std::unique_ptr<JsonDocument> JsonDocument::GetArrayItem(int index, std::string_view path) const
{
    auto document = std::make_unique<JsonDocument>();
    document->Load(GetArrayItemText(index, path, true));
    return document;
}

Text JsonDocument::GetArrayItemText(int index, std::string_view path, bool asJson) const
{
    const Resolved resolved = Advance(Resolve(path, PathForm::Target), Step{true, {}, static_cast<double>(index)});
    return asJson ? AsJson(resolved) : AsText(resolved);
}

void JsonDocument::SetArrayItem(int index, std::string_view value, bool isJson)
{
    if (!state_ || !state_->root) {
        return;
    }
    const Kind rootKind = state_->root->kind;
    if ((rootKind != Kind::Array && rootKind != Kind::Object) || (rootKind == Kind::Array && index < 0)) {
        return;
    }
    Value* element = isJson ? ParseValue(value.empty() ? std::string_view("{}") : value) : NewString(value);
    steps_.clear();
    steps_.push_back(Step{true, {}, static_cast<double>(index)});
    Assign(element);
    state_->Changed();
}

void JsonDocument::RemoveArrayItem(int index)
{
    if (!state_ || !state_->root || state_->root->kind != Kind::Array) {
        return;
    }
    Value& array = *state_->root;
    const auto size = static_cast<long long>(array.Size());
    const long long start = index < 0 ? std::max(size + index, 0LL) : std::min<long long>(index, size);
    if (start < size) {
        array.Erase(static_cast<std::size_t>(start));
    }
    state_->Changed();
}

void JsonDocument::Reset(int kind)
{
    if (kind == 0 || kind == 4) {
        ReplaceRoot(Kind::Object);
    } else if (kind == 5) {
        ReplaceRoot(Kind::Array);
    }
}

void JsonDocument::SetRoot(std::string_view value, bool isJson)
{
    if (!state_) {
        return;
    }
    auto arena = std::make_unique<json::Arena>(value.size());
    std::string utf8 = codec_->ToUtf8(value);
    Value* root = isJson ? (IsBlankOnly(value) ? nullptr : json::Parse(utf8, *arena).value) : arena->NewString(utf8);
    if (root != nullptr) {
        ReplaceRoot(std::move(arena), root);
    }
}

bool JsonDocument::HasMember(std::string_view path) const
{
    const Resolved resolved = Resolve(path, PathForm::Member);
    return resolved.status == Status::Length || (resolved.status == Status::Found && !IsNullish(resolved.value));
}

int JsonDocument::GetMemberNames(std::vector<Text>& names, std::string_view path) const
{
    names.clear();
    const Resolved resolved = Resolve(path, PathForm::Target);
    if (resolved.status != Status::Found || resolved.value == nullptr) {
        return 0;
    }
    const Value& value = *resolved.value;
    if (value.kind == Kind::Object) {
        names.reserve(value.Size());
        for (std::size_t i = 0; i < value.Size(); ++i) {
            names.push_back(codec_->ToText(value.Key(i)));
        }
    } else if (value.kind == Kind::Array) {
        for (std::size_t i = 0; i < value.Size(); ++i) {
            if (value.Item(i) != nullptr) {
                names.push_back(text::NumberToText(static_cast<long long>(i)));
            }
        }
    }
    return static_cast<int>(names.size());
}

int JsonDocument::GetValueKind(std::string_view path) const
{
    const Resolved resolved = Resolve(path, PathForm::Target);
    switch (resolved.status) {
    case Status::Error:
        return -1;
    case Status::Missing:
        return 0;
    case Status::Length:
        return 2;
    case Status::Found:
        break;
    }
    if (IsNullish(resolved.value)) {
        return 0;
    }
    switch (resolved.value->kind) {
    case Kind::Number:
        return 2;
    case Kind::Object:
        return 4;
    case Kind::Array:
        return 5;
    case Kind::String:
        return 6;
    default:
        return -1;
    }
}

void JsonDocument::Clear()
{
    ReplaceRoot(Kind::Object);
}

} // namespace textaccess
