#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecma_pattern.h"
#include "ecma_possessive.h"
#include "gbk_byte_forms.h"

// The translator's state and steps, shared by the files that hold them: walking the pattern
// (ecma_pattern.cpp), repeats (ecma_repeats.cpp), escapes (ecma_escapes.cpp), bracketed
// classes (ecma_classes.cpp) and the numbers of groups (ecma_groups.cpp).
namespace textaccess {

// One member of a bracketed class: a single character or one of the class escapes.
struct ClassAtom
{
    char16_t classEscape = 0; // 'd', 'D', 'w', 'W', 's', 'S' or 0
    char32_t cp = 0;
};

// The characters of "\d", "\D", "\w", "\W", "\s" or "\S" (the letter given).
CharSet ClassEscapeSet(char16_t escape);

class Translator
{
public:
    Translator(std::u16string_view pattern, const EcmaOptions& options);

    std::optional<EcmaTranslation> Run(PatternError* error);

private:
    // Walking the pattern (ecma_pattern.cpp).
    bool Step();
    bool OpenGroup();
    char32_t ReadCodePoint();
    void EmitLiteral(char32_t cp);
    // Notes a character the pattern names.
    void Name(char32_t cp);
    // A form over GBK bytes; a repeat right after it takes its byte-wise form, where it has one.
    void EmitByteForm(const ByteForm& form);
    // What the pattern's items are, noted as they are read, for the decisions that need what
    // follows an item (ecma_possessive.h).
    void NoteItem(PatternItem::Type type);
    void NoteAtom(const CharSet& set, bool known = true);
    // A change of out_ decided once the whole pattern has been read: `erase` units at `at`
    // replaced by `insert`.
    struct OutEdit
    {
        std::size_t at;
        std::size_t erase;
        std::u16string insert;
    };
    void ApplyEdits();
    // Group numbers are written as marks while the translation is made, since the groups it adds
    // (ecma_repeats.cpp) shift them: a capturing group of the pattern, a reference to one, a group
    // added for the translation and a reference to one. NumberGroups writes the numbers.
    static std::u16string GroupReference(int ecmaGroup);
    std::u16string AddedGroup(int& id);
    static std::u16string AddedReference(int id);
    // The PCRE2 number of each ECMAScript group, 0 for the whole match.
    std::vector<int> NumberGroups();
    bool bytes() const { return units_ == SubjectUnits::GbkBytes; }
    bool codeUnits() const { return units_ != SubjectUnits::CodePoints; }

    // Repeats (ecma_repeats.cpp).
    // ECMAScript fails an iteration of a repeat that matches the empty string once the repeat has
    // its least count; PCRE2 takes it and stops. A repeated group that may match empty is wrapped so
    // that a callout refuses such an iteration: a group added at the start of each iteration marks
    // where it began.
    // `quantifier` is where the quantifier ends in out_ (before its callout), `max` its most count,
    // 0 for none.
    void RefuseEmptyIterations(const PatternItem& close, unsigned long min, unsigned long max, bool lazy,
                               std::size_t quantifier);
    // A group copied for a repeat of at least one is written once as marks, and copied once every
    // other change of the translation is made (CopyGroups). Copies stay few and small.
    static constexpr std::size_t kMaxCopiedGroup = 2000;
    static constexpr int kMaxCopies = 8;
    static constexpr char16_t kCopyStart = 0xE006;
    static constexpr char16_t kCopyEnd = 0xE008;
    static constexpr char16_t kCopy = 0xE00A;
    static std::u16string Marked(char16_t mark, int number);
    void CopyGroups();
    // ".*" (i_ after the "*") directly followed by one printable ASCII punctuation character L
    // that is not repeated becomes "(?:[^terminators L]*+L)+": the same stops in the same order
    // (from the line's last L backwards; forwards when lazy), reached from one L to the next
    // in one step instead of one character at a time. The callout then runs once per L.
    bool DotStarBeforeLiteral();
    // A lazy mark and, after an unbounded repeat, the callout that meters the search's work.
    // `min`, `max` (0: none) and `repeats` (more than once) say what the quantifier allows; `unbounded` is true
    // for a repeat whose steps back are metered.
    bool FinishQuantifier(unsigned long min, unsigned long max, bool repeats, bool unbounded);
    // Greedy unbounded repeats of single atoms, written possessive where what follows allows.
    struct PendingRepeat
    {
        std::size_t item;
        std::size_t atomOut;
        // Where the quantifier ends in out_, and whether it is "*".
        std::size_t quantifierEnd;
        bool star;
    };
    void DecidePossessive();
    // "{n}", "{n,}" or "{n,m}" is a quantifier; any other "{" is a literal character.
    bool Brace();

    // Escapes (ecma_escapes.cpp); i_ points at the character after the backslash unless said.
    bool AtomEscape();
    // The escapes that stand for one character alike inside and outside brackets.
    char32_t CharacterEscape();
    // Legacy octal escape at i_: up to three octal digits with a value of at most 0377.
    char32_t ReadOctal();
    // "\xHH" or "\uHHHH" at i_ (pointing at the letter); a surrogate pair written as two
    // "\u" escapes is one character. Without the full digits the letter stands for itself.
    char32_t ReadHexEscape();

    // Bracketed classes (ecma_classes.cpp).
    bool Class();
    // One member of a bracketed class at i_; false when the pattern ends inside it.
    bool ReadClassAtom(ClassAtom& atom);

    std::u16string_view p_;
    bool multiline_;
    SubjectUnits units_;
    bool exactCase_;
    bool ignoreCase_;
    bool possessiveRepeats_;
    std::u16string lineTerminators_;
    char32_t maxCharacter_;
    std::u16string anyCharacter_;
    bool asciiOnly_ = true;
    bool backReference_ = false;
    PatternError error_ = PatternError::Syntax;
    std::size_t i_ = 0;
    std::u16string out_;
    int groupCount_ = 0;
    int depth_ = 0;
    int opened_ = 0;
    std::vector<int> openGroups_; // group numbers of the open groups, 0 for the others
    bool canQuantify_ = false;
    // Where the item a quantifier repeats starts in out_.
    std::size_t atomOut_ = 0;
    std::vector<PatternItem> items_;
    std::vector<std::size_t> openItems_;
    std::vector<PendingRepeat> pending_;
    std::vector<OutEdit> edits_;
    int addedGroups_ = 0;
    int copiedGroups_ = 0;
    int copies_ = 0;
    std::size_t dotStart_ = 0;
    std::size_t dotEnd_ = std::u16string::npos;
    std::size_t byteWiseStart_ = 0;
    std::size_t byteWiseEnd_ = std::u16string::npos;
    std::u16string byteWise_;
};

} // namespace textaccess
