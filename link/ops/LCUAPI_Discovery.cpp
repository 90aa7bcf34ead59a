/*
 * Finds the running game client among the processes, takes the port and token from its command
 * line and hands them to the HTTP channel. lockfileInit drives this through FindClient, which
 * tries ReadClientArguments on one process after another. Apart from that path, GetValue cuts out
 * the text between two regular-expression markers with PCRE2, and EarliestEndOf replaces its
 * look-behind when the engine refuses the start marker there.
 */
#include "LCUAPI_Discovery.h"

// Must come before the include: it maps the pcre2_ names to the 8-bit library, which takes char
// text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <optional>

#include "LOL_HTTP.h"
#include "core/LinkError.h"
#include "platform/Win32Api.h"

namespace LCUAPI {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDeleter>;

// Invalid UTF-8 in the searched text does not fail the match. Offsets count bytes even in UTF
// mode, so they fit substr directly.
constexpr std::uint32_t kOptions =
    PCRE2_MULTILINE | PCRE2_DOTALL | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

Code Compile(const std::string& pattern, std::uint32_t extra = 0) {
    PCRE2_SIZE offset = 0;
    int error = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            kOptions | extra, &error, &offset, nullptr));
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw LinkError("GetValue: " + std::string(reinterpret_cast<const char*>(message)));
    }
    return code;
}

// True only for this one compile error. Other errors give false, so that Compile in GetValue meets
// them again and raises LinkError.
bool LookBehindTooComplex(const std::string& pattern) {
    PCRE2_SIZE offset = 0;
    int error = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions,
                            &error, &offset, nullptr));
    return !code && error == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH;
}

// The earliest place in text where some match of the start marker ends:
// every way of matching is tried (a callout at each end, then a forced
// failure), and the search stops once no later start can end any earlier.
std::optional<PCRE2_SIZE> EarliestEndOf(std::string_view start, std::string_view text) {
    // The three options switch off shortcuts that would hide an end: possessive repeats that never
    // give back characters, start positions skipped in advance, and a leading .* taken as
    // anchored.
    Code code = Compile("(" + std::string(start) + ")(?C1)(*FAIL)",
                        PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE | PCRE2_NO_DOTSTAR_ANCHOR);
    std::unique_ptr<pcre2_match_context, ContextDeleter> context(
        pcre2_match_context_create(nullptr));
    MatchData match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!context || !match) return std::nullopt;
    std::optional<PCRE2_SIZE> earliest;
    // For "a+" on "xaab" the start at 1 first ends at 3, then after backtracking at 2, so best
    // becomes 2. The start at 2 is not before 2, and the search stops.
    auto onEnd = [](pcre2_callout_block* block, void* data) -> int {
        auto& best = *static_cast<std::optional<PCRE2_SIZE>*>(data);
        if (best && block->start_match >= *best) return PCRE2_ERROR_CALLOUT;
        if (!best || block->current_position < *best) best = block->current_position;
        return 0;
    };
    pcre2_set_callout(context.get(), onEnd, &earliest);
    // The return code says nothing here, as the pattern is built to fail; the result is what the
    // callout left in earliest.
    pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                match.get(), context.get());
    return earliest;
}

}  // namespace

std::string GetValue(std::string_view text, std::string_view start, std::string_view end) {
    // With "port=" and ";" on "port=5;x" the match covers bytes 5 to 6 and gives "5". The markers
    // sit in look-around groups, so they stay out of the match, and *? stops at the nearest end.
    std::string pattern =
        "(?<=(" + std::string(start) + "))[.\\s\\S]*?(?=(" + std::string(end) + "))";
    PCRE2_SIZE from = 0;
    std::uint32_t anchored = 0;
    if (LookBehindTooComplex(pattern)) {
        // This engine looks behind by fixed lengths only. Same value: the
        // shortest run from where the first start match ends to the next
        // end match.
        auto after = EarliestEndOf(start, text);
        if (!after) return {};
        pattern = "[.\\s\\S]*?(?=(" + std::string(end) + "))";
        // The whole text is passed with an offset, so the end marker can still look at what
        // precedes it. Anchoring keeps the run from starting later than that offset.
        from = *after;
        anchored = PCRE2_ANCHORED;
    }
    Code code = Compile(pattern);
    MatchData match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) return {};
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                         anchored, match.get(), nullptr);
    if (rc < 0) return {};
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
    // A marker with \K can move the match start past its end; without this check the unsigned
    // length would wrap around.
    if (ov[0] == PCRE2_UNSET || ov[1] < ov[0]) return {};
    return std::string(text.substr(ov[0], ov[1] - ov[0]));
}

// Only the front process is asked. If its command line cannot be read the result is empty, even
// when others share the name.
std::string GetCommandLines(std::string_view name) {
    auto processes = Win32Api::GetProcessesByName(name);
    if (processes.empty()) return {};
    std::optional<std::string> commandLine;
    if (Win32Api::Retrieve(processes.front(), commandLine) != 0 || !commandLine) return {};
    return *commandLine;
}

std::optional<ClientArguments> ReadClientArguments(const std::string& commandLine) {
    // Split by the command line's own quoting rules rather than cut at the
    // next double quote: a token may hold quotes and backslashes itself.
    std::optional<std::string> port;
    std::optional<std::string> token;
    for (const std::string& arg : Win32Api::CommandLineToArgs(commandLine)) {
        constexpr std::string_view portMarker = "--app-port=";
        constexpr std::string_view tokenMarker = "--remoting-auth-token=";
        // "--app-port=5000" leaves "5000". Later repeats are ignored, even when the first one had
        // an empty value, which then makes the whole read fail below.
        if (!port && arg.starts_with(portMarker))
            port = arg.substr(portMarker.size());
        else if (!token && arg.starts_with(tokenMarker))
            token = arg.substr(tokenMarker.size());
    }
    if (!port || !token || port->empty() || token->empty()) return std::nullopt;
    return ClientArguments{std::move(*port), std::move(*token)};
}

std::optional<ClientArguments> FindClient() {
    for (const auto& process : Win32Api::GetProcessesByName("LeagueClientUx")) {
        std::optional<std::string> commandLine;
        // A process that cannot be read, for instance because it has just ended, does not end the
        // search.
        if (Win32Api::Retrieve(process, commandLine) != 0 || !commandLine) continue;
        if (auto client = ReadClientArguments(*commandLine)) return client;
    }
    return std::nullopt;
}

void lockfileInit() {
    auto client = FindClient();
    // Without a client InitHttp is not called, so the channel keeps whatever settings it had.
    if (!client) return;
    LOL_HTTP::InitHttp(client->port, client->token);
}

}  // namespace LCUAPI
