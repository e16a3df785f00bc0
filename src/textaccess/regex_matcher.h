#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "text/text.h"

namespace textaccess {

using text::Text;

// One ECMAScript 3 regular expression run over one GBK subject; matches and capture groups
// are numbered from 1. Nothing throws: failures give false, 0 or empty text.
class RegexMatcher
{
public:
    RegexMatcher();
    // With searchGbkBytes false every subject is searched in UTF-16, the way any subject can
    // be; otherwise a subject of ASCII and high pairs is searched as GBK bytes where the
    // pattern allows, with the same results, faster.
    explicit RegexMatcher(bool searchGbkBytes);
    virtual ~RegexMatcher();
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Drops the expression and the matches and clears the subject.
    virtual void ReleaseMembers();
    // Shares the compiled expression and the matches; the subject is immutable, so sharing it
    // is the same as copying it.
    virtual std::unique_ptr<RegexMatcher> Clone() const;

    // True when the expression is valid (also with no match). With quoteMarkers every "#引号"
    // in the pattern stands for a double quote. A search that reaches a limit (the engine's
    // match, depth, heap or stack limit, or the work budget of about a second per search) keeps
    // the matches found before it and still returns true.
    virtual bool Search(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                        bool multiline = true, bool global = true, bool quoteMarkers = false);
    virtual Text GetPattern() const;
    // "$1".."$99", "$&", "$`", "$'" and "$$" as in ECMAScript; empty after a failed search.
    virtual Text ReplaceMatches(std::string_view replacement = {}) const;
    virtual int MatchCount() const;
    // position: the 0-based byte offset in the GBK subject where the match (or the group) starts;
    // -2 for a group that took no part. Out of range: 0, or -2 when the subject is empty.
    virtual Text GetMatchText(int matchNo, int* position = nullptr) const;
    virtual Text GetSubMatchText(int matchNo, int groupNo, int* position = nullptr) const;
    virtual int SubMatchCount() const;

    // The text of a match (groupNo 0) or of one of its groups, not copied: valid while this
    // object keeps the subject. Empty out of range and for a group that took no part.
    std::string_view MatchView(int matchNo, int groupNo) const;

    // The last search stopped at an engine limit or at the match cap; the matches before it were kept.
    bool LimitReached() const;
    // Later searches keep at most `cap` matches and stop there, as at a limit; 0 (the default): no cap.
    // A caller that needs only the first few matches of a huge subject so holds no more than those.
    void SetMatchCap(std::size_t cap);
    // Later searches read the subject where the caller keeps it instead of copying it: the caller
    // keeps it alive and unchanged while this object, or a clone of it, is asked about matches.
    // For a caller that searches a page of megabytes it owns anyway.
    void SetSubjectLent(bool lent);

    // Why the last Search returned false.
    enum class Failure { None, InvalidPattern, RepeatTooLarge, SubjectTooLarge, NoMemory };
    Failure LastFailure() const;

    struct Expression;
    struct Subject;
    struct Matches;

protected:
    // Clone's copy: every member, the expression, matches and subject shared.
    RegexMatcher(const RegexMatcher&) = default;

private:
    Text Piece(int matchNo, int groupNo, int* position) const;

    std::shared_ptr<const Expression> regExp_;
    std::shared_ptr<const Matches> matches_;
    std::shared_ptr<const Subject> subject_;
    bool searchGbkBytes_ = true;
    std::size_t matchCap_ = 0;
    bool subjectLent_ = false;
    Failure failure_ = Failure::None;
};

} // namespace textaccess
