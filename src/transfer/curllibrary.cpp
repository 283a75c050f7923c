/*
 * Loads libcurl at run time, looks up the functions the FTP client needs and initialises the
 * library. load() does this work once and its outcome, good or bad, sits in a static that
 * LoadCurlLibrary hands out as a pointer or an error text.
 */
#include "transfer/curllibrary.h"

#include "env/loadedlibrary.h"

namespace {

struct LoadedCurl {
    CurlLibrary functions;
    bool loaded = false;
    QString error; // why not loaded
};

QString loadErrorText(const QString &reason)
{
    // Both texts go in with one arg() call, so a percent sign in the reason is not taken for a
    // placeholder.
    return QStringLiteral("FTP-feil: biblioteket %1 kan ikke lastes (%2)")
        .arg(QString::fromUtf8(CurlLibraryName), reason);
}

LoadedCurl load()
{
    LoadedCurl loaded;
    LoadedLibrary library(CurlLibraryName);
    if (!library.isLoaded()) {
        loaded.error = loadErrorText(library.failure());
        return loaded;
    }
    CurlLibrary &f = loaded.functions;
    // The chain stops at the first function not found, so no later lookup comes between it and the
    // reading of failure().
    if (!library.resolve("curl_global_init", f.global_init) || !library.resolve("curl_easy_init", f.easy_init) ||
        !library.resolve("curl_easy_cleanup", f.easy_cleanup) || !library.resolve("curl_easy_reset", f.easy_reset) ||
        !library.resolve("curl_easy_perform", f.easy_perform) || !library.resolve("curl_easy_setopt", f.easy_setopt) ||
        !library.resolve("curl_easy_getinfo", f.easy_getinfo) ||
        !library.resolve("curl_easy_strerror", f.easy_strerror) || !library.resolve("curl_url", f.url) ||
        !library.resolve("curl_url_set", f.url_set) || !library.resolve("curl_url_cleanup", f.url_cleanup)) {
        loaded.error = loadErrorText(library.failure());
        library.unload();
        return loaded;
    }
    // Once for the whole run, before the first handle.
    const CURLcode result = f.global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        // easy_strerror can be used here because every function was resolved above.
        loaded.error = QStringLiteral("FTP-feil %1: biblioteket %2 kan ikke startes (%3)")
                           .arg(int(result))
                           .arg(QString::fromUtf8(CurlLibraryName), QString::fromUtf8(f.easy_strerror(result)));
        return loaded;
    }
    // Set last, so each early return leaves it false.
    loaded.loaded = true;
    return loaded;
}

} // namespace

const CurlLibrary *LoadCurlLibrary(QString *error)
{
    // Loaded and initialised by the first caller; a caller on another thread meanwhile waits.
    static const LoadedCurl curl = load();
    if (!curl.loaded) {
        if (error)
            *error = curl.error;
        return nullptr;
    }
    return &curl.functions;
}
