// The road every client test takes: a fake game client, the real relay
// started by the channel itself, and the run's log file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"

namespace ops {

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a fake client on the scenario and points the channel at it
    // through the relay; returns once a request makes the whole trip.
    testpeers::FakeClient& Connect(testpeers::Scenario& scenario,
                                   testpeers::FakeClientOptions options = {});
    // What the client received, without the connection probes.
    std::vector<testpeers::LoggedRequest> Requests() const;
    std::vector<std::string> Targets() const;
    // The lines of this run's log file in the working directory.
    std::vector<std::string> LogLines() const;
    void StopClient();

    std::unique_ptr<testpeers::TempDir> work_;
    std::filesystem::path previousCwd_;
    std::unique_ptr<testpeers::FakeClient> client_;
};

// "Players" of the fake client: every answer the per-player lookups need.
struct FakeGame {
    long long gameId;
    int queueId;
    int championId;
    int kills, deaths, assists;
    bool win;
    int spell1 = 4, spell2 = 14;
};

struct FakePlayer {
    FakePlayer(std::string id_, std::string name_, int icon_ = 1, std::vector<FakeGame> games_ = {})
        : id(std::move(id_)), name(std::move(name_)), icon(icon_), games(std::move(games_)) {}
    std::string id;
    std::string name;
    int icon;
    std::vector<FakeGame> games;
    nlohmann::json queues = nlohmann::json::array();
    std::string puuid() const { return "puuid-" + id; }
};

nlohmann::json GameJson(const FakeGame& g);
void AddPlayer(testpeers::Scenario& scenario, const FakePlayer& player);
// Every champion answers with the recorded champion (黑暗之女 安妮).
void AddChampionData(testpeers::Scenario& scenario);
std::string Fixture(const std::string& name);

}  // namespace ops
