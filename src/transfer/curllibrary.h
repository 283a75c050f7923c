#pragma once
// libcurl, loaded when the first transfer needs it instead of at every start of the program:
// linked in, it maps a score of libraries behind it (the TLS and login libraries) and runs
// their initialisers on every start, though most runs never transfer a file.
//
// Only the types and constants come from <curl/curl.h>; every call goes through the function
// pointers below.
#include <QString>
#include <curl/curl.h>

// The name the library is loaded by.
inline constexpr const char *CurlLibraryName = "libcurl.so.4";

// The functions of libcurl the FTP client calls, each with the type of its declaration.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
};

// libcurl's functions. The first call loads the library and initialises it
// (curl_global_init(CURL_GLOBAL_DEFAULT)); every later call, from any thread, returns the same
// functions without loading anything again. Null when the library, one of its functions or its
// initialisation failed; `error` then gets the reason as the user is to read it. The outcome of
// the first call holds for the rest of the run.
const CurlLibrary *LoadCurlLibrary(QString *error);
