#include "fuzzsupport.h"

#include "env/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

void fuzzCheckFailed(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "Broken property: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

TextEncoding encodingAsWritten(const QStringList &lines, TextEncoding read) { return encodingToWrite(lines, read); }

void openThrowAwaySettings()
{
    // Removed when the run ends normally; a crashed run leaves it behind, named to be recognised.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kodeskrin-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid(), "no temporary folder");
    const QByteArray path = QFile::encodeName(folder.path());
    for (const char *name : {"APPDATA", "HOME", "USERPROFILE", "TEMP", "TMP", "XDG_CONFIG_HOME"})
        qputenv(name, path);
    qputenv("USERNAME", "fuzz");
    // A settings file in the working folder would win over the one under APPDATA.
    QDir::setCurrent(folder.path());
    OpenSettings();
    FUZZ_CHECK(SettingsDocument() != nullptr, "the settings did not open");
}

QByteArray InputFields::next()
{
    QByteArray field;
    size_t i = 0;
    while (i < m_rest.size()) {
        const char c = m_rest[i++];
        if (c == '\\' && i < m_rest.size()) {
            if (m_rest[i++] != '\\')
                break;
        }
        field += c;
    }
    m_rest.remove_prefix(i);
    return field;
}

uint8_t InputFields::nextByte()
{
    if (m_rest.empty())
        return 0;
    const auto byte = static_cast<uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return byte;
}
