#include "json_document.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "json_codec.h"
#include "json_value.h"

namespace textaccess {

using json::Kind;
using json::Value;
using text::Text;

struct JsonDocument::State
{
    // nullptr: no root, which reads like a null root.
    std::unique_ptr<Value> root;
};

struct JsonDocument::Step
{
    bool isIndex = false;
    std::string_view name;
    double index = 0;
};

struct JsonDocument::Resolved
{
    enum class Status { Error, Missing, Found, Length };
    Status status = Status::Error;
    // Found: the value; nullptr for the absent root.
    Value* value = nullptr;
    // Length: the length of an array or string, a number without a node of its own.
    double length = 0;
};

namespace {

using Status = JsonDocument::Resolved::Status;

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'
        || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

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
struct IndexName
{
    explicit IndexName(double index) : text(json::NumberToString(index)) {}
    std::string text;
};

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
    if (index >= 0 && index < static_cast<double>(array.items.size()) && std::floor(index) == index) {
        return static_cast<long long>(index);
    }
    return -1;
}

constexpr std::string_view kGbByteOrderMark = "\x84\x31\x95\x33";

} // namespace

JsonDocument::JsonDocument() : variableName_("da"), codec_(std::make_unique<json::Codec>())
{
    Initialize();
}

JsonDocument::JsonDocument(std::shared_ptr<State> shared)
    : variableName_("da"), state_(std::move(shared)), codec_(std::make_unique<json::Codec>())
{
}

JsonDocument::~JsonDocument()
{
    ReleaseMembers();
}

void JsonDocument::ReleaseMembers()
{
    state_.reset();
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
    state_->root = std::make_unique<Value>(Kind::Object);
}

void JsonDocument::SetRootValue(std::unique_ptr<Value> root)
{
    if (state_) {
        state_->root = std::move(root);
    }
}

bool JsonDocument::Load(std::string_view text)
{
    if (!state_) {
        return false;
    }
    state_->root = std::make_unique<Value>(Kind::Null);
    // A byte-order mark in front of an answer is not part of its JSON text.
    if (text.starts_with(kGbByteOrderMark)) {
        text.remove_prefix(kGbByteOrderMark.size());
    }
    if (IsBlankOnly(text)) {
        state_->root.reset();
        return false;
    }
    if (auto parsed = json::Parse(codec_->ToUtf8(text))) {
        state_->root = std::move(parsed);
    }
    return state_->root->kind != Kind::Null;
}

std::unique_ptr<Value> JsonDocument::ParseValue(std::string_view value)
{
    if (IsBlankOnly(value)) {
        return nullptr;
    }
    return json::Parse(codec_->ToUtf8(value));
}

Text JsonDocument::ToJson()
{
    if (!state_ || !state_->root) {
        return {};
    }
    return codec_->ToText(json::Serialize(*state_->root));
}

bool JsonDocument::ParsePath(std::string_view path, PathForm form)
{
    steps_.clear();
    if (path.empty()) {
        // Only a target may be empty: it names the root.
        return form == PathForm::Target;
    }
    for (const char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            pathBuffer_ = codec_->ToUtf8(path);
            path = pathBuffer_;
            break;
        }
    }
    std::size_t i = 0;
    // The first step is a name, or for a text target also an index.
    bool expectName = !(form == PathForm::TextTarget && path.front() == '[');
    while (true) {
        Step step;
        if (expectName) {
            const std::size_t start = i;
            if (i >= path.size() || !IsNameStart(path[i])) {
                return false;
            }
            while (i < path.size() && IsNameChar(path[i])) {
                ++i;
            }
            step.name = path.substr(start, i - start);
        } else {
            ++i; // '['
            bool negative = false;
            if (i < path.size() && path[i] == '-') {
                negative = true;
                ++i;
            }
            const std::size_t start = i;
            double index = 0;
            while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
                index = index * 10 + (path[i] - '0');
                ++i;
            }
            if (i == start || i >= path.size() || path[i] != ']') {
                return false;
            }
            ++i;
            step.isIndex = true;
            step.index = negative ? -index : index;
        }
        steps_.push_back(step);
        if (i == path.size()) {
            return true;
        }
        if (path[i] == '.') {
            ++i;
            expectName = true;
        } else if (path[i] == '[') {
            expectName = false;
        } else {
            return false;
        }
    }
}

