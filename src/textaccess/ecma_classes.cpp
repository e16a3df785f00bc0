#include "ecma_translator.h"

#include "ecma_case.h"
#include "ecma_syntax.h"
#include "pcre_syntax.h"

namespace textaccess {

bool Translator::ReadClassAtom(ClassAtom& atom)
{
    atom = ClassAtom{};
    if (p_[i_] != '\\') {
        atom.cp = ReadCodePoint();
        return true;
    }
    if (i_ + 1 >= p_.size()) {
        return false;
    }
    const char16_t e = p_[i_ + 1];
    switch (e) {
    case 'd':
    case 'D':
    case 'w':
    case 'W':
    case 's':
    case 'S':
        atom.classEscape = e;
        i_ += 2;
        return true;
    case 'b':
        atom.cp = 0x08;
        i_ += 2;
        return true;
    case 'c': {
        const char16_t next = i_ + 2 < p_.size() ? p_[i_ + 2] : 0;
        if (IsAsciiLetter(next) || IsDigit(next) || next == '_') {
            atom.cp = next % 32;
            i_ += 3;
        } else {
            atom.cp = '\\'; // the "c" is read as the next member
            ++i_;
        }
        return true;
    }
    default:
        ++i_;
        atom.cp = CharacterEscape();
        return true;
    }
}

bool Translator::Class()
{
    ++i_;
    bool negated = false;
    if (i_ < p_.size() && p_[i_] == '^') {
        negated = true;
        ++i_;
    }
    std::vector<CodeRange> ranges;
    std::u16string escapes;
    CharSet members;
    const auto add = [&](const ClassAtom& atom) {
        members.Add(atom.classEscape == 0 ? CharSet{} : ClassEscapeSet(atom.classEscape));
        if (atom.classEscape == 0) {
            Name(atom.cp);
            members.AddRange(atom.cp, atom.cp);
            ranges.emplace_back(atom.cp, atom.cp);
        } else if ((atom.classEscape == 's' || atom.classEscape == 'S') && !bytes()) {
            std::vector<CodeRange> spaces(kSpaceRanges.begin(), kSpaceRanges.end());
            const auto set = atom.classEscape == 's' ? spaces : ComplementRanges(spaces, maxCharacter_);
            ranges.insert(ranges.end(), set.begin(), set.end());
        } else {
            escapes.push_back('\\');
            escapes.push_back(atom.classEscape);
        }
    };
    while (true) {
        if (i_ >= p_.size()) {
            return false;
        }
        if (p_[i_] == ']') {
            ++i_;
            break;
        }
        ClassAtom first;
        if (!ReadClassAtom(first)) {
            return false;
        }
        if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
            ++i_;
            ClassAtom last;
            if (!ReadClassAtom(last)) {
                return false;
            }
            if (first.classEscape != 0 || last.classEscape != 0) {
                // A class escape cannot bound a range: both ends and the "-" are members.
                add(first);
                add(ClassAtom{0, '-'});
                add(last);
            } else if (first.cp > last.cp) {
                return false;
            } else {
                Name(last.cp);
                members.AddRange(first.cp, last.cp);
                ranges.emplace_back(first.cp, last.cp);
            }
        } else {
            add(first);
        }
    }
    NoteAtom(negated ? (ignoreCase_ ? members.Folded() : members).Complement() : members);
    if (bytes()) {
        EmitByteForm(ClassOverBytes(negated, ranges, escapes));
        canQuantify_ = true;
        return true;
    }
    std::u16string written = negated ? u"[^" : u"[";
    AppendRanges(written, ranges, codeUnits());
    written += escapes;
    if (written.size() == (negated ? 2u : 1u)) {
        // "[]" never matches, "[^]" matches any character, line breaks included.
        written = (negated ? u"[" : u"[^") + anyCharacter_ + u"]";
    } else {
        written.push_back(']');
    }
    out_ += exactCase_ ? ExactCaseClass(std::move(written), negated, ranges, escapes) : written;
    canQuantify_ = true;
    return true;
}

} // namespace textaccess
