#pragma once

#include <openssl/ssl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// httplib keeps request headers in a map sorted by name, but the request log
// must show them as they came on the wire. The bytes each TLS connection
// hands to httplib are kept here (see WireCapture.cpp) until the handler of
// the request they belong to takes its header block.
namespace wire {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void Enable();

// The header lines of the request on `ssl` whose request line is
// "<method> <target> HTTP/..", in wire order; none when the bytes were not seen.
// Clears what was kept for the connection.
std::optional<HeaderList> TakeHeaders(const SSL* ssl, const std::string& method,
                                      const std::string& target);

}  // namespace wire
