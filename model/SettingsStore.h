// The settings file (Config.json in the working directory) behind the
// model's switches, the marked players and the chosen champion.
#pragma once

class MainModel;

class SettingsStore {
  public:
    explicit SettingsStore(MainModel& model);

    // Reads the file into the model; a file that cannot be read is kept
    // aside as Config.json.bad and the defaults hold.
    void Load();
    // Writes the model's current values to the file.
    void Save();

  private:
    MainModel& model_;
};
