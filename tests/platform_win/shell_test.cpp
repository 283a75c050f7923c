// The shell's open action and the Internet shortcut through the Windows calls.
#include "platform/shellexecute.h"
#include "platform/shortcut.h"
#include "winsupport.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// The pointer is borrowed from the text and holds only while the text lives unchanged. The cast
// relies on both character types being 16 bits wide on Windows.
const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// Posts the message instead of sending it, so a busy program cannot block the test, then waits
// until the window is gone or waitFor's default limit has passed.
void closeWindow(HWND window)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    waitFor([window] { return !IsWindow(window); });
}

TEST(ShellOpen, OpensADocumentWithItsProgram)
{
    const TempFolder folder;
    // A settings file (Wine's fresh folder knows no program for ".txt").
    const std::u16string file = folder.path() + u"tavlund.ini";
    // The file only has to exist. It is opened without sharing, so the handle is closed at once to
    // let the program open it.
    CloseHandle(CreateFileW(wide(file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

    platform::shellOpen(file, u"", u"");

    // Wine's Notepad shows the file's name in its title.
    HWND notepad = nullptr;
    // The lambda stores each search result, so after a timeout notepad is null and there is
    // nothing to close.
    EXPECT_TRUE(waitFor([&] { return (notepad = findWindowTitled(L"Notepad", L"tavlund")) != nullptr; }));
    if (notepad)
        closeWindow(notepad);
}

TEST(ShellOpen, PassesParametersAndWorkingFolder)
{
    const TempFolder folder;
    const std::u16string marker = folder.path() + u"mappe.txt";

    // The command prompt writes its working folder into a file there.
    platform::shellOpen(u"cmd.exe", u"/c cd > mappe.txt", folder.path());

    // Waits for the line's end and not just for the file, since the redirection creates the file
    // before "cd" has written to it.
    ASSERT_TRUE(waitFor([&] { return fileBytes(marker).find('\n') != std::string::npos; }));
    std::u16string expected = folder.path();
    // "cd" prints the folder without the closing backslash that path() adds.
    expected.pop_back();
    std::string ascii;
    // Narrowing unit by unit keeps the text as long as the temporary folder's path is plain ASCII.
    for (char16_t c : expected)
        ascii.push_back(static_cast<char>(c));
    EXPECT_EQ(fileBytes(marker), ascii + "\r\n");
}

// True when `call` comes back within the time; a message box would hold it until answered.
bool returnsWithin(const std::function<void()> &call, std::chrono::milliseconds limit)
{
    // Shared with the thread, because a call that hangs outlives this function; a flag on the
    // stack would then be written after it was gone.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    // The call is copied into the thread for the same reason, and the thread is detached because
    // joining it would wait for the very message box this looks for.
    std::thread([call, done] {
        call();
        *done = true;
    }).detach();
    return waitFor([&] { return done->load(); }, limit);
}

TEST(ShellOpen, MissingFileReturnsWithoutAWord)
{
    EXPECT_TRUE(
        returnsWithin([] { platform::shellOpen(u"C:\\finnes ikke\\liste.txt", u"", u""); }, std::chrono::seconds(10)));
    // The same for a program, with parameters and a working folder that is missing as well.
    EXPECT_TRUE(
        returnsWithin([] { platform::shellOpen(u"C:\\finnes ikke\\program.exe", u"-ip 10.0.0.5", u"C:\\finnes ikke"); },
                      std::chrono::seconds(10)));
}

std::u16string profileText(const std::u16string &file, const wchar_t *section, const wchar_t *key)
{
    wchar_t value[512] = {};
    // The default text makes a missing key differ from an empty one. The returned length leaves
    // out the closing null.
    const DWORD length = GetPrivateProfileStringW(section, key, L"<mangler>", value, 512, wide(file));
    return std::u16string(reinterpret_cast<const char16_t *>(value), length);
}

TEST(InternetShortcut, WrittenTwiceKeepsOneSetOfKeysAndForeignOnes)
{
    const TempFolder folder;
    // The "ø" shows the encoding of the new file: it must be stored as the single byte F8.
    const std::u16string first = u"C:\\Brukere\\Søren\\kodeskrin_2.exe";
    const std::u16string moved = u"D:\\Tavlund\\bin\\kodeskrin_2.exe";
    const std::u16string file = folder.path() + platform::internetShortcutFileName(first);
    EXPECT_EQ(platform::internetShortcutFileName(first), u"kodeskrin_2.exe.URL");

    ASSERT_EQ(platform::writeInternetShortcut(file, first), 0);
    // A new file is written in the ANSI code page, the keys in the order given.
    EXPECT_EQ(fileBytes(file), "[InternetShortcut]\r\n"
                               "URL=file:///C:\\Brukere\\S\xF8ren\\kodeskrin_2.exe\r\n"
                               "IconIndex=0\r\n"
                               "IconFile=C:\\Brukere\\S\xF8ren\\kodeskrin_2.exe\r\n");

    // Keys that others put in the file stay.
    ASSERT_TRUE(WritePrivateProfileStringW(L"InternetShortcut", L"HotKey", L"0", wide(file)));
    // A foreign section, beside the foreign key in the shortcut's own section.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Annet", L"Merknad", L"behold", wide(file)));
    ASSERT_EQ(platform::writeInternetShortcut(file, moved), 0);

    // Read key by key from here on, since the foreign entries are now in the file as well.
    EXPECT_EQ(profileText(file, L"InternetShortcut", L"URL"), u"file:///" + moved);
    EXPECT_EQ(profileText(file, L"InternetShortcut", L"IconIndex"), u"0");
    EXPECT_EQ(profileText(file, L"InternetShortcut", L"IconFile"), moved);
    EXPECT_EQ(profileText(file, L"InternetShortcut", L"HotKey"), u"0");
    EXPECT_EQ(profileText(file, L"Annet", L"Merknad"), u"behold");
    const std::string bytes = fileBytes(file);
    // The first and the last place found are the same when a text occurs once. They would agree
    // for a missing text too, but the values read above show that the keys are there.
    for (const char *key : {"URL=", "IconIndex=", "IconFile=", "[InternetShortcut]"})
        EXPECT_EQ(bytes.find(key), bytes.rfind(key)) << key << " is in the file more than once";
}

TEST(InternetShortcut, MissingFolderIsNamedAsMissing)
{
    const TempFolder folder;
    const std::u16string file = folder.path() + u"finnes ikke\\kodeskrin_2.exe.URL";
    // The error comes back as an errno value, with 0 for success; the missing folder must be
    // reported and not created.
    EXPECT_EQ(platform::writeInternetShortcut(file, u"C:\\kodeskrin_2.exe"), ENOENT);
    EXPECT_EQ(GetFileAttributesW(wide(file)), INVALID_FILE_ATTRIBUTES);
}

} // namespace
