/*
 * Posts one batch in a single attempt and reduces the answer to true or false, leaving any retry
 * to the caller.
 */
#include "batchsender.h"

#include "batchencoding.h"
#include "curlsession.h"

#include <iostream>

namespace usage_analytics {

BatchSender::BatchSender(const std::string &serverUrl) : serverUrl(serverUrl) {}

bool BatchSender::Send(const std::string &batchText, const std::map<std::string, std::string> &headers,
                       long timeoutMillis) {
    std::string body;
    if (!encodeBatchBody(batchText, body))
        return false;
    // The empty content type lets libcurl send its default for posts,
    // application/x-www-form-urlencoded, unless headers names another.
    const HttpResult result = postRequestWithin(serverUrl, std::string(), body, timeoutMillis, headers);
    if (result.code == 200)
        return true;
    std::cerr << "UsageAnalytics SDK send failed: " << result.body << std::endl;
    return false;
}

} // namespace usage_analytics
