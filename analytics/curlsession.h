#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace usage_analytics {

// The outcome of one request: the HTTP status (-1 when the transfer failed or no session could
// be made), the body (the error text after a failure) and the response headers by name.
struct HttpResult {
    int code = 0;
    std::string body;
    std::map<std::string, std::string> headers;
};

// What a result keeps of a response; the rest is read and dropped, so a misbehaving server
// cannot make the client hold an unbounded answer.
constexpr size_t kMaxResponseBodyBytes = 64 * 1024;
constexpr size_t kMaxResponseHeaderLineBytes = 8 * 1024;
constexpr size_t kMaxResponseHeaders = 64;

// One libcurl easy handle with a base address, request headers and a time-out (0 = none).
// TLS is always verified against the system's CA store. Redirects are never followed.
class CurlSession {
  public:
    // Throws std::runtime_error("Couldn't initialize curl handle") when libcurl gives no handle.
    explicit CurlSession(const std::string &baseUrl);
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    void SetTimeout(int seconds);
    void SetTimeoutMillis(long milliseconds);
    void SetHeader(const std::string &name, const std::string &value);
    // POST of `body` to baseUrl + path; `body` must outlive the call (it is not copied).
    HttpResult Post(const std::string &path, const std::string &body);
    HttpResult Perform(const std::string &path);

  private:
    void *handle;
    std::string baseUrl;
    std::map<std::string, std::string> headers;
    long timeoutMillis = 0;
};

// A one-shot POST through a fresh session. An empty content type adds no Content-Type header.
HttpResult postRequest(const std::string &url, const std::string &contentType, const std::string &body,
                       int timeoutSeconds, const std::map<std::string, std::string> &extraHeaders);
HttpResult postRequestWithin(const std::string &url, const std::string &contentType, const std::string &body,
                             long timeoutMillis, const std::map<std::string, std::string> &extraHeaders);

// libcurl's write and header callbacks; each takes everything it is given.
size_t onBodyData(char *data, size_t size, size_t count, HttpResult *result);
size_t onHeaderLine(char *data, size_t size, size_t count, HttpResult *result);
std::string trim(const std::string &text);

// For tests only: trust the certificates in this PEM file instead of the system's CA bundle,
// so a test can serve HTTPS with a throw-away certificate. Empty restores the system store.
void setTestCaFile(const std::string &pemPath);

} // namespace usage_analytics
