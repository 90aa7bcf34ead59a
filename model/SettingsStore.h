// The settings file (Config.json in the working directory) behind the
// model's switches, the marked players and the chosen champion.
#pragma once

#include <atomic>

class MainModel;

class SettingsStore {
  public:
    explicit SettingsStore(MainModel& model);

    // Reads the file into the model; a file that cannot be read is kept
    // aside as Config.json.bad and the defaults hold.
    void Load();
    // Writes the model's current values to the file, once Load has read it
    // (or found none, or kept an unreadable one aside); otherwise the file
    // is left as it is.
    void Save();

  private:
    MainModel& model_;
    // Set by Load (on a pool thread), read by Save at exit.
    std::atomic<bool> loaded_{false};
};