JsonDocument::Resolved JsonDocument::ResolveSteps(std::size_t count) const
{
    Resolved current = Found(state_ ? state_->root.get() : nullptr);
    if (!state_) {
        current.status = Status::Error;
    }
    for (std::size_t s = 0; s < count; ++s) {
        const Step& step = steps_[s];
        if (current.status == Status::Error || current.status == Status::Missing) {
            return {};
        }
        if (current.status == Status::Length) {
            current = {Status::Missing, nullptr, 0};
            continue;
        }
        Value* value = current.value;
        if (IsNullish(value)) {
            return {};
        }
        switch (value->kind) {
        case Kind::Object:
            current = Found(step.isIndex ? value->Member(IndexName(step.index).text) : value->Member(step.name));
            if (current.value == nullptr && current.status == Status::Found) {
                current.status = Status::Missing;
            }
            break;
        case Kind::Array:
            if (step.isIndex) {
                const long long at = ElementPosition(*value, step.index);
                current = at < 0 ? Resolved{Status::Missing, nullptr, 0} : Found(value->items[at].get());
                if (current.value == nullptr && current.status == Status::Found) {
                    current.status = Status::Missing; // a hole
                }
            } else if (step.name == "length") {
                current = {Status::Length, nullptr, static_cast<double>(value->items.size())};
            } else {
                current = {Status::Missing, nullptr, 0};
            }
            break;
        case Kind::String:
            if (!step.isIndex && step.name == "length") {
                current = {Status::Length, nullptr, static_cast<double>(json::Utf16Length(value->string))};
            } else {
                current = {Status::Missing, nullptr, 0};
            }
            break;
        default:
            current = {Status::Missing, nullptr, 0};
        }
    }
    return current;
}

JsonDocument::Resolved JsonDocument::Resolve(std::string_view path, PathForm form)
{
    if (!ParsePath(path, form)) {
        return {};
    }
    return ResolveSteps(steps_.size());
}

Text JsonDocument::AsText(const Resolved& resolved)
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
        return codec_->ToText(value.string);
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

Text JsonDocument::AsJson(const Resolved& resolved)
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
        return json::StringToNumber(value.string, number) ? number : 0;
    }
    case Kind::True:
        return 1;
    default:
        return 0;
    }
}

} // namespace

Value* JsonDocument::Assign(std::unique_ptr<Value> value)
{
    if (!value || steps_.empty()) {
        return nullptr;
    }
    const Resolved parent = ResolveSteps(steps_.size() - 1);
    if (parent.status != Status::Found || IsNullish(parent.value)) {
        return nullptr;
    }
    Value& container = *parent.value;
    const Step& last = steps_.back();
    Value* stored = value.get();
    if (container.kind == Kind::Object) {
        if (last.isIndex) {
            container.SetMember(IndexName(last.index).text, std::move(value));
        } else {
            container.SetMember(last.name, std::move(value));
        }
        return stored;
    }
    if (container.kind == Kind::Array && last.isIndex && last.index >= 0 && std::floor(last.index) == last.index) {
        const double size = static_cast<double>(container.items.size());
        if (last.index >= size + kMaxArrayGrowth) {
            return nullptr;
        }
        const auto at = static_cast<std::size_t>(last.index);
        if (at >= container.items.size()) {
            container.items.resize(at + 1);
        }
        container.items[at] = std::move(value);
        return stored;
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
        Assign(Value::MakeString(codec_->ToUtf8(value)));
    }
}

void JsonDocument::SetJsonValue(std::string_view path, std::string_view value)
{
    if (!ParsePath(path, PathForm::Member)) {
        return;
    }
    Assign(value.empty() ? std::make_unique<Value>(Kind::Undefined) : ParseValue(value));
}

void JsonDocument::SetNumber(std::string_view path, double number)
{
    if (ParsePath(path, PathForm::Member)) {
        Assign(Value::MakeNumber(number));
    }
}

double JsonDocument::GetNumber(std::string_view path)
{
    return AsNumber(Resolve(path, PathForm::Member));
}

Text JsonDocument::GetJson(std::string_view path)
{
    return AsJson(Resolve(path, PathForm::Member));
}

Text JsonDocument::GetText(std::string_view path, bool asJson)
{
    const Resolved resolved = Resolve(path, PathForm::TextTarget);
    return asJson ? AsJson(resolved) : AsText(resolved);
}

