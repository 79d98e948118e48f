// The few libcurl calls the program makes, served by libcurl loaded the first time one is made.
// Linking libcurl would load it and its thirty-odd libraries (TLS, Kerberos, LDAP, SSH, ...) and
// relocate them on every start, before the first window; most runs make their first transfer
// only at the end (the usage report) or never. Without libcurl every call fails as curl's own
// calls fail (no handle, CURLE_FAILED_INIT), which the callers already report.
#define CURL_DISABLE_TYPECHECK // the definitions below, not the checking macros of the callers
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace {

struct Library {
    CURLcode (*globalInit)(long) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    void (*easyReset)(CURL *) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    curl_slist *(*slistAppend)(curl_slist *, const char *) = nullptr;
    void (*slistFreeAll)(curl_slist *) = nullptr;
};

template <typename Function>
bool resolve(void *library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The library, loaded once by whichever thread calls first; nullptr when it cannot be loaded.
const Library *curl() {
    static const Library *const loaded = []() -> const Library * {
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static Library functions;
        const bool complete = resolve(library, "curl_global_init", functions.globalInit) &&
                              resolve(library, "curl_easy_init", functions.easyInit) &&
                              resolve(library, "curl_easy_setopt", functions.easySetopt) &&
                              resolve(library, "curl_easy_perform", functions.easyPerform) &&
                              resolve(library, "curl_easy_cleanup", functions.easyCleanup) &&
                              resolve(library, "curl_easy_reset", functions.easyReset) &&
                              resolve(library, "curl_easy_getinfo", functions.easyGetinfo) &&
                              resolve(library, "curl_easy_strerror", functions.easyStrerror) &&
                              resolve(library, "curl_slist_append", functions.slistAppend) &&
                              resolve(library, "curl_slist_free_all", functions.slistFreeAll);
        return complete ? &functions : nullptr; // never unloaded: handles may outlive any caller
    }();
    return loaded;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const Library *library = curl();
    return library ? library->globalInit(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init() {
    const Library *library = curl();
    return library ? library->easyInit() : nullptr;
}

// The option's number says the type of its one argument (curl.h's CURLOPTTYPE_ ranges); it is
// passed on as that type.
CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...) {
    const Library *library = curl();
    if (!library)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = library->easySetopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = library->easySetopt(handle, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = library->easySetopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = library->easySetopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = library->easySetopt(handle, option, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL *handle) {
    const Library *library = curl();
    return library ? library->easyPerform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL *handle) {
    if (const Library *library = curl())
        library->easyCleanup(handle);
}

void curl_easy_reset(CURL *handle) {
    if (const Library *library = curl())
        library->easyReset(handle);
}

// Every kind of information is answered through one pointer.
CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...) {
    const Library *library = curl();
    if (!library)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    void *answer = va_arg(arguments, void *);
    va_end(arguments);
    return library->easyGetinfo(handle, info, answer);
}

const char *curl_easy_strerror(CURLcode code) {
    const Library *library = curl();
    return library ? library->easyStrerror(code) : "the transfer library (libcurl.so.4) could not be loaded";
}

curl_slist *curl_slist_append(curl_slist *list, const char *text) {
    const Library *library = curl();
    return library ? library->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list) {
    if (const Library *library = curl())
        library->slistFreeAll(list);
}

} // extern "C"
