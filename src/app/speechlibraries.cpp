#include "app/speechlibraries.h"

#include "env/loadedlibrary.h"

#include <map>
#include <mutex>
#include <string>

namespace {

QString loadErrorText(const char *libraryName, const QString &reason)
{
    return QStringLiteral("Opplesning er ikke mulig: biblioteket %1 kan ikke lastes (%2). Installer pakken %3.")
        .arg(QString::fromUtf8(libraryName), reason, DebianPackageOfLibrary(libraryName));
}

// A library's functions once loaded, or why they could not be.
template <typename Functions> struct Loaded {
    Functions functions;
    bool loaded = false;
    QString error; // why not loaded

    const Functions *orError(QString *reason) const
    {
        if (!loaded && reason)
            *reason = error;
        return loaded ? &functions : nullptr;
    }
};

Loaded<EspeakLibrary> loadEspeak(const char *libraryName)
{
    Loaded<EspeakLibrary> loaded;
    LoadedLibrary library(libraryName);
    if (!library.isLoaded()) {
        loaded.error = loadErrorText(libraryName, library.failure());
        return loaded;
    }
    EspeakLibrary &f = loaded.functions;
    if (!library.resolve("espeak_ng_InitializePath", f.InitializePath) ||
        !library.resolve("espeak_ng_Initialize", f.Initialize) ||
        !library.resolve("espeak_ng_InitializeOutput", f.InitializeOutput) ||
        !library.resolve("espeak_ng_ClearErrorContext", f.ClearErrorContext) ||
        !library.resolve("espeak_ng_GetStatusCodeMessage", f.GetStatusCodeMessage) ||
        !library.resolve("espeak_ng_GetSampleRate", f.GetSampleRate) ||
        !library.resolve("espeak_ng_SetParameter", f.SetParameter) ||
        !library.resolve("espeak_ng_SetVoiceByName", f.SetVoiceByName) ||
        !library.resolve("espeak_ng_Synthesize", f.Synthesize) || !library.resolve("espeak_ng_Cancel", f.Cancel) ||
        !library.resolve("espeak_SetSynthCallback", f.SetSynthCallback)) {
        loaded.error = loadErrorText(libraryName, library.failure());
        library.unload();
        return loaded;
    }
    // Once for the whole run: the voice data where the system keeps it, and the sound handed to
    // the synthesis callback instead of to a sound device.
    f.InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = f.Initialize(&context);
    f.ClearErrorContext(&context);
    if (status == ENS_OK)
        status = f.InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        // The engine starts on its voice data, which comes in a package of its own.
        loaded.error =
            QStringLiteral("Opplesning er ikke mulig: talesyntesen i %1 kan ikke startes (%2). "
                           "Installer pakken %3.")
                .arg(QString::fromUtf8(libraryName), f.statusText(status), QString::fromUtf8(EspeakDataPackage));
        return loaded;
    }
    loaded.loaded = true;
    return loaded;
}

Loaded<PcAudioLibrary> loadPcAudio()
{
    Loaded<PcAudioLibrary> loaded;
    LoadedLibrary library(PcAudioLibraryName);
    if (!library.isLoaded()) {
        loaded.error = loadErrorText(PcAudioLibraryName, library.failure());
        return loaded;
    }
    PcAudioLibrary &f = loaded.functions;
    if (!library.resolve("create_audio_device_object", f.create_audio_device_object) ||
        !library.resolve("audio_object_open", f.audio_object_open) ||
        !library.resolve("audio_object_close", f.audio_object_close) ||
        !library.resolve("audio_object_destroy", f.audio_object_destroy) ||
        !library.resolve("audio_object_write", f.audio_object_write) ||
        !library.resolve("audio_object_drain", f.audio_object_drain) ||
        !library.resolve("audio_object_flush", f.audio_object_flush) ||
        !library.resolve("audio_object_strerror", f.audio_object_strerror)) {
        loaded.error = loadErrorText(PcAudioLibraryName, library.failure());
        library.unload();
        return loaded;
    }
    loaded.loaded = true;
    return loaded;
}

} // namespace

QString DebianPackageOfLibrary(const char *libraryName)
{
    // Debian names a shared library's package after its name and the version of its interface:
    // libespeak-ng.so.1 comes in libespeak-ng1, libfoo2.so.3 would come in libfoo2-3.
    const QString name = QString::fromUtf8(libraryName);
    const qsizetype so = name.lastIndexOf(QLatin1String(".so."));
    if (so <= 0)
        return name;
    const QString stem = name.left(so);
    const QString version = name.mid(so + 4).section(QLatin1Char('.'), 0, 0);
    return stem.back().isDigit() ? stem + QLatin1Char('-') + version : stem + version;
}

QString EspeakLibrary::statusText(espeak_ng_STATUS status) const
{
    char text[512] = {};
    GetStatusCodeMessage(status, text, sizeof text);
    return QString::fromUtf8(text);
}

const EspeakLibrary *LoadEspeakLibrary(const char *libraryName, QString *error)
{
    // Loaded and started by the first caller for a name; a caller on another thread meanwhile
    // waits. The entries are never removed, so the functions stay valid to the end of the run.
    static std::mutex guard;
    static std::map<std::string, Loaded<EspeakLibrary>> libraries;
    const std::lock_guard lock(guard);
    auto found = libraries.find(libraryName);
    if (found == libraries.end())
        found = libraries.emplace(libraryName, loadEspeak(libraryName)).first;
    return found->second.orError(error);
}

const PcAudioLibrary *LoadPcAudioLibrary(QString *error)
{
    static const Loaded<PcAudioLibrary> pcaudio = loadPcAudio();
    return pcaudio.orError(error);
}