std::unique_ptr<JsonDocument> JsonDocument::GetObject(std::string_view path)
{
    // The new document reads the member's JSON text, exactly as a reader of GetText(path, true) would.
    auto document = std::make_unique<JsonDocument>();
    document->Load(GetText(path, true));
    return document;
}

int JsonDocument::GetArraySize(std::string_view path)
{
    if (!ParsePath(path, PathForm::Target)) {
        return 0;
    }
    steps_.push_back(Step{false, "length", 0});
    const double length = std::trunc(AsNumber(ResolveSteps(steps_.size())));
    if (!(length >= std::numeric_limits<int>::min() && length <= std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(length);
}

void JsonDocument::Append(std::string_view value, std::string_view path, bool isJson)
{
    auto element = isJson ? ParseValue(value) : Value::MakeString(codec_->ToUtf8(value));
    if (!element || !state_ || !ParsePath(path, PathForm::Target)) {
        return;
    }
    Value* array = nullptr;
    if (steps_.empty()) {
        if (!state_->root || state_->root->kind != Kind::Array) {
            state_->root = std::make_unique<Value>(Kind::Array);
        }
        array = state_->root.get();
    } else {
        const Resolved current = ResolveSteps(steps_.size());
        if (current.status == Status::Found && current.value != nullptr && current.value->kind == Kind::Array) {
            array = current.value;
        } else {
            array = Assign(std::make_unique<Value>(Kind::Array));
        }
    }
    if (array != nullptr) {
        array->items.push_back(std::move(element));
    }
}

std::unique_ptr<JsonDocument> JsonDocument::GetArrayItem(int index, std::string_view path)
{
    auto document = std::make_unique<JsonDocument>();
    document->Load(GetArrayItemText(index, path, true));
    return document;
}

Text JsonDocument::GetArrayItemText(int index, std::string_view path, bool asJson)
{
    if (!ParsePath(path, PathForm::Target)) {
        return {};
    }
    steps_.push_back(Step{true, {}, static_cast<double>(index)});
    const Resolved resolved = ResolveSteps(steps_.size());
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
    auto element = isJson ? ParseValue(value.empty() ? std::string_view("{}") : value)
                          : Value::MakeString(codec_->ToUtf8(value));
    steps_.clear();
    steps_.push_back(Step{true, {}, static_cast<double>(index)});
    Assign(std::move(element));
}

void JsonDocument::RemoveArrayItem(int index)
{
    if (!state_ || !state_->root || state_->root->kind != Kind::Array) {
        return;
    }
    auto& items = state_->root->items;
    const auto size = static_cast<long long>(items.size());
    const long long start = index < 0 ? std::max(size + index, 0LL) : std::min<long long>(index, size);
    if (start < size) {
        items.erase(items.begin() + start);
    }
}

void JsonDocument::Reset(int kind)
{
    if (kind == 0 || kind == 4) {
        SetRootValue(std::make_unique<Value>(Kind::Object));
    } else if (kind == 5) {
        SetRootValue(std::make_unique<Value>(Kind::Array));
    }
}

void JsonDocument::SetRoot(std::string_view value, bool isJson)
{
    auto root = isJson ? ParseValue(value) : Value::MakeString(codec_->ToUtf8(value));
    if (root) {
        SetRootValue(std::move(root));
    }
}

bool JsonDocument::HasMember(std::string_view path)
{
    const Resolved resolved = Resolve(path, PathForm::Member);
    return resolved.status == Status::Length || (resolved.status == Status::Found && !IsNullish(resolved.value));
}

int JsonDocument::GetMemberNames(std::vector<Text>& names, std::string_view path)
{
    names.clear();
    const Resolved resolved = Resolve(path, PathForm::Target);
    if (resolved.status != Status::Found || resolved.value == nullptr) {
        return 0;
    }
    const Value& value = *resolved.value;
    if (value.kind == Kind::Object) {
        names.reserve(value.keys.size());
        for (const auto& key : value.keys) {
            names.push_back(codec_->ToText(key));
        }
    } else if (value.kind == Kind::Array) {
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (value.items[i]) {
                names.push_back(text::NumberToText(static_cast<long long>(i)));
            }
        }
    }
    return static_cast<int>(names.size());
}

int JsonDocument::GetValueKind(std::string_view path)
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
    SetRootValue(std::make_unique<Value>(Kind::Object));
}

} // namespace textaccess
