/*
 * Matches glob patterns by code point rather than by byte. Both strings are decoded to char32_t
 * sequences, the pattern is cut into tokens, and one loop walks tokens and characters side by
 * side. Nothing is cached, so a pattern is tokenized again on each call. Malformed input is no
 * error: stray bytes and unclosed brackets have a literal meaning.
 */
#include "bridge/glob.hpp"

#include "encoding/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace launcher::bridge {

namespace {

// Bytes outside well-formed UTF-8 map to a private range past U+10FFFF, so that each only ever
// matches itself: an overlong "h" or "[" must not pass for the character itself.
constexpr char32_t invalidByteBase = 0x110000;

std::vector<char32_t> charactersOf(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const encoding::Utf8Sequence sequence = encoding::readUtf8(text, i);
        if (sequence.wellFormed) {
            out.push_back(sequence.codePoint);
            i += sequence.length;
        } else {
            // Glob's own policy: each byte of the ill-formed part stands for itself.
            out.push_back(invalidByteBase + static_cast<unsigned char>(text[i]));
            // Advancing by a single byte lets a valid character right after a stray byte still be
            // recognised. A stray 0xFF, for example, becomes 0x1100FF.
            ++i;
        }
    }
    return out;
}

enum class TokenKind : std::uint8_t { Literal, AnyOne, AnyRun, Class };

// literal has meaning only for Literal tokens, negated and ranges only for Class tokens.
struct Token {
    explicit Token(TokenKind k, char32_t c = 0) : kind(k), literal(c) {}

    TokenKind kind;
    char32_t literal;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // inclusive
};

// Reads a bracket class starting at `pattern[start]` == '['. Returns the index after its ']',
// or `start` when the class is never closed.
std::size_t readClass(const std::vector<char32_t>& pattern, std::size_t start, Token& token) {
    std::size_t i = start + 1;
    token.kind = TokenKind::Class;
    if (i < pattern.size() && pattern[i] == U'!') {
        token.negated = true;
        ++i;
    }
    // Index of the first member, after any "!". A "]" at this position is a member, so "[]a]"
    // holds "]" and "a", while "[]" counts as never closed.
    const std::size_t first = i;
    while (i < pattern.size() && (pattern[i] != U']' || i == first)) {
        const char32_t low = pattern[i];
        char32_t high = low;
        // A "-" makes a range only between two members: "[a-z]" gives one pair, while "[a-]" gives
        // the single characters "a" and "-". A reversed range such as "[z-a]" is stored as written
        // and matches nothing.
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            high = pattern[i + 2];
            i += 3;
        } else {
            ++i;
        }
        token.ranges.emplace_back(low, high);
    }
    // The token is partly filled by now, so the caller has to discard it.
    if (i >= pattern.size()) {
        return start;
    }
    return i + 1;
}

std::vector<Token> tokenize(const std::vector<char32_t>& pattern) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char32_t c = pattern[i];
        if (c == U'*') {
            // Consecutive stars are one.
            if (tokens.empty() || tokens.back().kind != TokenKind::AnyRun) {
                tokens.emplace_back(TokenKind::AnyRun);
            }
            ++i;
        } else if (c == U'?') {
            tokens.emplace_back(TokenKind::AnyOne);
            ++i;
        } else if (c == U'[') {
            Token token(TokenKind::Class);
            const std::size_t next = readClass(pattern, i, token);
            if (next == i) {
                // Only the bracket itself becomes literal. Scanning resumes right after it, so in
                // "[*" the star still matches any run.
                tokens.emplace_back(TokenKind::Literal, c);
                ++i;
            } else {
                tokens.push_back(std::move(token));
                i = next;
            }
        } else {
            tokens.emplace_back(TokenKind::Literal, c);
            ++i;
        }
    }
    return tokens;
}

bool matchesOne(const Token& token, char32_t c) {
    switch (token.kind) {
    case TokenKind::Literal:
        return token.literal == c;
    case TokenKind::AnyOne:
        return true;
    case TokenKind::Class: {
        bool inClass = false;
        for (const auto& [low, high] : token.ranges) {
            inClass = inClass || (low <= c && c <= high);
        }
        // With negated set, the class accepts whatever lies outside its ranges, "/" and stray-byte
        // values included.
        return inClass != token.negated;
    }
    // globMatch handles stars before it calls this function, since a star may take no character at
    // all.
    case TokenKind::AnyRun:
        break;
    }
    return false;
}

} // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
    const std::vector<Token> tokens = tokenize(charactersOf(pattern));
    const std::vector<char32_t> chars = charactersOf(text);

    // Greedy matching with one backtrack point: the last star. Linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t t = 0;
    // tokens.size() is no valid index and so means that no star has been seen yet.
    std::size_t starToken = tokens.size();
    std::size_t starText = 0;
    while (t < chars.size()) {
        // A star first takes nothing; its position is remembered so that it can grow later.
        if (p < tokens.size() && tokens[p].kind == TokenKind::AnyRun) {
            starToken = p++;
            starText = t;
        } else if (p < tokens.size() && matchesOne(tokens[p], chars[t])) {
            ++p;
            ++t;
        } else if (starToken != tokens.size()) {
            // On a mismatch, or when tokens run out before the text, the last star takes one more
            // character and matching restarts behind it. For "*ab" on "aab", "b" fails at index 1,
            // the star takes the first "a", and "ab" then matches from index 1.
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "a*" accepts "a". Any other leftover token
    // means the text was too short.
    while (p < tokens.size() && tokens[p].kind == TokenKind::AnyRun) {
        ++p;
    }
    return p == tokens.size();
}

} // namespace launcher::bridge
