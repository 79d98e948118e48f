/*
 * Chooses the socket path from the environment and the user id, and encodes the bytes that precede
 * a payload, keeping no state between calls.
 */
#include "parleywire.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace parleywire {

std::string socketPath() {
    if (const char *path = std::getenv("TARNWICK_PARLEY_SOCKET"); path && *path)
        return path;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // A variable naming a folder that does not exist falls through to the /tmp path.
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
            return std::string(runtime) + "/tarnwick-parley.sock";
    }
    return "/tmp/tarnwick-parley-" + std::to_string(::getuid()) + ".sock";
}

std::string frameHead(FrameType type, std::uint32_t payloadLength) {
    // Counts the type byte too: a Data payload of 299 bytes gives 300, sent as 00 00 01 2C 03.
    const std::uint32_t length = payloadLength + 1;
    std::string head(5, '\0');
    head[0] = static_cast<char>((length >> 24) & 0xff);
    head[1] = static_cast<char>((length >> 16) & 0xff);
    head[2] = static_cast<char>((length >> 8) & 0xff);
    head[3] = static_cast<char>(length & 0xff);
    head[4] = static_cast<char>(type);
    return head;
}

} // namespace parleywire
