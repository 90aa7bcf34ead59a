// Finding the game client and cutting its port and token out of its
// command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace LCUAPI {

// The client's port and token as its command line passes them.
struct ClientArguments {
    std::string port;
    std::string token;
};

// The values of the first "--app-port=" and "--remoting-auth-token="
// arguments, each exactly as the argument holds it (quotes, backslashes and
// spaces included); none unless both are there with a value.
std::optional<ClientArguments> ReadClientArguments(const std::string& commandLine);

// The first "LeagueClientUx" process whose command line holds the port and
// the token; processes of that name without them are passed over.
std::optional<ClientArguments> FindClient();

// Initialises the HTTP channel with the port and token of FindClient();
// nothing happens when there is no client.
void lockfileInit();

// The command line of the first process named name (exact, case-sensitive),
// or the empty text.
std::string GetCommandLines(std::string_view name);

// The shortest text after the first start marker that ends before the next
// end marker, line breaks included; empty when there is none. The markers
// are regular-expression syntax (inserted as they are); a marker that does
// not form a valid expression raises LinkError.
std::string GetValue(std::string_view text, std::string_view start, std::string_view end);

}  // namespace LCUAPI
