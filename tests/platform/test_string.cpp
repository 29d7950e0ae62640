// OdString: UTF-8 conversion, searching, case, comparison and formatting.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <ostream>
#include <string>

#include "OdString.h"

namespace {

// Gives the encoded bytes, so that a character outside ASCII can be compared with a narrow literal
// of escapes.
std::string utf8(const OdString& s) {
  return s.toUtf8();
}

}  // namespace

// ---- construction -------------------------------------------------------------------

TEST(StringConstruction, NullAndEmptyForms) {
  // The nulls need a type: a bare nullptr would fit the wide and the narrow constructor equally
  // well.
  const OdChar* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  EXPECT_TRUE(OdString().isEmpty());
  EXPECT_TRUE(OdString(nullWide).isEmpty());
  EXPECT_TRUE(OdString(nullNarrow).isEmpty());
  EXPECT_TRUE(OdString::kEmpty.isEmpty());
  EXPECT_STREQ(OdString().c_str(), L"");
  EXPECT_TRUE(OdString(L"abc", 0).isEmpty());
  EXPECT_TRUE(OdString(L'x', 0).isEmpty());
}

TEST(StringConstruction, LengthAndRepeatForms) {
  EXPECT_EQ(OdString(L"abcdef", 3), L"abc");
  EXPECT_EQ(OdString(L'z', 4), L"zzzz");
  OdString s(L"abc");
  // empty() is a command here: it clears the string, unlike std::string::empty(), which only asks.
  // The question is isEmpty().
  s.empty();
  EXPECT_TRUE(s.isEmpty());
}

TEST(StringConstruction, CopiesAreIndependent) {
  // The copy is edited twice, by appending and in place, and the source must keep its text both
  // times. After the move only c is read, as nothing here fixes what b then holds.
  OdString a(L"hello");
  OdString b(a);
  b += L" world";
  b.makeUpper();
  EXPECT_EQ(a, L"hello");
  EXPECT_EQ(b, L"HELLO WORLD");
  OdString c(std::move(b));
  EXPECT_EQ(c, L"HELLO WORLD");
}

struct Utf8Case {
  // Also becomes the last part of the test's name through the generator at the table, so it must
  // be unique among the rows and hold only letters and digits.
  const char* name;
  // No zero byte may stand inside: one of the two decoding routes takes c_str() and would stop
  // there. FromUtf8KeepsEmbeddedZero covers that input.
  std::string bytes;
  std::wstring expected;
  bool roundTrips;  // valid input: encoding the result gives the bytes back
};

// Test listings and failure messages show the case by its name.
void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name;
}

class StringUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Decodes each row by two routes, the constructor that stops at the terminator and fromUtf8, which
// is given the whole std::string; both must agree. Malformed rows are not encoded back, because
// their bytes are lost: what comes out of U+FFFD is EF BF BD, whatever went in.
TEST_P(StringUtf8, Decodes) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(OdString(c.bytes.c_str()).str(), c.expected);
  EXPECT_EQ(OdString::fromUtf8(c.bytes).str(), c.expected);
  if (c.roundTrips) {
    EXPECT_EQ(OdString(c.bytes.c_str()).toUtf8(), c.bytes);
  }
}

