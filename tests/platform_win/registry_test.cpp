// The registry through the Windows calls, and the facts the program takes from it, against the
// registry that seed-registry.sh wrote with "wine reg add".
#include "platform/environment.h"
#include "platform/registry.h"
#include "platform/registryfacts.h"
#include "winsupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <windows.h>

using platform::RegistryRoot;
using platform::RegistryValueKind;

namespace {

// Relative to the current user's root; the same path does not exist below the local machine's,
// which the key tests rely on.
const std::u16string valuesKey = u"Software\\Kodeskrin\\Tests\\Values";

// Asks Windows directly, past the reader under test. RegOpenKeyExW does not create a key, so
// asking leaves the registry as it was.
bool canOpen(HKEY root, const wchar_t *path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// For the life of the object the local machine's keys are those below the case's "Machine" key
// and the current user's those below its "User" key, for every registry call of this process.
class CaseRegistry {
public:
    explicit CaseRegistry(const std::wstring &name)
    {
        // Both case keys are opened before either root is redirected. Once HKEY_CURRENT_USER stood
        // for the "User" key, this path would be looked up below that key and not be found.
        const std::wstring base = L"Software\\Kodeskrin\\Tests\\Cases\\" + name;
        // EXPECT is used since a fatal ASSERT returns from the function with a value, which a
        // constructor does not allow.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (base + L"\\Machine").c_str(), 0, KEY_READ, &m_machine),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (base + L"\\User").c_str(), 0, KEY_READ, &m_user), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, m_user), ERROR_SUCCESS);
    }
    ~CaseRegistry()
    {
        // A null key gives the root its normal meaning again. Both roots are put back before the
        // keys they were mapped to are closed, and without this every later test in the process
        // would read the case's keys.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(m_machine);
        RegCloseKey(m_user);
    }
    // A copy would close the same two keys a second time and end the redirection while the other
    // object still counts on it.
    CaseRegistry(const CaseRegistry &) = delete;
    CaseRegistry &operator=(const CaseRegistry &) = delete;

private:
    HKEY m_machine = nullptr;
    HKEY m_user = nullptr;
};

// One value to read and what must come of it; in the rows below the text is empty whenever the
// kind is NotText or Missing.
struct ValueCase {
    const char *name;
    std::u16string key;
    std::u16string value;
    RegistryValueKind kind;
    std::u16string text;
};

void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.name; }

class RegistryValues : public testing::TestWithParam<ValueCase> {};

TEST_P(RegistryValues, ReadAsTextOrNot)
{
    const ValueCase &c = GetParam();
    const platform::RegistryValue value =
        platform::currentRegistry().readValue(RegistryRoot::CurrentUser, c.key, c.value);
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.text, c.text);
}

