// The lookups of every player of one team query, run at once on the lookup
// pool. Each keeps its result or its error and its log lines; the query then
// takes them player by player in the order it would have asked for them,
// so it finds what asking one thing at a time finds.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LCUAPI_Players.h"
#include "PlayerSteps.h"

namespace LCUAPI::support {

struct TeamState;

template <class T>
struct Outcome {
    bool done = false;
    T value{};
    std::exception_ptr error;
    std::vector<std::string> log;  // lines the lookup would have written

    // The value as the lookup would have returned it, its log lines written
    // first; raises its error.
    T Take(const steps::LogSink& write) {
        for (const auto& line : log) write(line);
        if (error) std::rethrow_exception(error);
        return std::move(value);
    }
};

struct PlayerOutcome {
    Outcome<std::optional<std::string>> id;  // none: the player is left out
    Outcome<lol::Text> name;
    Outcome<std::pair<std::string, std::string>> grade;
    Outcome<lol::Bytes> picture;
    Outcome<std::vector<Matchobject>> games;
};

class TeamWork {
  public:
    // The player's picture: hands it to done, or raises.
    using Picture = std::function<void(const std::string& id, const steps::LogSink& log,
                                       std::function<void(lol::Bytes)> done)>;
    // Finds the player's summoner id; none leaves the player out.
    using FindId = std::function<std::optional<std::string>()>;

    explicit TeamWork(std::size_t players);
    ~TeamWork();
    TeamWork(const TeamWork&) = delete;
    TeamWork& operator=(const TeamWork&) = delete;

    // Starts every lookup of player i. Call for every player, then Wait.
    void Start(std::size_t i, std::string id, Picture picture);
    void Start(std::size_t i, FindId findId, Picture picture);
    // Until every lookup started has ended. Lookups of players that the
    // query will not reach (after one whose failure ends it) are dropped
    // before they ask.
    void Wait();

    PlayerOutcome& operator[](std::size_t i);

  private:
    std::shared_ptr<TeamState> state_;
};

}  // namespace LCUAPI::support
