#include "TeamWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "LOL_HTTP.h"
#include "LookupPool.h"
#include "SessionCache.h"
#include "core/LinkError.h"

namespace LCUAPI::support {

struct TeamState {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<PlayerOutcome> players;
    int pending = 0;
    // The first player whose failure ends the query once it is reached;
    // nothing after it is ever looked at.
    std::size_t cutoff = std::numeric_limits<std::size_t>::max();
    // Players with a known id whose lookups wait for Wait() to start them.
    struct Planned {
        std::size_t i;
        std::string id;
        TeamWork::Picture picture;
    };
    std::vector<Planned> planned;
    // Champion answers read once for the whole team (they are large), with
    // the text they were read from.
    struct Named {
        std::string text;
        std::string name;
        std::exception_ptr error;
    };
    std::mutex namesMutex;
    std::map<std::int32_t, Named> names;
};

namespace {

using StatePtr = std::shared_ptr<TeamState>;
template <class T>
using End = std::function<void(std::function<T()>)>;
template <class T>
using Body = std::function<void(std::vector<std::string>& log, const End<T>& end)>;

template <class T>
bool Failed(const Outcome<T>& o) {
    return o.done && o.error;
}

// Walks the players as the query will take them and lowers the cutoff to the
// first one known to end it: a failed name always does; a later failure
// does unless the name turns out to be met twice (then the player is
// skipped), which needs every earlier name.
void UpdateCutoff(TeamState& st) {
    std::set<std::string> names;
    bool namesKnown = true;
    for (std::size_t i = 0; i < st.players.size() && i < st.cutoff; ++i) {
        const PlayerOutcome& p = st.players[i];
        if (!p.id.done) {
            namesKnown = false;
            continue;
        }
        if (p.id.error) {
            st.cutoff = i;
            return;
        }
        if (!p.id.value) continue;
        if (!p.name.done) {
            namesKnown = false;
            continue;
        }
        if (p.name.error || !p.name.value) {
            st.cutoff = i;
            return;
        }
        if (!namesKnown || !names.insert(*p.name.value).second) continue;
        for (bool failed : {Failed(p.grade), Failed(p.picture), Failed(p.games)}) {
            if (failed) {
                st.cutoff = i;
                return;
            }
        }
    }
}

// Ends player i's lookup: its value is made here, so that an error of the
// last step is kept like any other.
template <class T>
void Finish(const StatePtr& st, std::size_t i, Outcome<T> PlayerOutcome::*slot,
            const std::function<T()>& produce, std::exception_ptr error,
            std::vector<std::string> log) {
    T value{};
    if (!error && produce) {
        try {
            value = produce();
        } catch (...) {
            error = std::current_exception();
        }
    }
    std::lock_guard<std::mutex> lock(st->mutex);
    Outcome<T>& o = st->players[i].*slot;
    o.done = true;
    o.value = std::move(value);
    o.error = error;
    o.log = std::move(log);
    UpdateCutoff(*st);
    if (--st->pending == 0) st->ended.notify_all();
}

// Runs body as one lookup of player i on the pool; body calls end once,
// at once or from a later callback. An error escaping body ends the lookup.
template <class T>
void Launch(const StatePtr& st, std::size_t i, Outcome<T> PlayerOutcome::*slot, Body<T> body,
            bool first = false) {
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        ++st->pending;
    }
    auto job = [st, i, slot, body = std::move(body)] {
        bool dropped;
        {
            std::lock_guard<std::mutex> lock(st->mutex);
            dropped = i > st->cutoff;
        }
        if (dropped) return Finish<T>(st, i, slot, nullptr, nullptr, {});
        auto log = std::make_shared<std::vector<std::string>>();
        auto once = std::make_shared<std::atomic<bool>>(false);
        End<T> end = [st, i, slot, log, once](std::function<T()> produce) {
            if (!once->exchange(true)) Finish<T>(st, i, slot, produce, nullptr, std::move(*log));
        };
        try {
            body(*log, end);
        } catch (...) {
            if (!once->exchange(true))
                Finish<T>(st, i, slot, nullptr, std::current_exception(), std::move(*log));
        }
    };
    if (first)
        LookupPool::PostFirst(std::move(job));
    else
        LookupPool::Post(std::move(job));
}

// LOL_idFindYX's reading of a champion answer, once per answer and team.
TeamState::Named NameOf(TeamState& st, std::int32_t championId, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(st.namesMutex);
        const auto it = st.names.find(championId);
        if (it != st.names.end() && it->second.text == text) return it->second;
    }
    TeamState::Named named{text, {}, nullptr};
    try {
        named.name = steps::HeroName(text);
    } catch (...) {
        named.error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(st.namesMutex);
    st.names[championId] = named;
    return named;
}

using Summoner = std::shared_ptr<const std::string>;

void AskGames(const StatePtr& st, std::size_t i, const Summoner& summoner) {
    Launch<std::vector<Matchobject>>(
        st, i, &PlayerOutcome::games,
        [st, summoner](auto&, const auto& end) {
            auto found = steps::HistoryFrom(*summoner);
            if (!found) return end([] { return std::vector<Matchobject>(); });
            const auto history = std::make_shared<const match::MatchRootobject>(std::move(*found));
            std::vector<std::int32_t> ids = steps::ChampionIds(*history);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            struct Names {
                std::mutex mutex;
                std::map<std::int32_t, TeamState::Named> answers;
                std::size_t left = 0;
            };
            const auto names = std::make_shared<Names>();
            names->left = ids.size();
            auto summaries = [history, names] {
                return steps::Summaries(*history, [&names](std::int32_t championId) {
                    const TeamState::Named& named = names->answers.at(championId);
                    if (named.error) std::rethrow_exception(named.error);
                    return named.name;
                });
            };
            if (ids.empty()) return end(summaries);
            // Every champion of the history at once, ahead of the rest: the
            // player's games wait for them. The session's cache makes one
            // request per champion, whoever asks.
            for (const std::int32_t championId : ids) {
                LookupPool::Post([=] {
                    SessionCache::Fetch(steps::ChampionPath(championId), KeepChampion,
                                        [=](const SessionCache::Answer& answer) {
                                            TeamState::Named named =
                                                NameOf(*st, championId, answer.text);
                                            named.text.clear();
                                            bool last;
                                            {
                                                std::lock_guard<std::mutex> lock(names->mutex);
                                                names->answers[championId] = std::move(named);
                                                last = --names->left == 0;
                                            }
                                            if (last) end(summaries);
                                        });
                });
            }
        },
        true);
}

void AskGrade(const StatePtr& st, std::size_t i, const Summoner& summoner) {
    Launch<std::pair<std::string, std::string>>(
        st, i, &PlayerOutcome::grade,
        [summoner](auto&, const auto& end) {
            end([summoner] { return steps::GradeFrom(*summoner); });
        },
        true);
}

// The summoner answer that the name, the standings and the games each start
// with, asked for once; the standings and the games go on from it ahead of
// the queue, the longest chain (games, then each game's champion) first.
void AskSummoner(const StatePtr& st, std::size_t i, const std::string& id) {
    Launch<lol::Text>(st, i, &PlayerOutcome::name, [st, i, id](auto&, const auto& end) {
        const auto summoner =
            std::make_shared<const std::string>(LOL_HTTP::LOL_GET(steps::SummonerPath(id)).text);
        AskGrade(st, i, summoner);
        AskGames(st, i, summoner);
        end([summoner] { return steps::NameFrom(*summoner); });
    });
}

void AskPicture(const StatePtr& st, std::size_t i, const std::string& id,
                const TeamWork::Picture& picture) {
    Launch<lol::Bytes>(st, i, &PlayerOutcome::picture, [id, picture](auto& log, const auto& end) {
        picture(
            id, [&log](const std::string& line) { log.push_back(line); },
            [end](lol::Bytes bytes) {
                auto held = std::make_shared<lol::Bytes>(std::move(bytes));
                end([held] { return std::move(*held); });
            });
    });
}

void StartPlayer(const StatePtr& st, std::size_t i, const std::string& id,
                 const TeamWork::Picture& picture) {
    AskSummoner(st, i, id);
    AskPicture(st, i, id, picture);
}

}  // namespace

