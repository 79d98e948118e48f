#pragma once

#include <cstdint>
#include <string>

// The wire of the local messaging layer, shared by the program's clients and the companion
// client (testbed/services/companion.py speaks the same): a Unix-domain stream socket carrying
// frames of a 4-byte big-endian length, then that many bytes: one type byte and the payload.
namespace parleywire {

enum FrameType : std::uint8_t {
    Register = 1,   // client -> server: payload is the channel name (UTF-8)
    Registered = 2, // server -> client: empty payload, the registration is accepted
    Data = 3,       // either way: the message bytes
};

// Where the companion client listens: $TARNWICK_PARLEY_SOCKET when set, else
// $XDG_RUNTIME_DIR/tarnwick-parley.sock, else /tmp/tarnwick-parley-<uid>.sock.
std::string socketPath();

// The 5-byte frame head for a payload of `payloadLength` bytes.
std::string frameHead(FrameType type, std::uint32_t payloadLength);

} // namespace parleywire
