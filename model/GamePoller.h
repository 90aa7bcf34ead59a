// The polling pass: one at a time, 1.5 s after the previous one ended. It
// follows the client's phase on the model's status line, accepts the match,
// picks the chosen champion and starts the record query.
#pragma once

#include <memory>

#include "link/records/ReferenceTables.h"

class MainModel;

class GamePoller {
  public:
    explicit GamePoller(MainModel& model);

    // One pass; chosen is the champion the auto-pick takes (null: none).
    void Pass(const std::shared_ptr<const HeroInfo>& chosen);

    // Ends the relays an earlier run left behind.
    void EndStaleRelays();
    // Client discovery; true when it has just started the relay.
    static bool Discover();
    // Waits (briefly) until the port request has reached the relay.
    static void RepeatPortRequest();

  private:
    // Reads the client's command line again and re-initialises the channel.
    static void Rediscover(const char* why);
    void PickChampion(const std::shared_ptr<const HeroInfo>& chosen);

    MainModel& model_;
};