// The rows fix the border between the three kinds. Names match in any case, an empty text is still
// Text, and an expandable text comes back with its %WINDIR% as stored. A list of texts counts as
// NotText although it holds text, and a missing value and a missing key give the same answer.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegistryValues,
    testing::Values(ValueCase{"Text", valuesKey, u"Tekst", RegistryValueKind::Text, u"blåbærsyltetøy"},
                    ValueCase{"NameInOtherCase", u"SOFTWARE\\kodeskrin\\TESTS\\values", u"TEKST",
                              RegistryValueKind::Text, u"blåbærsyltetøy"},
                    ValueCase{"EmptyText", valuesKey, u"Tom", RegistryValueKind::Text, u""},
                    ValueCase{"LongText", valuesKey, u"Lang", RegistryValueKind::Text, std::u16string(300, u'x')},
                    ValueCase{"ExpandableTextUnexpanded", valuesKey, u"Utvidbar", RegistryValueKind::Text,
                              u"%WINDIR%\\temp"},
                    ValueCase{"ListOfTexts", valuesKey, u"Liste", RegistryValueKind::NotText, u""},
                    ValueCase{"Number", valuesKey, u"Tall", RegistryValueKind::NotText, u""},
                    ValueCase{"Bytes", valuesKey, u"Bytes", RegistryValueKind::NotText, u""},
                    ValueCase{"MissingValue", valuesKey, u"Finnes ikke", RegistryValueKind::Missing, u""},
                    ValueCase{"MissingKey", valuesKey + u"\\Finnes ikke", u"Tekst", RegistryValueKind::Missing, u""}),
    [](const testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

TEST(RegistryKeys, ExistenceIsLookedUpWithoutCreating)
{
    const platform::RegistryReader &registry = platform::currentRegistry();
    EXPECT_TRUE(registry.keyExists(RegistryRoot::CurrentUser, valuesKey));
    // The key exists for the current user, so this fails if the reader ignores which root it was
    // asked for.
    EXPECT_FALSE(registry.keyExists(RegistryRoot::LocalMachine, valuesKey));
    EXPECT_FALSE(registry.keyExists(RegistryRoot::LocalMachine, u"Network\\Logon"));
    // Looked up again through Windows after keyExists: a reader that opened keys with a creating
    // call would have left the key behind.
    EXPECT_FALSE(canOpen(HKEY_LOCAL_MACHINE, L"Network\\Logon"));
}

TEST(RegistryKeys, SubKeysInTheRegistrysOrder)
{
    const platform::RegistryReader &registry = platform::currentRegistry();
    // Created as "b", then "A"; the registry lists names in alphabetical order, whatever the case.
    const std::u16string interfaces = u"Software\\Kodeskrin\\Tests\\Cases\\RegistryOrder\\Machine\\System\\"
                                      u"CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
    EXPECT_EQ(registry.subKeyNames(RegistryRoot::CurrentUser, interfaces), (std::vector<std::u16string>{u"A", u"b"}));
    // A key without subkeys and a key that does not exist both give an empty list, so the result
    // alone does not tell them apart.
    EXPECT_TRUE(registry.subKeyNames(RegistryRoot::CurrentUser, valuesKey).empty());
    EXPECT_TRUE(registry.subKeyNames(RegistryRoot::CurrentUser, valuesKey + u"\\Finnes ikke").empty());
}

using Fact = std::u16string (*)(const platform::RegistryReader &);

// One fact to work out, the registry to work it out from, and the text it must give.
struct FactCase {
    const char *name;
    const wchar_t *registry; // the case's key, or nullptr for this machine's own places
    Fact fact;
    std::u16string expected;
};

void PrintTo(const FactCase &c, std::ostream *out) { *out << c.name; }

class RegistryFacts : public testing::TestWithParam<FactCase> {};

TEST_P(RegistryFacts, FromTheRegistry)
{
    const FactCase &c = GetParam();
    // Optional because the redirection holds for the whole process and only rows that name a case
    // want it. Its destructor undoes it at the end of the test, also when the expectation fails,
    // so the next row starts from the machine's own registry.
    std::optional<CaseRegistry> other;
    if (c.registry)
        other.emplace(c.registry);
    EXPECT_EQ(c.fact(platform::currentRegistry()), c.expected);
}

using namespace platform::facts;

INSTANTIATE_TEST_SUITE_P(
    Algorithms, RegistryFacts,
    testing::Values(FactCase{"MachineName", L"Computer", machineName, u"KODESKRIN-PC"},
                    FactCase{"EmptyDomainThenDhcpDomain", nullptr, networkDomain, u"kontor.example"},
                    FactCase{"DomainBeforeDhcpDomain", L"DomainFirst", networkDomain, u"kontor.no"},
                    FactCase{"NoDomainAtAll", L"NoDomain", networkDomain, u""},
                    // A list of texts and a number count as "0.0.0.0", so the next value or interface is tried.
                    FactCase{"AddressAfterListAndNumber", nullptr, localIpAddress, u"192.168.1.20"},
                    FactCase{"NoAddressOutsideADomain", L"NoDomain", localIpAddress, u""},
                    FactCase{"NoInterfaceWithAnAddress", L"NoAddress", localIpAddress, u"0.0.0.0"},
                    FactCase{"DhcpAddressFirst", L"DhcpAddressFirst", localIpAddress, u"10.1.1.1"},
                    FactCase{"FirstListedInterface", L"RegistryOrder", localIpAddress, u"10.0.0.1"},
                    FactCase{"SpoolFolderOfWine", nullptr, printerSpoolFolder,
                             u"C:\\windows\\system32\\spool\\printers"},
                    FactCase{"NotesFolderUnexpanded", L"Notes", notesDataFolder, u"%USERPROFILE%\\Notes\\Data"},
                    FactCase{"NoNotes", nullptr, notesDataFolder, u""},
                    FactCase{"LogonKeyWithoutName", L"LogonEmpty", logonUserName, u""},
                    FactCase{"LogonNameNotText", L"LogonNotText", logonUserName, u""}),
    [](const testing::TestParamInfo<FactCase> &info) { return std::string(info.param.name); });

TEST(LogonName, FromTheLogonKeyElseTheEnvironment)
{
    // Gives the fallback a known value, so the expected name does not depend on who runs the
    // tests.
    const ScopedVariable user(L"USERNAME", L"kari");
    // Wine itself has no "Network\Logon" key.
    EXPECT_EQ(logonUserName(platform::currentRegistry()), u"kari");
    // From here on the registry calls see the case's keys, while USERNAME is still "kari": the
    // name "ola" can only come from the registry. The objects are destroyed in reverse order, so
    // the registry is put back before the variable.
    const CaseRegistry logon(L"Logon");
    EXPECT_EQ(logonUserName(platform::currentRegistry()), u"ola");
}

// Wine names the computer after the host at every start, over what the registry held: the host
// name in capitals, cut to 15 characters.
TEST(MachineName, WineTakesTheHostName)
{
    // 15 characters is the longest a NetBIOS computer name may be.
    std::u16string host = platform::hostName().substr(0, 15);
    // Raises a to z alone and leaves other characters as they are: 'k' is 107, and 107 - 97 + 65 =
    // 75 is 'K'.
    for (char16_t &c : host)
        c = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    // Two empty names would compare equal below without having tested anything.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(machineName(platform::currentRegistry()), host);
}

} // namespace
