// Environment variables, the executable's path and the system's ANSI code page through the
// Windows calls.
#include "platform/codepage.h"
#include "platform/environment.h"
#include "winsupport.h"

#include <gtest/gtest.h>

namespace {

// The value is a borrowed pointer, so the text behind it must live until the tests have run;
// literals and longValue do.
struct VariableCase {
    const char *name;
    const wchar_t *value; // nullptr: not set
    std::u16string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const VariableCase &c, std::ostream *out) { *out << c.name; }

class EnvironmentVariables : public testing::TestWithParam<VariableCase> {};

TEST_P(EnvironmentVariables, ReadWhole)
{
    const VariableCase &c = GetParam();
    // A null value removes the variable for the length of the test, which is how "NotSet" comes
    // about.
    const ScopedVariable variable(L"KODESKRIN_TEST", c.value);
    EXPECT_EQ(platform::environmentValue(u"KODESKRIN_TEST"), c.expected);
}

// Far longer than a buffer of MAX_PATH characters, so a value cut to a fixed small size shows. It
// stands at namespace scope because its case keeps only a pointer to it.
const std::wstring longValue(5000, L'v');

INSTANTIATE_TEST_SUITE_P(Values, EnvironmentVariables,
                         testing::Values(VariableCase{"Norwegian", L"Blåbærsyltetøy på brødskiva",
                                                      u"Blåbærsyltetøy på brødskiva"},
                                         VariableCase{"Long", longValue.c_str(), std::u16string(5000, u'v')},
                                         VariableCase{"SetToNothing", L"", u""}, VariableCase{"NotSet", nullptr, u""}),
                         [](const testing::TestParamInfo<VariableCase> &info) { return std::string(info.param.name); });

TEST(Environment, NamesCompareWithoutRegardToCase)
{
    // Set under one spelling and read under another: Windows ignores case in variable names.
    const ScopedVariable variable(L"Kodeskrin_Test", L"ja");
    EXPECT_EQ(platform::environmentValue(u"KODESKRIN_TEST"), u"ja");
}

TEST(Environment, ExecutablePathIsThisProgram)
{
    const std::u16string path = platform::executablePath();
    // The sizes are asserted before each substr, which throws when its start lies beyond the end.
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), u":\\");
    const std::u16string name = u"\\kodeskrin_platform_tests.exe";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    // The path must also name a file that exists. The cast works because wchar_t and char16_t are
    // both 16 bits wide on Windows.
    EXPECT_NE(GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.c_str())), INVALID_FILE_ATTRIBUTES);
}

TEST(Environment, HostNameIsTheOneTcpipKeeps)
{
    wchar_t name[256] = {};
    // RegGetValueW takes and returns the size in bytes, not characters: 512 here for 256
    // characters.
    DWORD size = sizeof name;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\Tcpip\\Parameters", L"Hostname",
                           RRF_RT_REG_SZ, nullptr, name, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::hostName(), reinterpret_cast<const char16_t *>(name));
}

struct CodePageCase {
    const char *name;
    std::u16string text;
    std::string bytes;
    bool lossless;
};

void PrintTo(const CodePageCase &c, std::ostream *out) { *out << c.name; }

class AnsiCodePage : public testing::TestWithParam<CodePageCase> {};

// wine-tests.sh runs Wine in a Western European setting, whose code page is Windows-1252.
TEST(AnsiCodePageNumber, IsWindows1252) { EXPECT_EQ(platform::ansiCodePage(), 1252u); }

TEST_P(AnsiCodePage, ConvertsBothWays)
{
    const CodePageCase &c = GetParam();
    // Starts as the opposite of what is expected, so the check below fails if toAnsi leaves the
    // flag untouched.
    bool lossless = !c.lossless;
    EXPECT_EQ(platform::toAnsi(c.text, &lossless), c.bytes);
    EXPECT_EQ(lossless, c.lossless);
    // Only a lossless text can come back: "ł" has become "l", and nothing in the bytes tells the
    // two apart.
    if (c.lossless) {
        EXPECT_EQ(platform::fromAnsi(c.bytes), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, AnsiCodePage,
    testing::Values(CodePageCase{"Ascii", u"Kodeskrin 1.2\r\n", "Kodeskrin 1.2\r\n", true},
                    CodePageCase{"NorwegianLetters", u"æøåÆØÅ", "\xE6\xF8\xE5\xC6\xD8\xC5", true},
                    // Where Windows-1252 differs from Latin-1.
                    CodePageCase{"EuroAndDagger", u"€†", "\x80\x86", true}, CodePageCase{"Empty", u"", "", true},
                    // Windows puts a close letter in place of one the code page lacks.
                    CodePageCase{"PolishLetterReplaced", u"ł", "l", false},
                    CodePageCase{"GreekLetterReplaced", u"Ω", "O", false},
                    CodePageCase{"LoneSurrogate", std::u16string(1, char16_t(0xD800)), "?", false}),
    [](const testing::TestParamInfo<CodePageCase> &info) { return std::string(info.param.name); });

} // namespace
