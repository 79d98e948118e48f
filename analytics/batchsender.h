#pragma once

#include <map>
#include <string>

namespace usage_analytics {

// Posts batches of records to the collector as one gzip form post each.
class BatchSender {
  public:
    explicit BatchSender(const std::string &serverUrl);

    // True only when the collector answered HTTP 200; any other answer, a transport failure or
    // the time-out (3 s unless shorter) is a failure, reported on stderr.
    bool Send(const std::string &batchText, const std::map<std::string, std::string> &headers,
              long timeoutMillis = kPostTimeoutMillis);

    static constexpr long kPostTimeoutMillis = 3000;

  private:
    std::string serverUrl;
};

} // namespace usage_analytics
