/*
 * Runs HTTP posts through libcurl and gathers each answer in an HttpResult. postRequestWithin
 * builds a session, gives it the time-out and headers, and calls Post, which sets the body and
 * leaves the rest to Perform. During the transfer libcurl calls onBodyData and onHeaderLine, which
 * fill the result that Perform later returns. Settings live in the session's members and are
 * applied afresh for each request, because Perform resets the handle at its end. The test
 * certificate path is the one piece of state shared by all sessions.
 */
#include "curlsession.h"

#include <cctype>
#include <curl/curl.h>
#include <iostream>
#include <stdexcept>

namespace usage_analytics {

namespace {
// A function-local static is built on first use, so it is ready even for a caller that runs during
// static initialisation.
std::string &testCaFile() {
    static std::string path;
    return path;
}

// The handle is kept as void *, which spares users of the header the curl include.
CURL *easy(void *handle) {
    return static_cast<CURL *>(handle);
}
} // namespace

void setTestCaFile(const std::string &pemPath) {
    testCaFile() = pemPath;
}

CurlSession::CurlSession(const std::string &baseUrl) : handle(curl_easy_init()), baseUrl(baseUrl) {
    // The destructor does not run after a throw here, but with a null handle there is nothing to
    // release.
    if (!handle)
        throw std::runtime_error("Couldn't initialize curl handle");
}

CurlSession::~CurlSession() {
    curl_easy_cleanup(easy(handle));
}

void CurlSession::SetTimeout(int seconds) {
    timeoutMillis = 1000L * seconds;
}

void CurlSession::SetTimeoutMillis(long milliseconds) {
    timeoutMillis = milliseconds;
}

void CurlSession::SetHeader(const std::string &name, const std::string &value) {
    headers[name] = value;
}

HttpResult CurlSession::Post(const std::string &path, const std::string &body) {
    curl_easy_setopt(easy(handle), CURLOPT_POST, 1L);
    curl_easy_setopt(easy(handle), CURLOPT_POSTFIELDS, body.data());
    // With the size given, a body may contain zero bytes; otherwise libcurl would measure it with
    // strlen.
    curl_easy_setopt(easy(handle), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    return Perform(path);
}

// Called without Post, this sends a GET, libcurl's default on a reset handle.
HttpResult CurlSession::Perform(const std::string &path) {
    CURL *curl = easy(handle);
    HttpResult result;
    const std::string url = baseUrl + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Any other scheme, such as file, makes the transfer fail.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBodyData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result);

    struct curl_slist *list = nullptr;
    for (const auto &header : headers)
        list = curl_slist_append(list, (header.first + ": " + header.second).c_str());
    // libcurl keeps only the pointer, so the list has to live until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "UsageAnalytics CPP SDK 0.9");
    // Certificate and host name stay verified (libcurl's defaults) against the system store.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!testCaFile().empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, testCaFile().c_str());
    if (timeoutMillis != 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMillis);
        // Keeps libcurl from using signals for time-outs, which is unsafe in a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    }

    const CURLcode status = curl_easy_perform(curl);
    if (status != CURLE_OK) {
        // Replaces whatever part of the body had arrived before the failure.
        result.body = curl_easy_strerror(status);
        result.code = -1;
    } else {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        result.code = static_cast<int>(code);
    }
    curl_slist_free_all(list);
    // Drops the handle's pointers to url, result and the list, none of which outlive this call,
    // and clears the POST options as well.
    curl_easy_reset(curl);
    return result;
}

size_t onBodyData(char *data, size_t size, size_t count, HttpResult *result) {
    const size_t bytes = size * count;
    // Returning fewer bytes than were offered would make libcurl abort the transfer, so the
    // surplus is cut but reported as taken: with 60 KiB held, a 16 KiB piece adds 4 KiB and still
    // returns 16 KiB.
    if (result->body.size() < kMaxResponseBodyBytes)
        result->body.append(data, std::min(bytes, kMaxResponseBodyBytes - result->body.size()));
    return bytes;
}

size_t onHeaderLine(char *data, size_t size, size_t count, HttpResult *result) {
    const size_t bytes = size * count;
    if (bytes > kMaxResponseHeaderLineBytes)
        return bytes;
    const std::string line(data, bytes);
    std::string name, value;
    // Only the first colon separates, so a value may contain more of them. A status line such as
    // "HTTP/1.1 200 OK" has none and is stored as a name with the value "present"; the blank line
    // that ends the headers is skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        name = trim(line);
        if (name.empty())
            return bytes;
        value = "present";
    } else {
        name = trim(line.substr(0, colon));
        value = trim(line.substr(colon + 1));
    }
    // At the limit new names are dropped, but a name already held still takes its latest value.
    if (result->headers.size() < kMaxResponseHeaders || result->headers.count(name))
        result->headers[name] = value;
    return bytes;
}

std::string trim(const std::string &text) {
    size_t end = text.size();
    // isspace is undefined for negative values, hence the cast.
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    size_t begin = 0;
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    return text.substr(begin, end - begin);
}

HttpResult postRequest(const std::string &url, const std::string &contentType, const std::string &body,
                       int timeoutSeconds, const std::map<std::string, std::string> &extraHeaders) {
    return postRequestWithin(url, contentType, body, 1000L * timeoutSeconds, extraHeaders);
}

HttpResult postRequestWithin(const std::string &url, const std::string &contentType, const std::string &body,
                             long timeoutMillis, const std::map<std::string, std::string> &extraHeaders) {
    try {
        // With an empty base address, the whole url goes in as the path.
        CurlSession session("");
        session.SetTimeoutMillis(timeoutMillis);
        if (!contentType.empty())
            session.SetHeader("Content-Type", contentType);
        for (const auto &header : extraHeaders)
            session.SetHeader(header.first, header.second);
        return session.Post(url, body);
    } catch (const std::exception &error) {
        // This covers a session that could not be made; a failed transfer does not throw and comes
        // back from Perform, also with code -1.
        std::cerr << error.what() << std::endl;
        HttpResult failed;
        failed.code = -1;
        failed.body = error.what();
        return failed;
    }
}

} // namespace usage_analytics