// A broken sequence gives one U+FFFD as a whole, not one for each byte: E2 82 at the end yields a
// single mark. C0 AF would carry the value 2F, a slash written too long, and F4 90 80 80 the value
// 0x110000, one past the last code point. "a\x80" and "b" are separate literals because a hex
// escape swallows every hex digit after it, and b is one. The wchar_t casts put a code point into
// one element, which needs a 32-bit wchar_t.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StringUtf8,
    ::testing::Values(Utf8Case{"ascii", "Note 1", L"Note 1", true},
                      Utf8Case{"twoBytes", "caf\xC3\xA9", L"caf\u00E9", true},
                      Utf8Case{"threeBytes", "\xE2\x82\xAC 5", L"\u20AC 5", true},
                      Utf8Case{"cjk", "\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587", true},
                      Utf8Case{"fourBytesNonBmp", "a\xF0\x9F\x98\x80z",
                               std::wstring(L"a") + wchar_t(0x1F600) + L"z", true},
                      Utf8Case{"highestCodePoint", "\xF4\x8F\xBF\xBF",
                               std::wstring(1, wchar_t(0x10FFFF)), true},
                      Utf8Case{"strayContinuation",
                               "a\x80"
                               "b",
                               L"a\uFFFDb", false},
                      Utf8Case{"truncatedAtEnd", "ab\xE2\x82", L"ab\uFFFD", false},
                      Utf8Case{"truncatedBeforeAscii",
                               "\xE2\x82"
                               "x",
                               L"\uFFFDx", false},
                      Utf8Case{"overlongSlash", "\xC0\xAF", L"\uFFFD", false},
                      Utf8Case{"encodedSurrogate", "\xED\xA0\x80", L"\uFFFD", false},
                      Utf8Case{"beyondUnicode", "\xF4\x90\x80\x80", L"\uFFFD", false},
                      Utf8Case{"invalidLeadByte",
                               "\xFF"
                               "ok",
                               L"\uFFFDok", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// One character for each encoded length: 41 takes one byte, E9 two, 20AC three and 1F600 four. A
// plain TEST may share the name of the parameterized fixture, since the instantiated suite is
// registered with its prefix, as Sequences/StringUtf8.
TEST(StringUtf8, EncodesEveryPlane) {
  std::wstring w;
  w += wchar_t(0x41);
  w += wchar_t(0xE9);
  w += wchar_t(0x20AC);
  w += wchar_t(0x1F600);
  EXPECT_EQ(OdString(w).toUtf8(), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// D800 is half of a surrogate pair and no character by itself. Encoded as it stands it would give
// ED A0 80, which the decoder refuses in the encodedSurrogate row, so U+FFFD is written instead.
TEST(StringUtf8, LoneSurrogateEncodesAsReplacement) {
  std::wstring w(1, wchar_t(0xD800));
  EXPECT_EQ(OdString(w).toUtf8(), "\xEF\xBF\xBD");
}

TEST(StringUtf8, FromUtf8KeepsEmbeddedZero) {
  // The explicit 3 is needed: without it std::string would end at the zero and hold only "a".
  const std::string bytes("a\0b", 3);
  EXPECT_EQ(OdString::fromUtf8(bytes).getLength(), 3);
}

// ---- access and searching -------------------------------------------------------------

TEST(StringAccess, CharactersByIndex) {
  const OdString s(L"abc");
  EXPECT_EQ(s.getAt(0), L'a');
  EXPECT_EQ(s[2], L'c');
  // The string also converts to const OdChar*, as used below, so the built-in subscript of a
  // pointer competes with the class's own. Indexing with int, unsigned and size_t shows that each
  // form compiles and finds the right character.
  EXPECT_EQ(s[3u], L'\0') << "the terminator is readable";
  EXPECT_EQ(s[size_t(1)], L'b');
  // Reading is allowed up to the length itself, here 0 to 3, where 3 is the terminator; 4 is the
  // first index that throws.
  EXPECT_THROW(s.getAt(4), std::out_of_range);
  EXPECT_THROW(s.getAt(-1), std::out_of_range);
  OdString t(s);
  t.setAt(1, L'X');
  EXPECT_EQ(t, L"aXc");
  // Writing stops one earlier than reading: index 3 is the terminator, which must not be
  // overwritten.
  EXPECT_THROW(t.setAt(3, L'Y'), std::out_of_range);
  EXPECT_EQ(s.getLength(), 3);
  const OdChar* p = s;
  EXPECT_STREQ(p, L"abc");
}

struct FindCase {
  const char* name;
  const OdChar* text;
  const OdChar* needle;
  // A negative start counts as 0; one past the end finds nothing.
  int start;
  // Counted from the beginning of the text, not from start: searching "abcabc" from 1 gives 3. It
  // is -1 when nothing is found.
  int expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.name;
}

class StringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(StringFind, FindsSubstring) {
  const FindCase& c = GetParam();
  EXPECT_EQ(OdString(c.text).find(c.needle, c.start), c.expected);
}

// A null needle and an empty one differ: null is never found, while the empty one matches at once
// where the search starts, so start 1 gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, StringFind,
                         ::testing::Values(FindCase{"atStart", L"abcabc", L"abc", 0, 0},
                                           FindCase{"second", L"abcabc", L"abc", 1, 3},
                                           FindCase{"missing", L"abcabc", L"abd", 0, -1},
                                           FindCase{"startPastEnd", L"abc", L"a", 10, -1},
                                           FindCase{"negativeStart", L"abc", L"c", -5, 2},
                                           FindCase{"nullNeedle", L"abc", nullptr, 0, -1},
                                           FindCase{"emptyNeedle", L"abc", L"", 1, 1},
                                           FindCase{"inEmpty", L"", L"a", 0, -1},
                                           FindCase{"longerThanText", L"ab", L"abc", 0, -1}),
                         [](const ::testing::TestParamInfo<FindCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StringSearch, FindCharacter) {
  const OdString s(L"a.b.c");
  EXPECT_EQ(s.find(L'.'), 1);
  EXPECT_EQ(s.find(L'.', 2), 3);
  EXPECT_EQ(s.find(L'x'), -1);
  EXPECT_EQ(s.reverseFind(L'.'), 3);
  // The earliest place in the text wins, not the order of the set: c is listed first but stands at
  // 4, b at 2.
  EXPECT_EQ(s.findOneOf(L"cb"), 2);
}

struct SliceCase {
  const char* name;
  // A callable, so that one table can hold left, right and both forms of mid. Each is applied to
  // "abcdef".
  std::function<OdString(const OdString&)> slice;
  const OdChar* expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const SliceCase& c, std::ostream* os) {
  *os << c.name;
}

class StringSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(StringSlice, Slices) {
  EXPECT_EQ(GetParam().slice(OdString(L"abcdef")), GetParam().expected);
}

// Counts that are too large are cut to the text, and negative ones give an empty string. A
// negative start uses up part of the count: mid(-2, 4) covers positions -2 to 1, of which only 0
// and 1 exist, so the result is "ab" and not "abcd". Without a count, mid(-1) is the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSlice,
    ::testing::Values(
        SliceCase{"left3", [](const OdString& s) { return s.left(3); }, L"abc"},
        SliceCase{"leftZero", [](const OdString& s) { return s.left(0); }, L""},
        SliceCase{"leftNegative", [](const OdString& s) { return s.left(-2); }, L""},
        SliceCase{"leftTooMany", [](const OdString& s) { return s.left(50); }, L"abcdef"},
        SliceCase{"right2", [](const OdString& s) { return s.right(2); }, L"ef"},
        SliceCase{"rightTooMany", [](const OdString& s) { return s.right(9); }, L"abcdef"},
        SliceCase{"midFrom2", [](const OdString& s) { return s.mid(2); }, L"cdef"},
        SliceCase{"midPastEnd", [](const OdString& s) { return s.mid(6); }, L""},
        SliceCase{"midNegative", [](const OdString& s) { return s.mid(-1); }, L"abcdef"},
        SliceCase{"midCount", [](const OdString& s) { return s.mid(1, 3); }, L"bcd"},
        SliceCase{"midCountTooMany", [](const OdString& s) { return s.mid(4, 10); }, L"ef"},
        SliceCase{"midCountZero", [](const OdString& s) { return s.mid(1, 0); }, L""},
        SliceCase{"midNegativeStartCount", [](const OdString& s) { return s.mid(-2, 4); }, L"ab"}),
    [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

// ---- editing ---------------------------------------------------------------------------

TEST(StringEdit, CaseMapping) {
  // Accented Latin, Cyrillic and Greek letters must change as ASCII does. The sharp s (00DF) stays
  // in the upper case, as its usual capital form is two letters and the mapping here keeps one
  // character for one.
  OdString s(L"Note caf\u00E9 \u0434\u043E\u043C \u03B1\u03B2 \u00DF 123");
  OdString upper(s);
  upper.makeUpper();
  EXPECT_EQ(upper, L"NOTE CAF\u00C9 \u0414\u041E\u041C \u0391\u0392 \u00DF 123");
  OdString lower(upper);
  lower.makeLower();
  EXPECT_EQ(lower, L"note caf\u00E9 \u0434\u043E\u043C \u03B1\u03B2 \u00DF 123");
  EXPECT_EQ(&s.makeUpper(), &s) << "returns the string itself for chaining";
}

TEST(StringEdit, TrimAndReplace) {
  OdString s(L" \t value \r\n");
  s.trimLeft();
  EXPECT_EQ(s, L"value \r\n");
  s.trimRight();
  EXPECT_EQ(s, L"value");
  OdString r(L"a-b--c");
  // The replacement contains the pattern itself: a search that went over the inserted text again
  // would find the new "-" each time and never end.
  r.replace(L"-", L"+-");
  EXPECT_EQ(r, L"a+-b+-+-c") << "replacements are not rescanned";
  r.replace(L"+-", L"");
  EXPECT_EQ(r, L"abc");
  r.replace(L"", L"x");
  EXPECT_EQ(r, L"abc") << "an empty pattern changes nothing";
  r.replace(L'b', L'B');
  EXPECT_EQ(r, L"aBc");
  OdString zeros(L"000120");
  zeros.trimLeft(L'0');
  EXPECT_EQ(zeros, L"120");
  zeros.trimRight(L'0');
  EXPECT_EQ(zeros, L"12");
}

TEST(StringEdit, InsertAndDelete) {
  OdString s(L"ace");
  s.insert(1, L"b");
  // A position past the end appends. The text grows from "ace" to "abce", "abcef" and "abcdef", so
  // the position 3 of the last insertion already counts the b put in before.
  s.insert(99, L"f");
  s.insert(3, L"d");
  EXPECT_EQ(s, L"abcdef");
  s.deleteChars(1, 2);
  EXPECT_EQ(s, L"adef");
  // Only one character is left from position 3, so the count of 10 is cut to 1.
  s.deleteChars(3, 10);
  EXPECT_EQ(s, L"ade");
}

TEST(StringEdit, Concatenation) {
  OdString s(L"a");
  s += OdString(L"b");
  s += L"c";
  s += L'd';
  // A null pointer acts as empty text: += adds nothing, and the assignment at the end clears the
  // string.
  const OdChar* nothing = nullptr;
  s += nothing;
  EXPECT_EQ(s, L"abcd");
  // The + forms build new strings; s must still be "abcd" for each of the lines that follow.
  EXPECT_EQ(s + L"e", L"abcde");
  EXPECT_EQ(L"0" + s, L"0abcd");
  EXPECT_EQ(s + L'!', L"abcd!");
  EXPECT_EQ(OdString(L"x") + OdString(L"y"), L"xy");
  OdString t;
  t = L"assigned";
  EXPECT_EQ(t, L"assigned");
  t = nothing;
  EXPECT_TRUE(t.isEmpty());
}

// ---- comparison ------------------------------------------------------------------------

struct CompareCase {
  const char* name;
  const OdChar* a;
  const OdChar* b;
  // Only the sign is laid down; the size of compare's result is left open, and signOf removes it.
  int sign;   // of compare
  int iSign;  // of iCompare
};

// Test listings and failure messages show the case by its name.
void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << c.name;
}

class StringCompare : public ::testing::TestWithParam<CompareCase> {};

// Reduces a value to -1, 0 or 1: for -32 it is 0 - 1, so -1.
int signOf(int v) {
  return (v > 0) - (v < 0);
}

// The operators must follow compare, not iCompare: "LAYER" and "layer" are unequal and ordered,
// although iCompare gives 0. Each row also runs with a plain pointer on either side, as those
// mixed forms can be separate overloads.
TEST_P(StringCompare, Orders) {
  const CompareCase& c = GetParam();
  const OdString a(c.a), b(c.b);
  EXPECT_EQ(signOf(a.compare(c.b)), c.sign);
  EXPECT_EQ(signOf(a.iCompare(c.b)), c.iSign);
  EXPECT_EQ(a == b, c.sign == 0);
  EXPECT_EQ(a == c.b, c.sign == 0);
  EXPECT_EQ(c.a == b, c.sign == 0);
  EXPECT_EQ(a != c.b, c.sign != 0);
  EXPECT_EQ(a < b, c.sign < 0);
  EXPECT_EQ(a < c.b, c.sign < 0);
  EXPECT_EQ(c.a < b, c.sign < 0);
}

// Case-sensitive order goes by character value, so capitals come first: L is 4C and l is 6C, and
// likewise C9 comes before E9. A text that is the beginning of another sorts before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringCompare,
    ::testing::Values(CompareCase{"equal", L"Layer", L"Layer", 0, 0},
                      CompareCase{"caseOnly", L"LAYER", L"layer", -1, 0},
                      CompareCase{"caseOnlyAccented", L"\u00C9T\u00C9", L"\u00E9t\u00E9", -1, 0},
                      CompareCase{"prefix", L"Lay", L"Layer", -1, -1},
                      CompareCase{"longer", L"Layers", L"Layer", 1, 1},
                      CompareCase{"emptyFirst", L"", L"a", -1, -1},
                      CompareCase{"caseDiffersOrder", L"b", L"A", 1, 1}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(StringCompare, NullComparesAsEmpty) {
  const OdChar* nothing = nullptr;
  EXPECT_EQ(OdString().compare(nothing), 0);
  EXPECT_EQ(OdString().iCompare(nothing), 0);
  EXPECT_GT(OdString(L"a").compare(nothing), 0);
}

// ---- formatting ------------------------------------------------------------------------

struct FormatCase {
  const char* name;
  // Deferred, so that the formatting runs inside the test and not while the table is being built.
  // It also lets each row pass arguments of its own number and types.
  std::function<OdString()> make;
  std::wstring expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class StringFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(StringFormat, Formats) {
  EXPECT_EQ(GetParam().make().str(), GetParam().expected);
}

// Hands variable arguments on to formatV, which takes a va_list. Nothing checks the arguments
// against the format, so a caller must pass exactly the types it names; hence the cast on the null
// string and the LL suffixes in the table.
OdString fmt(const OdChar* f, ...) {
  va_list args;
  va_start(args, f);
  OdString s;
  s.formatV(f, args);
  va_end(args);
  return s;
}

// %s takes wide text, unlike in the standard wide printf, where it means narrow; %S and %hs take
// narrow text, and %S decodes it as UTF-8. A negative star width means left-aligned: -4 with 7
// gives "7" and three spaces. In fixedWidth, -100.50 has 7 characters, so a width of 8 adds one
// space. An unknown conversion or a lone % at the end is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Conversions, StringFormat,
    ::testing::Values(
        FormatCase{"percentSIsWide", [] { return fmt(L"[%s]", L"wide"); }, L"[wide]"},
        FormatCase{"percentLsIsWide", [] { return fmt(L"[%ls]", L"wide"); }, L"[wide]"},
        FormatCase{"wideNonAscii", [] { return fmt(L"%s", L"\u4E2D\u00E9"); }, L"\u4E2D\u00E9"},
        FormatCase{"percentCapitalSIsNarrowUtf8", [] { return fmt(L"%S!", "caf\xC3\xA9"); },
                   L"caf\u00E9!"},
        FormatCase{"percentHsIsNarrow", [] { return fmt(L"%hs", "narrow"); }, L"narrow"},
        FormatCase{"nullWideString", [] { return fmt(L"%s", static_cast<const OdChar*>(nullptr)); },
                   L"(null)"},
        FormatCase{"widthRight", [] { return fmt(L"[%6s]", L"ab"); }, L"[    ab]"},
        FormatCase{"widthLeft", [] { return fmt(L"[%-6s]", L"ab"); }, L"[ab    ]"},
        FormatCase{"stringPrecision", [] { return fmt(L"[%.3s]", L"abcdef"); }, L"[abc]"},
        FormatCase{"starWidth", [] { return fmt(L"[%*s]", 5, L"x"); }, L"[    x]"},
        FormatCase{"negativeStarWidth", [] { return fmt(L"[%*d]", -4, 7); }, L"[7   ]"},
        FormatCase{"wideChar", [] { return fmt(L"%c%c", L'\u00E9', L'Z'); }, L"\u00E9Z"},
        FormatCase{"narrowChar", [] { return fmt(L"%hc", 'q'); }, L"q"},
        FormatCase{"integers", [] { return fmt(L"%d %i %u", -42, 17, 4000000000u); },
                   L"-42 17 4000000000"},
        FormatCase{"longs", [] { return fmt(L"%ld %lld", -7L, -9000000000LL); }, L"-7 -9000000000"},
        FormatCase{"windowsI64", [] { return fmt(L"%I64d", 12345678901LL); }, L"12345678901"},
        FormatCase{"hex", [] { return fmt(L"%x %X %#x %08X", 255, 255, 255, 0xBEEF); },
                   L"ff FF 0xff 0000BEEF"},
        FormatCase{"zeroPadAndSign", [] { return fmt(L"%05d|%+d|% d", 42, 3, 3); }, L"00042|+3| 3"},
        FormatCase{"fixed4", [] { return fmt(L"%.4f", 3.14159265); }, L"3.1416"},
        FormatCase{"fixedDefault", [] { return fmt(L"%f", 0.5); }, L"0.500000"},
        FormatCase{"fixedWidth", [] { return fmt(L"[%8.2f]", -1.005e2); }, L"[ -100.50]"},
        FormatCase{"starPrecision", [] { return fmt(L"%.*f", 2, 2.5); }, L"2.50"},
        FormatCase{"exponent", [] { return fmt(L"%e", 12345.678); }, L"1.234568e+04"},
        FormatCase{"general", [] { return fmt(L"%g %g", 0.0001, 1e20); }, L"0.0001 1e+20"},
        FormatCase{"percent", [] { return fmt(L"100%% sure"); }, L"100% sure"},
        FormatCase{"mixed", [] { return fmt(L"%s=%d (%.1f%%)", L"count", 3, 37.5); },
                   L"count=3 (37.5%)"},
        FormatCase{"unknownConversionKept", [] { return fmt(L"a%yb"); }, L"a%yb"},
        FormatCase{"trailingPercentKept", [] { return fmt(L"50%"); }, L"50%"},
        FormatCase{"noConversions", [] { return fmt(L"plain text"); }, L"plain text"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(StringFormatting, LongOutputIsNotTruncated) {
  const OdString piece(L'x', 3000);
  OdString s;
  s.format(L"<%s|%s>", piece.c_str(), piece.c_str());
  // Two pieces of 3000 and three marks. The first piece fills 1 to 3000, which puts the bar at
  // 3001.
  EXPECT_EQ(s.getLength(), 6003);
  EXPECT_EQ(s.left(1), L"<");
  EXPECT_EQ(s.right(1), L">");
  EXPECT_EQ(s.getAt(3001), L'|');

  OdString wide;
  // The length comes from the width alone, 4999 spaces and the digit, so it cannot be foreseen
  // from the size of the arguments.
  wide.format(L"%5000d", 7);
  EXPECT_EQ(wide.getLength(), 5000);
  EXPECT_EQ(wide.right(1), L"7");

  OdString prec;
  prec.format(L"%.1500f", 1.0);
  // The 1, the point and 1500 decimals.
  EXPECT_EQ(prec.getLength(), 1502);
}

TEST(StringFormatting, FormattingItsOwnTextIsSafe) {
  OdString s(L"base text that is long enough not to fit in a small buffer");
  // Both arguments point into the string that receives the result, so the new text must be
  // complete before the old is replaced. The text is long because a short one might be kept inside
  // the object, where a buffer freed too early would not show.
  s.format(L"%s + %s", s.c_str(), s.c_str());
  EXPECT_EQ(s,
            L"base text that is long enough not to fit in a small buffer + "
            L"base text that is long enough not to fit in a small buffer");
}

TEST(StringFormatting, PercentNWritesNothing) {
  int written = 7;
  OdString s;
  // In standard printf %n would store 2, the characters written so far. Here it stores and prints
  // nothing, but its argument must still be stepped over, or %d would take the pointer instead of
  // 5.
  s.format(L"ab%ncd%d", &written, 5);
  EXPECT_EQ(s, L"abcd5");
  EXPECT_EQ(written, 7);
}

TEST(StringFormatting, OdFormatIsTheSameFormatter) {
  EXPECT_EQ(odFormat(L"%s-%S-%d", L"w", "n", 1), L"w-n-1");
  // A null format gives an empty string, so the pointer must not be read.
  const OdChar* none = nullptr;
  EXPECT_TRUE(odFormat(none).isEmpty());
  EXPECT_EQ(utf8(odFormat(L"%c", wchar_t(0x1F600))), "\xF0\x9F\x98\x80");
}

TEST(StringHash, EqualStringsHashEqual) {
  // Unordered containers need equal keys to have equal hashes, however the strings were made: here
  // one from wide text and one from narrow.
  std::hash<OdString> h;
  EXPECT_EQ(h(OdString(L"abc")), h(OdString("abc")));
}