TeamWork::TeamWork(std::size_t players) : state_(std::make_shared<TeamState>()) {
    state_->players.resize(players);
}

TeamWork::~TeamWork() = default;

void TeamWork::Start(std::size_t i, std::string id, Picture picture) {
    state_->players[i].id.done = true;
    state_->players[i].id.value = id;
    state_->planned.push_back({i, std::move(id), std::move(picture)});
}

void TeamWork::Start(std::size_t i, FindId findId, Picture picture) {
    const StatePtr st = state_;
    Launch<std::optional<std::string>>(st, i, &PlayerOutcome::id,
                                       [st, i, findId, picture](auto&, const auto& end) {
                                           const std::optional<std::string> id = findId();
                                           if (id) StartPlayer(st, i, *id, picture);
                                           end([id] { return id; });
                                       });
}

void TeamWork::Wait() {
    const StatePtr st = state_;
    // Known players go out lookup by lookup across the team: every summoner
    // first, as the longest chains start there.
    for (const auto& p : st->planned) AskSummoner(st, p.i, p.id);
    for (const auto& p : st->planned) AskPicture(st, p.i, p.id, p.picture);
    st->planned.clear();
    std::unique_lock<std::mutex> lock(st->mutex);
    st->ended.wait(lock, [&] { return st->pending == 0; });
}

PlayerOutcome& TeamWork::operator[](std::size_t i) {
    return state_->players[i];
}

}  // namespace LCUAPI::support
