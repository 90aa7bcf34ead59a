// Discovery's reading of a command line. Any text: no crash. Arguments
// split at NUL bytes (as the system keeps them) and joined the way this
// platform hands a command line over: they split back exactly, and the port
// and token come out exactly as given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ops/LCUAPI_Discovery.h"
#include "platform/Win32Api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)LCUAPI::ReadClientArguments(text);

    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        argv.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (argv.front().find('"') != std::string::npos) argv.front().clear();
    const std::string line = Win32Api::QuoteCommandLine(argv);
    if (Win32Api::CommandLineToArgs(line) != argv) std::abort();

    std::optional<std::string> port, token;
    for (const auto& a : argv) {
        if (!port && a.starts_with("--app-port="))
            port = a.substr(11);
        else if (!token && a.starts_with("--remoting-auth-token="))
            token = a.substr(22);
    }
    auto found = LCUAPI::ReadClientArguments(line);
    const bool expected = port && token && !port->empty() && !token->empty();
    if (found.has_value() != expected) std::abort();
    if (found && (found->port != *port || found->token != *token)) std::abort();
    return 0;
}
